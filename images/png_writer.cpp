// A canvas written as a PNG through libpng, into the house's whole-file
// writer: the file appears complete at its path, or not at all.
#include <png.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "images/images.h"
#include "lcd_colour.h"

namespace lcd2inch::images {
namespace {

struct Writing {
    std::string error;
};

[[noreturn]] void on_error(png_structp png, png_const_charp message)
{
    static_cast<Writing *>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Canvas row y as 8-bit RGB.
void rgb_row(const Surface &s, int y, std::vector<uint16_t> &colours, std::vector<png_byte> &row)
{
    for (int x = 0; x < s.width; ++x)
        colours[size_t(x)] = pixel(s, uint16_t(x), uint16_t(y));
    for (size_t x = 0; x < colours.size(); ++x) {
        const Colour_Rgb c = Colour_rgb888(colours[x]);
        row[x * 3] = c.r;
        row[x * 3 + 1] = c.g;
        row[x * 3 + 2] = c.b;
    }
}

// The PNG into `stream`, row by row through the two buffers (made before
// libpng may jump back); "" or libpng's reason.
std::string encode(const Surface &s, FILE *stream, std::vector<uint16_t> &colours, std::vector<png_byte> &row)
{
    Writing writing;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return writing.error;
    }
    png_init_io(png, stream);
    png_set_IHDR(png, info, s.width, s.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s.height; ++y) {
        rgb_row(s, y, colours, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return "";
}

}  // namespace

lcd2inch::Result<void> save_png(const Surface &s, const char *path)
{
    if (s.width == 0 || s.height == 0)
        return Error{Fault::argument, "a canvas of no pixels"};
    common::WholeFile file;
    std::string error;
    if (!file.create(path, error))
        return Error{Fault::file, error};
    std::vector<uint16_t> colours(s.width);
    std::vector<png_byte> row(size_t(s.width) * 3);
    const std::string encoded = encode(s, file.stream(), colours, row);
    if (!encoded.empty())
        return Error{Fault::file, std::string(path) + ": " + encoded};
    if (!file.commit(error))
        return Error{Fault::file, error};
    return {};
}

}  // namespace lcd2inch::images
