// The face's text in installed fonts: what the text component draws, in
// every rotation, and its refusals as values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lcd2inch/lcd2inch.hpp"
#include "lcd_gui.h"
#if LCD_TESTS_TEXT
#include "text/lcd_text.h"
#endif

namespace {

using lcd2inch::Canvas;
using lcd2inch::Colour;
using lcd2inch::Fault;
using lcd2inch::Rotation;
using lcd2inch::Align;

#if LCD_TESTS_TEXT

// The literal is split because a hex escape takes in as many hex digits as follow: joined up, the
// "e" would be read as part of \x9F. The escapes are two-byte UTF-8 characters, so the text also
// tests decoding beyond ASCII.
const char TEXT[] = "Gr\xC3\xBC\xC3\x9F" "e, wrapped text";

// The component's drawing of TEXT at (x, y) on a white frame registered
// with Image_Init, by its own call.
std::vector<uint16_t> component_drawing(Rotation rotation, int x, int y, const lcd_text::Style &style)
{
    // Image_Init is given this buffer and Image_surface() takes no argument, so the frame being
    // drawn on is shared state; each call registers its own before drawing.
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, static_cast<uint16_t>(rotation), 0);
    // The face's canvases compared with this frame are not cleared by the tests, so the match also
    // rests on a new canvas being white.
    Gui_Clear(WHITE);
    lcd_text::Faces faces;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a vector cannot do.
    EXPECT_TRUE(faces.add("DejaVu Sans"));
    EXPECT_TRUE(lcd_text::draw(Image_surface(), faces, TEXT, x, y, style));
    return frame;
}

TEST(FaceFonts, DrawWhatTheTextComponentDraws)
{
    ASSERT_TRUE(Canvas::has_font_text());
    // Pairs each of the face's alignments with the component's; width 0 means no wrapping.
    const struct {
        Align align;
        lcd_text::Align component;
        int width;
    } cases[] = {{Align::left, lcd_text::Align::left, 150},
                 {Align::centre, lcd_text::Align::centre, 150},
                 {Align::right, lcd_text::Align::right, 150},
                 {Align::left, lcd_text::Align::left, 0}};
    for (const Rotation rotation : {Rotation::none, Rotation::quarter, Rotation::three_quarters})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(int(rotation)) + " align " + std::to_string(int(c.align)) + " width " +
                         std::to_string(c.width));
            lcd_text::Style style;
            style.size = 30;
            style.colour = BLUE;
            style.width = c.width;
            style.align = c.component;
            const std::vector<uint16_t> frame = component_drawing(rotation, 12, 34, style);
            // Makes sure the component drew something, or two blank frames would pass as equal.
            // The colour is turned into a buffer entry first, since the frame holds entries and
            // not plain RGB565 values.
            ASSERT_NE(std::count(frame.begin(), frame.end(), Gui_buffer_entry(BLUE)), 0);
            auto canvas = Canvas::make(rotation);
            ASSERT_TRUE(canvas.ok());
            ASSERT_TRUE(canvas->text(12, 34, TEXT, Colour::blue, "DejaVu Sans", 30, c.align, c.width).ok());
            // Compares raw memory, so turn, row length and byte order have to agree as well as the
            // glyphs.
            EXPECT_EQ(0, memcmp(canvas->data(), frame.data(), FRAME_BYTES));
        }
}

// Without a wrapping width, x is where the line starts, centres or ends:
// the box drawn from x less none, half or all of its measured width.
TEST(FaceFonts, AlignedWithoutAWidthAroundX)
{
    const auto box = Canvas::measure_text(TEXT, "DejaVu Sans", 30);
    ASSERT_TRUE(box.ok());
    // The centre shift is an integer half: a box 101 wide moves by 50.
    const struct {
        Align align;
        int shift;
    } cases[] = {{Align::left, 0}, {Align::centre, box->width / 2}, {Align::right, box->width}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.align));
        lcd_text::Style style;
        style.size = 30;
        style.colour = BLUE;
        // The component draws from the left at the shifted x. For a box 101 wide, centred text
        // starts at 150 and right-aligned text at 99, while the face is given 200 in each case.
        const std::vector<uint16_t> frame = component_drawing(Rotation::three_quarters, 200 - c.shift, 50, style);
        auto canvas = Canvas::make(Rotation::three_quarters);
        ASSERT_TRUE(canvas.ok());
        ASSERT_TRUE(canvas->text(200, 50, TEXT, Colour::blue, "DejaVu Sans", 30, c.align).ok());
        EXPECT_EQ(0, memcmp(canvas->data(), frame.data(), FRAME_BYTES));
    }
}

