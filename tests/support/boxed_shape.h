// The shapes' cases as their tests and benchmarks build them: drawn in a
// box (a rectangle, an ellipse, an arc) or through points (a polyline, a
// polygon).
#ifndef TESTS_SUPPORT_BOXED_SHAPE_H
#define TESTS_SUPPORT_BOXED_SHAPE_H

#include <cstdint>
#include <deque>
#include <vector>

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

// The shape points at its points: they are kept for the program's life.
inline lcd2inch::shapes::Shape pointed_shape(
    lcd2inch::shapes::Shape::Kind kind, std::vector<lcd2inch::shapes::Point> points, bool fill = false,
    int line_width = 1, lcd2inch::shapes::Fill_rule rule = lcd2inch::shapes::Fill_rule::even_odd)
{
    static std::deque<std::vector<lcd2inch::shapes::Point>> kept;
    kept.push_back(std::move(points));
    lcd2inch::shapes::Shape shape;
    shape.kind = kind;
    shape.points = kept.back().data();
    shape.count = kept.back().size();
    shape.fill = fill;
    shape.line_width = line_width;
    shape.rule = rule;
    return shape;
}

#endif
