// The library's one colour conversion, for every part that turns 8-bit
// colours into the panel's RGB565 and back, or mixes colours in linear
// light (scaling, blending, anti-aliased text).
//
// 8-bit sRGB to RGB565 truncates each channel, as the BMP loader does, so a
// picture shown one to one looks the same whichever path drew it. RGB565
// back to 8 bits replicates the top bits into the bottom ones, so that 0
// stays 0 and 31 or 63 become 255. Linear light is 16 bits, 0 to 65535.
#ifndef LCD_COLOUR_H
#define LCD_COLOUR_H

#include <cstdint>

struct Colour_Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

constexpr uint16_t Colour_rgb565(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

constexpr Colour_Rgb Colour_rgb888(uint16_t colour)
{
    const unsigned r = colour >> 11, g = (colour >> 5) & 0x3F, b = colour & 0x1F;
    return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
            static_cast<uint8_t>(b << 3 | b >> 2)};
}

// The encoding looks up a start in a table with one entry a bin of
// 2^COLOUR_SRGB_BIN_SHIFT linear steps, then moves up at most one code: no
// bin is wider than one sRGB code, even where the curve is steepest (its
// slope at black is 12.92, 16 steps there are 0.8 of a code).
constexpr int COLOUR_SRGB_BIN_SHIFT = 4;
constexpr int COLOUR_SRGB_BINS = (65535 >> COLOUR_SRGB_BIN_SHIFT) + 1;
static_assert(12.92 * 255 * (1 << COLOUR_SRGB_BIN_SHIFT) / 65535 < 1.0,
              "a bin of the encoding table spans less than one sRGB code");

// Written by tools/colour/colour_tables.py into lcd_colour.cpp.
extern const uint16_t Colour_linear_table[256];      // sRGB code to linear
extern const uint16_t Colour_srgb_threshold[256];    // least linear of each code
extern const uint8_t Colour_srgb_start[COLOUR_SRGB_BINS];  // code at a bin's start

inline uint16_t Colour_to_linear(uint8_t srgb)
{
    return Colour_linear_table[srgb];
}

// The sRGB code nearest to `linear` (halves rounded up, measured in sRGB).
inline uint8_t Colour_to_srgb(uint16_t linear)
{
    uint8_t code = Colour_srgb_start[linear >> COLOUR_SRGB_BIN_SHIFT];
    if (code < 255 && linear >= Colour_srgb_threshold[code + 1])
        ++code;
    return code;
}

#endif
