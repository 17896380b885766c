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
using lcd2inch::Font_Text;
using lcd2inch::Rotation;

#if LCD_TESTS_TEXT

TEST(FaceFonts, DrawWhatTheTextComponentDraws)
{
    ASSERT_TRUE(Canvas::has_font_text());
    const char text[] = "Gr\xC3\xBC\xC3\x9F" "e, wrapped text";
    for (const Rotation rotation : {Rotation::none, Rotation::quarter, Rotation::three_quarters}) {
        SCOPED_TRACE(static_cast<int>(rotation));
        std::vector<uint16_t> frame(FRAME_ENTRIES);
        Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, static_cast<uint16_t>(rotation), 0);
        Gui_Clear(WHITE);
        lcd_text::Faces faces;
        ASSERT_TRUE(faces.add("DejaVu Sans"));
        lcd_text::Style style;
        style.size = 30;
        style.colour = BLUE;
        style.background = YELLOW;
        style.width = 150;
        ASSERT_TRUE(lcd_text::draw(Image_surface(), faces, text, 12, 34, style));
        ASSERT_NE(std::count(frame.begin(), frame.end(), Gui_buffer_entry(YELLOW)), 0);

        auto canvas = Canvas::make(rotation);
        ASSERT_TRUE(canvas.ok());
        Font_Text face_style;
        face_style.size = 30;
        face_style.colour = Colour::blue;
        face_style.background = Colour::yellow;
        face_style.width = 150;
        ASSERT_TRUE(canvas->font_text(12, 34, text, face_style).ok());
        EXPECT_EQ(0, memcmp(canvas->data(), frame.data(), FRAME_BYTES));
    }
}

TEST(FaceFonts, RefusalsCarryTheTextComponentsReasons)
{
    auto canvas = Canvas::make();
    ASSERT_TRUE(canvas.ok());
    Font_Text missing;
    missing.font = "/nonexistent/font.ttf";
    lcd_text::Faces faces;
    const lcd_text::Result expected = faces.add(missing.font);
    ASSERT_FALSE(expected);
    const lcd2inch::Result<void> refused = canvas->font_text(0, 0, "x", missing);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().fault, Fault::file);
    EXPECT_EQ(refused.error().reason, expected.error().reason);

    Font_Text huge;
    huge.size = 500;
    const lcd2inch::Result<void> too_large = canvas->font_text(0, 0, "x", huge);
    ASSERT_FALSE(too_large.ok());
    EXPECT_EQ(too_large.error().fault, Fault::argument);
    EXPECT_NE(too_large.error().reason.find("500"), std::string::npos) << too_large.error().reason;
}

#else

TEST(FaceFonts, RefusedWhereTheTextComponentIsNotBuilt)
{
    EXPECT_FALSE(Canvas::has_font_text());
    auto canvas = Canvas::make();
    ASSERT_TRUE(canvas.ok());
    const lcd2inch::Result<void> refused = canvas->font_text(0, 0, "x");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().reason,
              "this build has no text in installed fonts (Debian packages libfreetype-dev "
              "libharfbuzz-dev libfontconfig-dev)");
}

#endif

}  // namespace
