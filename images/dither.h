// Ordered dithering to RGB565: each channel's 8-bit value lies between two
// of the panel's levels (as read back by bit replication); an 8 x 8 Bayer
// matrix, indexed by the canvas position, picks the upper one for the
// share of pixels that puts the mean of a block on the value.
#ifndef LCD2INCH_IMAGES_DITHER_H
#define LCD2INCH_IMAGES_DITHER_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace lcd2inch::images {

constexpr size_t BAYER_SIZE = 8;
static_assert((BAYER_SIZE & (BAYER_SIZE - 1)) == 0, "positions are taken modulo by a mask");

// For an 8-bit value: the panel level at or below it, and how far towards
// the next level it is, in 64ths (BAYER_SIZE squared).
struct Dither_step {
    uint8_t level;
    uint8_t share;
};

using Dither_matrix = std::array<std::array<uint8_t, BAYER_SIZE>, BAYER_SIZE>;
using Dither_steps = std::array<Dither_step, 256>;

extern const Dither_matrix DITHER_THRESHOLDS;  // 0 to 63, each once
extern const Dither_steps DITHER_FIVE;         // red and blue
extern const Dither_steps DITHER_SIX;          // green

// (x, y) is the canvas position, which picks the pixel's threshold.
inline uint16_t dithered_rgb565(uint8_t r, uint8_t g, uint8_t b, unsigned x, unsigned y)
{
    const unsigned t = DITHER_THRESHOLDS[y & (BAYER_SIZE - 1)][x & (BAYER_SIZE - 1)];
    auto level = [t](const Dither_step &s) { return unsigned(s.level) + (s.share > t ? 1u : 0u); };
    return static_cast<uint16_t>(level(DITHER_FIVE[r]) << 11 | level(DITHER_SIX[g]) << 5 |
                                 level(DITHER_FIVE[b]));
}

}  // namespace lcd2inch::images

#endif
