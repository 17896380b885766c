// Plain shapes: each shape becomes runs of pixels row by row, clipped to
// the canvas as they are made; the runs of a row are merged, so that a
// pixel two parts of a shape share is painted once, and then painted.
#include "lcd2inch/shapes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "lcd_colour.h"

namespace lcd2inch {
namespace shapes {

namespace {

using i64 = int64_t;

constexpr double degrees_per_radian = 180.0 / 3.14159265358979323846;

// Columns first to last of one row, both drawn; empty when first > last.
struct Run {
    i64 first;
    i64 last;
    bool empty() const { return first > last; }
};
constexpr Run no_run = {1, 0};

// The runs of one shape, clipped to the canvas as they come. A shape
// whose runs never meet (a box's rows, each visited once) is painted as
// they come; any other's are kept, merged row by row, and painted at the
// end.
class Runs {
public:
    enum class Order { disjoint, any };

    Runs(const Surface &s, Colour colour, Order order)
        : s_(s), colour_(colour), disjoint_(order == Order::disjoint)
    {
        if (!disjoint_)
            runs_.reserve(2 * std::size_t(s.height));
    }

    i64 width() const { return s_.width; }
    i64 height() const { return s_.height; }

    void add(i64 y, Run run)
    {
        if (y < 0 || y >= height() || run.empty())
            return;
        const i64 first = std::max<i64>(run.first, 0);
        const i64 last = std::min<i64>(run.last, width() - 1);
        if (first > last)
            return;
        const Stored clipped = {int32_t(y), int32_t(first), int32_t(last)};
        if (disjoint_)
            paint_run(clipped, colour_);
        else
            runs_.push_back(clipped);
    }

    // Two runs of one row, `left` wholly before `right` (a ring's two
    // sides): the rotation worked out once for both.
    void add_two(i64 y, Run left, Run right)
    {
        const i64 first = std::max<i64>(left.first, 0), last = std::min<i64>(right.last, width() - 1);
        if (!disjoint_ || !colour_.opaque() || y < 0 || y >= height() || left.empty() ||
            right.empty() || left.last < first || right.first > last) {
            add(y, left);
            add(y, right);
            return;
        }
        const uint32_t count = uint32_t(last - first) + 1;
        const Row_span span = row_span(s_, static_cast<uint16_t>(first), static_cast<uint16_t>(y), count);
        if (span.direct < count) {
            add(y, left);
            add(y, right);
            return;
        }
        const uint16_t entry = entry_of(s_.format, colour_.rgb565());
        const auto store = [&](i64 from, i64 to) {
            uint16_t *at = span.first + (from - first) * span.step;
            for (i64 x = from; x <= to; ++x, at += span.step)
                *at = entry;
        };
        store(first, left.last);
        store(right.first, last);
    }

    void paint()
    {
        const Colour colour = colour_;
        const auto before = [](const Stored &a, const Stored &b) {
            return a.y != b.y ? a.y < b.y : a.first < b.first;
        };
        // Most shapes make their runs in order already.
        if (!std::is_sorted(runs_.begin(), runs_.end(), before))
            std::sort(runs_.begin(), runs_.end(), before);
        std::size_t i = 0;
        while (i < runs_.size()) {
            Stored merged = runs_[i++];
            while (i < runs_.size() && runs_[i].y == merged.y && runs_[i].first <= merged.last + 1)
                merged.last = std::max(merged.last, runs_[i++].last);
            paint_run(merged, colour);
        }
    }

private:
    struct Stored {
        int32_t y, first, last;
    };

    void paint_run(const Stored &run, Colour colour) const
    {
        const uint32_t count = uint32_t(run.last - run.first) + 1;
        const uint16_t x = static_cast<uint16_t>(run.first), y = static_cast<uint16_t>(run.y);
        if (colour.opaque()) {
            const uint16_t value = colour.rgb565();
            write_run(s_, x, y, count, [value](uint32_t) { return value; });
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t at = static_cast<uint16_t>(x + i);
            set_pixel(s_, at, y, composite(pixel(s_, at, y), colour, 255));
        }
    }