// The measure is the box the drawing fills: every pixel the text changed
// lies inside it, and it touches each of its four sides' rows or columns
// give or take the side bearings.
TEST(FaceFonts, MeasureIsTheBoxOfWhatIsDrawn)
{
    // Letters with descenders, a line break in the text, and a line wrapped at 150, since each
    // changes the box in its own way.
    const struct {
        const char *text;
        int size;
        int width;
    } cases[] = {{"Hello", 24, 0}, {"gjpqy |", 40, 0}, {"two\nlines", 20, 0}, {TEXT, 30, 150}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto box = Canvas::measure_text(c.text, "DejaVu Sans", c.size, c.width);
        ASSERT_TRUE(box.ok());
        lcd_text::Faces faces;
        ASSERT_TRUE(faces.add("DejaVu Sans"));
        lcd_text::Style style;
        style.size = c.size;
        style.width = c.width;
        // Measured by the component directly with the same size and width, so the face may add
        // nothing of its own.
        const lcd_text::Metrics expected = lcd_text::measure(faces, c.text, style);
        EXPECT_EQ(box->width, expected.width);
        EXPECT_EQ(box->height, expected.height);
        EXPECT_EQ(box->ascent, expected.ascent);
        EXPECT_EQ(box->descent, expected.descent);
        auto canvas = Canvas::make(320, 240);
        ASSERT_TRUE(canvas.ok());
        canvas->clear(Colour::white);
        const int x = 20, y = 30;
        ASSERT_TRUE(canvas->text(x, y, c.text, Colour::black, "DejaVu Sans", c.size, Align::left, c.width).ok());
        // Starting values beyond any pixel, so the first one found sets all four sides; if none is
        // found, right stays at -1 and the check below stops the case.
        int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
        for (int py = 0; py < canvas->height(); ++py)
            for (int px = 0; px < canvas->width(); ++px)
                if (canvas->pixel(px, py) != Colour::white) {
                    left = std::min(left, px), right = std::max(right, px);
                    top = std::min(top, py), bottom = std::max(bottom, py);
                }
        ASSERT_GE(right, 0);
        EXPECT_GE(left, x);
        EXPECT_LT(right, x + box->width + 2);  // a glyph's ink may pass its advance by a pixel
        EXPECT_GE(top, y);
        EXPECT_LT(bottom, y + box->height);
        // Ink must begin no lower than the first baseline, so a box placed too high would be
        // noticed.
        EXPECT_LE(top, y + box->ascent);
        // Ink must reach at least the row just above the last baseline, which lies `descent` above
        // the bottom of the box.
        EXPECT_GE(bottom, y + box->height - box->descent - 1);
    }
}

TEST(FaceFonts, RefusalsCarryTheTextComponentsReasons)
{
    auto canvas = Canvas::make();
    ASSERT_TRUE(canvas.ok());
    const std::string missing = "/nonexistent/font.ttf";
    lcd_text::Faces faces;
    // The component is asked first, and its own wording is what the face must hand on; no text is
    // fixed here.
    const lcd_text::Result expected = faces.add(missing);
    ASSERT_FALSE(expected);
    const lcd2inch::Result<void> refused = canvas->text(0, 0, "x", Colour::black, missing);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().fault, Fault::file);
    EXPECT_EQ(refused.error().reason, expected.error().reason);
    const auto unmeasured = Canvas::measure_text("x", missing);
    ASSERT_FALSE(unmeasured.ok());
    EXPECT_EQ(unmeasured.error().reason, expected.error().reason);

    // The font is a valid one, so the size alone is refused, and as an argument and not as a file.
    const lcd2inch::Result<void> too_large = canvas->text(0, 0, "x", Colour::black, "DejaVu Sans", 500);
    ASSERT_FALSE(too_large.ok());
    EXPECT_EQ(too_large.error().fault, Fault::argument);
    EXPECT_NE(too_large.error().reason.find("500"), std::string::npos) << too_large.error().reason;
}

// The empty font is the text component's default chain, whatever it holds.
TEST(FaceFonts, TheEmptyFontIsTheComponentsDefault)
{
    lcd_text::Faces faces;
    // May fail on a machine without fonts. The face must then fail as well, and the test ends
    // there with nothing to measure.
    const lcd_text::Result added = faces.add("");
    const auto box = Canvas::measure_text("Hello", "", 24);
    ASSERT_EQ(box.ok(), bool(added));
    if (!added)
        return;
    // Left at its defaults, so the comparison holds only while the component's default size is the
    // 24 passed to measure_text above.
    lcd_text::Style style;
    const lcd_text::Metrics expected = lcd_text::measure(faces, "Hello", style);
    EXPECT_EQ(box->width, expected.width);
    EXPECT_EQ(box->height, expected.height);
}

#else

TEST(FaceFonts, RefusedWhereTheTextComponentIsNotBuilt)
{
    EXPECT_FALSE(Canvas::has_font_text());
    auto canvas = Canvas::make();
    ASSERT_TRUE(canvas.ok());
    // Font and size are left out: the refusal must come for the plainest call too.
    const lcd2inch::Result<void> refused = canvas->text(0, 0, "x", Colour::black);
    ASSERT_FALSE(refused.ok());
    // Compared word for word, since the message tells the user which packages to install.
    EXPECT_EQ(refused.error().reason,
              "this build has no text in installed fonts (Debian packages libfreetype-dev "
              "libharfbuzz-dev libfontconfig-dev)");
}

#endif

}  // namespace
