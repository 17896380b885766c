// Blending a glyph's coverage: the text colour over the canvas's colour in
// linear light, worked out here with the library's one colour conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lcd_colour.h"
#include "lcd_gui.h"
#include "text/lcd_text.h"

namespace {

// A channel of 5 or 6 bits widened to 8 by bit replication, taken to
// linear light by the library's one conversion, mixed here, and encoded
// back by it to 8 bits, truncated to the channel's bits.
unsigned mixed_channel(unsigned under, unsigned over, int bits, unsigned coverage)
{
    const auto widen = [bits](unsigned v) { return uint8_t(bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4)); };
    const double a = coverage / 255.0;
    const double linear = Colour_to_linear(widen(under)) * (1 - a) + Colour_to_linear(widen(over)) * a;
    return Colour_to_srgb(static_cast<uint16_t>(std::floor(linear + 0.5))) >> (8 - bits);
}

uint16_t expected_blend(uint16_t canvas, uint16_t colour, unsigned coverage)
{
    return static_cast<uint16_t>(mixed_channel(canvas >> 11, colour >> 11, 5, coverage) << 11 |
                                 mixed_channel((canvas >> 5) & 0x3F, (colour >> 5) & 0x3F, 6, coverage) << 5 |
                                 mixed_channel(canvas & 0x1F, colour & 0x1F, 5, coverage));
}

struct Case {
    unsigned coverage;
    uint16_t colour;
    uint16_t canvas;
};

constexpr uint16_t GREY = 0x8410;  // 132, 130, 132 in 8 bits

TEST(TextBlend, TableOfCoverageAndColours)
{
    const std::vector<Case> cases = {
        {0, BLACK, WHITE},    {255, BLACK, WHITE},  {255, RED, BLUE},      {0, RED, GREY},
        {128, BLACK, WHITE},  {128, WHITE, BLACK},  {64, WHITE, BLACK},    {192, WHITE, BLACK},
        {128, RED, GREEN},    {128, BLUE, YELLOW},  {1, WHITE, BLACK},     {254, BLACK, WHITE},
        {100, GREY, 0x1234},  {200, 0xABCD, 0x5678}, {37, 0x07FF, 0xF81F}, {255, 0x1234, 0xFFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lcd_text::blend(c.canvas, c.colour, static_cast<uint8_t>(c.coverage)),
                  expected_blend(c.canvas, c.colour, c.coverage))
            << "coverage " << c.coverage << ", colour " << std::hex << c.colour << " over " << c.canvas;
    // The ends: nothing of the text, and the text's own colour.
    EXPECT_EQ(lcd_text::blend(GREY, RED, 0), GREY);
    EXPECT_EQ(lcd_text::blend(GREY, 0x1234, 255), 0x1234);
}

// Half coverage in linear light is far lighter than the sRGB midpoint:
// white at 50 % over black is code 188 (the sRGB curve at 0.502 is
// 0.7372 = 188 / 255), not 128.
TEST(TextBlend, HalfCoverageIsHalfTheLight)
{
    const uint16_t half = lcd_text::blend(BLACK, WHITE, 128);
    EXPECT_EQ(half >> 11, 188u >> 3);
    EXPECT_EQ((half >> 5) & 0x3F, 188u >> 2);
}

TEST(TextBlend, EveryCoverageOverEveryGreyLevel)
{
    for (unsigned level = 0; level < 32; ++level) {
        const uint16_t canvas = static_cast<uint16_t>(level << 11 | (level * 2) << 5 | level);
        for (unsigned coverage = 0; coverage < 256; ++coverage)
            ASSERT_EQ(lcd_text::blend(canvas, 0x07E0, static_cast<uint8_t>(coverage)),
                      expected_blend(canvas, 0x07E0, coverage))
                << "coverage " << coverage << " over level " << level;
    }
}

}  // namespace
