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
// wide ones joined with a bevel; an outline of width w is stroked w wide
// along its box inset by w / 2 (filled where w reaches half the box).
// Shapes whose coordinates reach beyond +-4,194,304 pixels (past what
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
