// A row's conversion and the one to one drawing, held against the
// dither's tables and Colour_rgb565 pixel by pixel: every value at every
// threshold, rows of awkward lengths and steps (vector periods and the
// pixels after them), and JPEGs of awkward sizes drawn as tiles under
// every rotation.
#include <array>
#include <cstring>
#include <vector>

#include "images/dither.h"
#include "images/geometry.h"
#include "images/panel_colours.h"
#include "images_canvas.h"
#include "images_libjpeg.h"

namespace {

using lcd2inch::images::BAYER_SIZE;
using lcd2inch::images::Dither;
using lcd2inch::images::Dither_phases;
using lcd2inch::images::DITHER_LEVELS_FIVE;
using lcd2inch::images::DITHER_LEVELS_SIX;
using lcd2inch::images::DITHER_THRESHOLD_COUNT;
using lcd2inch::images::Row_output;

uint16_t from_tables(const uint8_t *p, unsigned t)
{
    return static_cast<uint16_t>(DITHER_LEVELS_FIVE[t][p[0]] << 11 | DITHER_LEVELS_SIX[t][p[1]] << 5 |
                                 DITHER_LEVELS_FIVE[t][p[2]]);
}

// `count` RGBA pixels `step` bytes apart (a negative step from the far
// end), each channel from a generator of its own.
struct Row_pixels {
    std::vector<uint8_t> bytes;
    const uint8_t *first;
    uint8_t *at(size_t i, ptrdiff_t step) { return const_cast<uint8_t *>(first) + ptrdiff_t(i) * step; }

    Row_pixels(size_t count, ptrdiff_t step, size_t slack)
        : bytes((count + 1) * size_t(step < 0 ? -step : step) + slack)
    {
        first = bytes.data() + slack + (step < 0 ? (count - 1) * size_t(-step) : 0);
    }
};

// Each output of a run of 256 pixels, every value of each channel once,
// all at one threshold.
void expect_every_level(ptrdiff_t step, Row_output output)
{
    constexpr size_t COUNT = 256;
    Row_pixels row(COUNT, step, 0);
    for (size_t v = 0; v < COUNT; ++v) {
        uint8_t *p = row.at(v, step);
        p[0] = uint8_t(v), p[1] = uint8_t(v * 7 + 3), p[2] = uint8_t(255 - v), p[3] = 255;
    }
    for (unsigned t = 0; t < DITHER_THRESHOLD_COUNT; ++t) {
        Dither_phases phases;
        phases.fill(uint8_t(t));
        std::vector<uint16_t> out(COUNT);
        convert_row(row.first, step, lcd2inch::images::dithered_form(phases), COUNT, out.data(), output);
        for (size_t v = 0; v < COUNT; ++v) {
            const uint16_t colour = from_tables(row.at(v, step), t);
            ASSERT_EQ(out[v], output == Row_output::entries ? Gui_buffer_entry(colour) : colour)
                << "threshold " << t << ", value " << v << ", step " << step;
        }
    }
}

TEST(ImagesRows, EveryValueAtEveryThresholdGetsTheTablesLevel)
{
    for (ptrdiff_t step : {4, 8, -4})  // side by side (vector periods), and not
        for (Row_output output : {Row_output::colours, Row_output::entries})
            expect_every_level(step, output);
    // The single pixel's form, which composited pixels take.
    for (unsigned y = 0; y < BAYER_SIZE; ++y)
        for (unsigned x = 0; x < BAYER_SIZE; ++x)
            for (unsigned v = 0; v < 256; ++v) {
                const uint8_t p[3] = {uint8_t(v), uint8_t(255 - v), uint8_t(v ^ 0x5A)};
                ASSERT_EQ(lcd2inch::images::dithered_rgb565(p[0], p[1], p[2], x + 8, y + 16),
                          from_tables(p, lcd2inch::images::DITHER_THRESHOLDS[y][x]))
                    << x << "," << y << " value " << v;
            }
}

// Rows of every awkward length, at any alignment, side by side or not,
// each pixel as the tables or Colour_rgb565 give it, and nothing written
// past the row's end.
TEST(ImagesRows, EveryLengthAndStepConvertsPixelByPixel)
{
    constexpr uint16_t UNTOUCHED = 0xBEEF;
    uint32_t seed = 12345;
    auto next = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 23); };
    for (size_t count : {1, 7, 8, 9, 15, 16, 17, 239, 319, 320})
        for (ptrdiff_t step : {4, 8, -4})
            for (size_t slack : {0, 1, 3})
                for (unsigned x0 : {0u, 3u})
                    for (bool dithered : {false, true})
                        for (Row_output output : {Row_output::colours, Row_output::entries}) {
                            Row_pixels row(count, step, slack);
                            for (uint8_t &b : row.bytes)
                                b = next();
                            const Dither_phases phases = lcd2inch::images::row_phases(x0, 5);
                            const auto form = dithered ? lcd2inch::images::dithered_form(phases)
                                                       : lcd2inch::images::truncated_form();
                            std::vector<uint16_t> out(count + 1, UNTOUCHED);
                            convert_row(row.first, step, form, count, out.data(), output);
                            for (size_t i = 0; i < count; ++i) {
                                const uint8_t *p = row.at(i, step);
                                const uint16_t colour = dithered ? from_tables(p, phases[i % BAYER_SIZE])
                                                                 : Colour_rgb565(p[0], p[1], p[2]);
                                ASSERT_EQ(out[i], output == Row_output::entries ? Gui_buffer_entry(colour) : colour)
                                    << "pixel " << i << " of " << count << ", step " << step << ", slack " << slack
                                    << (dithered ? ", dithered" : "");
                            }
                            ASSERT_EQ(out[count], UNTOUCHED) << count;
                        }
}