    const Surface &s_;
    const Colour colour_;
    const bool disjoint_;
    std::vector<Stored> runs_;
};

// Rows top to bottom (both drawn) that lie on the canvas.
Run visible_rows(const Runs &out, i64 top, i64 bottom)
{
    return {std::max<i64>(top, 0), std::min<i64>(bottom, out.height() - 1)};
}

// A double clamped into a few pixels beyond the canvas, as an integer:
// columns and rows far off are all the same off.
i64 near_canvas(double value, i64 extent)
{
    if (!(value > -2.0))
        return -2;
    if (value > double(extent + 2))
        return extent + 2;
    return i64(value);
}

// ---- ellipses -------------------------------------------------------

// Whether the point X, V (doubled coordinates from the centre of a box of
// w x h) lies in the ellipse the box holds: X^2 h^2 + V^2 w^2 <= w^2 h^2.
// Exact in 64 bits for boxes up to 2^14 a side; beyond, in long double.
bool in_ellipse(i64 X, i64 V, i64 w, i64 h)
{
    constexpr i64 exact_side = i64(1) << 14;
    if (w <= exact_side && h <= exact_side) {
        const uint64_t x2 = uint64_t(X * X), v2 = uint64_t(V * V);
        const uint64_t w2 = uint64_t(w * w), h2 = uint64_t(h * h);
        return x2 * h2 + v2 * w2 <= w2 * h2;
    }
    const long double x = (long double)X / w, v = (long double)V / h;
    return x * x + v * v <= 1.0L;
}

// The pixels of row `row` whose centres lie in the ellipse of box
// (x, y, w, h).
Run ellipse_row(i64 x, i64 y, i64 w, i64 h, i64 row)
{
    if (w <= 0 || h <= 0 || row < y || row >= y + h)
        return no_run;
    const i64 centre_x = 2 * x + w;  // doubled
    const i64 V = 2 * row + 1 - (2 * y + h);
    // X = 2 px + 1 - centre_x has the parity of 1 - centre_x.
    const i64 parity = (1 - centre_x) & 1;
    const double v = double(V) / double(h);
    const double estimate = double(w) * std::sqrt(std::max(0.0, 1.0 - v * v));
    i64 X = i64(estimate);
    if ((X & 1) != parity)
        --X;
    while (in_ellipse(X + 2, V, w, h))
        X += 2;
    while (X >= 0 && !in_ellipse(X, V, w, h))
        X -= 2;
    if (X < 0)
        return no_run;
    return {(centre_x - 1 - X) / 2, (centre_x - 1 + X) / 2};
}

// The pixels of row `row` in the box (x, y, w, h) with corners rounded to
// radius r (0: square).
Run rounded_row(i64 x, i64 y, i64 w, i64 h, i64 r, i64 row)
{
    if (w <= 0 || h <= 0 || row < y || row >= y + h)
        return no_run;
    if (r <= 0 || (row >= y + r && row < y + h - r))
        return {x, x + w - 1};
    const i64 corner_top = row < y + r ? y : y + h - 2 * r;
    const Run left = ellipse_row(x, corner_top, 2 * r, 2 * r, row);
    if (left.empty())
        return no_run;
    return {left.first, x + w - 1 - (left.first - x)};
}

// `outer` less `inner` (which lies within it): up to two runs.
void add_difference(Runs &out, i64 row, Run outer, Run inner)
{
    if (outer.empty())
        return;
    if (inner.empty()) {
        out.add(row, outer);
        return;
    }
    out.add_two(row, {outer.first, inner.first - 1}, {inner.last + 1, outer.last});
}

// A box's shape row by row, filled or as the ring between it and the same
// shape inset by line_width; row_of(inset, row) gives a row of the shape
// inset by 0 or by line_width.
template <typename Row_of>
void box_rows(Runs &out, const Shape &shape, Row_of row_of)
{
    const i64 w = shape.w, h = shape.h, line_width = shape.line_width;
    if (w <= 0 || h <= 0 || (!shape.fill && line_width <= 0))
        return;
    const bool ring = !shape.fill && 2 * line_width < w && 2 * line_width < h;
    const Run rows = visible_rows(out, shape.y, i64(shape.y) + h - 1);
    for (i64 row = rows.first; row <= rows.last; ++row)
        add_difference(out, row, row_of(0, row), ring ? row_of(line_width, row) : no_run);
}

// ---- polygons -------------------------------------------------------

struct Vec {
    double x;
    double y;
};

// The pixels whose centres lie inside the polygon (vertices in the
// canvas's continuous coordinates, pixel (x, y) covering x..x+1): an edge
// counts for the rows whose centres lie from its upper end to just above
// its lower one, and a row's runs start at the first centre at or right of
// a crossing and end before the first centre at or right of the next.
void fill_polygon(Runs &out, const std::vector<Vec> &points, Fill_rule rule)
{
    if (points.size() < 3)
        return;
    double top = points[0].y, bottom = points[0].y;
    for (const Vec &p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const i64 first_row = near_canvas(std::floor(top - 0.5), out.height());
    const i64 last_row = near_canvas(std::ceil(bottom - 0.5), out.height());
    const Run rows = visible_rows(out, first_row, last_row);
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<Crossing> crossings;
    for (i64 row = rows.first; row <= rows.last; ++row) {
        const double centre = double(row) + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec a = points[i], b = points[(i + 1) % points.size()];
            if (a.y == b.y)
                continue;
            const bool down = a.y < b.y;
            const double upper = down ? a.y : b.y, lower = down ? b.y : a.y;
            if (centre < upper || centre >= lower)
                continue;
            const double x = a.x + (centre - a.y) * (b.x - a.x) / (b.y - a.y);
            crossings.push_back({x, down ? 1 : -1});
        }
        // By pointer: the 32-bit ARM ABI notes how a vector's iterator over
        // a struct holding a double is passed.
        std::sort(crossings.data(), crossings.data() + crossings.size(),
                  [](const Crossing &p, const Crossing &q) { return p.x < q.x; });
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += rule == Fill_rule::non_zero ? crossings[i].winding : 1;
            const bool inside = rule == Fill_rule::non_zero ? winding != 0 : (winding & 1) != 0;
            if (!inside)
                continue;
            const i64 first = near_canvas(std::ceil(crossings[i].x - 0.5), out.width());
            const i64 last = near_canvas(std::ceil(crossings[i + 1].x - 0.5), out.width()) - 1;
            out.add(row, {first, last});
        }
    }
}

// ---- lines ----------------------------------------------------------

// floor((2 t d + D) / (2 D)) and its remainder, for 0 <= d <= D < 2^32 and
// 0 <= t < 2^33, without overflowing 64 bits: the minor step of
// Bresenham's line t major steps from its start.
struct Step {
    uint64_t quotient;
    uint64_t remainder;  // of 2 D
};
Step minor_at(uint64_t t, uint64_t d, uint64_t D)
{
    const uint64_t whole = t / D, part = t % D;  // t = whole D + part
    const uint64_t product = part * d;           // < 2^64
    const uint64_t m = 2 * (product % D) + D;
    return {whole * d + product / D + m / (2 * D), m % (2 * D)};
}

// A width 1 line: one pixel per step along its longer axis (x when the two
// are equal), walked from the end with the smaller coordinate on that axis.
void thin_line(Runs &out, i64 x0, i64 y0, i64 x1, i64 y1)
{
    const bool along_x = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    i64 m0 = along_x ? x0 : y0, n0 = along_x ? y0 : x0;
    i64 m1 = along_x ? x1 : y1, n1 = along_x ? y1 : x1;
    if (m1 < m0) {
        std::swap(m0, m1);
        std::swap(n0, n1);
    }
    const uint64_t D = uint64_t(m1 - m0), d = uint64_t(std::llabs(n1 - n0));
    const i64 direction = n1 >= n0 ? 1 : -1;
    const i64 extent = along_x ? out.width() : out.height();
    const i64 across = along_x ? out.height() : out.width();
    const i64 first = std::max<i64>(m0, 0), last = std::min<i64>(m1, extent - 1);
    if (first > last)
        return;
    if (D == 0) {
        along_x ? out.add(n0, {m0, m0}) : out.add(m0, {n0, n0});
        return;
    }
    Step step = minor_at(uint64_t(first - m0), d, D);
    i64 n = n0 + direction * i64(step.quotient);
    for (i64 m = first; m <= last; ++m) {
        if (n >= 0 && n < across) {
            if (along_x)
                out.add(n, {m, m});
            else
                out.add(m, {n, n});
        }
        step.remainder += 2 * d;
        if (step.remainder >= 2 * D) {
            step.remainder -= 2 * D;
            n += direction;
        }
    }
}

// The centres c with lower <= a c + k <= upper (each bound closed or
// open), narrowing [low, high].
struct Interval {
    double low = -std::numeric_limits<double>::infinity();
    bool low_open = false;
    double high = std::numeric_limits<double>::infinity();
    bool high_open = false;
    bool none = false;

