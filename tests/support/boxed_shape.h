// A shape drawn in a box (a rectangle, an ellipse, an arc), as the tests
// and the benchmarks of the shapes build their cases.
#ifndef TESTS_SUPPORT_BOXED_SHAPE_H
#define TESTS_SUPPORT_BOXED_SHAPE_H

#include <cstdint>

#include "lcd2inch/shapes.hpp"

inline lcd2inch::shapes::Shape boxed_shape(lcd2inch::shapes::Shape::Kind kind, int64_t x, int64_t y, int64_t w,
                                           int64_t h, bool fill = false, int line_width = 1)
{
    lcd2inch::shapes::Shape shape;
    shape.kind = kind;
    shape.x = x;
    shape.y = y;
    shape.w = w;
    shape.h = h;
    shape.fill = fill;
    shape.line_width = line_width;
    return shape;
}

#endif
