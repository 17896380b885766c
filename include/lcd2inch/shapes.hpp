// shapes.hpp: plain shapes on a surface (surface.hpp), by the objects'
// rules rather than the demo's (drawing.hpp keeps those):
//
// - A pixel is (x, y). Rectangles, ellipses and arcs are given by their box
//   (x, y, w, h), half-open: columns x to x + w - 1, rows y to y + h - 1.
//   A w or h of 0 or less draws nothing.
// - Outlines lie inside the box, line_width pixels thick (thicker than half
//   the box: filled). A line_width of 0 or less draws no outline.
// - Lines run from pixel centre to pixel centre, both ends drawn. Width 1
//   is Bresenham's line (at a half-way step the pixel nearer the end with
//   the larger coordinate along the line is taken, whichever end came
//   first); a wider line is the band line_width wide centred on that path,
//   with butt caps at the two end pixels' centres: the pixels whose centres
//   lie in it (of a centre on its edge, the band takes the one above a
//   line nearer the x axis and left of a steeper one: an even width lies
//   w/2 above or left of the path's pixels and w/2 - 1 below or right). A
//   line of length 0 is a square line_width wide on its pixel, as many
//   pixels above and left of it. A pie's radii take, of the centres on
//   their edges, those on the slice's side.
// - Curves take the pixels whose centres lie on or inside them.
// - Angles are in degrees, clockwise from +x on the canvas (y runs down),
//   as the point (cx + a cos t, cy + b sin t) of the ellipse; an end below
//   its start is taken a whole turn later, a sweep of 360 or more is the
//   whole ellipse.
// - Coordinates are any int; they are worked out in 64 bits (and doubles)
//   and everything is clipped to the canvas: the visible part is drawn,
//   nothing is said, nothing wraps.
// - Every pixel of a shape is painted once: a colour whose alpha is below
//   255 is composited over the canvas in linear light (lcd_colour.h), once,
//   even where two parts of the shape meet.
//
// Threads: as surfaces; nothing is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lcd2inch/colour.hpp"
#include "lcd2inch/surface.hpp"

namespace lcd2inch {

namespace shapes {

struct Point {
    int x = 0;
    int y = 0;
};

// How a polygon whose edges cross is filled.
enum class Fill_rule : uint8_t {
    even_odd,  // a point is inside when a ray from it crosses the edges an odd number of times
    non_zero,  // ... when the edges wind round it (Cairo's default)
};

// One shape, as data: what draw() and the anti-aliased forms
// (antialias/antialias.h) both take.
struct Shape {
    enum class Kind : uint8_t {
        rectangle,  // the box; corners rounded by `radius`
        ellipse,    // the ellipse the box holds (a circle in a square box)
        arc,        // the ellipse's curve from `start` to `end`; `pie` and `fill` below
        polygon,    // `points`, closed
        polyline,   // `points`, open: a line is a polyline of two points
    };
    Kind kind = Kind::rectangle;
    // The box of a rectangle, an ellipse, an arc: 64 bits, so that the box
    // of any circle of int centre and radius fits.
    int64_t x = 0, y = 0, w = 0, h = 0;
    const Point *points = nullptr;   // a polygon's or polyline's, borrowed
    std::size_t count = 0;
    // Filled rather than outlined: an arc filled is its chord (the curve and
    // the straight line between its ends) or with `pie` its sector; a
    // polygon filled also takes its outline's pixels; a polyline is never
    // filled.
    bool fill = false;
    int line_width = 1;
    // A rectangle's corners: quarter circles of this radius (at most half
    // the shorter side).
    int radius = 0;
    double start = 0.0, end = 0.0;  // an arc's, in degrees
    // An arc with its two radii to the centre: a pie slice.
    bool pie = false;
    Fill_rule rule = Fill_rule::even_odd;
    // Polylines and polygon outlines wider than 1 join their segments with
    // a bevel: the segments and the triangle that closes the gap between
    // them on the outer side.
};

// Paints the shape's pixels in `colour`, composited when its alpha is
// below 255 (alpha 0 leaves the canvas as it was).
void draw(const Surface &s, const Shape &shape, Colour colour);

// One pixel at exactly (x, y), composited as a shape is.
void point(const Surface &s, int x, int y, Colour colour);

// The shape's points without repeats in a row and, `closed`, without a
// last point equal to the first: the path the plain and the anti-aliased
// shapes both draw.
std::vector<Point> distinct_points(const Shape &shape, bool closed);

// `under` (RGB565) with `colour` over it at `weight` / 255 of the colour's
// alpha, in linear light: the one blend of the plain and anti-aliased
// shapes. Weight 255 with an opaque colour is the colour itself.
uint16_t composite(uint16_t under, Colour colour, unsigned weight);

}  // namespace shapes

}  // namespace lcd2inch
