// The colour conversion: RGB565 both ways, and sRGB to linear light and back.
#include <gtest/gtest.h>

#include <cmath>

#include "lcd_colour.h"

namespace {

// Takes and returns values in 0..1; the tests below do the scaling to 8-bit codes and 16-bit
// light.
double srgb_decoded(double c)
{
    // Codes up to 10 (10/255 = 0.0392) take the straight segment, and 11 (0.0431) is the first on
    // the power curve.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Inverse of srgb_decoded; its threshold is the other's divided by 12.92.
double srgb_encoded(double linear)
{
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

TEST(Colour, Rgb565TruncatesAndWidensByBitReplication)
{
    struct Case {
        uint8_t r, g, b;
        uint16_t rgb565;
        Colour_Rgb widened;
    };
    // 7,3,7 holds only bits that RGB565 drops, so it packs to zero, while 8,4,8 sets the lowest
    // kept bit of each channel. Blue 0x81 packs to 16 and widens to 16<<3 | 16>>2 = 0x84.
    const Case cases[] = {
        {0, 0, 0, 0x0000, {0, 0, 0}},
        {255, 255, 255, 0xFFFF, {255, 255, 255}},
        {255, 0, 0, 0xF800, {255, 0, 0}},
        {0, 255, 0, 0x07E0, {0, 255, 0}},
        {0, 0, 255, 0x001F, {0, 0, 255}},
        {7, 3, 7, 0x0000, {0, 0, 0}},
        {8, 4, 8, 0x0821, {8, 4, 8}},
        {0x84, 0x82, 0x81, 0x8410, {0x84, 0x82, 0x84}},
        {0xF7, 0xFB, 0x0F, 0xF7C1, {0xF7, 0xFB, 0x08}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        EXPECT_EQ(Colour_rgb565(c.r, c.g, c.b), c.rgb565);
        const Colour_Rgb back = Colour_rgb888(c.rgb565);
        EXPECT_EQ(back.r, c.widened.r);
        EXPECT_EQ(back.g, c.widened.g);
        EXPECT_EQ(back.b, c.widened.b);
    }
}

TEST(Colour, EveryRgb565ColourSurvivesTheRoundTrip)
{
    // The counter is wider than 16 bits because a uint16_t would wrap at 0xFFFF and never end the
    // loop.
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const Colour_Rgb rgb = Colour_rgb888(uint16_t(c));
        ASSERT_EQ(Colour_rgb565(rgb.r, rgb.g, rgb.b), c);
    }
}

TEST(Colour, LinearLightIsTheSrgbCurveRounded)
{
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(Colour_to_linear(uint8_t(v)), std::lround(65535 * srgb_decoded(v / 255.0))) << v;
}

TEST(Colour, EveryLinearValueEncodesToItsNearestSrgbCode)
{
    for (uint32_t linear = 0; linear <= 65535; ++linear) {
        const double exact = 255 * srgb_encoded(linear / 65535.0);
        // Exact halves round up to the higher code.
        ASSERT_EQ(Colour_to_srgb(uint16_t(linear)), long(std::floor(exact + 0.5))) << linear;
    }
}

TEST(Colour, EverySrgbCodeComesBackFromLinearLight)
{
    // Holds because neighbouring codes stay apart even near black: code 1 becomes 257/12.92,
    // rounded to 20, which encodes to 1.005 and rounds back to 1.
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(Colour_to_srgb(Colour_to_linear(uint8_t(v))), v);
}

}  // namespace