    void at_least(double value, bool open)
    {
        if (value > low || (value == low && open)) {
            low = value;
            low_open = open;
        }
    }
    void at_most(double value, bool open)
    {
        if (value < high || (value == high && open)) {
            high = value;
            high_open = open;
        }
    }
    void constrain(double a, double k, double lower, bool lower_open, double upper, bool upper_open)
    {
        if (a == 0.0) {
            if (k < lower || (lower_open && k == lower) || k > upper || (upper_open && k == upper))
                none = true;
            return;
        }
        const double from = (lower - k) / a, to = (upper - k) / a;
        if (a > 0) {
            at_least(from, lower_open);
            at_most(to, upper_open);
        } else {
            at_most(from, lower_open);
            at_least(to, upper_open);
        }
    }
    // The pixels whose centres x + 0.5 lie in it.
    Run pixels(i64 width) const
    {
        if (none)
            return no_run;
        const double first = low_open ? std::floor(low - 0.5) + 1 : std::ceil(low - 0.5);
        const double last = high_open ? std::ceil(high - 0.5) - 1 : std::floor(high - 0.5);
        return {near_canvas(first, width), near_canvas(last, width)};
    }
};

// Which of a band's two edges along its path is closed: the one on the
// left of its travel from a to b (on the canvas, y down), or the right.
enum class Closed_edge { left, right };

// A band `width` wide centred on the path from a to b, butt caps at a and
// b (closed), its edges along the path half-open: `closed` closed, the
// other open.
void band(Runs &out, Vec a, Vec b, double width, Closed_edge closed)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0)
        return;
    const double ux = dx / length, uy = dy / length;
    const double half = width / 2;
    // The normal pointing away from the closed edge: (-uy, ux) is to the
    // right of the travel.
    const double side = closed == Closed_edge::left ? 1.0 : -1.0;
    const double nx = -uy * side, ny = ux * side;
    const double reach = half + 1;
    const i64 top = near_canvas(std::floor(std::min(a.y, b.y) - reach), out.height());
    const i64 bottom = near_canvas(std::ceil(std::max(a.y, b.y) + reach), out.height());
    const Run rows = visible_rows(out, top, bottom);
    for (i64 row = rows.first; row <= rows.last; ++row) {
        const double cy = double(row) + 0.5 - a.y;
        Interval centres;
        // along = ux (cx - a.x) + uy cy, in [0, length]
        centres.constrain(ux, -ux * a.x + uy * cy, 0.0, false, length, false);
        // across = nx (cx - a.x) + ny cy, in [-half, half)
        centres.constrain(nx, -nx * a.x + ny * cy, -half, false, half, true);
        out.add(row, centres.pixels(out.width()));
    }
}

