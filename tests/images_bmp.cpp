// BMP pictures through the images component: shown one to one they are
// the library's loader's own pixels, from the corner on its own path and
// elsewhere through the component's rows; fitted, filled, placed and
// turned they are what the same pixels give as a PNG; what the loader
// refuses is refused in its words.
#include "images_canvas.h"
#include "lcd2inch/drawing.hpp"
#include "support/bmp_writer.h"
#include "support/scratch.h"

namespace {

using lcd2inch::Surface;
using lcd2inch::images::Dither;
using lcd2inch::images::Options;
using lcd2inch::images::Placement_kind;

// The panel's 240 x 320 memory at a rotation, filled, for the component
// and the loader alike: two of them side by side, unlike the demo's one
// canvas.
struct Frame {
    std::vector<uint16_t> memory = std::vector<uint16_t>(FRAME_ENTRIES);
    Surface surface;

    Frame(uint16_t rotation, uint16_t fill)
    {
        surface.buffer = memory.data();
        surface.stride = NATIVE_WIDTH;
        surface.native_width = NATIVE_WIDTH;
        surface.native_height = NATIVE_HEIGHT;
        const bool turned = rotation == 1 || rotation == 3;
        surface.width = turned ? NATIVE_HEIGHT : NATIVE_WIDTH;
        surface.height = turned ? NATIVE_WIDTH : NATIVE_HEIGHT;
        surface.rotate = rotation;
        lcd2inch::clear(surface, fill);
    }
};

struct Depth {
    const char *label;
    uint16_t bits;
    bool top_down;
    bool run_length;
};

constexpr Depth DEPTHS[] = {
    {"1 bit", 1, false, false},         {"4 bits, run-length", 4, false, true},
    {"8 bits", 8, false, false},        {"8 bits, run-length", 8, false, true},
    {"16 bits, top-down", 16, true, false}, {"24 bits", 24, false, false},
    {"32 bits, top-down", 32, true, false},
};

Bytes bmp_of(const fixtures::Rgba &picture, const Depth &depth)
{
    return bmp_bytes(bmp_of_rgba(picture.width, picture.height, picture.pixels.data(), depth.bits,
                                 depth.top_down, depth.run_length));
}

std::string written(const Bytes &bytes)
{
    const std::string path = scratch_folder() + "/picture.bmp";
    EXPECT_TRUE(write_file(path, bytes));
    return path;
}

// What the loader makes of `bmp`: the RGB565 it draws, widened to 8 bits.
fixtures::Rgba loader_pixels(const Bytes &bmp, int width, int height)
{
    std::vector<uint16_t> memory(size_t(width) * size_t(height));
    Surface s;
    s.buffer = memory.data();
    s.stride = uint32_t(width);
    s.native_width = s.width = uint16_t(width);
    s.native_height = s.height = uint16_t(height);
    s.rotate = 0;
    s.format = lcd2inch::Pixel_format::rgb565;
    EXPECT_EQ(lcd2inch::draw_bmp(s, written(bmp).c_str()), nullptr);
    return fixtures::picture(width, height, [&](int x, int y, uint8_t *rgba) {
        const Colour_Rgb c = Colour_rgb888(memory[size_t(y) * size_t(width) + size_t(x)]);
        rgba[0] = c.r, rgba[1] = c.g, rgba[2] = c.b, rgba[3] = 255;
    });
}

Options placed(Placement_kind kind, int x = 0, int y = 0)
{
    Options options;
    options.placement = {kind, x, y};
    return options;
}

lcd2inch::images::Result show(const Frame &frame, const Bytes &bytes, const Options &options)
{
    return lcd2inch::images::show_memory(frame.surface, bytes.data(), bytes.size(), options, "test");
}

// From the corner, whole: at (0, 0), and a fit or fill of a picture the
// canvas's size; from a file, as the loader reads its own.
TEST(ImagesBmp, OneToOneFromTheCornerIsTheLoadersOwnDrawing)
{
    for (const Depth &depth : DEPTHS)
        for (uint16_t rotation = 0; rotation < 4; ++rotation) {
            const Frame sized(rotation, 0);
            const int w = sized.surface.width, h = sized.surface.height;
            Options fill_over_white = placed(Placement_kind::fill);
            fill_over_white.background = WHITE;
            const struct {
                const char *label;
                fixtures::Rgba picture;
                Options options;
            } cases[] = {
                {"at 0,0", fixtures::landscape(75, 41), placed(Placement_kind::at)},
                {"fit", fixtures::landscape(w, h), placed(Placement_kind::fit)},
                {"fill over a background", fixtures::ramps(w, h), fill_over_white},
            };
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(depth.label) + ", rotation " + std::to_string(rotation) + ", " +
                             c.label);
                const std::string path = written(bmp_of(c.picture, depth));
                const Frame shown(rotation, 0x1234), loaded(rotation, 0x1234);
                const auto result = lcd2inch::images::show_file(shown.surface, path.c_str(), c.options);
                ASSERT_TRUE(result.ok()) << result.reason();
                ASSERT_EQ(lcd2inch::draw_bmp(loaded.surface, path.c_str()), nullptr);
                EXPECT_TRUE(shown.memory == loaded.memory);
            }
        }
}

