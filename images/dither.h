// Ordered dithering to RGB565: each channel's 8-bit value lies between two
// of the panel's levels (as read back by bit replication); an 8 x 8 Bayer
// matrix, indexed by the canvas position, picks the upper one for the
// share of pixels that puts the mean of a block on the value.
#ifndef LCD2INCH_IMAGES_DITHER_H
#define LCD2INCH_IMAGES_DITHER_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "lcd_lanes.h"

// Whether the rows are converted in vector registers (lcd_lanes.h);
// LCD_IMAGES_SCALAR forces the scalar path, which gives the same pixels.
#if !defined(LCD_IMAGES_SCALAR) && LCD_LANES_WORTH_USING
#define LCD_IMAGES_VECTOR 1
#else
#define LCD_IMAGES_VECTOR 0
#endif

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

// Each threshold's choice made from the steps: [t][value] is the level
// that a value gets at threshold t (the level above where its share
// exceeds t), the definition the row form below is held to.
constexpr size_t DITHER_THRESHOLD_COUNT = BAYER_SIZE * BAYER_SIZE;
using Dither_levels = std::array<std::array<uint8_t, 256>, DITHER_THRESHOLD_COUNT>;
extern const Dither_levels DITHER_LEVELS_FIVE;
extern const Dither_levels DITHER_LEVELS_SIX;

// Every level of both tables is one linear form of the value: at
// threshold t, (value x 31 + DITHER_OFFSETS_FIVE[t]) >> 8, and for green
// (value x 63 + DITHER_OFFSETS_SIX[t]) >> 8, exactly (dither.cpp checks
// it over every value and threshold as it builds the offsets). Truncation
// is the same form, 32 (64) with no offset. A row is then a multiply, an
// add and a shift a channel, which vector registers do eight at a time.
using Dither_offsets = std::array<uint16_t, DITHER_THRESHOLD_COUNT>;
extern const Dither_offsets DITHER_OFFSETS_FIVE;
extern const Dither_offsets DITHER_OFFSETS_SIX;
constexpr unsigned DITHER_SCALE_FIVE = 31;
constexpr unsigned DITHER_SCALE_SIX = 63;

// (x, y) is the canvas position, which picks the pixel's threshold.
inline uint16_t dithered_rgb565(uint8_t r, uint8_t g, uint8_t b, unsigned x, unsigned y)
{
    const unsigned t = DITHER_THRESHOLDS[y & (BAYER_SIZE - 1)][x & (BAYER_SIZE - 1)];
    auto level = [](unsigned value, unsigned scale, unsigned offset) { return (value * scale + offset) >> 8; };
    return static_cast<uint16_t>(level(r, DITHER_SCALE_FIVE, DITHER_OFFSETS_FIVE[t]) << 11 |
                                 level(g, DITHER_SCALE_SIX, DITHER_OFFSETS_SIX[t]) << 5 |
                                 level(b, DITHER_SCALE_FIVE, DITHER_OFFSETS_FIVE[t]));
}

// The thresholds along a run of pixels that moves one canvas pixel at a
// time, across or down: pixel i takes phases[i % BAYER_SIZE].
using Dither_phases = std::array<uint8_t, BAYER_SIZE>;

// Those of canvas row y from column x on.
Dither_phases row_phases(unsigned x, unsigned y);

// How a row's pixels become levels: pixel i's channel at
// (value x scale + offset[i % BAYER_SIZE]) >> 8, red and blue by the
// five-bit pair, green by the six-bit one.
struct Row_form {
    bool dithered;  // else scale 32 and 64, no offsets
    uint16_t scale_five;
    uint16_t scale_six;
    std::array<uint16_t, BAYER_SIZE> offset_five;
    std::array<uint16_t, BAYER_SIZE> offset_six;
};

// Dithered along a run of these phases, or truncated (Colour_rgb565).
Row_form dithered_form(const Dither_phases &phases);
Row_form truncated_form();

// What a row is written as: RGB565 colours, or frame buffer entries
// (wire_entry of each), which a block then only has to move.
enum class Row_output { colours, entries };

// `count` pixels, their RGB (alpha or padding ignored) `step` bytes apart
// from `rgb`, into out[0 .. count - 1] by `form`.
void convert_row(const uint8_t *rgb, ptrdiff_t step, const Row_form &form, size_t count, uint16_t *out,
                 Row_output output);

// dithered_rgb565 for each pixel of such a run, into colours[].
void dithered_row(const uint8_t *rgb, ptrdiff_t step, const Dither_phases &phases, size_t count,
                  uint16_t *colours);

// The same truncated, each Colour_rgb565.
void truncated_row(const uint8_t *rgb, ptrdiff_t step, size_t count, uint16_t *colours);

}  // namespace lcd2inch::images

#endif
