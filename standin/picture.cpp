#include "standin/picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "standin/output_file.h"
#include "standin/report.h"
#include "standin/st7789.h"

#ifdef LCDSIM_HAVE_PNG
#include <png.h>
#endif

namespace standin {
namespace {

// RGB565 widened to 8 bits a channel by repeating the top bits, so that
// full scale stays full scale (0x1F -> 0xFF).
void widen(uint16_t colour, uint8_t *rgb)
{
    const unsigned r = colour >> 11, g = (colour >> 5) & 0x3F, b = colour & 0x1F;
    rgb[0] = static_cast<uint8_t>(r << 3 | r >> 2);
    rgb[1] = static_cast<uint8_t>(g << 2 | g >> 4);
    rgb[2] = static_cast<uint8_t>(b << 3 | b >> 2);
}

}  // namespace

Picture glass_of(const St7789 &panel, View view)
{
    Picture p;
    const bool canvas = view == View::Canvas;
    p.width = canvas ? St7789::HEIGHT : St7789::WIDTH;
    p.height = canvas ? St7789::WIDTH : St7789::HEIGHT;
    p.rgb.resize(size_t(p.width) * p.height * 3);
    uint8_t *out = p.rgb.data();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x, out += 3) {
            // The demo's canvas is the memory turned a quarter: canvas
            // (x, y) is memory column y, row 319 - x.
            const int col = canvas ? y : x;
            const int row = canvas ? St7789::HEIGHT - 1 - x : y;
            widen(panel.glass_pixel(col, row), out);
        }
    return p;
}

#ifdef LCDSIM_HAVE_PNG

bool png_available() { return true; }

namespace {

// What the stand-in's own handlers tell the writer: libpng's message, and
// the system's reason when a write failed.
struct Writing {
    FILE *file;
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
    if (std::fwrite(data, 1, length, w->file) != length) {
        w->error = std::strerror(errno);
        png_error(png, "write error");
    }
}

void on_png_flush(png_structp png)
{
    auto *w = static_cast<Writing *>(png_get_io_ptr(png));
    if (std::fflush(w->file) != 0) {
        w->error = std::strerror(errno);
        png_error(png, "flush error");
    }
}

bool write_png_file(FILE *file, const Picture &picture, std::string &error)
{
    Writing writing{file, ""};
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
    // Frames are written at every pause: speed over size.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.rgb.data() + size_t(y) * size_t(picture.width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const std::string &path, const Picture &picture, std::string &error)
{
    WholeFile file;
    if (!file.create(path, error))
        return false;
    // libpng buffers its own chunks: its writes go straight to the file, so
    // that a failing one is met, with its cause, where libpng can stop.
    std::setvbuf(file.stream(), nullptr, _IONBF, 0);
    if (!write_png_file(file.stream(), picture, error)) {
        error = path + ": " + error;
        return false;  // the unfinished file goes with `file`
    }
    return file.commit(error);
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
