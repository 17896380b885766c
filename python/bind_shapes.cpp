// The canvas's shapes for Python: the C++ face's calls, their Style as
// keyword arguments, points as a sequence of (x, y) pairs.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "lcd2inch/lcd2inch.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

using lcd2inch::Canvas;
using lcd2inch::Colour;

// Gathers the three settings the shapes have in common into one Style. Calls with a setting of
// their own chain it onto the result: rounded for the rectangle, as_pie for the arc, rule for the
// polygon. The width isn't checked here.
Canvas::Style style(bool fill, int line_width, bool antialias)
{
    return Canvas::Style().filled(fill).width(line_width).smooth(antialias);
}

// A sequence of (x, y) pairs of ints, or TypeError saying which is not.
std::vector<Canvas::Point> points_of(const py::object &sequence)
{
    // A str counts as a sequence in Python, so it is turned away by name to give this message
    // rather than one about its first character. Sets and generators fail the sequence test too,
    // so a caller has to make a list of them first.
    if (!py::isinstance<py::sequence>(sequence) || py::isinstance<py::str>(sequence))
        throw py::type_error("points are a sequence of (x, y) pairs");
    // Points keep the order they came in, and duplicates stay. An empty sequence gives an empty
    // vector without an error, leaving the drawing call to deal with it.
    std::vector<Canvas::Point> points;
    for (const py::handle item : sequence.cast<py::sequence>()) {
        // The order of the tests matters: the length is asked only of a sequence, so an item such
        // as 5 gets this message instead of Python's error for an object without a length. (1, 2,
        // 3) is refused for its length, while a two-letter string passes here and fails at the int
        // conversion below.
        if (!py::isinstance<py::sequence>(item) || py::len(item) != 2)
            throw py::type_error("each point is an (x, y) pair, not " +
                                 py::repr(item).cast<std::string>());
        const py::sequence pair = item.cast<py::sequence>();
        // A failed cast would otherwise reach Python as a RuntimeError. (1.5, 2) ends up here
        // because pybind11 doesn't convert a float to int, and so does a whole number too large
        // for a C++ int, with the same message.
        try {
            points.push_back({pair[0].cast<int>(), pair[1].cast<int>()});
        } catch (const py::cast_error &) {
            throw py::type_error("a point's x and y are ints, not " +
                                 py::repr(item).cast<std::string>());
        }
    }
    return points;
}

// The match is exact, capitals included, and an unknown name raises ValueError rather than falling
// back to a default. The polygon call looks the rule up even for an outline, so a misspelt name is
// reported whether or not fill is set.
Canvas::Fill_rule rule_of(const std::string &name)
{
    if (name == "even_odd")
        return Canvas::Fill_rule::even_odd;
    if (name == "non_zero")
        return Canvas::Fill_rule::non_zero;
    throw py::value_error("fill_rule is \"even_odd\" or \"non_zero\", not \"" + name + "\"");
}

// Kept once and appended by doc() to the help of each shape that takes a line width, so a change
// in these rules is made here and not in every docstring.
constexpr const char *rules =
    "Boxes (x, y, w, h) are half-open: columns x to x + w - 1, rows y to y + h - 1; "
    "outlines lie inside the box; w or h of 0 or less draws nothing. Coordinates are "
    "any int and everything is clipped to the canvas, silently. A colour with alpha "
    "composites in linear light. antialias=True smooths the edges (Cairo's coverage, "
    "where Canvas.has_antialias()); else exact pixels.";

// Returns a temporary string, whose c_str() the calls below hand to def. That is sound because the
// temporary lives until the end of the full expression, and pybind11 makes its own copy of the
// text while registering the function.
std::string doc(const std::string &what)
{
    return what + "\n\n" + rules;
}

}  // namespace

