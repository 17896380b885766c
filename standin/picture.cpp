#include "standin/picture.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "standin/controller.h"
#include "standin/output_file.h"
#include "standin/report.h"

#ifdef LCDSIM_HAVE_PNG
#include <png.h>
#endif

namespace standin {

Picture glass_of(const Controller &panel, View view)
{
    Picture p;
    const bool canvas = view == View::Canvas;
    const int width = panel.glass_width(), height = panel.glass_height();
    p.width = canvas ? height : width;
    p.height = canvas ? width : height;
    p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
    uint8_t *out = p.rgb.data();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x, out += 3) {
            // The canvas view is the glass turned a quarter clockwise:
            // its top row is the glass's left column, from the bottom up.
            const uint32_t rgb = canvas ? panel.glass_rgb(y, height - 1 - x) : panel.glass_rgb(x, y);
            out[0] = static_cast<uint8_t>(rgb >> 16);
            out[1] = static_cast<uint8_t>(rgb >> 8);
            out[2] = static_cast<uint8_t>(rgb);
        }
    return p;
}

#ifdef LCDSIM_HAVE_PNG

bool png_available() { return true; }

namespace {

// What the stand-in's own handlers tell the writer: libpng's message. The
// file's bytes gather in `bytes` and reach the file in one write: through
// an unbuffered stream each chunk would be three system calls.
struct Writing {
    std::vector<uint8_t> *bytes;
    std::string error;
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    auto *w = static_cast<Writing *>(png_get_error_ptr(png));
    if (w->error.empty())
        w->error = std::string("libpng: ") + message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp message) { report("pictures", "libpng warns: %s", message); }

void on_png_write(png_structp png, png_bytep data, png_size_t length)
{
    auto *w = static_cast<Writing *>(png_get_io_ptr(png));
    w->bytes->insert(w->bytes->end(), data, data + length);
}

void on_png_flush(png_structp) {}

// The picture as at most 256 colours and one index a pixel, when it has no
// more (the demo's frames have a few dozen): rows a third as long for
// zlib, and a file that decodes to the same RGB. Colours are found by their
// RGB565 bits, which tell the glass's colours apart; two colours of a
// picture that share them make it stay RGB.
bool find_palette(const Picture &picture, std::vector<uint16_t> &slot, std::vector<png_color> &colours,
                  std::vector<uint8_t> &indices)
{
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    indices.resize(pixels);
    uint8_t *index = indices.data();  // a local: byte stores could reach the vector's own
    const uint8_t *rgb = picture.rgb.data();
    uint32_t last = UINT32_MAX;
    uint8_t last_index = 0;
    for (size_t i = 0; i < pixels; ++i, rgb += 3) {
        const uint32_t colour = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        if (colour != last) {
            uint16_t &s = slot[(rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3];
            if (s == 0) {
                if (colours.size() == 256)
                    return false;
                colours.push_back({rgb[0], rgb[1], rgb[2]});
                s = static_cast<uint16_t>(colours.size());
            }
            const png_color &known = colours[s - 1u];
            if (known.red != rgb[0] || known.green != rgb[1] || known.blue != rgb[2])
                return false;
            last = colour;
            last_index = static_cast<uint8_t>(s - 1u);
        }
        index[i] = last_index;
    }
    return true;
}

// The tables stay from one picture to the next: fresh ones this large
// would come from mmap and cost their page faults every time.
bool as_palette(const Picture &picture, std::vector<png_color> &colours, std::vector<uint8_t> &indices)
{
    thread_local std::vector<uint16_t> slot(1 << 16, 0);  // palette index + 1, by RGB565 bits
    const bool found = find_palette(picture, slot, colours, indices);
    for (const png_color &c : colours)
        slot[(c.red >> 3) << 11 | (c.green >> 2) << 5 | c.blue >> 3] = 0;
    return found;
}

// `palette` null: RGB rows of width x 3 bytes, else one index a pixel.
bool encode_png(std::vector<uint8_t> &bytes, const Picture &picture, const std::vector<png_color> *palette,
                const uint8_t *rows, std::string &error)
{
    Writing writing{&bytes, ""};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng could not start";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = writing.error;
        return false;
    }
    png_set_write_fn(png, &writing, on_png_write, on_png_flush);
    // Frames are written at every pause: speed over size. Unfiltered rows
    // in stored deflate blocks take a fraction of the time of level 1 with
    // libpng's choice among its five row filters; with the palette a
    // frame's file is its 76,800 indices and a little more. Stored blocks
    // search nothing, so zlib's window and tables are kept small: at full
    // size they would be fresh memory, page faults and all, every picture.
    png_set_compression_level(png, 0);
    png_set_compression_window_bits(png, 9);
    png_set_compression_mem_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette)
        png_set_PLTE(png, info, palette->data(), int(palette->size()));
    png_write_info(png, info);
    const size_t row_bytes = size_t(picture.width) * (palette ? 1 : 3);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, rows + size_t(y) * row_bytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The whole file's bytes, in `bytes`.
bool encode_picture(std::vector<uint8_t> &bytes, const Picture &picture, std::string &error)
{
    std::vector<png_color> colours;
    thread_local std::vector<uint8_t> indices;
    if (as_palette(picture, colours, indices))
        return encode_png(bytes, picture, &colours, indices.data(), error);
    return encode_png(bytes, picture, nullptr, picture.rgb.data(), error);
}

}  // namespace

bool write_png(const std::string &path, const Picture &picture, std::string &error)
{
    // Kept from one picture to the next, like the palette's tables.
    thread_local std::vector<uint8_t> bytes;
    bytes.clear();
    if (!encode_picture(bytes, picture, error)) {
        error = path + ": " + error;
        return false;
    }
    // A picture written at every frame need not reach the disk first.
    return common::write_whole_bytes(path, bytes.data(), bytes.size(), common::Sync::No, error);
}

#else

bool png_available() { return false; }

bool write_png(const std::string &, const Picture &, std::string &error)
{
    error = "built without libpng";
    return false;
}

#endif

}  // namespace standin