// A JPEG shown one to one, as libjpeg decodes it, each pixel truncated or
// dithered at the canvas position it lands on, mirrored as its EXIF
// orientation says (1 to 4: the stored rows stay canvas rows), the rest
// of the canvas as it was.
void expect_drawn(const fixtures::Rgba &picture, int orientation, int at_x, int at_y, uint16_t rotation,
                  Dither dither)
{
    fixtures::Jpeg_spec spec;
    spec.orientation = orientation;
    const fixtures::Bytes jpeg = fixtures::jpeg_of(picture, spec);
    const Decoded decoded = libjpeg_rgba(jpeg);
    constexpr uint16_t FILL = 0x1234;
    Images_canvas expected(rotation, FILL);
    for (int y = 0; y < decoded.height; ++y)
        for (int x = 0; x < decoded.width; ++x) {
            const bool mirror_x = orientation == 2 || orientation == 3, mirror_y = orientation == 3 || orientation == 4;
            const int cx = at_x + (mirror_x ? decoded.width - 1 - x : x);
            const int cy = at_y + (mirror_y ? decoded.height - 1 - y : y);
            if (cx < 0 || cy < 0 || cx >= expected.width() || cy >= expected.height())
                continue;
            const uint8_t *p = &decoded.rgba[(size_t(y) * size_t(decoded.width) + size_t(x)) * 4];
            Gui_set_pix(uint16_t(cx), uint16_t(cy),
                        dither == Dither::on ? lcd2inch::images::dithered_rgb565(p[0], p[1], p[2], unsigned(cx), unsigned(cy))
                                             : Colour_rgb565(p[0], p[1], p[2]));
        }
    Images_canvas shown(rotation, FILL);
    ASSERT_TRUE(show_bytes(jpeg, at_options(at_x, at_y, dither)).ok());
    EXPECT_EQ(shown.frame, expected.frame) << picture.width << " x " << picture.height << " at " << at_x << ","
                                           << at_y << ", orientation " << orientation << ", rotation " << rotation;
}

TEST(ImagesRows, OneToOneJpegsOfAwkwardSizesLandPixelForPixel)
{
    struct Case {
        int width, height, at_x, at_y;
    };
    const Case cases[] = {
        {1, 1, 3, 2},      {7, 9, 0, 0},     {8, 8, 5, 11},   {9, 17, 1, 3},   {33, 40, 17, 9},
        {40, 33, -5, -3},  {64, 35, 290, 5}, {320, 240, 0, 0}, {330, 250, -4, -6},
    };
    for (const Case &c : cases) {
        const fixtures::Rgba picture = fixtures::landscape(c.width, c.height);
        for (uint16_t rotation = 0; rotation < 4; ++rotation)
            for (int orientation : {1, 2, 3, 4})
                for (Dither dither : {Dither::off, Dither::on})
                    expect_drawn(picture, orientation, c.at_x, c.at_y, rotation, dither);
    }
}

// The stored colours drawn straight, without a decoder: noise, so that
// a pixel taken from a neighbour shows, in every EXIF orientation
// (5 to 8 turn stored columns into canvas rows) under every rotation,
// each canvas pixel the stored pixel that the geometry puts there.
TEST(ImagesRows, EveryOrientationDrawsEachStoredPixelWhereItLands)
{
    using namespace lcd2inch::images;
    struct Case {
        int width, height, at_x, at_y;
    };
    const Case cases[] = {{1, 1, 3, 2}, {7, 9, 0, 0}, {9, 17, 1, 3}, {33, 40, 17, 9}, {64, 35, 290, 5}, {330, 250, -4, -6}};
    uint32_t seed = 99;
    for (const Case &c : cases) {
        std::vector<uint8_t> rgba(size_t(c.width) * size_t(c.height) * 4);
        for (uint8_t &b : rgba)
            b = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
        const Size stored{c.width, c.height};
        for (uint16_t rotation = 0; rotation < 4; ++rotation)
            for (int exif = 1; exif <= 8; ++exif)
                for (bool dither : {false, true}) {
                    const Orientation orientation = orientation_of(exif);
                    Images_canvas expected(rotation, 0x1234);
                    const Placement at{Placement_kind::at, c.at_x, c.at_y};
                    const Layout layout = layout_of(at, {expected.width(), expected.height()}, upright_size(orientation, stored));
                    for (int v = 0; v < layout.size.height; ++v)
                        for (int u = 0; u < layout.size.width; ++u) {
                            int x, y;
                            stored_point(orientation, stored, int(layout.crop.x) + u, int(layout.crop.y) + v, x, y);
                            const uint8_t *p = &rgba[(size_t(y) * size_t(c.width) + size_t(x)) * 4];
                            const unsigned cx = unsigned(layout.x + u), cy = unsigned(layout.y + v);
                            Gui_set_pix(uint16_t(cx), uint16_t(cy),
                                        dither ? dithered_rgb565(p[0], p[1], p[2], cx, cy) : Colour_rgb565(p[0], p[1], p[2]));
                        }
                    Images_canvas shown(rotation, 0x1234);
                    const Area crop = stored_area(orientation, stored, layout.crop);
                    const lcd2inch::Surface canvas = Image_surface();
                    Panel_colours colours(canvas, layout, orientation, upright_size(orientation, layout.size),
                                          int(crop.x), int(crop.y), dither);
                    for (int y = 0; y < c.height; ++y)
                        colours.push_row(y, &rgba[size_t(y) * size_t(c.width) * 4]);
                    colours.draw();
                    EXPECT_EQ(shown.frame, expected.frame) << c.width << " x " << c.height << " at " << c.at_x << ","
                                                           << c.at_y << ", orientation " << exif << ", rotation "
                                                           << rotation << (dither ? ", dithered" : "");
                }
    }
}

}  // namespace
