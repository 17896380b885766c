// The images tests' canvas: a frame buffer registered at a rotation and
// read back through the canvas's own mapping, and the checks they share.
#ifndef TESTS_IMAGES_CANVAS_H
#define TESTS_IMAGES_CANVAS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "images/images.h"
#include "lcd_colour.h"
#include "lcd_gui.h"
#include "lcd_lines.h"
#include "pictures/picture_maker.h"
#include "support/png_io.h"

struct Images_canvas {
    std::vector<uint16_t> frame = std::vector<uint16_t>(FRAME_ENTRIES);

    explicit Images_canvas(uint16_t rotation = 3, uint16_t fill = BLACK)
    {
        Lcd_Set_Quiet(true);
        Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, rotation, 0);
        Gui_Clear(fill);
    }

    int width() const { return Image.width; }
    int height() const { return Image.height; }

    uint16_t at(int x, int y) const
    {
        const Gui_Native n = Gui_native_point(uint16_t(x), uint16_t(y));
        unsigned char bytes[2];
        memcpy(bytes, &frame[size_t(n.y) * NATIVE_WIDTH + n.x], 2);
        return uint16_t(bytes[0] << 8 | bytes[1]);
    }

    RgbImage image() const
    {
        RgbImage out{width(), height(), {}};
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                const Colour_Rgb c = Colour_rgb888(at(x, y));
                out.rgb.insert(out.rgb.end(), {c.r, c.g, c.b});
            }
        return out;
    }
};

inline lcd2inch::images::Options at_options(int x, int y, lcd2inch::images::Dither dither)
{
    lcd2inch::images::Options options;
    options.placement = {lcd2inch::images::Placement_kind::at, x, y};
    options.dither = dither;
    return options;
}

inline lcd2inch::images::Result show_bytes(const fixtures::Bytes &bytes,
                                           const lcd2inch::images::Options &options)
{
    return lcd2inch::images::show_memory(Image_surface(), bytes.data(), bytes.size(), options, "test");
}

// A picture refused with `reason`, the canvas left as it was.
inline void expect_refused_untouched(const fixtures::Bytes &bytes, const std::string &reason)
{
    Images_canvas canvas(3, 0x1234);
    const std::vector<uint16_t> before = canvas.frame;
    const auto result = show_bytes(bytes, {});
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.reason(), reason);
    EXPECT_EQ(canvas.frame, before);
}

// sRGB's own curves in double precision, written apart from the library's
// tables.
inline double srgb_to_linear(double v)
{
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
inline double linear_to_srgb(double l)
{
    l = std::clamp(l, 0.0, 1.0);
    return 255.0 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055);
}

// Whether a channel of `bits` bits on the canvas is the truncation of an
// 8-bit value within one of `model`.
inline bool channel_within_one(unsigned level, int bits, double model)
{
    const int low = std::clamp(int(std::ceil(model - 1.0)), 0, 255);
    const int high = std::clamp(int(std::floor(model + 1.0)), 0, 255);
    return level >= unsigned(low >> (8 - bits)) && level <= unsigned(high >> (8 - bits));
}

inline bool within_one(uint16_t colour, double r, double g, double b)
{
    return channel_within_one(colour >> 11, 5, r) && channel_within_one((colour >> 5) & 0x3F, 6, g) &&
           channel_within_one(colour & 0x1F, 5, b);
}

#endif