Vec centre_of(Point p)
{
    return {double(p.x) + 0.5, double(p.y) + 0.5};
}

// The line from p to q line_width wide, ordered as thin_line orders it so
// that either way round draws the same pixels.
void line(Runs &out, Point p, Point q, int line_width)
{
    if (line_width <= 0)
        return;
    if (line_width == 1) {
        thin_line(out, p.x, p.y, q.x, q.y);
        return;
    }
    const i64 dx = i64(q.x) - p.x, dy = i64(q.y) - p.y;
    if (dx == 0 && dy == 0) {
        const i64 left = i64(p.x) - line_width / 2, top = i64(p.y) - line_width / 2;
        const Run rows = visible_rows(out, top, top + line_width - 1);
        for (i64 row = rows.first; row <= rows.last; ++row)
            out.add(row, {left, left + line_width - 1});
        return;
    }
    const bool along_x = std::llabs(dx) >= std::llabs(dy);
    const bool backwards = along_x ? dx < 0 : dy < 0;
    if (backwards)
        std::swap(p, q);
    // Closed above a line along x (travelling right, its left) and left
    // of one along y (travelling down, its right).
    band(out, centre_of(p), centre_of(q), line_width, along_x ? Closed_edge::left : Closed_edge::right);
}

// The triangles that close the outer gap between two wide segments meeting
// at `at` (both sides: the inner one lies within the segments already).
void bevel(Runs &out, Vec from, Vec at, Vec to, double width)
{
    const auto unit_normal = [](Vec a, Vec b) {
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::sqrt(dx * dx + dy * dy);
        return Vec{-dy / length, dx / length};
    };
    const Vec n1 = unit_normal(from, at), n2 = unit_normal(at, to);
    const double half = width / 2;
    for (const double side : {half, -half})
        fill_polygon(out, {at, {at.x + n1.x * side, at.y + n1.y * side},
                           {at.x + n2.x * side, at.y + n2.y * side}},
                     Fill_rule::non_zero);
}