// Anywhere else one to one: placed, clipped, a fit or fill that needs no
// scaling; the loader's pixels exactly, where the placement puts them.
TEST(ImagesBmp, OneToOneElsewhereIsTheLoadersPixels)
{
    for (const Depth &depth : DEPTHS)
        for (const uint16_t rotation : {0, 3}) {
            const Frame sized(rotation, 0);
            const int w = sized.surface.width, h = sized.surface.height;
            const struct {
                const char *label;
                Options options;
                int width, height;  // the picture's
                int x, y;           // where its top-left pixel lands
            } cases[] = {
                {"at", placed(Placement_kind::at, 3, 5), 75, 41, 3, 5},
                {"at, clipped", placed(Placement_kind::at, -20, 9), 75, 41, -20, 9},
                {"fit", placed(Placement_kind::fit), w, h - 40, 0, 20},
                {"fill", placed(Placement_kind::fill), w + 50, h, -25, 0},
            };
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(depth.label) + ", rotation " + std::to_string(rotation) + ", " +
                             c.label);
                const Bytes bmp = bmp_of(fixtures::landscape(c.width, c.height), depth);
                const fixtures::Rgba pixels = loader_pixels(bmp, c.width, c.height);
                const uint16_t fill = 0x1234;
                const Frame shown(rotation, fill);
                const auto result = show(shown, bmp, c.options);
                ASSERT_TRUE(result.ok()) << result.reason();
                const Frame expected(rotation, c.options.placement.kind == Placement_kind::fit ? BLACK : fill);
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) {
                        const uint8_t *p = pixels.at(x, y);
                        lcd2inch::set_pixel(expected.surface, uint16_t(c.x + x), uint16_t(c.y + y),
                                            Colour_rgb565(p[0], p[1], p[2]));
                    }
                EXPECT_TRUE(shown.memory == expected.memory);
            }
        }
}

// The same pixels as a PNG, shown the same way: scaled up and down,
// dithered or not, over a background or not, on every rotation.
TEST(ImagesBmp, ScaledPlacedAndTurnedAsThePngOfItsPixels)
{
    Options dithered_at = placed(Placement_kind::at, -7, 30);
    dithered_at.background = BLUE;
    dithered_at.dither = Dither::on;
    Options fit_over_white = placed(Placement_kind::fit);
    fit_over_white.background = WHITE;
    fit_over_white.dither = Dither::off;
    const Options cases[] = {placed(Placement_kind::fit), placed(Placement_kind::fill), dithered_at,
                             fit_over_white};
    for (const fixtures::Rgba &picture : {fixtures::landscape(75, 41), fixtures::landscape(400, 300)})
        for (const Depth &depth : DEPTHS) {
            const Bytes bmp = bmp_of(picture, depth);
            const Bytes png = fixtures::png_of(loader_pixels(bmp, picture.width, picture.height));
            for (uint16_t rotation = 0; rotation < 4; ++rotation)
                for (size_t n = 0; n < std::size(cases); ++n) {
                    SCOPED_TRACE(std::string(depth.label) + ", " + std::to_string(picture.width) +
                                 " wide, rotation " + std::to_string(rotation) + ", case " + std::to_string(n));
                    const Frame from_bmp(rotation, 0x1234), from_png(rotation, 0x1234);
                    ASSERT_TRUE(show(from_bmp, bmp, cases[n]).ok());
                    ASSERT_TRUE(show(from_png, png, cases[n]).ok());
                    EXPECT_TRUE(from_bmp.memory == from_png.memory);
                }
        }
}

