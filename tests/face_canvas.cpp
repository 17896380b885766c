// The C++ face's canvas: each member draws exactly what the library's call
// draws into a buffer registered with Image_Init, under every rotation,
// and leaves the library's canvas record as it found it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "font24.h"
#include "font24x24_cn.h"
#include "lcd2inch/lcd2inch.hpp"
#include "lcd_colour.h"
#include "lcd_gui.h"
#include "lcd_lines.h"
#include "support/canvas.h"
#include "support/scratch.h"

namespace {

using lcd2inch::Canvas;
using lcd2inch::Colour;
using lcd2inch::Rotation;

// Each rotation is also cast to uint16_t as the rotate argument of Image_Init, so the face's
// enumerators must keep the library's numbers.
const Rotation ROTATIONS[] = {Rotation::none, Rotation::quarter, Rotation::half,
                              Rotation::three_quarters};

// "岚屿" in GB2312.
const char CN_TEXT[] = "\xE1\xB0\xD3\xEC";

// One drawing said twice. The library's half takes no canvas because it draws into whatever buffer
// Image_Init registered last, so it may run only after a registration.
struct Drawing_Case {
    const char *name;
    std::function<void(Canvas &)> face;
    std::function<void()> library;
};

// "text on white" passes no background and neither Latin case names a font, so these also hold the
// face's defaults against WHITE and Font24.
const Drawing_Case CASES[] = {
    {"clear", [](Canvas &c) { c.clear(Colour::blue); }, [] { Gui_Clear(BLUE); }},
    {"pixel", [](Canvas &c) { c.set_pixel(7, 200, Colour::red); },
     [] { Gui_set_pix(7, 200, RED); }},
    {"text on white", [](Canvas &c) { c.bitmap_text(10, 30, "876543210! wraps past the edge", Colour::black); },
     [] { Gui_draw_str(10, 30, "876543210! wraps past the edge", &Font24, BLACK, WHITE); }},
    {"text on a colour",
     [](Canvas &c) { c.bitmap_text(10, 80, "corvanite!", Colour::blue, Colour::yellow); },
     [] { Gui_draw_str(10, 80, "corvanite!", &Font24, BLUE, YELLOW); }},
    {"GB2312 text",
     [](Canvas &c) {
         // The font comes after the background in the argument list, so white has to be written
         // out here.
         c.bitmap_text(10, 160, CN_TEXT, Colour::green, Colour::white, lcd2inch::Font::gb2312_24);
     },
     [] { Gui_draw_str_cn(10, 160, CN_TEXT, &CN_Font24, GREEN, WHITE); }},
};

// What a drawing leaves behind: the buffer's entries and the text it printed on standard output.
// Both are compared.
struct Drawn {
    std::vector<uint16_t> frame;
    std::string lines;
};

// Draws the library's half into a buffer of its own. The record keeps a pointer into frame, so the
// vector must not be resized once it is registered.
Drawn library_drawing(const Drawing_Case &drawing, Rotation rotation)
{
    Drawn drawn{std::vector<uint16_t>(FRAME_ENTRIES), ""};
    Image_Init(drawn.frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, static_cast<uint16_t>(rotation), 0);
    // The vector starts as zeros but a canvas made without a ground colour starts white; without
    // this, every entry the drawing leaves alone would differ.
    Gui_Clear(WHITE);
    // Only the drawing is captured: the line Image_Init prints came earlier and would have no
    // counterpart on the face's side.
    drawn.lines = captured_stdout(drawing.library);
    return drawn;
}

TEST(FaceCanvas, EachMemberDrawsWhatItsLibraryCallDraws)
{
    for (const Rotation rotation : ROTATIONS) {
        for (const Drawing_Case &drawing : CASES) {
            SCOPED_TRACE(std::string(drawing.name) + ", rotation " +
                         std::to_string(static_cast<int>(rotation)));
            const Drawn expected = library_drawing(drawing, rotation);
            auto canvas = Canvas::make(rotation);
            ASSERT_TRUE(canvas.ok());
            const std::string lines = captured_stdout([&] { drawing.face(*canvas); });
            EXPECT_EQ(lines, expected.lines);
            // The whole frame is compared as stored, so a stray pixel outside the drawing or a
            // swapped byte order fails too.
            EXPECT_EQ(0, memcmp(canvas->data(), expected.frame.data(), FRAME_BYTES));
        }
    }
}

TEST(FaceCanvas, SizesFollowTheRotation)
{
    const struct {
        Rotation rotation;
        int width, height;
    } sizes[] = {{Rotation::none, 240, 320}, {Rotation::quarter, 320, 240},
                 {Rotation::half, 240, 320}, {Rotation::three_quarters, 320, 240}};
    for (const auto &size : sizes) {
        auto canvas = Canvas::make(size.rotation);
        ASSERT_TRUE(canvas.ok());
        EXPECT_EQ(canvas->width(), size.width);
        EXPECT_EQ(canvas->height(), size.height);
        EXPECT_EQ(canvas->rotation(), size.rotation);
    }
}

// A member leaves no trace in the record, so that a program mixing the
// face with the global calls keeps its own registration; nor does making
// a canvas print Image_Init's line.
TEST(FaceCanvas, LeavesTheLibrarysCanvasRecordAsItWas)
{
    std::vector<uint16_t> own(FRAME_ENTRIES);
    // Called outside the capture below, since this call prints a line and the capture has to come
    // back empty.
    Image_Init(own.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 7);
    // A copy, taken after the registration and before any canvas exists.
    const Image_Info before = Image;
    std::string lines = captured_stdout([] {
        auto canvas = Canvas::make(Rotation::half);
        // A failed ASSERT returns from the lambda alone; the comparisons after it still run.
        ASSERT_TRUE(canvas.ok());
        canvas->circle(100, 100, 30, Colour::red);
        canvas->bitmap_text(0, 0, "x", Colour::black);
        (void)canvas->layout();
        (void)canvas->pixel(1, 1);
    });
    EXPECT_EQ(lines, "");
    EXPECT_EQ(Image.buffer, before.buffer);
    EXPECT_EQ(Image.width, before.width);
    EXPECT_EQ(Image.height, before.height);
    EXPECT_EQ(Image.rotate, before.rotate);
    EXPECT_EQ(Image.aux, before.aux);
    // The buffer was never cleared to a colour, so an entry other than zero is a canvas pixel that
    // landed in the program's own frame.
    for (uint16_t entry : own)
        ASSERT_EQ(entry, 0);
}

// The layout names the entry Gui_set_pix stores each point in, and pixel()
// reads the colour back the right way round.
TEST(FaceCanvas, LayoutAndPixelFollowGuiSetPix)
{
    // No coordinate passes 239, the last one on the shorter side, so each point lies on the glass
    // under every rotation. (123, 45) is off the diagonal and tells x from y.
    const int points[][2] = {{0, 0}, {1, 0}, {0, 1}, {239, 0}, {0, 239}, {239, 239}, {123, 45}};
    for (const Rotation rotation : ROTATIONS) {
        auto canvas = Canvas::make(rotation, Colour::black);
        ASSERT_TRUE(canvas.ok());
        const lcd2inch::Layout layout = canvas->layout();
        std::vector<uint16_t> frame(FRAME_ENTRIES);
        Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, static_cast<uint16_t>(rotation), 0);
        for (const auto &p : points) {
            SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]) + " rotation " +
                         std::to_string(static_cast<int>(rotation)));
            // Wiped for each point, so that an entry left by an earlier one cannot satisfy the
            // check.
            std::fill(frame.begin(), frame.end(), 0);
            Gui_set_pix(uint16_t(p[0]), uint16_t(p[1]), 0xF81F);
            // With origin 0, x_step 1 and y_step 240, for example, (123, 45) is entry 45 * 240 +
            // 123 = 10923. The sum is signed because an axis that runs backwards has a negative
            // step.
            const int32_t entry = layout.origin + p[0] * layout.x_step + p[1] * layout.y_step;
            // Both bounds are asserted before entry is used as an index.
            ASSERT_GE(entry, 0);
            ASSERT_LT(entry, int32_t(FRAME_ENTRIES));
            EXPECT_EQ(frame[entry], Gui_buffer_entry(0xF81F));
            canvas->set_pixel(p[0], p[1], Colour(0x1234));
            // The two bytes of 0x1234 differ, so a colour returned with them swapped, 0x3412,
            // would fail.
            EXPECT_EQ(canvas->pixel(p[0], p[1]), Colour(0x1234));
            EXPECT_EQ(canvas->data()[entry], Gui_buffer_entry(0x1234));
        }
        // (0, 0) holds 0x1234 by now, so a read at x = -1 that was clamped to the edge would not
        // give black.
        EXPECT_EQ(canvas->pixel(-1, 0), Colour::black);
        EXPECT_EQ(canvas->pixel(canvas->width(), 0), Colour::black);
    }
}

