// What the images component's fuzz targets share: the canvas, and the input
// shown from memory under a placement, a rotation and a dither setting
// taken from its length, so that every path of the drawing runs too.
#ifndef TESTS_FUZZ_IMAGES_FUZZ_H
#define TESTS_FUZZ_IMAGES_FUZZ_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "images/images.h"
#include "lcd_gui.h"
#include "lcd_lines.h"

inline void images_fuzz_show(const uint8_t *data, size_t size)
{
    static std::vector<uint16_t> frame(FRAME_ENTRIES);
    Lcd_Set_Quiet(true);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, uint16_t(size % 4), 0);
    lcd2inch::images::Options options;
    options.placement.kind = lcd2inch::images::Placement_kind(size / 4 % 3);
    options.placement.x = -int(size % 37);
    options.placement.y = int(size % 23);
    options.dither = lcd2inch::images::Dither(size / 12 % 3);
    if (size % 5 == 0)
        options.background = uint16_t(size * 2654435761u);
    (void)lcd2inch::images::show_memory(Image_surface(), data, size, options);
}

// The input behind `signature` unless it starts with it already, so that
// the decoder gets past its first check.
inline std::vector<uint8_t> with_signature(const uint8_t *data, size_t size, const uint8_t *signature,
                                           size_t length)
{
    std::vector<uint8_t> picture;
    if (size < length || memcmp(data, signature, length) != 0)
        picture.assign(signature, signature + length);
    picture.insert(picture.end(), data, data + size);
    return picture;
}

#endif
