#include "images/dither.h"

#include <cstddef>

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

}  // namespace

const Dither_matrix DITHER_THRESHOLDS = bayer_matrix();
const Dither_steps DITHER_FIVE = steps<5>();
const Dither_steps DITHER_SIX = steps<6>();

}  // namespace lcd2inch::images
