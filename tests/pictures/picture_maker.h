// Pictures made by the project's own code for the tests, the fuzz seeds,
// the benchmarks and the README: PNG files of every colour type and depth
// and JPEG files of every colour space, written with libpng and libjpeg,
// over deterministic content (a landscape with a smooth sky, ramps,
// patterns). Nothing is downloaded.
#ifndef TESTS_PICTURES_PICTURE_MAKER_H
#define TESTS_PICTURES_PICTURE_MAKER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// 8-bit RGBA, rows from the top.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    const uint8_t *at(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// A landscape: a sky graded from deep to pale blue, a sun with a soft
// halo, two ranges of hills with fine texture, a lake with ripples. The
// sky's slow gradient is what bands on RGB565 without dithering.
Rgba landscape(int width, int height);

// Red, green and blue ramps from 0 to 255 across, a third of the height
// each.
Rgba ramps(int width, int height);

// Alternate black and white pixels, a checkerboard.
Rgba checkerboard(int width, int height);

// Any content: (x, y) -> RGBA.
Rgba picture(int width, int height, const std::function<void(int x, int y, uint8_t *rgba)> &pixel);

// PNG: `colour_type` as libpng names it (0 grey, 2 RGB, 3 palette, 4 grey
// and alpha, 6 RGBA), `bit_depth` as PNG allows for it. `sample(x, y, c)`
// gives channel c of the pixel (for a palette: c 0 is the index) at full
// range of the depth. A palette and its transparency for type 3; a tRNS
// colour for types 0 and 2 (`transparent` samples, -1 for none).
struct Png_spec {
    int width = 1;
    int height = 1;
    int colour_type = 2;
    int bit_depth = 8;
    bool interlaced = false;
    std::function<unsigned(int x, int y, int c)> sample;
    std::vector<uint8_t> palette;        // RGB triples
    std::vector<uint8_t> palette_alpha;  // tRNS for a palette
    std::vector<int> transparent;        // tRNS for grey (1) or RGB (3)
};
Bytes png_bytes(const Png_spec &spec);

// A PNG of an 8-bit RGBA picture: RGB when every pixel is opaque.
Bytes png_of(const Rgba &picture, bool interlaced = false);

// JPEG through libjpeg.
enum class Jpeg_space { grey, ycbcr, cmyk_adobe, cmyk_plain, ycck };
struct Jpeg_spec {
    Jpeg_space space = Jpeg_space::ycbcr;
    bool progressive = false;
    int quality = 90;
    int orientation = 0;        // 0: no EXIF marker; 1 to 8 written
    bool big_endian_exif = false;
    // APP1 markers besides the orientation's: these before it, and that
    // many of the most bytes a marker holds after it.
    std::vector<Bytes> app1_before;
    int full_app1_after = 0;
    // Progressive grey only: 0 for libjpeg's own script, else that many
    // scans (at most 127): DC, then each coefficient alone, its high bit
    // first and its low bit by a refining scan.
    int scans = 0;
};
// `picture`'s RGB; for CMYK the ink is 255 - RGB with no black, stored
// inverted under Adobe's marker (cmyk_adobe, ycck) or as it is.
Bytes jpeg_of(const Rgba &picture, const Jpeg_spec &spec = {});

// The APP1 payload that names an orientation, in either byte order.
Bytes exif_payload(int orientation, bool big_endian);

// A PNG that is an 8-bit RGBA header of any size (its checksums right)
// and a few bytes of image data: for the limits, which come before them.
Bytes png_header_only(uint32_t width, uint32_t height);

// A zlib stream of `data`, and one of `count` zero bytes made a piece at
// a time (a 100 MiB text compresses to some 100 kB).
Bytes zlib_of(const Bytes &data);
Bytes zlib_of_zeros(uint64_t count);
// A chunk, its length and checksum right, and `png` with chunks put right
// after its header.
Bytes png_chunk(const char *type, const Bytes &data);
Bytes png_with_chunks(const Bytes &png, const Bytes &chunks);
// An 8-bit RGB PNG whose one IDAT holds `filtered_rows` (each row's filter
// byte, then its pixels) as they are, right or wrong for the header.
Bytes png_of_image_data(uint32_t width, uint32_t height, const Bytes &filtered_rows);
// A GIF written here, byte by byte: a screen, a table of four colours, and
// frames of indices into it, each with its delay (hundredths of a second),
// its disposal (GIF's 0 to 3) and a transparent index or -1. Every pixel's
// code follows a clear code, so that the codes stay 3 bits wide.
struct Gif_frame {
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<uint8_t> indices;  // width x height, each 0 to 3
    int delay = 0;
    int disposal = 0;
    int transparent = -1;
};
struct Gif_spec {
    int width = 1, height = 1;
    uint8_t palette[12] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255};  // black white red blue
    std::vector<Gif_frame> frames;
};
Bytes gif_bytes(const Gif_spec &spec);
// `frames` frames of one pixel at (0, 0) on a screen `width` x `height`.
Bytes gif_of_frames(int width, int height, int frames);

#if LCD_TESTS_WEBP
// A lossless WebP of the picture (libwebp's encoder), and an animation of
// lossless frames of one size, each shown `durations_ms` (libwebpmux's).
Bytes webp_of(const Rgba &picture);
Bytes animated_webp_of(const std::vector<Rgba> &frames, const std::vector<int> &durations_ms);
#endif

// Writes bytes to a file whole (a temporary in its folder, renamed).
bool write_bytes(const std::string &path, const Bytes &bytes);

}  // namespace fixtures

#endif
