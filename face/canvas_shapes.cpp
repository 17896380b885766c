// The canvas's shapes: each call made into the library's shape (data) and
// drawn plain (src/shapes.cpp) or, where the build has Cairo and the style
// asks, anti-aliased (antialias/).
#include "lcd2inch/lcd2inch.hpp"
#include "lcd2inch/shapes.hpp"
#if LCD_FACE_ANTIALIAS
#include "antialias/antialias.h"
#endif

namespace lcd2inch {

namespace {

using Kind = shapes::Shape::Kind;

// styled() carries the fill rule over by its number, so a renumbering on either side has to stop
// the build here instead of swapping the two rules unnoticed.
static_assert(int(Canvas::Fill_rule::even_odd) == int(shapes::Fill_rule::even_odd) &&
                  int(Canvas::Fill_rule::non_zero) == int(shapes::Fill_rule::non_zero),
              "the face's fill rules are the library's");

// Copies just the style's share of a shape. The box, the points or the angles are left for the
// caller to set before paint().
shapes::Shape styled(Kind kind, const Canvas::Style &style)
{
    shapes::Shape shape;
    shape.kind = kind;
    shape.fill = style.fill;
    shape.line_width = style.line_width;
    shape.radius = style.radius;
    shape.pie = style.pie;
    shape.rule = static_cast<shapes::Fill_rule>(style.fill_rule);
    return shape;
}

shapes::Shape boxed(Kind kind, int x, int y, int w, int h, const Canvas::Style &style)
{
    shapes::Shape shape = styled(kind, style);
    shape.x = x;
    shape.y = y;
    shape.w = w;
    shape.h = h;
    return shape;
}

// The last step of each shape except a single point: a canvas that was moved from has no memory
// and draws nothing, and a build without Cairo draws an anti-aliased style plain.
void paint(const Canvas &canvas, const shapes::Shape &shape, Colour colour, bool antialias)
{
    if (!canvas.data())
        return;
#if LCD_FACE_ANTIALIAS
    if (antialias) {
        antialias::draw(canvas.surface(), shape, colour);
        return;
    }
#else
    (void)antialias;
#endif
    shapes::draw(canvas.surface(), shape, colour);
}

// The face's points and the library's are separate types, so the vertices are copied one by one.
void paint_points(const Canvas &canvas, Kind kind, const std::vector<Canvas::Point> &points,
                  Colour colour, const Canvas::Style &style)
{
    std::vector<shapes::Point> vertices;
    vertices.reserve(points.size());
    for (const Canvas::Point &p : points)
        vertices.push_back({p.x, p.y});
    shapes::Shape shape = styled(kind, style);
    // The shape borrows the vector's memory, so it must be painted before this function returns.
    // An empty list gives a count of 0 and possibly a null pointer.
    shape.points = vertices.data();
    shape.count = vertices.size();
    paint(canvas, shape, colour, style.antialias);
}

}  // namespace

bool Canvas::has_antialias()
{
    return LCD_FACE_ANTIALIAS;
}

void Canvas::point(int x, int y, Colour colour)
{
    if (memory_)
        shapes::point(surface(), x, y, colour);
}

void Canvas::line(int x0, int y0, int x1, int y1, Colour colour, const Style &style)
{
    const shapes::Point ends[2] = {{x0, y0}, {x1, y1}};
    shapes::Shape shape = styled(Kind::polyline, style);
    // Two points enclose nothing, so the style's fill is overruled.
    shape.fill = false;
    shape.points = ends;
    shape.count = 2;
    paint(*this, shape, colour, style.antialias);
}

void Canvas::rectangle(int x, int y, int w, int h, Colour colour, const Style &style)
{
    paint(*this, boxed(Kind::rectangle, x, y, w, h, style), colour, style.antialias);
}

void Canvas::circle(int cx, int cy, int r, Colour colour, const Style &style)
{
    // Radius 0 passes and gives a box of 1 x 1, a single pixel.
    if (r < 0)
        return;
    shapes::Shape shape = styled(Kind::ellipse, style);
    // Worked out in 64 bits, so that a centre or radius near the limits of int cannot overflow.
    // Centre 10 and radius 3 give x = 7 and a width of 7: pixels 7 to 13, with the centre in the
    // middle.
    shape.x = int64_t(cx) - r;
    shape.y = int64_t(cy) - r;
    shape.w = shape.h = 2 * int64_t(r) + 1;
    paint(*this, shape, colour, style.antialias);
}

void Canvas::ellipse(int x, int y, int w, int h, Colour colour, const Style &style)
{
    paint(*this, boxed(Kind::ellipse, x, y, w, h, style), colour, style.antialias);
}

void Canvas::arc(int x, int y, int w, int h, double start, double end, Colour colour,
                 const Style &style)
{
    shapes::Shape shape = boxed(Kind::arc, x, y, w, h, style);
    shape.start = start;
    shape.end = end;
    paint(*this, shape, colour, style.antialias);
}

void Canvas::polygon(const std::vector<Point> &points, Colour colour, const Style &style)
{
    paint_points(*this, Kind::polygon, points, colour, style);
}

void Canvas::polyline(const std::vector<Point> &points, Colour colour, const Style &style)
{
    // The fill is turned off in a copy, as the caller's style is const and may serve other shapes.
    Style open = style;
    open.fill = false;
    paint_points(*this, Kind::polyline, points, colour, open);
}

}  // namespace lcd2inch
