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

// Whether Cairo's fixed point holds the shape as render() gives it: paths
// and square-cornered rectangles are cut to the window first; curves are
// not, and must lie within its reach.
bool within_cairo(const Shape &shape, const Extent &e, const Window &window)
{
    if (!is_boxed(shape.kind) || (shape.kind == Kind::rectangle && shape.radius <= 0))
        return true;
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

// The ring between two paths, by the even-odd rule: the plain form's
// outline (the shape less the same shape inset), with no join to cut its
// corners.
void fill_ring(cairo_t *cr)
{
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
}

void rectangle(cairo_t *cr, const Shape &shape)
{
    const double x = double(shape.x), y = double(shape.y), w = double(shape.w), h = double(shape.h);
    const int64_t lw = shape.line_width;
    const double r = double(std::max<int64_t>(0, std::min({int64_t(shape.radius), shape.w / 2, shape.h / 2})));
    rounded_box_path(cr, x, y, w, h, r);
    if (shape.fill || 2 * lw >= shape.w || 2 * lw >= shape.h) {
        cairo_fill(cr);
        return;
    }
    const double inset = double(lw);
    rounded_box_path(cr, x + inset, y + inset, w - 2 * inset, h - 2 * inset, std::max(r - inset, 0.0));
    fill_ring(cr);
}

void ellipse(cairo_t *cr, const Shape &shape)
{
    const double a = double(shape.w) / 2, b = double(shape.h) / 2;
    const double cx = double(shape.x) + a, cy = double(shape.y) + b;
    const int64_t lw = shape.line_width;
    ellipse_path(cr, cx, cy, a, b, 0, 360);
    if (shape.fill || 2 * lw >= shape.w || 2 * lw >= shape.h) {
        cairo_fill(cr);
        return;
    }
    cairo_new_sub_path(cr);
    ellipse_path(cr, cx, cy, a - double(lw), b - double(lw), 0, 360);
    fill_ring(cr);
}

void arc(cairo_t *cr, const Shape &shape)
{
    double start, sweep;
    if (!sweep_of(shape, start, sweep))
        return;
    if (sweep >= 360.0) {
        ellipse(cr, shape);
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

struct Vec {
    double x, y;
};

// The window grown by `margin` on every side, in continuous coordinates.
struct Bounds {
    double left, top, right, bottom;
    bool holds(Vec p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

Bounds grown(const Window &window, double margin)
{
    return {window.x - margin, window.y - margin, window.x + window.w + margin,
            window.y + window.h + margin};
}

// The part of segment a-b within `bounds` (Liang and Barsky's clip); false
// for none.
bool clip_segment(Vec &a, Vec &b, const Bounds &bounds)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    double from = 0, to = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - bounds.left, bounds.right - a.x, a.y - bounds.top, bounds.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            from = std::max(from, t);
        else
            to = std::min(to, t);
    }
    if (from > to)
        return false;
    const Vec start = {a.x + from * dx, a.y + from * dy}, end = {a.x + to * dx, a.y + to * dy};
    if (from > 0)
        a = start;
    if (to < 1)
        b = end;
    return true;
}

// The polygon cut to `bounds` edge by edge (Sutherland and Hodgman's clip),
// which keeps each inside point's winding: a bounds is convex.
std::vector<Vec> clip_polygon(std::vector<Vec> points, const Bounds &bounds)
{
    const auto cut = [&points](auto inside, auto crossing) {
        std::vector<Vec> kept;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec a = points[i], b = points[(i + 1) % points.size()];
            if (inside(a))
                kept.push_back(a);
            if (inside(a) != inside(b))
                kept.push_back(crossing(a, b));
        }
        points = std::move(kept);
    };
    const auto at_x = [](double x) {
        return [x](Vec a, Vec b) { return Vec{x, a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x)}; };
    };
    const auto at_y = [](double y) {
        return [y](Vec a, Vec b) { return Vec{a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), y}; };
    };
    cut([&](Vec p) { return p.x >= bounds.left; }, at_x(bounds.left));
    cut([&](Vec p) { return p.x <= bounds.right; }, at_x(bounds.right));
    cut([&](Vec p) { return p.y >= bounds.top; }, at_y(bounds.top));
    cut([&](Vec p) { return p.y <= bounds.bottom; }, at_y(bounds.bottom));
    return points;
}

// How far beyond the window a path or a rectangle is cut: far enough that
// Cairo renders the visible part as it renders the uncut shape (a line cut
// a few pixels off changes its coverage by up to 15 levels of 255), near
// enough for its fixed point.
constexpr double cut_margin = 65536;
static_assert(cut_margin + 2 * 4096 < cairo_reach, "a cut shape lies within Cairo's reach");

