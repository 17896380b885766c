// The anti-aliased forms of the plain shapes (lcd2inch/shapes.hpp): the
// same shapes, by the same rules of boxes, angles and widths, with smooth
// edges. Cairo renders the shape's coverage over the part of the canvas it
// reaches (a CAIRO_FORMAT_A8 surface), and each pixel's coverage blends the
// colour (its alpha too) over the canvas in linear light, on either pixel
// format and every rotation.
//
// Geometry in Cairo's terms: pixel (x, y) covers x..x+1, y..y+1; a line
// runs from the centre of its first pixel to the centre of its last, butt
// caps, and polygons and polylines pass through their points' centres,
// wide ones joined with a bevel; the outline of a rectangle or an ellipse
// is the ring between it and the same shape inset by its width (filled
// where the width reaches half the box), an arc's curve is stroked along
// its ellipse inset by half the width.
// Lines, polylines, polygons and square-cornered rectangles reaching more
// than 65,536 pixels off the canvas are cut there first, out of sight; ellipses, arcs and rounded
// rectangles whose box reaches beyond +-4,194,304 pixels of it (past what
// Cairo's 24.8 fixed point holds) are drawn in their plain form.
//
// Threads: as surfaces; each call has its own Cairo surface.
#pragma once

#include "lcd2inch/colour.hpp"
#include "lcd2inch/shapes.hpp"
#include "lcd2inch/surface.hpp"

namespace lcd2inch {
namespace antialias {

void draw(const Surface &s, const shapes::Shape &shape, Colour colour);

// The shape's coverage, 0 to 255 a pixel, over the canvas's columns
// [x, x + w) and rows [y, y + h) as Cairo renders it for draw(), row after
// row into `coverage` (w * h bytes); false, with nothing written, for a
// shape that draw() gives to the plain form.
bool coverage(const shapes::Shape &shape, int x, int y, int w, int h, uint8_t *coverage);

}  // namespace antialias
}  // namespace lcd2inch