// The segments from point to point, closed back to the first for a
// polygon, joined by bevels where wider than 1.
void path(Runs &out, const std::vector<Point> &points, bool closed, int line_width)
{
    if (points.empty() || line_width <= 0)
        return;
    if (points.size() == 1) {
        line(out, points[0], points[0], line_width);
        return;
    }
    const std::size_t n = points.size();
    const std::size_t segments = closed && n > 2 ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i)
        line(out, points[i], points[(i + 1) % n], line_width);
    if (line_width == 1)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const bool has_both = closed ? n > 2 : (i > 0 && i + 1 < n);
        if (has_both)
            bevel(out, centre_of(points[(i + n - 1) % n]), centre_of(points[i]),
                  centre_of(points[(i + 1) % n]), line_width);
    }
}

void polygon(Runs &out, const Shape &shape)
{
    const std::vector<Point> points = distinct_points(shape, true);
    if (shape.fill) {
        std::vector<Vec> centres;
        for (const Point &p : points)
            centres.push_back(centre_of(p));
        fill_polygon(out, centres, shape.rule);
        path(out, points, true, 1);
    } else {
        path(out, points, true, shape.line_width);
    }
}

// ---- arcs -----------------------------------------------------------

// An arc's angles: the start in [0, 360) and the sweep in (0, 360], or
// none.
struct Sweep {
    double start;
    double sweep;
    bool whole;
};

