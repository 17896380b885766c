// Every row of the table driven as a program drives it, through the C++
// face onto the stand-in's emulation of that row: a test card at each of
// the four rotations, turned in software and turned in the controller,
// lands on the glass exactly as drawn; and a program that believes in
// another module's offsets leaves the glass wrong where the offsets differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lcd2inch/lcd2inch.hpp"
#include "standin/standin.h"
#include "support/png_io.h"
#include "support/program.h"
#include "../tools/model_cards/test_card.h"

namespace {

using lcd2inch::Canvas;
using lcd2inch::Colour;
using lcd2inch::Model;
using lcd2inch::Rotation;

const Rotation ROTATIONS[] = {Rotation::none, Rotation::quarter, Rotation::half,
                              Rotation::three_quarters};

using test_card::ARROW;
using test_card::BORDER;
using test_card::CORNERS;
using test_card::GROUND;

void draw_card(Canvas &canvas)
{
    test_card::draw(canvas);
}

// The colour an RGB565 colour shows on the glass's picture.
uint32_t shown(uint16_t colour)
{
    const uint32_t r = colour >> 11, g = colour >> 5 & 0x3F, b = colour & 0x1F;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

uint32_t at(const standin::Picture &p, int x, int y)
{
    const uint8_t *px = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
    return uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
}

// A pixel of the picture reduced to what the canvas's RGB565 can say: an
// 18-bit module's glass holds six bits of red and blue.
uint16_t as_rgb565(uint32_t rgb)
{
    return uint16_t((rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F));
}

bool outside_round_glass(const Model &row, int x, int y)
{
    if (!row.round)
        return false;
    const double dx = x + 0.5 - row.width / 2.0, dy = y + 0.5 - row.height / 2.0;
    const double r = row.width / 2.0;
    return dx * dx + dy * dy > (r - 1) * (r - 1);
}

// The card on `row` at `rotation`, by the panel of `program` (a row's
// name), the stand-in emulating `attached`; the glass in the controller's
// own orientation, and the canvas.
struct Shown {
    standin::Picture glass;
    std::vector<uint16_t> native;  // the card's colours in that orientation
};

Shown show_card(const Model &attached, const std::string &program, Rotation rotation, bool in_controller)
{
    standin::reset();
    standin::attach(attached, 0);
    lcd2inch::Options options;
    options.quiet = true;
    options.model = program;
    options.rotate_in_controller = in_controller;
    auto panel = lcd2inch::Panel::open(options);
    EXPECT_TRUE(panel) << panel.error().reason;
    Shown s;
    if (!panel)
        return s;
    auto canvas = panel->make_canvas(rotation);
    EXPECT_TRUE(canvas) << canvas.error().reason;
    if (!canvas)
        return s;
    draw_card(*canvas);
    EXPECT_TRUE(panel->show(*canvas).ok());
    panel->set_keep_on_exit(true);
    s.glass = standin::glass(standin::View::Native, 0);
    // Where each native pixel's colour is on the canvas: through the
    // software rotation's own canvas, whichever way this one was turned.
    const lcd2inch::Model &model = panel->model();
    auto reference = Canvas::make(rotation == Rotation::quarter || rotation == Rotation::three_quarters
                                      ? model.height
                                      : model.width,
                                  rotation == Rotation::quarter || rotation == Rotation::three_quarters
                                      ? model.width
                                      : model.height,
                                  rotation);
    draw_card(*reference);
    for (int y = 0; y < model.height; ++y)
        for (int x = 0; x < model.width; ++x)
            s.native.push_back(reference->data()[size_t(y) * reference->stride() + size_t(x)]);
    return s;
}

TEST(ModelGlass, EveryRowShowsTheCardAsDrawnAtEveryTurnEitherWay)
{
    for (const Model &row : lcd2inch::models())
        for (Rotation rotation : ROTATIONS)
            for (bool in_controller : {false, true}) {
                SCOPED_TRACE(row.name + ", rotation " + std::to_string(int(rotation)) +
                             (in_controller ? ", in the controller" : ", in software"));
                const Shown s = show_card(row, row.name, rotation, in_controller);
                ASSERT_EQ(s.glass.width, row.width);
                ASSERT_EQ(s.glass.height, row.height);
                ASSERT_EQ(s.native.size(), size_t(row.width) * row.height);
                int differing = 0, first_x = -1, first_y = -1;
                for (int y = 0; y < row.height; ++y)
                    for (int x = 0; x < row.width; ++x) {
                        if (outside_round_glass(row, x, y))
                            continue;
                        const uint16_t want = s.native[size_t(y) * row.width + size_t(x)];
                        const uint32_t got = at(s.glass, x, y);
                        const bool same = row.wire == lcd2inch::Wire_pixels::rgb666 ? as_rgb565(got) == want
                                                                                    : got == shown(want);
                        if (!same && differing++ == 0) {
                            first_x = x;
                            first_y = y;
                        }
                    }
                EXPECT_EQ(differing, 0) << "first at " << first_x << ", " << first_y;
            }
}

// A program that believes in a 240 x 240 glass at the top of the memory,
// on a module whose 135 x 240 glass lies 52 columns and 40 rows in, and the
// reverse: the card lands where the program's offsets say, so the glass
// shows it moved by the difference, and stale memory where the card did
// not reach.
TEST(ModelGlass, AnotherModulesOffsetsShowOnTheGlassWhereTheyDiffer)
{
    const Model *square = lcd2inch::find_model("st7789-240x240");
    const Model *narrow = lcd2inch::find_model("st7789-135x240");
    ASSERT_TRUE(square && narrow);
    {
        // The square program's card: its column 52 lands on the narrow
        // glass's column 0, its row 40 on row 0.
        const Shown believed = show_card(*square, square->name, Rotation::none, false);
        const Shown wrong = show_card(*narrow, square->name, Rotation::none, false);
        ASSERT_EQ(wrong.glass.width, narrow->width);
        EXPECT_EQ(at(wrong.glass, 0, 0), at(believed.glass, 52, 40));
        EXPECT_EQ(at(wrong.glass, 134, 199), at(believed.glass, 52 + 134, 40 + 199));
        // The square card's top border is at row 0 of the memory, above the
        // narrow glass: none of the narrow glass's top row is border.
        EXPECT_NE(at(wrong.glass, 60, 0), shown(BORDER.rgb565()));
        const Shown right = show_card(*narrow, narrow->name, Rotation::none, false);
        EXPECT_EQ(at(right.glass, 60, 0), shown(BORDER.rgb565()));
    }
    {
        // The narrow program's card starts 52 columns and 40 rows into the
        // memory; on the square glass, which starts at its top left, the
        // band above row 40 and left of column 52 is stale memory.
        const Shown wrong = show_card(*square, narrow->name, Rotation::none, false);
        ASSERT_EQ(wrong.glass.width, square->width);
        EXPECT_EQ(at(wrong.glass, 52, 40), shown(BORDER.rgb565()));
        EXPECT_EQ(at(wrong.glass, 53, 41), shown(CORNERS[0].rgb565()));
        EXPECT_NE(at(wrong.glass, 10, 10), shown(GROUND.rgb565()));
        EXPECT_NE(at(wrong.glass, 10, 10), shown(BORDER.rgb565()));
    }
}


// docs/models.md's pictures are each row's glass as the emulation shows the
// card today (make model-cards takes them again).
TEST(ModelGlass, TheModelsPagesPicturesAreTheGlassesOfNow)
{
    if (!png_available())
        GTEST_SKIP() << "no libpng in this build (Debian package libpng-dev)";
    const std::string page = read_file(std::string(LCD_SOURCE_DIR) + "/docs/models.md");
    for (const Model &row : lcd2inch::models()) {
        SCOPED_TRACE(row.name);
        const Shown s = show_card(row, row.name, Rotation::none, false);
        RgbImage committed;
        std::string error;
        const std::string path = std::string(LCD_SOURCE_DIR) + "/docs/models/" + row.name + ".png";
        ASSERT_TRUE(read_png(path, committed, error)) << error;
        EXPECT_EQ(committed.width, s.glass.width);
        EXPECT_EQ(committed.height, s.glass.height);
        EXPECT_TRUE(committed.rgb == s.glass.rgb) << "make model-cards takes it again";
        EXPECT_NE(page.find("(models/" + row.name + ".png)"), std::string::npos) << "docs/models.md shows it";
    }
}

}  // namespace
