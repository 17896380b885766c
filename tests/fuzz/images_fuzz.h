// What the images component's fuzz targets share: the canvas, the input
// shown from memory under a placement, a rotation and a dither setting
// taken from its length, so that every path of the drawing runs too, and
// an animation's frames played.
#ifndef TESTS_FUZZ_IMAGES_FUZZ_H
#define TESTS_FUZZ_IMAGES_FUZZ_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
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

// The picture played as an animation for a few frames, past the last so
// that the first is composed again.
inline void images_fuzz_play(const std::vector<uint8_t> &picture)
{
    std::string reason;
    std::unique_ptr<lcd2inch::images::Animation> animation =
        lcd2inch::images::open_animation(picture.data(), picture.size(), reason);
    if (!animation)
        return;
    std::vector<uint8_t> rgba;
    for (int frame = 0; frame <= animation->frame_count() && frame < 8; ++frame) {
        int delay_ms = 0;
        if (!animation->next(rgba, delay_ms).empty())
            break;
        (void)lcd2inch::images::show_rgba(Image_surface(), rgba.data(), animation->width(),
                                          animation->height());
    }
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
