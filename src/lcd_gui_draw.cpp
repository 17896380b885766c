// Points, lines, rectangles and circles, every one of them a run of square
// points.
#include "lcd_gui.h"
#include "lcd_lines.h"

#include <cstdio>
#include <cstdlib>

// Anchor tests are strictly greater, so a coordinate equal to the canvas
// width or height passes.
static bool past_canvas(uint16_t x, uint16_t y)
{
    return x > Image.width || y > Image.height;
}

void Gui_draw_point(uint16_t x, uint16_t y, uint16_t colour, uint16_t width)
{
    if (past_canvas(x, y)) {
        Lcd_linef("ERR:point out of screen area! x:%d y:%d\r\n", x, y);
        return;
    }
    // The sums are taken in full width: a wide square must not wrap back
    // onto the left or top of the canvas. Once a column or row passes the
    // edge every later one does too, so the loops stop there.
    for (uint32_t i = 0; i < width && x + i <= Image.width; ++i)
        for (uint32_t j = 0; j < width && y + j <= Image.height; ++j)
            Gui_set_pix(static_cast<uint16_t>(x + i - 1), static_cast<uint16_t>(y + j - 1), colour);
}

// Vertical and horizontal lines are dotted by coordinate, so that a dotted
// edge keeps its pattern whichever way round its ends come.
static bool keeps_coordinate(uint32_t coordinate, int dotted)
{
    return dotted != 1 || coordinate % 3 == 0;
}

static void straight_line(uint16_t fixed, uint16_t from, uint16_t to, bool vertical,
                          uint16_t colour, uint16_t width, int dotted)
{
    const uint32_t first = from < to ? from : to;
    const uint32_t last = from < to ? to : from;
    for (uint32_t c = first; c <= last; ++c) {
        if (!keeps_coordinate(c, dotted))
            continue;
        if (vertical)
            Gui_draw_point(fixed, static_cast<uint16_t>(c), colour, width);
        else
            Gui_draw_point(static_cast<uint16_t>(c), fixed, colour, width);
    }
}

// One point per column from the left end. The row is the product and then
// the sum, two roundings: a fused multiply-add would round once and move
// points that sit just on a whole row.
static void sloped_line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
                        uint16_t width, int dotted)
{
    const double slope = double(int(y1) - int(y0)) / double(int(x1) - int(x0));
    const bool from_first = x0 < x1;
    const uint32_t xs = from_first ? x0 : x1;
    const double ys = from_first ? y0 : y1;
    const uint32_t xe = from_first ? x1 : x0;
    for (uint32_t s = 0; xs + s <= xe; ++s) {
        if (dotted == 1 && s % 3 != 0)
            continue;
        const double rise = double(s) * slope;
        const double row = ys + rise;
        Gui_draw_point(static_cast<uint16_t>(xs + s), static_cast<uint16_t>(static_cast<long>(row)),
                       colour, width);
    }
}

void Gui_line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
              uint16_t width, int dotted)
{
    if (past_canvas(x0, y0) || past_canvas(x1, y1)) {
        Lcd_line("ERR:line point out of screen area!\r");
        return;
    }
    if (x0 == x1)
        straight_line(x0, y0, y1, true, colour, width, dotted);
    else if (y0 == y1)
        straight_line(y0, x0, x1, false, colour, width, dotted);
    else
        sloped_line(x0, y0, x1, y1, colour, width, dotted);
}

void Gui_draw_line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
                   uint16_t width, int dotted)
{
    const int32_t dx = std::abs(int32_t(x1) - int32_t(x0));
    const int32_t dy = std::abs(int32_t(y1) - int32_t(y0));
    const int sx = x0 > x1 ? -1 : 1;
    const int sy = y0 > y1 ? -1 : 1;
    int32_t e = dx - dy;
    uint16_t x = x0;
    uint16_t y = y0;
    // Dotted lines count their points from 1 at (x0, y0): the start itself
    // is left out. Other flag values draw nothing, though the walk runs.
    for (uint32_t n = 1;; ++n) {
        if (dotted == 0 || (dotted == 1 && n % 3 == 0))
            Gui_draw_point(x, y, colour, width);
        if (x == x1 && y == y1)
            return;
        const int32_t e2 = 2 * e;
        if (e2 >= -dy) {
            e -= dy;
            x = static_cast<uint16_t>(x + sx);
        }
        if (e2 <= dx) {
            e += dx;
            y = static_cast<uint16_t>(y + sy);
        }
    }
}

void Gui_draw_rectangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
                        uint16_t width, int fill)
{
    if (past_canvas(x0, y0) || past_canvas(x1, y1)) {
        Lcd_line("ERR:line point out of screen area!\r");
        return;
    }
    if (fill == 0) {
        Gui_line(x0, y0, x1, y0, colour, width, 0);
        Gui_line(x0, y0, x0, y1, colour, width, 0);
        Gui_line(x0, y1, x1, y1, colour, width, 0);
        Gui_line(x1, y0, x1, y1, colour, width, 0);
    } else if (fill == 1) {
        // The bottom row y1, where the outline's lower edge lies, stays
        // unfilled.
        for (uint16_t r = y0; r < y1; ++r)
            Gui_line(x0, r, x1, r, colour, width, 0);
    }
}

// The eight mirror images of the octant point (a, b) around (x, y), in the
// order they are drawn. Coordinates keep their low 16 bits, so a point left
// of or above the canvas lands near 65535 and is refused there.
static void circle_points(uint16_t x, uint16_t y, uint16_t a, uint16_t b, uint16_t colour,
                          uint16_t width)
{
    const auto at = [](uint16_t centre, int offset) { return static_cast<uint16_t>(centre + offset); };
    Gui_draw_point(at(x, a), at(y, b), colour, width);
    Gui_draw_point(at(x, b), at(y, a), colour, width);
    Gui_draw_point(at(x, -a), at(y, b), colour, width);
    Gui_draw_point(at(x, -b), at(y, a), colour, width);
    Gui_draw_point(at(x, -a), at(y, -b), colour, width);
    Gui_draw_point(at(x, -b), at(y, -a), colour, width);
    Gui_draw_point(at(x, a), at(y, -b), colour, width);
    Gui_draw_point(at(x, b), at(y, -a), colour, width);
}

void Gui_draw_circle(uint16_t x, uint16_t y, uint16_t radius, uint16_t colour, uint16_t width,
                     int fill)
{
    if (past_canvas(x, y)) {
        Lcd_line("ERR:circle center point out of screen area!\r");
        return;
    }
    uint16_t a = 0;
    uint16_t b = radius;
    int32_t d = 1 - int32_t(radius);
    // The walk stops when a meets b, so the diagonal points of a radius
    // that ends there are never drawn.
    while (b > a) {
        if (fill == 0) {
            circle_points(x, y, a, b, colour, width);
        } else if (fill == 1) {
            for (uint32_t j = a; j <= b; ++j)
                circle_points(x, y, a, static_cast<uint16_t>(j), colour, width);
        }
        if (d < 0) {
            d += 2 * int32_t(a) + 3;
        } else {
            d += 2 * (int32_t(a) - int32_t(b)) + 5;
            --b;
        }
        ++a;
    }
}
