// The multilingual sample (English, German, Greek, Russian, Chinese and a
// character no font has) at two sizes in each rotation, held against its
// golden frames: the panel's 240 x 320 frame buffer as a picture.
//   LCD_TEXT_WRITE_GOLDEN=1 build/tests/text_tests --gtest_filter='TextGolden*'
// writes them again (after a deliberate change, checked by eye).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lcd_colour.h"
#include "lcd_gui.h"
#include "support/golden.h"
#include "text/lcd_text.h"
#include "text_fonts.h"

namespace {

const char *const SAMPLE =
    "English: the quick brown fox\n"
    "Deutsch: Gr\u00FC\u00DFe aus K\u00F6ln\n"
    "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC: \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1\n"
    "\u0420\u0443\u0441\u0441\u043A\u0438\u0439: \u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440\n"
    "\u4E2D\u6587\uFF1A\u4F60\u597D\uFF0C\u4E16\u754C\u3002\u4ECA\u5929\u5929\u6C14\u5F88\u597D\n"
    "Missing: \U0010FFFD";

RgbImage frame_picture(const std::vector<uint16_t> &frame)
{
    RgbImage picture;
    picture.width = NATIVE_WIDTH;
    picture.height = NATIVE_HEIGHT;
    for (const uint16_t entry : frame) {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&entry);
        const Colour_Rgb rgb = Colour_rgb888(static_cast<uint16_t>(bytes[0] << 8 | bytes[1]));
        picture.rgb.insert(picture.rgb.end(), {rgb.r, rgb.g, rgb.b});
    }
    return picture;
}

// The sample, wrapped to the canvas less a margin, dark blue on a pale
// yellow box on white, and a red temperature over it, right-aligned.
void draw_sample(const lcd_text::Faces &faces, int size)
{
    Gui_Clear(WHITE);
    lcd_text::Style style;
    style.size = size;
    style.colour = 0x0010;
    style.background = 0xFFF6;
    style.width = Image.width - 8;
    ASSERT_TRUE(lcd_text::draw(Image_surface(), faces, SAMPLE, 4, 4, style).ok());
    lcd_text::Style label;
    label.size = size + 8;
    label.colour = RED;
    label.width = Image.width - 8;
    label.align = lcd_text::Align::right;
    const int height = lcd_text::measure(faces, "23,5 \u00B0C", label).height;
    ASSERT_TRUE(lcd_text::draw(Image_surface(), faces, "23,5 \u00B0C", 4, Image.height - 4 - height, label).ok());
}

TEST(TextGolden, MultilingualSampleAtTwoSizesInEachRotation)
{
    if (!png_available())
        GTEST_SKIP() << "built without libpng (Debian package libpng-dev)";
    SKIP_WITHOUT_FONTS(true, &DEJAVU_SANS, &NOTO_SANS_CJK);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS, &NOTO_SANS_CJK});
    const bool write = getenv("LCD_TEXT_WRITE_GOLDEN") != nullptr;
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    for (const int size : {14, 22})
        for (uint16_t rotate = 0; rotate < 4; ++rotate) {
            Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, rotate, 0);
            draw_sample(faces, size);
            const std::string name =
                "text/multilingual-" + std::to_string(size) + "px-rotate" + std::to_string(rotate) + ".png";
            const RgbImage picture = frame_picture(frame);
            std::string error;
            if (write) {
                ASSERT_TRUE(write_png(golden_path(name), picture, error)) << error;
            }
            EXPECT_TRUE(matches_golden(picture, name, name.substr(5, name.size() - 9)));
        }
}

}  // namespace
