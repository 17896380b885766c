// Text in the ASCII and GB2312 fonts.
#include <cstdio>

#include "lcd2inch/drawing.hpp"
#include "lcd_gui.h"

namespace lcd2inch {

namespace {

// A background of all ones leaves the canvas under the glyph as it was.
constexpr uint16_t TRANSPARENT = 0xFFFF;

constexpr uint8_t FIRST_CODE = 0x20;
constexpr uint8_t LAST_CODE = 0x7E;

// A GB2312 table entry: two code bytes, then a 24 x 24 bitmap. The size is
// fixed whatever the descriptor says.
constexpr unsigned CN_CODE_BYTES = 2;
constexpr unsigned CN_ENTRY_BYTES = CN_CODE_BYTES + 72;

unsigned row_bytes(uint16_t width) { return width / 8u + (width % 8u != 0 ? 1u : 0u); }

// Paints a glyph row by row from its first byte; each row starts on a
// fresh byte, so the unused low bits of a row's last byte are skipped.
void paint_glyph(const Surface &s, const uint8_t *glyph, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                 uint16_t fg, uint16_t bg)
{
    const bool opaque = bg != TRANSPARENT;
    for (unsigned r = 0; r < height; ++r) {
        const uint8_t *byte = glyph + size_t(r) * row_bytes(width);
        for (unsigned k = 0; k < width; ++k) {
            const bool ink = (byte[k / 8] & (0x80u >> (k % 8))) != 0;
            const uint16_t px = uint16_t(x + k);
            const uint16_t py = uint16_t(y + r);
            if (ink)
                set_pixel(s, px, py, fg);
            else if (opaque)
                set_pixel(s, px, py, bg);
        }
    }
}

// The line wrap, then the bottom wrap, seeing the pen as the first left it:
// when a full line is also the last, the pen goes one cell right of the
// start. The sums are compared in full, without 16-bit truncation.
void wrap_pen(const Surface &s, uint16_t &px, uint16_t &py, uint16_t x, uint16_t y,
              const Font_Info &font)
{
    if (unsigned(px) + font.width > s.width) {
        px = x;
        py = uint16_t(py + font.height);
    }
    if (unsigned(py) + font.height > s.height) {
        py = y;
        px = uint16_t(px + font.width);
    }
}

// The bitmap of the first entry whose code is (first, second), or nullptr.
const uint8_t *find_cn_glyph(const Font_Info &font, uint8_t first, uint8_t second)
{
    for (unsigned i = 0; i < font.count; ++i) {
        const uint8_t *entry = font.table + size_t(i) * CN_ENTRY_BYTES;
        if (entry[0] == first && entry[1] == second)
            return entry + CN_CODE_BYTES;
    }
    return nullptr;
}

}  // namespace

void draw_char(const Surface &s, uint16_t x, uint16_t y, uint8_t c, const Font_Info &font,
               uint16_t fg, uint16_t bg)
{
    if (x > s.width || y > s.height) {
        s.lines("ERR:draw char point out of screen area!\r\n");
        return;
    }
    // The table holds only the printable codes; any other has no glyph. A
    // GB2312 font (the only kind with a count) is no table indexed by code:
    // read as one, it would be read far past its end.
    if (c < FIRST_CODE || c > LAST_CODE || font.count != 0)
        return;
    const uint16_t glyph_bytes = uint16_t(font.height * row_bytes(font.width));
    const uint8_t *glyph = font.table + size_t(c - FIRST_CODE) * glyph_bytes;
    paint_glyph(s, glyph, x, y, font.width, font.height, fg, bg);
}

void draw_string(const Surface &s, uint16_t x, uint16_t y, const char *text,
                 const Font_Info &font, uint16_t fg, uint16_t bg)
{
    uint16_t px = x;
    uint16_t py = y;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
        wrap_pen(s, px, py, x, y, font);
        draw_char(s, px, py, *p, font, fg, bg);
        px = uint16_t(px + font.width);
    }
}

void draw_gb2312(const Surface &s, uint16_t x, uint16_t y, const char *text,
                 const Font_Info &font, uint16_t fg, uint16_t bg)
{
    s.lines.format("draw chinese:%s\r\n", text);
    uint16_t px = x;
    uint16_t py = y;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p[0] != 0; p += 2) {
        // A lone last byte is no character, and the zero after it ends the text.
        if (p[1] == 0)
            break;
        if (const uint8_t *bitmap = find_cn_glyph(font, p[0], p[1])) {
            wrap_pen(s, px, py, x, y, font);
            paint_glyph(s, bitmap, px, py, font.width, font.height, fg, bg);
        }
        px = uint16_t(px + font.width);
    }
}

}  // namespace lcd2inch