bool arc_sweep(const Shape &shape, Sweep &out)
{
    if (!std::isfinite(shape.start) || !std::isfinite(shape.end))
        return false;
    double sweep = shape.end - shape.start;
    if (sweep < 0)
        sweep += 360.0 * std::ceil(-sweep / 360.0);
    if (sweep <= 0)
        return false;
    double start = std::fmod(shape.start, 360.0);
    if (start < 0)
        start += 360.0;
    out = {start, std::min(sweep, 360.0), sweep >= 360.0};
    return true;
}

// Whether the centre of pixel (px, row) lies within the sweep, by its
// angle on the ellipse of box (x, y, w, h) (the centre itself: yes).
bool in_sweep(const Sweep &sweep, i64 x, i64 y, i64 w, i64 h, i64 px, i64 row)
{
    if (sweep.whole)
        return true;
    const i64 X = 2 * px + 1 - (2 * x + w), V = 2 * row + 1 - (2 * y + h);
    if (X == 0 && V == 0)
        return true;
    double angle = std::atan2(double(V) / double(h), double(X) / double(w)) * degrees_per_radian;
    double from_start = std::fmod(angle - sweep.start, 360.0);
    if (from_start < 0)
        from_start += 360.0;
    return from_start <= sweep.sweep;
}

// The point at `degrees` on the ellipse of centre (cx, cy), half-axes a, b.
Vec on_ellipse(double cx, double cy, double a, double b, double degrees)
{
    const double t = degrees / degrees_per_radian;
    return {cx + a * std::cos(t), cy + b * std::sin(t)};
}

void arc(Runs &out, const Shape &shape)
{
    const i64 x = shape.x, y = shape.y, w = shape.w, h = shape.h;
    const i64 line_width = shape.line_width;
    Sweep sweep;
    if (w <= 0 || h <= 0 || !arc_sweep(shape, sweep))
        return;
    if (!shape.fill && line_width <= 0)
        return;
    const double cx = double(x) + double(w) / 2, cy = double(y) + double(h) / 2;
    const double a = double(w) / 2, b = double(h) / 2;
    // A chord keeps the pixels on the side of the line between the ends
    // that the arc's middle lies on.
    const Vec from = on_ellipse(cx, cy, a, b, sweep.start);
    const Vec to = on_ellipse(cx, cy, a, b, sweep.start + sweep.sweep);
    const Vec middle = on_ellipse(cx, cy, a, b, sweep.start + sweep.sweep / 2);
    const auto side = [from, to](double px, double py) {
        return (to.x - from.x) * (py - from.y) - (to.y - from.y) * (px - from.x);
    };
    const double middle_side = side(middle.x, middle.y);
    const bool chord = shape.fill && !shape.pie && !sweep.whole;
    const bool ring = !shape.fill && 2 * line_width < w && 2 * line_width < h;

    const Run rows = visible_rows(out, y, y + h - 1);
    for (i64 row = rows.first; row <= rows.last; ++row) {
        const Run outer = ellipse_row(x, y, w, h, row);
        const Run inner = ring ? ellipse_row(x + line_width, y + line_width, w - 2 * line_width,
                                             h - 2 * line_width, row)
                               : no_run;
        const Run parts[2] = {
            inner.empty() ? outer : Run{outer.first, inner.first - 1},
            inner.empty() ? no_run : Run{inner.last + 1, outer.last}};
        for (const Run &part : parts) {
            const i64 first = std::max<i64>(part.first, 0);
            const i64 last = std::min<i64>(part.last, out.width() - 1);
            i64 start = -1;
            for (i64 px = first; px <= last + 1; ++px) {
                bool taken = false;
                if (px <= last) {
                    if (chord)
                        taken = side(double(px) + 0.5, double(row) + 0.5) * middle_side >= 0;
                    else
                        taken = in_sweep(sweep, x, y, w, h, px, row);
                }
                if (taken && start < 0)
                    start = px;
                if (!taken && start >= 0) {
                    out.add(row, {start, px - 1});
                    start = -1;
                }
            }
        }
    }
    if (shape.pie && !shape.fill && !sweep.whole) {
        // The two radii, along the middle of the ring.
        const double inset = double(std::min<i64>(line_width, std::min(w, h) / 2)) / 2;
        const Vec centre = {cx, cy};
        // Each closed on the edge toward the slice: the first radius on the
        // right of its travel out from the centre (clockwise), the last on
        // the left.
        const Vec first = on_ellipse(cx, cy, a - inset, b - inset, sweep.start);
        const Vec last = on_ellipse(cx, cy, a - inset, b - inset, sweep.start + sweep.sweep);
        band(out, centre, first, double(line_width), Closed_edge::right);
        band(out, centre, last, double(line_width), Closed_edge::left);
    }
}

