// The graphics library: a rotated canvas over the frame buffer, points,
// lines, rectangles, circles, text and BMP pictures.
//
// Every drawing operation writes the frame buffer only, each pixel where
// Gui_set_pix puts it: shapes and text through Gui_set_pix itself, runs of
// pixels through the row writer and blocks of rows through their native
// layout (Gui_native_block), both worked out from the same rotation rule.
// Nothing reaches the panel until the application pushes the buffer with
// Display (lcd_2inch.h). Coordinates are canvas coordinates:
// x to the right, y down, (0, 0) at the top left, unsigned 16-bit, and a
// coordinate worked out by adding or subtracting keeps its low 16 bits, so
// a step left of column 0 is 65535, off the canvas.
#ifndef LCD_GUI_H
#define LCD_GUI_H

#include <cstdint>
#include <cstdio>
#include <cstring>

// RGB565 colours as callers pass them: red in bits 15-11, green 10-5,
// blue 4-0.
constexpr uint16_t WHITE = 0xFFFF;
constexpr uint16_t BLACK = 0x0000;
constexpr uint16_t BLUE = 0x001F;
constexpr uint16_t RED = 0xF800;
constexpr uint16_t GREEN = 0x07E0;
constexpr uint16_t YELLOW = 0xFFE0;

// The frame buffer always has the panel's native layout: 320 rows of 240
// entries, row-major. Each entry holds a colour high byte first in memory,
// the order the panel takes on the wire, whatever the host's byte order.
constexpr uint16_t NATIVE_WIDTH = 240;
constexpr uint16_t NATIVE_HEIGHT = 320;
constexpr uint32_t FRAME_ENTRIES = uint32_t(NATIVE_WIDTH) * NATIVE_HEIGHT;
constexpr uint32_t FRAME_BYTES = FRAME_ENTRIES * 2;

// The frame-buffer descriptor. `width` and `height` are the canvas size
// after rotation; `rotate` 1, 2 and 3 turn the canvas, every other value
// leaves it as the panel lies; `aux` is stored and read by nothing.
struct Image_Info {
    uint16_t *buffer;
    uint16_t width;
    uint16_t height;
    uint16_t rotate;
    uint16_t aux;
};

// The one descriptor, all zero (a 0 x 0 canvas) until Image_Init.
extern Image_Info Image;

// A bitmap font. `table` is the first byte of the glyph table; `count` is
// the number of entries of a GB2312 table and 0 for an ASCII font, whose
// table is indexed by character code. `width` and `height` are the glyph
// size in pixels and also the advance along a line and between lines.
struct Font_Info {
    const uint8_t *table;
    uint16_t count;
    uint16_t width;
    uint16_t height;
};

// Registers `buffer` with the panel's native size and a rotation; rotations
// 1 and 3 swap the two sizes for the canvas. Prints
// "img w*h-%d*%d \r\n" with the canvas width and height.
void Image_Init(uint16_t *buffer, uint16_t width, uint16_t height, uint16_t rotate,
                uint16_t aux);

// The entry that holds `colour` high byte first in memory, the order the
// panel takes, on a host of either byte order.
inline uint16_t Gui_buffer_entry(uint16_t colour)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(colour >> 8),
                                    static_cast<unsigned char>(colour & 0xFF)};
    uint16_t entry;
    memcpy(&entry, bytes, sizeof entry);
    return entry;
}

// A canvas point in the panel's native coordinates.
struct Gui_Native {
    uint16_t x;
    uint16_t y;
};

// Where canvas (x, y) lies on the panel under Image.rotate, in unsigned
// 16-bit arithmetic: the one rule of the rotation, which Gui_set_pix and
// the row writer both follow. 239 and 319 are the panel's extents, not the
// canvas's; a negative difference wraps, off the panel.
inline Gui_Native Gui_native_point(uint16_t x, uint16_t y)
{
    switch (Image.rotate) {
    case 1:
        return {static_cast<uint16_t>(NATIVE_WIDTH - 1 - y), x};
    case 2:
        return {static_cast<uint16_t>(NATIVE_WIDTH - 1 - x),
                static_cast<uint16_t>(NATIVE_HEIGHT - 1 - y)};
    case 3:
        return {y, static_cast<uint16_t>(NATIVE_HEIGHT - 1 - x)};
    default:
        return {x, y};
    }
}