// Adds the methods to a class the caller has already created, so the same Python type can collect
// calls from several binding functions.
void bind_shapes(py::class_<lcd2inch::Canvas> &canvas)
{
    // point and has_antialias take no style and are bound directly. The other shapes go through a
    // lambda that folds flat keyword arguments into a Style. In each, the names after the lambda
    // must follow its parameter order, since pybind11 pairs them by position.
    canvas
        .def_static("has_antialias", &Canvas::has_antialias,
                    "Whether this build draws the anti-aliased shapes (antialias=True); without, "
                    "they are drawn plain.")
        .def("point", &Canvas::point, "x"_a, "y"_a, "colour"_a,
             "point(x, y, colour): paints exactly pixel (x, y), composited when the colour "
             "has alpha; off the canvas, nothing.\n\n"
             "x, y: the pixel (ints).\ncolour: the colour.")
        .def(
            "line",
            [](Canvas &c, int x0, int y0, int x1, int y1, Colour colour, int line_width,
               bool antialias) {
                // A line has no inside, so fill is fixed at false and isn't offered as an
                // argument; the width and the smoothing are all a caller can choose.
                c.line(x0, y0, x1, y1, colour, style(false, line_width, antialias));
            },
            "x0"_a, "y0"_a, "x1"_a, "y1"_a, "colour"_a, "line_width"_a = 1,
            "antialias"_a = false,
            doc("line(x0, y0, x1, y1, colour, line_width=1, antialias=False): a line from "
                "pixel (x0, y0) to pixel (x1, y1), both drawn, centred on its path with "
                "butt caps.\n\n"
                "x0, y0: the first end.\nx1, y1: the last end.\ncolour: the colour.\n"
                "line_width: its width in pixels (0 or less: nothing).\n"
                "antialias: smooth edges.")
                .c_str())
        .def(
            "rectangle",
            [](Canvas &c, int x, int y, int w, int h, Colour colour, bool fill, int line_width,
               int radius, bool antialias) {
                // The radius goes on as given, with no limit applied here, and its default of 0
                // asks for square corners.
                c.rectangle(x, y, w, h, colour, style(fill, line_width, antialias).rounded(radius));
            },
            "x"_a, "y"_a, "w"_a, "h"_a, "colour"_a, "fill"_a = false,
            "line_width"_a = 1, "radius"_a = 0, "antialias"_a = false,
            doc("rectangle(x, y, w, h, colour, fill=False, line_width=1, radius=0, "
                "antialias=False): the box w x h from (x, y), outlined or filled.\n\n"
                "x, y: its top-left pixel.\nw, h: its width and height.\ncolour: the colour.\n"
                "fill: filled rather than outlined.\n"
                "line_width: the outline's width, inside the box.\n"
                "radius: the corners rounded to this radius (at most half the shorter side).\n"
                "antialias: smooth edges.")
                .c_str())
        .def(
            "circle",
            [](Canvas &c, int cx, int cy, int r, Colour colour, bool fill, int line_width,
               bool antialias) { c.circle(cx, cy, r, colour, style(fill, line_width, antialias)); },
            "cx"_a, "cy"_a, "r"_a, "colour"_a, "fill"_a = false,
            "line_width"_a = 1, "antialias"_a = false,
            doc("circle(cx, cy, r, colour, fill=False, line_width=1, antialias=False): the "
                "circle centred on pixel (cx, cy), r pixels to each side (the box "
                "(cx - r, cy - r, 2r + 1, 2r + 1)); r below 0 draws nothing.\n\n"
                "cx, cy: the centre pixel.\nr: the radius in pixels.\ncolour: the colour.\n"
                "fill: filled rather than outlined.\nline_width: the outline's width, inside.\n"
                "antialias: smooth edges.")
                .c_str())
        .def(
            "ellipse",
            [](Canvas &c, int x, int y, int w, int h, Colour colour, bool fill, int line_width,
               bool antialias) { c.ellipse(x, y, w, h, colour, style(fill, line_width, antialias)); },
            "x"_a, "y"_a, "w"_a, "h"_a, "colour"_a, "fill"_a = false,
            "line_width"_a = 1, "antialias"_a = false,
            doc("ellipse(x, y, w, h, colour, fill=False, line_width=1, antialias=False): the "
                "ellipse the box (x, y, w, h) holds.\n\n"
                "x, y: the box's top-left pixel.\nw, h: the box's width and height.\n"
                "colour: the colour.\nfill: filled rather than outlined.\n"
                "line_width: the outline's width, inside the box.\nantialias: smooth edges.")
                .c_str())
        .def(
            "arc",
            [](Canvas &c, int x, int y, int w, int h, double start, double end, Colour colour,
               int line_width, bool pie, bool fill, bool antialias) {
                // Here line_width comes before pie and fill, while style() wants fill first. bool
                // and int convert to each other silently, so swapped arguments would still compile
                // and draw the wrong thing. The angles aren't normalised here: 350 to 10 is passed
                // as it stands and, by the rule in the help below, sweeps 20 degrees through 3
                // o'clock.
                c.arc(x, y, w, h, start, end, colour, style(fill, line_width, antialias).as_pie(pie));
            },
            "x"_a, "y"_a, "w"_a, "h"_a, "start"_a, "end"_a, "colour"_a,
            "line_width"_a = 1, "pie"_a = false, "fill"_a = false, "antialias"_a = false,
            doc("arc(x, y, w, h, start, end, colour, line_width=1, pie=False, fill=False, "
                "antialias=False): the curve of the ellipse the box holds, from angle start "
                "to angle end.\n\n"
                "x, y, w, h: the ellipse's box.\n"
                "start, end: degrees, clockwise from +x (3 o'clock); an end below the start "
                "is a turn later; a sweep of 360 or more is the whole ellipse.\n"
                "colour: the colour.\nline_width: the curve's width, inside the box.\n"
                "pie: with the two radii to the centre, a pie slice.\n"
                "fill: filled: the chord (curve and the straight line between its ends) or, "
                "with pie, the slice.\nantialias: smooth edges.")
                .c_str())
        .def(
            "polygon",
            [](Canvas &c, const py::object &points, Colour colour, bool fill, int line_width,
               const std::string &fill_rule, bool antialias) {
                // Both the points and the rule are converted before polygon is entered, so bad
                // input raises with nothing drawn by this call. C++ doesn't fix which argument is
                // evaluated first, so when both are wrong either error may be the one reported.
                c.polygon(points_of(points), colour,
                          style(fill, line_width, antialias).rule(rule_of(fill_rule)));
            },
            "points"_a, "colour"_a, "fill"_a = false, "line_width"_a = 1,
            "fill_rule"_a = "even_odd", "antialias"_a = false,
            doc("polygon(points, colour, fill=False, line_width=1, fill_rule='even_odd', "
                "antialias=False): the closed shape through the points, outlined or filled "
                "(filled, its outline's pixels too).\n\n"
                "points: a sequence of (x, y) pairs of ints.\ncolour: the colour.\n"
                "fill: filled rather than outlined.\n"
                "line_width: the outline's width, centred on the edges, bevelled corners.\n"
                "fill_rule: 'even_odd' or 'non_zero', for edges that cross.\n"
                "antialias: smooth edges.")
                .c_str())
        .def(
            "polyline",
            [](Canvas &c, const py::object &points, Colour colour, int line_width, bool antialias) {
                // Takes neither a fill nor a fill rule, as the path stays open. The whole sequence
                // is converted first, so a bad pair at its end raises before any segment is drawn.
                c.polyline(points_of(points), colour, style(false, line_width, antialias));
            },
            "points"_a, "colour"_a, "line_width"_a = 1, "antialias"_a = false,
            doc("polyline(points, colour, line_width=1, antialias=False): the open line through "
                "the points, end to end, butt caps, bevelled corners.\n\n"
                "points: a sequence of (x, y) pairs of ints.\ncolour: the colour.\n"
                "line_width: its width in pixels.\nantialias: smooth edges.")
                .c_str());
}
