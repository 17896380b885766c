#include "images/dither.h"

#include <array>
#include <cstddef>

namespace lcd2inch::images {
namespace {

constexpr int THRESHOLDS = BAYER_SIZE * BAYER_SIZE;

// M(2n) from M(n): [4M, 4M + 2; 4M + 3, 4M + 1].
constexpr std::array<std::array<uint8_t, BAYER_SIZE>, BAYER_SIZE> bayer_matrix()
{
    std::array<std::array<uint8_t, BAYER_SIZE>, BAYER_SIZE> m{};
    for (int size = 1; size < BAYER_SIZE; size *= 2)
        for (int y = size - 1; y >= 0; --y)
            for (int x = size - 1; x >= 0; --x) {
                const uint8_t v = static_cast<uint8_t>(4 * m[size_t(y)][size_t(x)]);
                m[size_t(y)][size_t(x)] = v;
                m[size_t(y)][size_t(x + size)] = static_cast<uint8_t>(v + 2);
                m[size_t(y + size)][size_t(x)] = static_cast<uint8_t>(v + 3);
                m[size_t(y + size)][size_t(x + size)] = static_cast<uint8_t>(v + 1);
            }
    return m;
}

constexpr auto MATRIX = bayer_matrix();

// For every 8-bit value: the panel level below it (or at it) and how far
// towards the next one it is, in 64ths.
struct Step {
    uint8_t level;
    uint8_t share;
};

template <int Bits>
constexpr std::array<Step, 256> steps()
{
    constexpr int top = (1 << Bits) - 1;
    std::array<Step, 256> table{};
    for (int value = 0; value < 256; ++value) {
        int level = value >> (8 - Bits);
        auto shown = [](int l) { return l << (8 - Bits) | l >> (2 * Bits - 8); };
        while (level > 0 && shown(level) > value)
            --level;
        int share = 0;
        if (level < top) {
            const int low = shown(level), high = shown(level + 1);
            share = ((value - low) * THRESHOLDS + (high - low) / 2) / (high - low);
        }
        table[size_t(value)] = {static_cast<uint8_t>(level), static_cast<uint8_t>(share)};
    }
    return table;
}

constexpr auto FIVE = steps<5>();
constexpr auto SIX = steps<6>();

inline unsigned dithered(const Step &step, unsigned threshold)
{
    return step.level + (step.share > threshold ? 1u : 0u);
}

}  // namespace

uint16_t dithered_rgb565(uint8_t r, uint8_t g, uint8_t b, unsigned x, unsigned y)
{
    const unsigned threshold = MATRIX[y % BAYER_SIZE][x % BAYER_SIZE];
    return static_cast<uint16_t>(dithered(FIVE[r], threshold) << 11 |
                                 dithered(SIX[g], threshold) << 5 | dithered(FIVE[b], threshold));
}

}  // namespace lcd2inch::images