// Stores one canvas pixel. Off the canvas: dropped silently. Mapped outside
// the 240 x 320 native area (only with an oversized registration): prints
// "exceed screen area x:%d y:%d\r\n" with the native coordinates.
// Defined here, inline, since shapes and text go through it pixel by
// pixel.
inline void Gui_set_pix(uint16_t x, uint16_t y, uint16_t colour)
{
    if (x >= Image.width || y >= Image.height)
        return;
    const Gui_Native native = Gui_native_point(x, y);
    if (native.x >= NATIVE_WIDTH || native.y >= NATIVE_HEIGHT) {
        printf("exceed screen area x:%d y:%d\r\n", native.x, native.y);
        return;
    }
    Image.buffer[uint32_t(native.y) * NATIVE_WIDTH + native.x] = Gui_buffer_entry(colour);
}

// Pixels x, x + 1, ... of canvas row y as the frame buffer holds them, by
// the mapping of Gui_set_pix: the first `direct` of them are the entries
// first, first + step, first + 2 step, ...; the rest up to `in_canvas`
// map off the panel (an oversized registration) and go through
// Gui_set_pix one by one, which reports them; pixels past the canvas's
// right edge are dropped. A row off the canvas has in_canvas 0.
struct Gui_Row_Span {
    uint16_t *first;
    int32_t step;
    uint32_t direct;
    uint32_t in_canvas;
};
Gui_Row_Span Gui_row_span(uint16_t x, uint16_t y, uint32_t count);

// A block of canvas pixels as the panel lays it out: pixel (x + k, y + r),
// for k below `count` and r below `rows`, is the entry
// first + k * step + r * across. Only a block that lies across the native
// rows has one: under a quarter turn (a canvas row runs along a native
// column, step +-NATIVE_WIDTH) neighbouring canvas rows are neighbouring
// entries (across +-1), so a native row holds one pixel of each canvas
// row side by side. first is nullptr for any other block: on a canvas
// that is not turned a quarter, or with a pixel off the canvas or off the
// panel.
struct Gui_Native_Block {
    uint16_t *first;
    int32_t step;
    int32_t across;
};
Gui_Native_Block Gui_native_block(uint16_t x, uint16_t y, uint32_t count, uint32_t rows);

// The row writer: `count` pixels at canvas (x, y), (x + 1, y), ..., pixel
// i of colour colour_at(i) (RGB565), with exactly the stores and lines that
// Gui_set_pix would make for each of them in turn, the rotation and the
// bounds worked out once for the run.
template <typename Colour_at>
inline void Gui_write_run(uint16_t x, uint16_t y, uint32_t count, Colour_at colour_at)
{
    const Gui_Row_Span span = Gui_row_span(x, y, count);
    uint16_t *entry = span.first;
    for (uint32_t i = 0; i < span.direct; ++i, entry += span.step)
        *entry = Gui_buffer_entry(colour_at(i));
    for (uint32_t i = span.direct; i < span.in_canvas; ++i)
        Gui_set_pix(static_cast<uint16_t>(x + i), y, colour_at(i));
}

// The same for colours[0 .. count - 1].
inline void Gui_write_row(uint16_t x, uint16_t y, const uint16_t *colours, uint32_t count)
{
    Gui_write_run(x, y, count, [colours](uint32_t i) { return colours[i]; });
}

// Fills width x height entries from the start of the buffer with `colour`.
void Gui_Clear(uint16_t colour);

// A filled square of width x width pixels whose top-left pixel is
// (x - 1, y - 1). x past the canvas width or y past its height prints
// "ERR:point out of screen area! x:%d y:%d\r\n" and draws nothing.
void Gui_draw_point(uint16_t x, uint16_t y, uint16_t colour, uint16_t width);

