// glyphsheet: draws every glyph of the program's two fonts, as built into
// it, into one PNG for people to look at.
//
//   glyphsheet OUTPUT.png
//
// The 95 ASCII glyphs stand in six rows of sixteen in code order, the six
// GB2312 glyphs in table order below them; each pixel is a square of SCALE
// pixels, and the cells alternate between two light greys so that their
// edges show.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "font24.h"
#include "font24x24_cn.h"

namespace {

constexpr int SCALE = 4;
constexpr int PER_ROW = 16;
constexpr int GAP = 4;  // sheet pixels between rows of glyphs and around the sheet

constexpr uint8_t INK = 0x00;
constexpr uint8_t CELL_GREYS[2] = {0xE4, 0xF4};
constexpr uint8_t PAPER = 0xFF;

struct Sheet {
    int width;
    int height;
    std::vector<uint8_t> grey;

    void set(int x, int y, uint8_t value) { grey[size_t(y) * width + x] = value; }
};

bool bit(const uint8_t *glyph, int width, int column, int row)
{
    const int row_bytes = (width + 7) / 8;
    return (glyph[row * row_bytes + column / 8] & (0x80 >> (column % 8))) != 0;
}

void draw_glyph(Sheet &sheet, const uint8_t *glyph, int width, int height, int left, int top,
                uint8_t ground)
{
    for (int row = 0; row < height * SCALE; ++row)
        for (int column = 0; column < width * SCALE; ++column)
            sheet.set(left + column, top + row,
                      bit(glyph, width, column / SCALE, row / SCALE) ? INK : ground);
}

Sheet draw_sheet()
{
    const int ascii_rows = (FONT24_GLYPHS + PER_ROW - 1) / PER_ROW;
    const int ascii_width = Font24.width * SCALE;
    const int ascii_height = Font24.height * SCALE;
    const int cn_width = CN_Font24.width * SCALE;
    const int cn_height = CN_Font24.height * SCALE;

    Sheet sheet;
    sheet.width = 2 * GAP + std::max(PER_ROW * ascii_width, int(CN_Font24.count) * cn_width);
    sheet.height = GAP + ascii_rows * (ascii_height + GAP) + cn_height + GAP;
    sheet.grey.assign(size_t(sheet.width) * sheet.height, PAPER);

    for (int i = 0; i < FONT24_GLYPHS; ++i) {
        const int left = GAP + (i % PER_ROW) * ascii_width;
        const int top = GAP + (i / PER_ROW) * (ascii_height + GAP);
        draw_glyph(sheet, Font24_Table + i * FONT24_GLYPH_BYTES, Font24.width, Font24.height, left, top,
                   CELL_GREYS[(i + i / PER_ROW) % 2]);
    }
    const int cn_top = GAP + ascii_rows * (ascii_height + GAP);
    for (int i = 0; i < CN_Font24.count; ++i)
        draw_glyph(sheet, CN_GB_24[i].bitmap, CN_Font24.width, CN_Font24.height, GAP + i * cn_width, cn_top,
                   CELL_GREYS[i % 2]);
    return sheet;
}

void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), length);
}

[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    *static_cast<std::string *>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// The sheet as PNG bytes, made in memory so that the file is written whole.
bool encode_png(const Sheet &sheet, std::string &bytes, std::string &error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (error.empty())
            error = "libpng could not start";
        return false;
    }
    png_set_write_fn(png, &bytes, append_bytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(sheet.width), png_uint_32(sheet.height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < sheet.height; ++y)
        png_write_row(png, sheet.grey.data() + size_t(y) * sheet.width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyphsheet OUTPUT.png\n");
        return 2;
    }
    std::string bytes, error;
    const bool encoded = encode_png(draw_sheet(), bytes, error);
    if (!encoded)
        error = std::string(argv[1]) + ": libpng: " + error;
    if (!encoded || !common::write_whole_file(argv[1], bytes, error)) {
        std::fprintf(stderr, "glyphsheet: cannot write %s\n", error.c_str());
        return 1;
    }
    return 0;
}
