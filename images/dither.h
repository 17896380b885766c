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

// The same steps with each threshold's choice made: [t][value] is the
// level that a value gets at threshold t, so that a row is one look-up a
// channel.
constexpr size_t DITHER_THRESHOLD_COUNT = BAYER_SIZE * BAYER_SIZE;
using Dither_levels = std::array<std::array<uint8_t, 256>, DITHER_THRESHOLD_COUNT>;
extern const Dither_levels DITHER_LEVELS_FIVE;
extern const Dither_levels DITHER_LEVELS_SIX;

// (x, y) is the canvas position, which picks the pixel's threshold.
inline uint16_t dithered_rgb565(uint8_t r, uint8_t g, uint8_t b, unsigned x, unsigned y)
{
    const unsigned t = DITHER_THRESHOLDS[y & (BAYER_SIZE - 1)][x & (BAYER_SIZE - 1)];
    auto level = [t](const Dither_step &s) { return unsigned(s.level) + (s.share > t ? 1u : 0u); };
    return static_cast<uint16_t>(level(DITHER_FIVE[r]) << 11 | level(DITHER_SIX[g]) << 5 |
                                 level(DITHER_FIVE[b]));
}

// The thresholds along a run of pixels that moves one canvas pixel at a
// time, across or down: pixel i takes phases[i % BAYER_SIZE].
using Dither_phases = std::array<uint8_t, BAYER_SIZE>;

// Those of canvas row y from column x on.
Dither_phases row_phases(unsigned x, unsigned y);

// dithered_rgb565 for `count` pixels, their RGB (alpha or padding
// ignored) `step` bytes apart from `rgb`, into colours[0 .. count - 1].
void dithered_row(const uint8_t *rgb, ptrdiff_t step, const Dither_phases &phases, size_t count,
                  uint16_t *colours);

// The same truncated, each Colour_rgb565.
void truncated_row(const uint8_t *rgb, ptrdiff_t step, size_t count, uint16_t *colours);

}  // namespace lcd2inch::images

#endif
