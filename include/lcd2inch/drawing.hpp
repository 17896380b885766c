// The graphics library's drawing operations, each on the surface it is
// given (surface.hpp): points, lines, rectangles and circles as runs of
// square points, text in the bitmap fonts, and BMP pictures.
//
// These keep the demo's own pixel rules: a point's square starts one
// column left of and one row above its point; anchors are tested against
// the canvas with strictly-greater tests, so a coordinate equal to the
// width or height passes; a shape whose anchor lies past the canvas is
// refused whole, with one line to the surface's `lines`; the points of a
// line or circle that leave the canvas are refused one by one, each with
// its line. Nothing else is said and nothing is returned: drawing into
// memory cannot fail.
#ifndef LCD2INCH_DRAWING_HPP
#define LCD2INCH_DRAWING_HPP

#include <cstdint>

#include "lcd2inch/surface.hpp"

// A bitmap font (the library's Font24 and CN_Font24, font24.h and
// font24x24_cn.h).
struct Font_Info;

namespace lcd2inch {

// A filled square of width x width pixels whose top-left pixel is
// (x - 1, y - 1). x past the canvas width or y past its height:
// "ERR:point out of screen area! x:%d y:%d\r\n" and nothing drawn.
void draw_point(const Surface &s, uint16_t x, uint16_t y, uint16_t colour, uint16_t width);

// A line with one point per column, walked from its left end (a vertical
// line from its upper end). dotted 1 keeps one point in three: by
// coordinate for vertical and horizontal lines, by step otherwise; any
// other non-zero value draws solid. An end past the canvas:
// "ERR:line point out of screen area!\r\n" and nothing drawn.
void draw_column_line(const Surface &s, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                      uint16_t colour, uint16_t width, int dotted);

// A Bresenham line from (x0, y0) to (x1, y1), one point per step along the
// longer axis. dotted 1 draws points number 3, 6, 9 ... (the first is 1);
// any other non-zero value draws none.
void draw_line(const Surface &s, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
               uint16_t colour, uint16_t width, int dotted);

// fill 0: the outline, four column lines (top, left, bottom, right).
// fill 1: rows y0 to y1 - 1, each a horizontal line. Other values draw
// nothing. A corner past the canvas: the line message.
void draw_rectangle(const Surface &s, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                    uint16_t colour, uint16_t width, int fill);

// Midpoint circle, fill 0 outline, fill 1 filled, other values nothing. A
// centre past the canvas: "ERR:circle center point out of screen area!\r\n".
void draw_circle(const Surface &s, uint16_t x, uint16_t y, uint16_t radius, uint16_t colour,
                 uint16_t width, int fill);

// One ASCII character with its cell's top-left pixel at (x, y). bg 0xFFFF
// is a transparent background, any other value opaque. A start point past
// the canvas: "ERR:draw char point out of screen area!\r\n". Codes outside
// 0x20 to 0x7E draw nothing.
void draw_char(const Surface &s, uint16_t x, uint16_t y, uint8_t c, const Font_Info &font,
               uint16_t fg, uint16_t bg);

// An ASCII string from (x, y), wrapping at the right and bottom edges.
void draw_string(const Surface &s, uint16_t x, uint16_t y, const char *text,
                 const Font_Info &font, uint16_t fg, uint16_t bg);

// A string of two-byte GB2312 characters from (x, y). Says
// "draw chinese:%s\r\n" with the raw text first.
void draw_gb2312(const Surface &s, uint16_t x, uint16_t y, const char *text,
                 const Font_Info &font, uint16_t fg, uint16_t bg);

// A BMP picture with its top-left corner at canvas (0, 0), by the loader's
// rules (lcd_gui.h's Gui_show_bmp tells them and its lines). Returns
// nullptr when the picture was drawn, else its line of refusal without the
// "\r" ("bmp file truncated!"), the library's own text, which lasts.
const char *draw_bmp(const Surface &s, const char *path);

}  // namespace lcd2inch

#endif