// Where a run-length stream skips (a delta, an early end of line), the
// loader leaves the canvas: those pixels are transparent, over the
// canvas, over a background, and when scaled as a PNG's of alpha 0.
TEST(ImagesBmp, PixelsARunLengthStreamSkipsAreTransparent)
{
    // Black and the least blue among the entries, so that no colour the
    // picture draws is the first that no entry has.
    const std::vector<Bgr> palette = {{0, 0, 0}, {8, 0, 0}, {0, 0, 0xF8}, {0, 0xFC, 0}};
    Bmp_spec spec = rle_picture(
        4, 3, 8, palette,
        Rle_stream(8).run(2, 2).delta(1, 1).run(1, 1).end_of_line().run(3, 0).run(1, 3).end_of_picture().bytes());
    spec.colours_used = uint32_t(palette.size());
    const Bytes bmp = bmp_bytes(spec);
    const uint16_t fill = 0x1234, o = fill;
    // The canvas's rows, top first: the stream's last row first.
    const uint16_t expected[3][4] = {{0, 0, 0, 0x07E0}, {o, o, o, 0x0001}, {0xF800, 0xF800, o, o}};
    const uint16_t background = WHITE;
    for (const bool over_background : {false, true})
        for (const Options &where : {placed(Placement_kind::at), placed(Placement_kind::at, 5, 6)}) {
            SCOPED_TRACE(std::to_string(where.placement.x) + (over_background ? ", over a background" : ""));
            Options options = where;
            if (over_background)
                options.background = background;
            const Frame shown(3, fill);
            const auto result = show(shown, bmp, options);
            ASSERT_TRUE(result.ok()) << result.reason();
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    const uint16_t want = expected[y][x] == o && over_background ? background : expected[y][x];
                    EXPECT_EQ(lcd2inch::pixel(shown.surface, uint16_t(where.placement.x + x),
                                              uint16_t(where.placement.y + y)),
                              want)
                        << x << "," << y;
                }
        }
    fixtures::Rgba rgba = fixtures::picture(4, 3, [&](int x, int y, uint8_t *p) {
        const Colour_Rgb c = Colour_rgb888(expected[y][x]);
        const bool skipped = expected[y][x] == o;
        p[0] = skipped ? 0 : c.r, p[1] = skipped ? 0 : c.g, p[2] = skipped ? 0 : c.b, p[3] = skipped ? 0 : 255;
    });
    const Bytes png = fixtures::png_of(rgba);
    const Frame from_bmp(3, fill), from_png(3, fill);
    ASSERT_TRUE(show(from_bmp, bmp, placed(Placement_kind::fit)).ok());
    ASSERT_TRUE(show(from_png, png, placed(Placement_kind::fit)).ok());
    EXPECT_TRUE(from_bmp.memory == from_png.memory);
}

// The loader's refusals in its words, on its own path at the corner as
// on the component's rows; the sizes the loader cannot lay out and the
// memory bound before any pixel. The canvas is left as it was.
TEST(ImagesBmp, RefusalsAreTheLoadersWordsAndLeaveTheCanvas)
{
    Bmp_spec cut = bmp_of_rgba(320, 240, fixtures::landscape(320, 240).pixels.data(), 8, false, true);
    cut.rows[0].resize(cut.rows[0].size() - 2);  // its end of picture
    Bmp_spec wide = rle_picture(70000, 1, 8, {{0, 0, 0}}, Rle_stream(8).end_of_picture().bytes());
    wide.colours_used = 1;
    Bmp_spec backwards = wide;
    backwards.width = -5;
    Bmp_spec huge = wide;
    huge.width = 10000;
    huge.height = 10000;
    const struct {
        const char *label;
        Bytes bytes;
        Options options;
        std::string reason;
    } cases[] = {
        {"a cut stream, from the corner", bmp_bytes(cut), placed(Placement_kind::fill), "bmp file truncated!"},
        {"a cut stream, placed", bmp_bytes(cut), placed(Placement_kind::at, 1, 0), "bmp file truncated!"},
        {"70000 wide", bmp_bytes(wide), {}, "larger than 65535 pixels across or down (70000 x 1)"},
        {"a negative width", bmp_bytes(backwards), {}, "a negative width (-5)"},
        {"10000 x 10000", bmp_bytes(huge), {}, "needs more than 128 MiB to decode"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const Frame shown(3, 0x1234), before(3, 0x1234);
        const auto result = show(shown, c.bytes, c.options);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.reason(), c.reason);
        EXPECT_TRUE(shown.memory == before.memory);
    }
}

}  // namespace
