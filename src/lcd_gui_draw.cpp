// Points, lines, rectangles and circles, every one of them a run of square
// points.
#include "lcd2inch/drawing.hpp"

#include <cstdio>
#include <cstdlib>

namespace lcd2inch {

namespace {

// Anchor tests are strictly greater, so a coordinate equal to the canvas
// width or height passes.
bool past_canvas(const Surface &s, uint16_t x, uint16_t y)
{
    return x > s.width || y > s.height;
}

}  // namespace

void draw_point(const Surface &s, uint16_t x, uint16_t y, uint16_t colour, uint16_t width)
{
    if (past_canvas(s, x, y)) {
        s.lines.format("ERR:point out of screen area! x:%d y:%d\r\n", x, y);
        return;
    }
    // The sums are taken in full width: a wide square must not wrap back
    // onto the left or top of the canvas. Once a column or row passes the
    // edge every later one does too, so the loops stop there.
    for (uint32_t i = 0; i < width && x + i <= s.width; ++i)
        for (uint32_t j = 0; j < width && y + j <= s.height; ++j)
            set_pixel(s, static_cast<uint16_t>(x + i - 1), static_cast<uint16_t>(y + j - 1), colour);
}

namespace {

// Vertical and horizontal lines are dotted by coordinate, so that a dotted
// edge keeps its pattern whichever way round its ends come.
bool keeps_coordinate(uint32_t coordinate, int dotted)
{
    return dotted != 1 || coordinate % 3 == 0;
}

void straight_line(const Surface &s, uint16_t fixed, uint16_t from, uint16_t to, bool vertical,
                   uint16_t colour, uint16_t width, int dotted)
{
    const uint32_t first = from < to ? from : to;
    const uint32_t last = from < to ? to : from;
    for (uint32_t c = first; c <= last; ++c) {
        if (!keeps_coordinate(c, dotted))
            continue;
        if (vertical)
            draw_point(s, fixed, static_cast<uint16_t>(c), colour, width);
        else
            draw_point(s, static_cast<uint16_t>(c), fixed, colour, width);
    }
}

// One point per column from the left end. The row is the product and then
// the sum, two roundings: a fused multiply-add would round once and move
// points that sit just on a whole row.
void sloped_line(const Surface &s, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                 uint16_t colour, uint16_t width, int dotted)
{
    const double slope = double(int(y1) - int(y0)) / double(int(x1) - int(x0));
    const bool from_first = x0 < x1;
    const uint32_t xs = from_first ? x0 : x1;
    const double ys = from_first ? y0 : y1;
    const uint32_t xe = from_first ? x1 : x0;
    for (uint32_t step = 0; xs + step <= xe; ++step) {
        if (dotted == 1 && step % 3 != 0)
            continue;
        const double rise = double(step) * slope;
        const double row = ys + rise;
        draw_point(s, static_cast<uint16_t>(xs + step),
                   static_cast<uint16_t>(static_cast<long>(row)), colour, width);
    }
}

}  // namespace

void draw_column_line(const Surface &s, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
              uint16_t width, int dotted)
{
    if (past_canvas(s, x0, y0) || past_canvas(s, x1, y1)) {
        s.lines("ERR:line point out of screen area!\r\n");
        return;
    }
    if (x0 == x1)
        straight_line(s, x0, y0, y1, true, colour, width, dotted);
    else if (y0 == y1)
        straight_line(s, y0, x0, x1, false, colour, width, dotted);
    else
        sloped_line(s, x0, y0, x1, y1, colour, width, dotted);
}

void draw_line(const Surface &s, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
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
            draw_point(s, x, y, colour, width);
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

void draw_rectangle(const Surface &s, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t colour,
                        uint16_t width, int fill)
{
    if (past_canvas(s, x0, y0) || past_canvas(s, x1, y1)) {
        s.lines("ERR:line point out of screen area!\r\n");
        return;
    }
    if (fill == 0) {
        draw_column_line(s, x0, y0, x1, y0, colour, width, 0);
        draw_column_line(s, x0, y0, x0, y1, colour, width, 0);
        draw_column_line(s, x0, y1, x1, y1, colour, width, 0);
        draw_column_line(s, x1, y0, x1, y1, colour, width, 0);
    } else if (fill == 1) {
        // The bottom row y1, where the outline's lower edge lies, stays
        // unfilled.
        for (uint16_t r = y0; r < y1; ++r)
            draw_column_line(s, x0, r, x1, r, colour, width, 0);
    }
}

// The eight mirror images of the octant point (a, b) around (x, y), in the
// order they are drawn. Coordinates keep their low 16 bits, so a point left
// of or above the canvas lands near 65535 and is refused there.
namespace {

void circle_points(const Surface &s, uint16_t x, uint16_t y, uint16_t a, uint16_t b, uint16_t colour,
                          uint16_t width)
{
    const auto at = [](uint16_t centre, int offset) { return static_cast<uint16_t>(centre + offset); };
    draw_point(s, at(x, a), at(y, b), colour, width);
    draw_point(s, at(x, b), at(y, a), colour, width);
    draw_point(s, at(x, -a), at(y, b), colour, width);
    draw_point(s, at(x, -b), at(y, a), colour, width);
    draw_point(s, at(x, -a), at(y, -b), colour, width);
    draw_point(s, at(x, -b), at(y, -a), colour, width);
    draw_point(s, at(x, a), at(y, -b), colour, width);
    draw_point(s, at(x, b), at(y, -a), colour, width);
}

}  // namespace

void draw_circle(const Surface &s, uint16_t x, uint16_t y, uint16_t radius, uint16_t colour, uint16_t width,
                     int fill)
{
    if (past_canvas(s, x, y)) {
        s.lines("ERR:circle center point out of screen area!\r\n");
        return;
    }
    uint16_t a = 0;
    uint16_t b = radius;
    int32_t d = 1 - int32_t(radius);
    // The walk stops when a meets b, so the diagonal points of a radius
    // that ends there are never drawn.
    while (b > a) {
        if (fill == 0) {
            circle_points(s, x, y, a, b, colour, width);
        } else if (fill == 1) {
            for (uint32_t j = a; j <= b; ++j)
                circle_points(s, x, y, a, static_cast<uint16_t>(j), colour, width);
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

}  // namespace lcd2inch