TEST(FaceColour, FromRgbIsTheLibrarysConversion)
{
    // The small values sit around the steps of RGB565: cut to 5, 6 and 5 bits, {7, 3, 8} keeps
    // only blue (0x0001), while {8, 4, 7} keeps red and green (0x0820).
    const uint8_t samples[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {7, 3, 8},
                                  {8, 4, 7}, {200, 100, 50}, {1, 254, 128}};
    for (const auto &s : samples)
        EXPECT_EQ(Colour::from_rgb(s[0], s[1], s[2]).rgb565(), Colour_rgb565(s[0], s[1], s[2]));
}

TEST(FaceCanvas, BmpRefusalCarriesTheLoadersReason)
{
    auto canvas = Canvas::make(Rotation::three_quarters);
    ASSERT_TRUE(canvas.ok());
    const std::string folder = scratch_folder();
    const std::string cut = folder + "/cut.bmp";
    FILE *file = fopen(cut.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Two bytes of signature and nothing more: the file opens, but its header cannot be read in
    // full.
    fputs("BM", file);
    fclose(file);
    const struct {
        std::string path;
        const char *reason;
    } refusals[] = {{folder + "/missing.bmp", "open bmp file failed"},
                    {cut, "bmp file truncated!"}};
    for (const auto &r : refusals) {
        lcd2inch::Result<void> result{};
        const std::string lines = captured_stdout([&] { result = canvas->bmp(r.path); });
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().fault, lcd2inch::Fault::file);
        EXPECT_EQ(result.error().reason, r.reason);
        // The loader's printed line must survive as well as the returned reason; find allows for
        // other text around it.
        EXPECT_NE(lines.find(std::string(r.reason) + "\r"), std::string::npos) << lines;
    }
    // The same canvas still takes a good picture after two refusals.
    ASSERT_TRUE(canvas->bmp(std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp").ok());
}

// A moved-from canvas draws nothing and says so where it is asked for a
// result.
TEST(FaceCanvas, AMovedFromCanvasDrawsNothing)
{
    auto made = Canvas::make(Rotation::none);
    ASSERT_TRUE(made.ok());
    Canvas canvas = std::move(made).value();
    // The buffer now belongs to other, and canvas is left with none, which the calls below must
    // bear.
    Canvas other = std::move(canvas);
    EXPECT_EQ(canvas.data(), nullptr);
    canvas.clear(Colour::red);
    canvas.circle(10, 10, 5, Colour::red);
    EXPECT_FALSE(canvas.bmp("x.bmp").ok());
    // Still white after canvas.clear(Colour::red): the call on the moved-from canvas did not reach
    // the buffer it gave away.
    EXPECT_EQ(other.pixel(0, 0), Colour::white);
}

}  // namespace
