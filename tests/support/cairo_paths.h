// The anti-aliased shapes' references in Cairo's own terms, for their
// tests and their benchmark: an elliptical arc, and an outline stroked
// with bevelled joins and butt ends, as the shapes draw theirs.
#ifndef TESTS_SUPPORT_CAIRO_PATHS_H
#define TESTS_SUPPORT_CAIRO_PATHS_H

#include <cairo.h>

#include <vector>

#include "lcd2inch/shapes.hpp"

namespace cairo_paths {

constexpr double PI = 3.14159265358979323846;

// The arc of the ellipse about (cx, cy) with half-axes a and b, from
// `from` to `to` degrees clockwise from the right.
inline void ellipse_path(cairo_t *cr, double cx, double cy, double a, double b, double from, double to)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, a, b);
    cairo_arc(cr, 0, 0, 1, from * PI / 180, to * PI / 180);
    cairo_restore(cr);
}

inline void stroked(cairo_t *cr, double width)
{
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    cairo_stroke(cr);
}

// A path through the pixels' centres of `points`.
inline void through_centres(cairo_t *cr, const std::vector<lcd2inch::shapes::Point> &points)
{
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
}

}  // namespace cairo_paths

#endif
