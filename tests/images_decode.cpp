// Pictures shown one to one, dithering off, against the decoders' own
// output: the test decodes each file with libpng or libjpeg itself and
// expects every pixel truncated to RGB565 as the BMP loader would, and
// translucent pixels composited over the canvas in linear light.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include "images_canvas.h"
#include "images_libjpeg.h"

namespace {

using fixtures::Bytes;
using lcd2inch::images::Dither;

// The two offsets differ and neither is zero, so an offset that was dropped or swapped between the
// axes would show up as differing pixels. The largest picture here, 75 x 41, ends at column 78 and
// row 46, well inside the canvas.
constexpr int AT_X = 3, AT_Y = 5;

// The bytes are borrowed, and libpng holds the address of this struct while it reads, so both must
// outlive the decoding.
struct Png_reading {
    const Bytes *bytes;
    size_t offset;
};

void read_bytes(png_structp png, png_bytep out, size_t length)
{
    // libpng wants exactly `length` bytes or an error. png_error does not return: it jumps to the
    // setjmp in libpng_rgba, so a short file never reaches the copy.
    auto *r = static_cast<Png_reading *>(png_get_io_ptr(png));
    if (r->offset + length > r->bytes->size())
        png_error(png, "short");
    memcpy(out, r->bytes->data() + r->offset, length);
    r->offset += length;
}

// libpng's own RGBA of a PNG: palettes, grey and transparency expanded,
// 16 bits scaled down, interlacing handled by png_read_image.
Decoded libpng_rgba(const Bytes &bytes)
{
    Decoded out;
    Png_reading reading{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    // Any libpng error lands here. The empty picture returned then fails the width check in
    // expect_shown_as instead of passing with no pixels compared.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &reading, read_bytes);
    png_read_info(png, info);
    png_set_expand(png);
    // Scaling rounds to the nearest 8-bit value where stripping would drop the low byte: 0x00FF
    // becomes 1, not 0.
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha only where the picture has none after expansion; alpha that came from
    // tRNS stays. Every pixel is then four bytes, as the buffer below assumes.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow all the transformations, since it makes the info describe the rows as they will
    // be delivered.
    png_read_update_info(png, info);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    // The row pointers are taken after the resize, which could have moved the buffer.
    for (int y = 0; y < out.height; ++y)
        rows.push_back(out.rgba.data() + size_t(y) * size_t(out.width) * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

// Every pixel of `expected` at (AT_X, AT_Y) on a black canvas: opaque ones
// exactly truncated, translucent ones within one of the model over black.
void expect_shown_as(const Images_canvas &canvas, const Decoded &expected, const std::string &label)
{
    ASSERT_GT(expected.width, 0) << label;
    int differing = 0;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const uint8_t *p = &expected.rgba[(size_t(y) * size_t(expected.width) + size_t(x)) * 4];
            const uint16_t shown = canvas.at(AT_X + x, AT_Y + y);
            bool same;
            if (p[3] == 255) {
                same = shown == Colour_rgb565(p[0], p[1], p[2]);
            } else {
                // Over black the canvas adds nothing, so the blend is the linear value times
                // alpha. For 255 at alpha 128 that gives about 187.8, a 5-bit level of 23;
                // blending the sRGB values directly would give 128, level 16.
                const double a = p[3] / 255.0;
                same = within_one(shown, linear_to_srgb(srgb_to_linear(p[0]) * a),
                                  linear_to_srgb(srgb_to_linear(p[1]) * a), linear_to_srgb(srgb_to_linear(p[2]) * a));
            }
            // Every differing pixel is counted, but only the first three are printed.
            if (!same && differing++ < 3)
                ADD_FAILURE() << label << ": pixel " << x << "," << y << " is " << std::hex << shown;
        }
    EXPECT_EQ(differing, 0) << label;
}

struct Png_case {
    int colour_type;
    int bit_depth;
    bool transparency;  // a palette's tRNS or a grey or RGB tRNS colour
};

// All fifteen pairs of type and depth that PNG allows, and grey and RGB at 8 and 16 bits once more
// with a transparent colour. Types 4 and 6 carry their own alpha and may not have a tRNS.
constexpr Png_case PNG_CASES[] = {
    {0, 1, false}, {0, 2, false}, {0, 4, false}, {0, 8, false}, {0, 16, false}, {0, 8, true},
    {0, 16, true}, {2, 8, false}, {2, 16, false}, {2, 8, true}, {2, 16, true}, {3, 1, false},
    {3, 2, true}, {3, 4, false}, {3, 8, true}, {4, 8, false}, {4, 16, false}, {6, 8, false},
    {6, 16, false},
};

fixtures::Png_spec png_case(const Png_case &c, bool interlaced)
{
    fixtures::Png_spec spec;
    // Neither side is a multiple of 8, so rows of small depths end inside a byte (29 one-bit
    // samples fill three bytes and five bits) and interlacing meets incomplete 8 x 8 blocks.
    spec.width = 29;
    spec.height = 17;
    spec.colour_type = c.colour_type;
    spec.bit_depth = c.bit_depth;
    spec.interlaced = interlaced;
    const unsigned top = (1u << c.bit_depth) - 1;
    const int channels = c.colour_type == 2 ? 3 : c.colour_type == 4 ? 2 : c.colour_type == 6 ? 4 : 1;
    const bool has_alpha = c.colour_type == 4 || c.colour_type == 6;
    spec.sample = [=](int x, int y, int ch) {
        // A fixed hash of the position gives the same varied samples on every run.
        const unsigned hash = unsigned(x * 2654435761u ^ y * 40503u ^ ch * 977u) >> 7;
        if (has_alpha && ch == channels - 1)
            return x % 3 == 0 ? top : hash % (top + 1);  // opaque, and every other level
        return hash % (top + 1);
    };
    if (c.colour_type == 3) {
        // One entry for each possible index, so no sample points past the palette. The products
        // wrap at 256: entry 5 is 16, 249, 245.
        for (unsigned i = 0; i <= top; ++i)
            spec.palette.insert(spec.palette.end(), {uint8_t(i * 53 + 7), uint8_t(i * 101), uint8_t(250 - i)});
        // Entries past the end of a tRNS are opaque, so only indices 0 to 2 are affected.
        if (c.transparency)
            spec.palette_alpha = {0, 77, 200};
    } else if (c.transparency) {
        // One sample value for grey, three for RGB, at the picture's own depth: 85, or 85, 51, 36,
        // at 8 bits. An RGB pixel turns transparent only if all three match.
        spec.transparent = c.colour_type == 0 ? std::vector<int>{int(top / 3)}
                                              : std::vector<int>{int(top / 3), int(top / 5), int(top / 7)};
    }
    return spec;
}

TEST(ImagesDecode, EveryPngTypeAndDepthAsLibpngDecodesIt)
{
    for (const Png_case &c : PNG_CASES)
        for (bool interlaced : {false, true}) {
            const std::string label = "PNG type " + std::to_string(c.colour_type) + " depth " +
                                      std::to_string(c.bit_depth) + (c.transparency ? " tRNS" : "") +
                                      (interlaced ? " interlaced" : "");
            const Bytes bytes = fixtures::png_bytes(png_case(c, interlaced));
            ASSERT_FALSE(bytes.empty()) << label;
            // A new canvas for each case registers its own frame as the surface show_bytes draws
            // on, and clears it to the black that the translucent model assumes.
            Images_canvas canvas;
            const auto result = show_bytes(bytes, at_options(AT_X, AT_Y, Dither::off));
            ASSERT_TRUE(result.ok()) << label << ": " << result.reason();
            expect_shown_as(canvas, libpng_rgba(bytes), label);
        }
}

struct Jpeg_case {
    const char *label;
    fixtures::Jpeg_space space;
    bool progressive;
};

constexpr Jpeg_case JPEG_CASES[] = {
    {"baseline YCbCr", fixtures::Jpeg_space::ycbcr, false},
    {"progressive YCbCr", fixtures::Jpeg_space::ycbcr, true},
    {"baseline grey", fixtures::Jpeg_space::grey, false},
    {"progressive grey", fixtures::Jpeg_space::grey, true},
    {"Adobe's inverted CMYK", fixtures::Jpeg_space::cmyk_adobe, false},
    {"plain CMYK", fixtures::Jpeg_space::cmyk_plain, false},
    {"YCCK", fixtures::Jpeg_space::ycck, false},
    {"progressive YCCK", fixtures::Jpeg_space::ycck, true},
};

TEST(ImagesDecode, EveryJpegKindAsLibjpegDecodesIt)
{
    // 75 x 41 leaves partial blocks at the right and bottom edges, whether the coding unit is 8 or
    // 16 pixels.
    const fixtures::Rgba picture = fixtures::landscape(75, 41);
    for (const Jpeg_case &c : JPEG_CASES) {
        fixtures::Jpeg_spec spec;
        spec.space = c.space;
        spec.progressive = c.progressive;
        const Bytes bytes = fixtures::jpeg_of(picture, spec);
        ASSERT_FALSE(bytes.empty()) << c.label;
        Images_canvas canvas;
        const auto result = show_bytes(bytes, at_options(AT_X, AT_Y, Dither::off));
        ASSERT_TRUE(result.ok()) << c.label << ": " << result.reason();
        expect_shown_as(canvas, libjpeg_rgba(bytes), c.label);
    }
}

// The same picture by both paths: a PNG shown one to one and the BMP
// loader agree pixel for pixel (both truncate).
TEST(ImagesDecode, APngOneToOneMatchesItsOwnPixelsTruncated)
{
    const fixtures::Rgba picture = fixtures::landscape(64, 48);
    Images_canvas canvas;
    // Automatic dithering must leave an unscaled PNG alone, or the exact comparison below would
    // fail. PNG is lossless, so the source pixels themselves serve as the expectation.
    ASSERT_TRUE(show_bytes(fixtures::png_of(picture), at_options(0, 0, Dither::automatic)).ok());
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t *p = picture.at(x, y);
            ASSERT_EQ(canvas.at(x, y), Colour_rgb565(p[0], p[1], p[2])) << x << "," << y;
        }
}

}  // namespace
