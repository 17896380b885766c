// Anti-aliased shapes: the shape as a Cairo path over the part of the
// canvas it reaches, its coverage rendered into an A8 surface there, and
// each covered pixel blended in linear light (shapes::composite).
#include "antialias/antialias.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace lcd2inch {
namespace antialias {

namespace {

using shapes::Shape;
using Kind = Shape::Kind;

constexpr double pi = 3.14159265358979323846;
constexpr double radians_per_degree = pi / 180.0;
// Cairo keeps device coordinates in 24.8 fixed point (+-8,388,608); half
// of that leaves room for the strokes and the curves' control points.
constexpr double cairo_reach = 4194304.0;

// Canvas columns [x, x + w) and rows [y, y + h).
struct Window {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Extent {
    double left, top, right, bottom;
};

bool is_boxed(Kind kind)
{
    return kind == Kind::rectangle || kind == Kind::ellipse || kind == Kind::arc;
}

std::vector<shapes::Point> distinct_points(const Shape &shape, bool closed)
{
    std::vector<shapes::Point> points;
    for (std::size_t i = 0; i < shape.count; ++i) {
        const shapes::Point p = shape.points[i];
        if (points.empty() || p.x != points.back().x || p.y != points.back().y)
            points.push_back(p);
    }
    if (closed && points.size() > 1 && points.front().x == points.back().x &&
        points.front().y == points.back().y)
        points.pop_back();
    return points;
}

// What the shape reaches, in the canvas's continuous coordinates: a boxed
// shape its box (outlines lie inside), a path its points' centres and half
// its width beyond (a bevel reaches no further), and a pixel more.
Extent extent_of(const Shape &shape, const std::vector<shapes::Point> &points)
{
    if (is_boxed(shape.kind))
        return {double(shape.x), double(shape.y), double(shape.x) + double(shape.w),
                double(shape.y) + double(shape.h)};
    Extent e = {double(points[0].x), double(points[0].y), double(points[0].x),
                double(points[0].y)};
    for (const shapes::Point &p : points) {
        e.left = std::min(e.left, double(p.x));
        e.right = std::max(e.right, double(p.x));
        e.top = std::min(e.top, double(p.y));
        e.bottom = std::max(e.bottom, double(p.y));
    }
    const double reach = double(std::max(shape.line_width, 1)) / 2 + 1;
    return {e.left + 0.5 - reach, e.top + 0.5 - reach, e.right + 0.5 + reach,
            e.bottom + 0.5 + reach};
}

// The part of the extent on a canvas of width x height.
Window clipped(const Extent &e, int width, int height)
{
    const double left = std::max(std::floor(e.left), 0.0);
    const double top = std::max(std::floor(e.top), 0.0);
    const double right = std::min(std::ceil(e.right), double(width));
    const double bottom = std::min(std::ceil(e.bottom), double(height));
    if (!(left < right) || !(top < bottom))
        return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

bool within_cairo(const Extent &e, const Window &window)
{
    const auto near = [](double value, int origin) {
        return std::fabs(value - origin) <= cairo_reach;
    };
    return near(e.left, window.x) && near(e.right, window.x) && near(e.top, window.y) &&
           near(e.bottom, window.y);
}

// An arc's angles as the plain form takes them: start, and a sweep in
// (0, 360], or none.
bool sweep_of(const Shape &shape, double &start, double &sweep)
{
    if (!std::isfinite(shape.start) || !std::isfinite(shape.end))
        return false;
    sweep = shape.end - shape.start;
    if (sweep < 0)
        sweep += 360.0 * std::ceil(-sweep / 360.0);
    if (sweep <= 0)
        return false;
    sweep = std::min(sweep, 360.0);
    start = std::fmod(shape.start, 360.0);
    return true;
}

void ellipse_path(cairo_t *cr, double cx, double cy, double a, double b, double from_degrees,
                  double to_degrees)
{
    a = std::max(a, 1.0 / 256);
    b = std::max(b, 1.0 / 256);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, a, b);
    cairo_arc(cr, 0, 0, 1, from_degrees * radians_per_degree, to_degrees * radians_per_degree);
    cairo_restore(cr);
}

void rounded_box_path(cairo_t *cr, double x, double y, double w, double h, double r)
{
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void stroke(cairo_t *cr, double width)
{
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    cairo_stroke(cr);
}

void rectangle(cairo_t *cr, const Shape &shape)
{
    const double x = double(shape.x), y = double(shape.y), w = double(shape.w), h = double(shape.h);
    const int64_t lw = shape.line_width;
    const double r = double(std::max<int64_t>(0, std::min({int64_t(shape.radius), shape.w / 2, shape.h / 2})));
    if (shape.fill || 2 * lw >= shape.w || 2 * lw >= shape.h) {
        rounded_box_path(cr, x, y, w, h, r);
        cairo_fill(cr);
        return;
    }
    const double inset = double(lw) / 2;
    rounded_box_path(cr, x + inset, y + inset, w - 2 * inset, h - 2 * inset, std::max(r - inset, 0.0));
    stroke(cr, double(lw));
}

void ellipse(cairo_t *cr, const Shape &shape, double from, double to)
{
    const double a = double(shape.w) / 2, b = double(shape.h) / 2;
    const double cx = double(shape.x) + a, cy = double(shape.y) + b;
    const int64_t lw = shape.line_width;
    if (shape.fill || 2 * lw >= shape.w || 2 * lw >= shape.h) {
        ellipse_path(cr, cx, cy, a, b, from, to);
        cairo_fill(cr);
        return;
    }
    ellipse_path(cr, cx, cy, a - double(lw) / 2, b - double(lw) / 2, from, to);
    stroke(cr, double(lw));
}

void arc(cairo_t *cr, const Shape &shape)
{
    double start, sweep;
    if (!sweep_of(shape, start, sweep))
        return;
    if (sweep >= 360.0) {
        ellipse(cr, shape, 0, 360);
        return;
    }
    const double a = double(shape.w) / 2, b = double(shape.h) / 2;
    const double cx = double(shape.x) + a, cy = double(shape.y) + b;
    const int64_t lw = shape.line_width;
    const bool thick = 2 * lw >= shape.w || 2 * lw >= shape.h;
    if (shape.fill || (shape.pie && thick)) {
        if (shape.pie)
            cairo_move_to(cr, cx, cy);
        ellipse_path(cr, cx, cy, a, b, start, start + sweep);
        cairo_close_path(cr);
        cairo_fill(cr);
        return;
    }
    const double inset = std::min(double(lw), std::min(a, b)) / 2;
    if (shape.pie)
        cairo_move_to(cr, cx, cy);
    ellipse_path(cr, cx, cy, a - inset, b - inset, start, start + sweep);
    if (shape.pie)
        cairo_close_path(cr);
    stroke(cr, double(lw));
}

// A path of length 0: the plain form's square, line_width a side.
void square(cairo_t *cr, shapes::Point at, int line_width)
{
    const double side = double(line_width);
    cairo_rectangle(cr, double(at.x) - double(line_width / 2), double(at.y) - double(line_width / 2),
                    side, side);
    cairo_fill(cr);
}

void points_path(cairo_t *cr, const Shape &shape, const std::vector<shapes::Point> &points, bool closed)
{
    if (points.size() == 1) {
        if (shape.line_width > 0)
            square(cr, points[0], shape.fill ? 1 : shape.line_width);
        return;
    }
    cairo_move_to(cr, double(points[0].x) + 0.5, double(points[0].y) + 0.5);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, double(points[i].x) + 0.5, double(points[i].y) + 0.5);
    if (closed)
        cairo_close_path(cr);
    if (shape.fill && closed) {
        cairo_set_fill_rule(cr, shape.rule == shapes::Fill_rule::non_zero ? CAIRO_FILL_RULE_WINDING
                                                                          : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        return;
    }
    if (shape.line_width > 0)
        stroke(cr, double(shape.line_width));
}

void render(cairo_t *cr, const Shape &shape, const std::vector<shapes::Point> &points)
{
    switch (shape.kind) {
    case Kind::rectangle:
        rectangle(cr, shape);
        break;
    case Kind::ellipse:
        ellipse(cr, shape, 0, 360);
        break;
    case Kind::arc:
        arc(cr, shape);
        break;
    case Kind::polygon:
        points_path(cr, shape, points, true);
        break;
    case Kind::polyline:
        points_path(cr, shape, points, false);
        break;
    }
}

// Whether the shape draws anything at all, by the plain form's rules.
bool draws(const Shape &shape, const std::vector<shapes::Point> &points)
{
    if (is_boxed(shape.kind))
        return shape.w > 0 && shape.h > 0 && (shape.fill || shape.line_width > 0);
    if (points.empty())
        return false;
    return (shape.fill && shape.kind == Kind::polygon) || shape.line_width > 0;
}

// The coverage of the shape over `window`, rows `stride` bytes apart.
struct Coverage {
    std::vector<unsigned char> bytes;
    int stride = 0;
};

bool render_coverage(const Shape &shape, const std::vector<shapes::Point> &points, const Window &window,
                     Coverage &out)
{
    out.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, window.w);
    out.bytes.assign(std::size_t(out.stride) * std::size_t(window.h), 0);
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        out.bytes.data(), CAIRO_FORMAT_A8, window.w, window.h, out.stride);
    cairo_t *cr = cairo_create(surface);
    cairo_translate(cr, -double(window.x), -double(window.y));
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    render(cr, shape, points);
    const bool rendered = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return rendered;
}

// The first index from `i` below `end` whose byte is not `value`, eight
// bytes a step where it can.
std::size_t run_end(const unsigned char *bytes, std::size_t i, std::size_t end, unsigned char value)
{
    const uint64_t all = 0x0101010101010101ull * value;
    for (; i + 8 <= end; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if (word != all)
            break;
    }
    while (i < end && bytes[i] == value)
        ++i;
    return i;
}

// Entries first, first + step, ... for `count` pixels, all `entry`.
void fill_entries(uint16_t *first, int32_t step, std::size_t count, uint16_t entry)
{
    if (step == 1) {
        // Blocks of a fixed length, which GCC at -O2 stores a vector
        // register at a time (as the library's clear does).
        constexpr std::size_t BLOCK = 32;
        for (; count >= BLOCK; count -= BLOCK, first += BLOCK)
            for (std::size_t k = 0; k < BLOCK; ++k)
                first[k] = entry;
        for (std::size_t k = 0; k < count; ++k)
            first[k] = entry;
        return;
    }
    for (std::size_t k = 0; k < count; ++k, first += step)
        *first = entry;
}

// Each covered pixel of the window: runs of no coverage skipped, runs of
// full coverage of an opaque colour stored whole, the rest composited.
void blend(const Surface &s, const Window &window, const Coverage &coverage, Colour colour)
{
    const uint16_t solid = entry_of(s.format, colour.rgb565());
    const unsigned char full = colour.opaque() ? 255 : 0;  // 0: no run is stored whole
    for (int r = 0; r < window.h; ++r) {
        const unsigned char *row = coverage.bytes.data() + std::size_t(r) * std::size_t(coverage.stride);
        const uint16_t y = static_cast<uint16_t>(window.y + r);
        const Row_span span = row_span(s, static_cast<uint16_t>(window.x), y, uint32_t(window.w));
        std::size_t i = 0;
        while (i < span.direct) {
            const unsigned char weight = row[i];
            if (weight == 0) {
                i = run_end(row, i, span.direct, 0);
            } else if (weight == full) {
                const std::size_t end = run_end(row, i, span.direct, full);
                fill_entries(span.first + std::ptrdiff_t(i) * span.step, span.step, end - i, solid);
                i = end;
            } else {
                uint16_t *entry = span.first + std::ptrdiff_t(i) * span.step;
                *entry = entry_of(s.format, shapes::composite(colour_of(s.format, *entry), colour, weight));
                ++i;
            }
        }
        for (uint32_t k = span.direct; k < span.in_canvas; ++k)
            if (row[k] != 0) {
                const uint16_t x = static_cast<uint16_t>(window.x + int(k));
                set_pixel(s, x, y, shapes::composite(pixel(s, x, y), colour, row[k]));
            }
    }
}

}  // namespace

bool coverage(const Shape &shape, int x, int y, int w, int h, uint8_t *out)
{
    const std::vector<shapes::Point> points =
        distinct_points(shape, shape.kind == Kind::polygon);
    const Window window = {x, y, w, h};
    if (w <= 0 || h <= 0)
        return true;
    std::fill(out, out + std::size_t(w) * std::size_t(h), uint8_t(0));
    if (!draws(shape, points))
        return true;
    if (!within_cairo(extent_of(shape, points), window))
        return false;
    Coverage rendered;
    if (!render_coverage(shape, points, window, rendered))
        return false;
    for (int r = 0; r < h; ++r)
        std::copy_n(rendered.bytes.data() + std::size_t(r) * std::size_t(rendered.stride), w,
                    out + std::size_t(r) * std::size_t(w));
    return true;
}

void draw(const Surface &s, const Shape &shape, Colour colour)
{
    if (!s.buffer || colour.a() == 0)
        return;
    const std::vector<shapes::Point> points =
        distinct_points(shape, shape.kind == Kind::polygon);
    if (!draws(shape, points))
        return;
    const Extent extent = extent_of(shape, points);
    const Window window = clipped(extent, s.width, s.height);
    if (window.w == 0)
        return;
    Coverage rendered;
    if (!within_cairo(extent, window) || !render_coverage(shape, points, window, rendered)) {
        shapes::draw(s, shape, colour);
        return;
    }
    blend(s, window, rendered, colour);
}

}  // namespace antialias
}  // namespace lcd2inch