// A polygon or polyline through its points' centres, cut first where it
// reaches beyond cut_margin of the window: the cut ends lie out of sight.
void points_path(cairo_t *cr, const Shape &shape, const std::vector<shapes::Point> &points, bool closed,
                 const Window &window)
{
    if (points.size() == 1) {
        if (shape.line_width > 0)
            square(cr, points[0], shape.fill ? 1 : shape.line_width);
        return;
    }
    std::vector<Vec> centres;
    for (const shapes::Point &p : points)
        centres.push_back({double(p.x) + 0.5, double(p.y) + 0.5});
    const Bounds bounds = grown(window, cut_margin + double(std::max(shape.line_width, 1)));
    const bool all_inside =
        std::all_of(centres.begin(), centres.end(), [&](Vec p) { return bounds.holds(p); });
    if (shape.fill && closed) {
        const std::vector<Vec> kept = all_inside ? centres : clip_polygon(centres, bounds);
        if (kept.size() < 3)
            return;
        cairo_move_to(cr, kept[0].x, kept[0].y);
        for (std::size_t i = 1; i < kept.size(); ++i)
            cairo_line_to(cr, kept[i].x, kept[i].y);
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, shape.rule == shapes::Fill_rule::non_zero ? CAIRO_FILL_RULE_WINDING
                                                                          : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        return;
    }
    if (shape.line_width <= 0)
        return;
    if (all_inside) {
        cairo_move_to(cr, centres[0].x, centres[0].y);
        for (std::size_t i = 1; i < centres.size(); ++i)
            cairo_line_to(cr, centres[i].x, centres[i].y);
        if (closed)
            cairo_close_path(cr);
    } else {
        // Segment by segment; a segment whose start is where the last one
        // ended goes on the same piece, joined.
        const std::size_t segments = closed ? centres.size() : centres.size() - 1;
        bool open_piece = false;
        Vec last = {0, 0};
        for (std::size_t i = 0; i < segments; ++i) {
            Vec a = centres[i], b = centres[(i + 1) % centres.size()];
            const Vec original_a = a;
            if (!clip_segment(a, b, bounds)) {
                open_piece = false;
                continue;
            }
            if (!open_piece || a.x != last.x || a.y != last.y || a.x != original_a.x ||
                a.y != original_a.y)
                cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            last = b;
            open_piece = true;
        }
    }
    stroke(cr, double(shape.line_width));
}

// A rectangle with square corners far larger than the window: the same
// rectangle cut where it reaches beyond cut_margin of the window, whose cut
// sides lie out of sight.
Shape cut_rectangle(const Shape &shape, const Window &window)
{
    const int64_t margin = int64_t(cut_margin) + std::max(shape.line_width, 1);
    const int64_t left = std::max<int64_t>(shape.x, int64_t(window.x) - margin);
    const int64_t top = std::max<int64_t>(shape.y, int64_t(window.y) - margin);
    const int64_t right = std::min<int64_t>(shape.x + shape.w, int64_t(window.x) + window.w + margin);
    const int64_t bottom = std::min<int64_t>(shape.y + shape.h, int64_t(window.y) + window.h + margin);
    Shape cut = shape;
    cut.x = left;
    cut.y = top;
    cut.w = right - left;
    cut.h = bottom - top;
    // Filled wherever the plain rule fills it: by the whole box's sides.
    if (!shape.fill && (2 * int64_t(shape.line_width) >= shape.w || 2 * int64_t(shape.line_width) >= shape.h))
        cut.fill = true;
    return cut;
}

void render(cairo_t *cr, const Shape &shape, const std::vector<shapes::Point> &points,
            const Window &window)
{
    switch (shape.kind) {
    case Kind::rectangle:
        rectangle(cr, shape.radius <= 0 ? cut_rectangle(shape, window) : shape);
        break;
    case Kind::ellipse:
        ellipse(cr, shape);
        break;
    case Kind::arc:
        arc(cr, shape);
        break;
    case Kind::polygon:
        points_path(cr, shape, points, true, window);
        break;
    case Kind::polyline:
        points_path(cr, shape, points, false, window);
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
    render(cr, shape, points, window);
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
        shapes::distinct_points(shape, shape.kind == Kind::polygon);
    const Window window = {x, y, w, h};
    if (w <= 0 || h <= 0)
        return true;
    std::fill(out, out + std::size_t(w) * std::size_t(h), uint8_t(0));
    if (!draws(shape, points))
        return true;
    if (!within_cairo(shape, extent_of(shape, points), window))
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
        shapes::distinct_points(shape, shape.kind == Kind::polygon);
    if (!draws(shape, points))
        return;
    // A box of whole pixels covers each pixel wholly or not at all: its
    // coverage is the plain form's pixels, drawn as runs.
    if (shape.kind == Kind::rectangle && shape.radius <= 0) {
        shapes::draw(s, shape, colour);
        return;
    }
    const Extent extent = extent_of(shape, points);
    const Window window = clipped(extent, s.width, s.height);
    if (window.w == 0)
        return;
    Coverage rendered;
    if (!within_cairo(shape, extent, window) || !render_coverage(shape, points, window, rendered)) {
        shapes::draw(s, shape, colour);
        return;
    }
    blend(s, window, rendered, colour);
}

}  // namespace antialias
}  // namespace lcd2inch
