// The component's vector registers (lcd_lanes.h's, whose lane arithmetic
// and __builtin_shufflevector each compiler maps to SSE2 or NEON), and
// when to use them. A target with neither, a big-endian one (the lanes
// are laid out as the frame buffer's bytes are only on a little-endian
// one), or a build that asks for LCD_IMAGES_SCALAR takes the scalar path,
// which gives the same pixels.
#ifndef LCD2INCH_IMAGES_LANES_H
#define LCD2INCH_IMAGES_LANES_H

#include <cstdint>
#include <cstring>

#include "lcd_lanes.h"

#if !defined(LCD_IMAGES_SCALAR) && (defined(__SSE2__) || defined(__ARM_NEON)) && \
    defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define LCD_IMAGES_VECTOR 1
#else
#define LCD_IMAGES_VECTOR 0
#endif

namespace lcd2inch::images {

// The RGB565 colour a frame buffer entry holds: its first byte is the
// colour's high byte (wire_entry's order), whatever the host's.
inline uint16_t colour_of_entry(uint16_t entry)
{
    unsigned char bytes[2];
    memcpy(bytes, &entry, sizeof bytes);
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace lcd2inch::images

#endif
