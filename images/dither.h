// Ordered dithering to RGB565: each channel's 8-bit value lies between two
// of the panel's levels (as read back by bit replication); an 8 x 8 Bayer
// matrix, indexed by the canvas position, picks the upper one for the
// share of pixels that puts the mean of a block on the value.
#ifndef LCD2INCH_IMAGES_DITHER_H
#define LCD2INCH_IMAGES_DITHER_H

#include <cstdint>

namespace lcd2inch::images {

constexpr int BAYER_SIZE = 8;

// (x, y) is the canvas position, which picks the pixel's threshold.
uint16_t dithered_rgb565(uint8_t r, uint8_t g, uint8_t b, unsigned x, unsigned y);

}  // namespace lcd2inch::images

#endif