void rectangle(Runs &out, const Shape &shape)
{
    const i64 x = shape.x, y = shape.y, w = shape.w, h = shape.h;
    const i64 radius = std::max<i64>(0, std::min<i64>({i64(shape.radius), w / 2, h / 2}));
    box_rows(out, shape, [&](i64 inset, i64 row) {
        return rounded_row(x + inset, y + inset, w - 2 * inset, h - 2 * inset,
                           std::max<i64>(radius - inset, 0), row);
    });
}

void ellipse(Runs &out, const Shape &shape)
{
    const i64 x = shape.x, y = shape.y, w = shape.w, h = shape.h;
    box_rows(out, shape, [&](i64 inset, i64 row) {
        return ellipse_row(x + inset, y + inset, w - 2 * inset, h - 2 * inset, row);
    });
}

}  // namespace

std::vector<Point> distinct_points(const Shape &shape, bool closed)
{
    std::vector<Point> points;
    for (std::size_t i = 0; i < shape.count; ++i) {
        const Point p = shape.points[i];
        if (points.empty() || p.x != points.back().x || p.y != points.back().y)
            points.push_back(p);
    }
    if (closed && points.size() > 1 && points.front().x == points.back().x &&
        points.front().y == points.back().y)
        points.pop_back();
    return points;
}

uint16_t composite(uint16_t under, Colour colour, unsigned weight)
{
    const unsigned alpha = (unsigned(colour.a()) * weight + 127) / 255;
    if (alpha == 0)
        return under;
    if (alpha == 255)
        return colour.rgb565();
    const Colour_Rgb below = Colour_rgb888(under);
    const auto mix = [alpha](uint8_t canvas, uint8_t paint) {
        const uint32_t linear = (uint32_t(Colour_to_linear(canvas)) * (255 - alpha) +
                                 uint32_t(Colour_to_linear(paint)) * alpha + 127) / 255;
        return Colour_to_srgb(static_cast<uint16_t>(linear));
    };
    return Colour_rgb565(mix(below.r, colour.r()), mix(below.g, colour.g()), mix(below.b, colour.b()));
}

void draw(const Surface &s, const Shape &shape, Colour colour)
{
    if (!s.buffer || colour.a() == 0)
        return;
    const bool boxed = shape.kind == Shape::Kind::rectangle || shape.kind == Shape::Kind::ellipse;
    Runs out(s, colour, boxed ? Runs::Order::disjoint : Runs::Order::any);
    switch (shape.kind) {
    case Shape::Kind::rectangle:
        rectangle(out, shape);
        break;
    case Shape::Kind::ellipse:
        ellipse(out, shape);
        break;
    case Shape::Kind::arc:
        arc(out, shape);
        break;
    case Shape::Kind::polygon:
        polygon(out, shape);
        break;
    case Shape::Kind::polyline:
        path(out, distinct_points(shape, false), false, shape.line_width);
        break;
    }
    out.paint();
}

void point(const Surface &s, int x, int y, Colour colour)
{
    Shape dot;
    dot.x = x;
    dot.y = y;
    dot.w = dot.h = 1;
    dot.fill = true;
    draw(s, dot, colour);
}

}  // namespace shapes
}  // namespace lcd2inch
