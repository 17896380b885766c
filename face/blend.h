// The face's one translucent store: a colour with alpha over what a canvas
// pixel holds, mixed in linear light through the library's colour
// conversion (lcd_colour.h), as pictures and text are.
#ifndef LCD2INCH_FACE_BLEND_H
#define LCD2INCH_FACE_BLEND_H

#include <cstdint>

#include "lcd_colour.h"

namespace lcd2inch::face {

// One 8-bit sRGB channel `top` at `alpha` (0 to 255) over `under`.
inline uint8_t over_channel(uint8_t top, unsigned alpha, uint8_t under)
{
    const uint32_t mixed = (uint32_t(Colour_to_linear(top)) * alpha +
                            uint32_t(Colour_to_linear(under)) * (255 - alpha) + 127) / 255;
    return Colour_to_srgb(static_cast<uint16_t>(mixed));
}

// The RGB565 colour of (r, g, b) at `alpha` over RGB565 `under`.
inline uint16_t over_rgb565(uint8_t r, uint8_t g, uint8_t b, unsigned alpha, uint16_t under)
{
    if (alpha >= 255)
        return Colour_rgb565(r, g, b);
    const Colour_Rgb u = Colour_rgb888(under);
    return Colour_rgb565(over_channel(r, alpha, u.r), over_channel(g, alpha, u.g),
                         over_channel(b, alpha, u.b));
}

// The same for an RGB565 colour on top.
inline uint16_t over_rgb565(uint16_t top, unsigned alpha, uint16_t under)
{
    const Colour_Rgb t = Colour_rgb888(top);
    return over_rgb565(t.r, t.g, t.b, alpha, under);
}

}  // namespace lcd2inch::face

#endif