// A line with one point per column, walked from its left end (a vertical
// line from its upper end). dotted 1 keeps one point in three: by
// coordinate for vertical and horizontal lines, by step otherwise; any
// other non-zero value draws solid. An end past the canvas prints
// "ERR:line point out of screen area!\r" and a line feed, and draws nothing.
void Gui_line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
              uint16_t width, int dotted);

// A Bresenham line from (x0, y0) to (x1, y1), one point per step along the
// longer axis. dotted 1 draws points number 3, 6, 9 ... (the first is 1);
// any other non-zero value draws none. Points off the canvas are refused
// one by one by Gui_draw_point, each with its line.
void Gui_draw_line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
                   uint16_t width, int dotted);

// fill 0: the outline, four Gui_line calls (top, left, bottom, right).
// fill 1: rows y0 to y1 - 1, each a horizontal Gui_line. Other values draw
// nothing. A corner past the canvas prints the line message.
void Gui_draw_rectangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
                        uint16_t width, int fill);

// Midpoint circle, fill 0 outline, fill 1 filled, other values nothing.
// A centre past the canvas prints
// "ERR:circle center point out of screen area!\r" and a line feed.
void Gui_draw_circle(uint16_t x, uint16_t y, uint16_t radius, uint16_t colour, uint16_t width,
                     int fill);

// One ASCII character with its cell's top-left pixel at (x, y). bg 0xFFFF
// is a transparent background, any other value opaque. A start point past
// the canvas prints "ERR:draw char point out of screen area!\r" and a line
// feed. Codes outside 0x20 to 0x7E draw nothing.
void Gui_draw_char(uint16_t x, uint16_t y, uint8_t c, const Font_Info *font, uint16_t fg,
                   uint16_t bg);

// An ASCII string from (x, y), wrapping at the right and bottom edges.
void Gui_draw_str(uint16_t x, uint16_t y, const char *text, const Font_Info *font,
                  uint16_t fg, uint16_t bg);

// A string of two-byte GB2312 characters from (x, y). Prints
// "draw chinese:%s\r\n" with the raw text first.
void Gui_draw_str_cn(uint16_t x, uint16_t y, const char *text, const Font_Info *font,
                     uint16_t fg, uint16_t bg);

// Draws a BMP picture with its top-left corner at canvas (0, 0): 1, 2, 4
// and 8 bits with a palette, uncompressed or run-length encoded (RLE8,
// RLE4); 16 bits (5-5-5, the 56-byte header's variant) and 16 and 32 bits
// by any contiguous bit masks; 24 and 32 bits; bottom-up or top-down;
// under a 40-byte or longer header or the OS/2 1.x 12-byte one. Prints
// "open file %s sucess\r\n", "bmp w*h: %d x %d bit_coun:%d\r\n" and, for
// a palette, "palette:%d buf_size:%d \r\n". A run-length stream is read no
// further than its picture can need (4 w h + 2 h + 2 bytes, whatever
// biSizeImage says). Returns 0 when the picture was
// read; -1 when the path is not a regular file that can be opened ("open
// bmp file failed\r"), when the picture is wider or taller than the canvas
// or has a negative width ("bmp file size larger than the size of
// screen!\r"), or when it is refused before any pixel is drawn: "bmp file
// truncated!\r", "bmp info header not supported!\r", "bmp bit count not
// supported!\r", "bmp compression not supported!\r", "bmp 16 bit format not
// supported!\r", "bmp memory allocation failed!\r".
int Gui_show_bmp(const char *path);

// Why the last Gui_show_bmp returned -1: its line of refusal without the
// "\r" (say "bmp file truncated!"), kept whether or not the lines are
// printed (Lcd_Set_Quiet), so that a program which keeps standard output
// for itself can still say what was wrong. "" before the first call and
// after a call that drew. The text is the library's own and lasts.
const char *Gui_bmp_refusal(void);

#endif
