// The test pattern the guest puts in a DRM dumb buffer for panel-mipi-dbi,
// at the panel's size, and the host looks for on the glass: RGB565 that
// tells columns, rows, their order and the bytes' order apart.
#ifndef TESTS_REALKERNEL_PATTERN_H
#define TESTS_REALKERNEL_PATTERN_H

#include <cstdint>

namespace realkernel {

// Red climbs along a row, green down a column, blue counts the 32 x 64
// blocks.
constexpr uint16_t pattern_pixel(int x, int y)
{
    const unsigned red = unsigned(x) % 32, green = unsigned(y) % 64, blue = unsigned(x / 32 + y / 64 * 8) % 32;
    return uint16_t(red << 11 | green << 5 | blue);
}

}  // namespace realkernel

#endif
