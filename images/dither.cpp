#include "images/dither.h"

#include <cstddef>

#include "lcd_colour.h"

namespace lcd2inch::images {
namespace {

constexpr int THRESHOLDS = BAYER_SIZE * BAYER_SIZE;

// M(2n) from M(n): [4M, 4M + 2; 4M + 3, 4M + 1].
constexpr Dither_matrix bayer_matrix()
{
    Dither_matrix m{};
    for (size_t size = 1; size < BAYER_SIZE; size *= 2)
        for (size_t y = size; y-- > 0;)
            for (size_t x = size; x-- > 0;) {
                const uint8_t v = static_cast<uint8_t>(4 * m[y][x]);
                m[y][x] = v;
                m[y][x + size] = static_cast<uint8_t>(v + 2);
                m[y + size][x] = static_cast<uint8_t>(v + 3);
                m[y + size][x + size] = static_cast<uint8_t>(v + 1);
            }
    return m;
}

template <int Bits>
constexpr int shown(int level)
{
    return level << (8 - Bits) | level >> (2 * Bits - 8);
}

template <int Bits>
constexpr Dither_steps steps()
{
    constexpr int top = (1 << Bits) - 1;
    Dither_steps table{};
    for (int value = 0; value < 256; ++value) {
        int level = value >> (8 - Bits);
        while (level > 0 && shown<Bits>(level) > value)
            --level;
        int share = 0;
        if (level < top) {
            const int low = shown<Bits>(level), high = shown<Bits>(level + 1);
            share = ((value - low) * THRESHOLDS + (high - low) / 2) / (high - low);
        }
        table[size_t(value)] = {static_cast<uint8_t>(level), static_cast<uint8_t>(share)};
    }
    return table;
}

template <int Bits>
constexpr Dither_levels levels()
{
    constexpr Dither_steps table = steps<Bits>();
    Dither_levels chosen{};
    for (size_t t = 0; t < DITHER_THRESHOLD_COUNT; ++t)
        for (size_t value = 0; value < 256; ++value)
            chosen[t][value] = static_cast<uint8_t>(table[value].level + (table[value].share > t ? 1 : 0));
    return chosen;
}

}  // namespace

const Dither_matrix DITHER_THRESHOLDS = bayer_matrix();
const Dither_steps DITHER_FIVE = steps<5>();
const Dither_steps DITHER_SIX = steps<6>();
const Dither_levels DITHER_LEVELS_FIVE = levels<5>();
const Dither_levels DITHER_LEVELS_SIX = levels<6>();

namespace {

// The levels placed in RGB565 already, a table a channel: red, green, blue.
using Placed_levels = std::array<std::array<std::array<uint16_t, 256>, DITHER_THRESHOLD_COUNT>, 3>;

constexpr Placed_levels placed_levels()
{
    constexpr Dither_levels five = levels<5>(), six = levels<6>();
    Placed_levels placed{};
    for (size_t t = 0; t < DITHER_THRESHOLD_COUNT; ++t)
        for (size_t value = 0; value < 256; ++value) {
            placed[0][t][value] = static_cast<uint16_t>(five[t][value] << 11);
            placed[1][t][value] = static_cast<uint16_t>(six[t][value] << 5);
            placed[2][t][value] = five[t][value];
        }
    return placed;
}

const Placed_levels PLACED_LEVELS = placed_levels();

}  // namespace

// Along a row the thresholds repeat every BAYER_SIZE pixels: the pixels of
// one phase are done together, each with the same two tables.
Dither_phases row_phases(unsigned x, unsigned y)
{
    Dither_phases phases{};
    for (size_t i = 0; i < BAYER_SIZE; ++i)
        phases[i] = DITHER_THRESHOLDS[y & (BAYER_SIZE - 1)][(x + i) & (BAYER_SIZE - 1)];
    return phases;
}

void dithered_row(const uint8_t *rgb, ptrdiff_t step, const Dither_phases &phases, size_t count,
                  uint16_t *colours)
{
    const ptrdiff_t period_step = step * ptrdiff_t(BAYER_SIZE);
    for (size_t phase = 0; phase < BAYER_SIZE && phase < count; ++phase) {
        const unsigned t = phases[phase];
        const uint16_t *red = PLACED_LEVELS[0][t].data(), *green = PLACED_LEVELS[1][t].data(),
                       *blue = PLACED_LEVELS[2][t].data();
        const uint8_t *p = rgb + ptrdiff_t(phase) * step;
        for (size_t i = phase; i < count; i += BAYER_SIZE, p += period_step)
            colours[i] = static_cast<uint16_t>(red[p[0]] | green[p[1]] | blue[p[2]]);
    }
}

void truncated_row(const uint8_t *rgb, ptrdiff_t step, size_t count, uint16_t *colours)
{
    // RGBA side by side, the common case, with a step the compiler knows.
    constexpr ptrdiff_t RGBA = 4;
    if (step == RGBA) {
        for (size_t i = 0; i < count; ++i)
            colours[i] = Colour_rgb565(rgb[i * RGBA], rgb[i * RGBA + 1], rgb[i * RGBA + 2]);
        return;
    }
    for (size_t i = 0; i < count; ++i, rgb += step)
        colours[i] = Colour_rgb565(rgb[0], rgb[1], rgb[2]);
}

}  // namespace lcd2inch::images
