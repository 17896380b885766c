// The graphics library: a rotated canvas over the frame buffer, points,
// lines, rectangles, circles, text and BMP pictures.
//
// Every drawing operation writes the frame buffer only, each pixel where
// Gui_set_pix puts it. The calls here are the demo's own, over one canvas
// record; each hands the record to the library's drawing operation of the
// same rule (lcd2inch/drawing.hpp), which draws on any surface. Nothing
// reaches the panel until the application pushes the buffer with Display
// (lcd_2inch.h). Coordinates are canvas coordinates:
// x to the right, y down, (0, 0) at the top left, unsigned 16-bit, and a
// coordinate worked out by adding or subtracting keeps its low 16 bits, so
// a step left of column 0 is 65535, off the canvas.
#ifndef LCD_GUI_H
#define LCD_GUI_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lcd2inch/drawing.hpp"
#include "lcd2inch/surface.hpp"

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

// The demo's canvas as a surface: the registered buffer in the panel's
// native 240 x 320 layout, high byte first, the record's size and
// rotation, and the lines on standard output (lcd_lines.h). Every Gui_
// call draws on it, so that they keep their rules while the drawing
// itself is the library's, on any surface.
lcd2inch::Lines Lcd_lines(void);
inline lcd2inch::Surface Image_surface(void)
{
    lcd2inch::Surface s;
    s.buffer = Image.buffer;
    s.stride = NATIVE_WIDTH;
    s.native_width = NATIVE_WIDTH;
    s.native_height = NATIVE_HEIGHT;
    s.width = Image.width;
    s.height = Image.height;
    s.rotate = Image.rotate;
    s.format = lcd2inch::Pixel_format::rgb565_wire;
    s.lines = Lcd_lines();
    return s;
}

// The entry that holds `colour` high byte first in memory, the order the
// panel takes, on a host of either byte order.
inline uint16_t Gui_buffer_entry(uint16_t colour)
{
    return lcd2inch::wire_entry(colour);
}

// A canvas point in the panel's native coordinates.
using Gui_Native = lcd2inch::Native_point;

// Where canvas (x, y) lies on the panel under Image.rotate, in unsigned
// 16-bit arithmetic: the one rule of the rotation, which Gui_set_pix and
// the row writer both follow. 239 and 319 are the panel's extents, not the
// canvas's; a negative difference wraps, off the panel.
inline Gui_Native Gui_native_point(uint16_t x, uint16_t y)
{
    return lcd2inch::native_point(Image_surface(), x, y);
}

// Stores one canvas pixel. Off the canvas: dropped silently. Mapped outside
// the 240 x 320 native area (only with an oversized registration): prints
// "exceed screen area x:%d y:%d\r\n" with the native coordinates.
// Defined here, inline, since programs go through it pixel by pixel.
inline void Gui_set_pix(uint16_t x, uint16_t y, uint16_t colour)
{
    lcd2inch::set_pixel(Image_surface(), x, y, colour);
}

// Pixels x, x + 1, ... of canvas row y as the frame buffer holds them
// (lcd2inch::row_span on the demo's canvas).
using Gui_Row_Span = lcd2inch::Row_span;
inline Gui_Row_Span Gui_row_span(uint16_t x, uint16_t y, uint32_t count)
{
    return lcd2inch::row_span(Image_surface(), x, y, count);
}

// A block of canvas pixels as the panel lays it out
// (lcd2inch::native_block on the demo's canvas).
using Gui_Native_Block = lcd2inch::Native_block;
inline Gui_Native_Block Gui_native_block(uint16_t x, uint16_t y, uint32_t count, uint32_t rows)
{
    return lcd2inch::native_block(Image_surface(), x, y, count, rows);
}

// The row writer on the demo's canvas: `count` pixels at canvas (x, y),
// (x + 1, y), ..., pixel i of colour colour_at(i) (RGB565), with exactly
// the stores and lines that Gui_set_pix would make for each of them in
// turn.
template <typename Colour_at>
inline void Gui_write_run(uint16_t x, uint16_t y, uint32_t count, Colour_at colour_at)
{
    lcd2inch::write_run(Image_surface(), x, y, count, colour_at);
}

// The same for colours[0 .. count - 1].
inline void Gui_write_row(uint16_t x, uint16_t y, const uint16_t *colours, uint32_t count)
{
    lcd2inch::write_row(Image_surface(), x, y, colours, count);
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
