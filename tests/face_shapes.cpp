// The canvas's shapes: each member draws the library's shape for its
// arguments (plain, or anti-aliased where the build has it), by box and by
// point as plain coordinates, and says nothing however far it reaches.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lcd2inch/lcd2inch.hpp"
#include "lcd2inch/shapes.hpp"
#include "support/boxed_shape.h"
#include "support/canvas.h"
#if LCD_TESTS_ANTIALIAS
#include "antialias/antialias.h"
#endif

namespace {

using lcd2inch::Canvas;
using lcd2inch::Colour;
using lcd2inch::Rotation;
using lcd2inch::shapes::Shape;
using Kind = Shape::Kind;
using Style = Canvas::Style;

// The rotations the shape comparison runs through. It compares raw frame memory, so a member that
// drew correctly in one rotation but landed elsewhere in another would show.
const Rotation ROTATIONS[] = {Rotation::none, Rotation::quarter, Rotation::half,
                              Rotation::three_quarters};

// Static storage matters: the shapes in the case table refer to these points and live until the
// program ends. The member calls spell the same vertices out again, so a change here must be made
// there too.
const lcd2inch::shapes::Point TRIANGLE[] = {{20, 30}, {300, 60}, {90, 235}};
// The first point lies left of the canvas, so clipping is part of what is compared.
const lcd2inch::shapes::Point LINE[] = {{-10, 50}, {100, 60}};

// One canvas call paired with the shape it should amount to. Both halves state the same geometry
// and style by hand and must be edited together.
struct Member_case {
    const char *name;
    std::function<void(Canvas &, Colour, bool antialias)> member;
    Shape shape;
};

const std::vector<Member_case> &member_cases()
{
    // Built once, on the first call, and then shared by every rotation, colour and smoothing.
    static const std::vector<Member_case> cases = [] {
        std::vector<Member_case> c;
        c.push_back({"rectangle",
                     [](Canvas &canvas, Colour colour, bool smooth) {
                         canvas.rectangle(10, 20, 150, 90, colour, Style().width(3).smooth(smooth));
                     },
                     boxed_shape(Kind::rectangle, 10, 20, 150, 90, false, 3)});
        // The box spans x 5 to 324, past the right edge even of a canvas 320 wide, so the rounded
        // corners on that side are cut off.
        Shape rounded = boxed_shape(Kind::rectangle, 5, 200, 320, 40, true);
        rounded.radius = 12;
        c.push_back({"rounded band",
                     [](Canvas &canvas, Colour colour, bool smooth) {
                         canvas.rectangle(5, 200, 320, 40, colour,
                                          Style().filled().rounded(12).smooth(smooth));
                     },
                     rounded});
        // A centre and radius become a box with the centre pixel in its middle: 110 - 60 = 50 and
        // 130 - 60 = 70 for the corner, 2 * 60 + 1 = 121 for each side, which covers columns 50 to
        // 170.
        c.push_back({"circle",
                     [](Canvas &canvas, Colour colour, bool smooth) {
                         canvas.circle(110, 130, 60, colour, Style().width(2).smooth(smooth));
                     },
                     boxed_shape(Kind::ellipse, 50, 70, 121, 121, false, 2)});
        // The box runs from -30 to 30 both ways, so only the quarter right of and below the
        // centre, with the centre's own row and column, is on the canvas.
        c.push_back({"circle at the corner",
                     [](Canvas &canvas, Colour colour, bool smooth) {
                         canvas.circle(0, 0, 30, colour, Style().filled().smooth(smooth));
                     },
                     boxed_shape(Kind::ellipse, -30, -30, 61, 61, true)});
        // An ellipse takes its box as it is, unlike a circle. Columns 200 to 349 reach past the
        // canvas.
        c.push_back({"ellipse",
                     [](Canvas &canvas, Colour colour, bool smooth) {
                         canvas.ellipse(200, 100, 150, 80, colour, Style().filled().smooth(smooth));
                     },
                     boxed_shape(Kind::ellipse, 200, 100, 150, 80, true)});
        // The negative start is expected to reach the library unchanged, giving a sweep of 230
        // from -30 to 200 that crosses zero.
        Shape pie = boxed_shape(Kind::arc, 40, 40, 200, 150, false, 4);
        pie.start = -30;
        pie.end = 200;
        pie.pie = true;
        c.push_back({"pie",
                     [](Canvas &canvas, Colour colour, bool smooth) {
                         canvas.arc(40, 40, 200, 150, -30, 200, colour,
                                    Style().width(4).as_pie().smooth(smooth));
                     },
                     pie});
        Shape triangle;
        triangle.kind = Kind::polygon;
        triangle.points = TRIANGLE;
        triangle.count = 3;
        triangle.fill = true;
        triangle.rule = lcd2inch::shapes::Fill_rule::non_zero;
        c.push_back({"polygon",
                     [](Canvas &canvas, Colour colour, bool smooth) {
                         canvas.polygon({{20, 30}, {300, 60}, {90, 235}}, colour,
                                        Style().filled().rule(Canvas::Fill_rule::non_zero).smooth(smooth));
                     },
                     triangle});
        // The copy keeps the triangle's points and count. Fill is cleared although the member call
        // asks for it with filled(), so the case fails if a polyline heeds that style.
        Shape polyline = triangle;
        polyline.kind = Kind::polyline;
        polyline.fill = false;
        polyline.line_width = 5;
        c.push_back({"polyline, never filled",
                     [](Canvas &canvas, Colour colour, bool smooth) {
                         canvas.polyline({{20, 30}, {300, 60}, {90, 235}}, colour,
                                         Style().filled().width(5).smooth(smooth));
                     },
                     polyline});
        // A line is expected to equal a polyline of two points.
        Shape line;
        line.kind = Kind::polyline;
        line.points = LINE;
        line.count = 2;
        line.line_width = 3;
        c.push_back({"line",
                     [](Canvas &canvas, Colour colour, bool smooth) {
                         canvas.line(-10, 50, 100, 60, colour, Style().width(3).smooth(smooth));
                     },
                     line});
        return c;
    }();
    return cases;
}

// Copies the frame memory as stored, not by canvas coordinates, so the result outlives the canvas
// and may be taken from a temporary one.
std::vector<uint16_t> entries(const Canvas &canvas)
{
    return std::vector<uint16_t>(canvas.data(), canvas.data() + lcd2inch::frame_entries);
}

TEST(FaceShapes, EachMemberDrawsTheLibrarysShape)
{
    // The second colour has alpha 100, so blending with the background has to match as well as
    // coverage.
    const Colour colours[] = {Colour::red, Colour::rgb(0, 128, 255, 100)};
    for (const Rotation rotation : ROTATIONS)
        for (const Member_case &c : member_cases())
            for (const Colour colour : colours)
                for (const bool smooth : {false, true}) {
                    SCOPED_TRACE(std::string(c.name) + (smooth ? " smooth" : " plain") + ", alpha " +
                                 std::to_string(colour.a()) + ", rotation " + std::to_string(int(rotation)));
                    auto drawn = Canvas::make(rotation);
                    auto expected = Canvas::make(rotation);
                    // Must come before either result is dereferenced.
                    ASSERT_TRUE(drawn.ok() && expected.ok());
                    const std::string said = captured_stdout([&] { c.member(*drawn, colour, smooth); });
                    EXPECT_EQ(said, "");
#if LCD_TESTS_ANTIALIAS
                    // Without anti-aliasing in the build, this branch and its else vanish and the
                    // plain draw serves both passes: a smooth request must then give exactly the
                    // plain shape.
                    if (smooth)
                        lcd2inch::antialias::draw(expected->surface(), c.shape, colour);
                    else
#endif
                        lcd2inch::shapes::draw(expected->surface(), c.shape, colour);
                    EXPECT_TRUE(entries(*expected) == entries(*drawn));
                    // Two untouched canvases would also be equal, so the drawing must differ from
                    // a blank one too.
                    EXPECT_NE(entries(*drawn), entries(*Canvas::make(rotation)));
                }
}

// Every canvas point whose colour is not the background.
std::set<std::pair<int, int>> painted(const Canvas &canvas, Colour background = Colour::white)
{
    // Read through pixel(), so the points are in canvas coordinates whatever the rotation. A point
    // painted in the background colour is not counted.
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != background)
                points.insert({x, y});
    return points;
}

// Both corners are included, unlike a box's far edge: a box at 10 with width 20 is block 10 to 29.
std::set<std::pair<int, int>> block(int x0, int y0, int x1, int y1)
{
    std::set<std::pair<int, int>> points;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            points.insert({x, y});
    return points;
}

// Plain coordinates: boxes are (x, y, w, h), half-open; a point is its
// pixel; what reaches past the canvas is clipped, in silence.
TEST(FaceShapes, CoordinatesArePlainAndClipped)
{
    // An empty set means nothing may be painted. 65541 is 65536 + 5, so a coordinate cut to 16
    // bits would wrongly paint (5, 7). The box of extremes ends before INT_MIN + INT_MAX = -1,
    // wholly off the canvas, while the line from INT_MIN to INT_MAX has a length that overflows
    // int and must still fill its row.
    const struct {
        const char *name;
        std::function<void(Canvas &)> draw;
        std::set<std::pair<int, int>> pixels;
    } cases[] = {
        {"a filled box", [](Canvas &c) { c.rectangle(10, 10, 20, 20, Colour::red, Style().filled()); },
         block(10, 10, 29, 29)},
        {"a band to the last row",
         [](Canvas &c) { c.rectangle(0, 200, 320, 40, Colour::red, Style().filled()); },
         block(0, 200, 319, 239)},
        {"a point", [](Canvas &c) { c.point(5, 5, Colour::red); }, block(5, 5, 5, 5)},
        {"a point off the canvas", [](Canvas &c) { c.point(-1, 5, Colour::red); }, {}},
        {"a point past int's 16 bits", [](Canvas &c) { c.point(65541, 7, Colour::red); }, {}},
        {"a line from left of the canvas",
         [](Canvas &c) { c.line(-10, 50, 100, 50, Colour::red); }, block(0, 50, 100, 50)},
        {"a line past every edge",
         [](Canvas &c) { c.line(INT_MIN, 100, INT_MAX, 100, Colour::red); }, block(0, 100, 319, 100)},
        {"a box of width 0", [](Canvas &c) { c.rectangle(10, 10, 0, 20, Colour::red, Style().filled()); }, {}},
        {"a circle of radius 0", [](Canvas &c) { c.circle(7, 9, 0, Colour::red, Style().filled()); },
         block(7, 9, 7, 9)},
        {"a circle of radius below 0", [](Canvas &c) { c.circle(7, 9, -1, Colour::red); }, {}},
        {"a box of int's extremes",
         [](Canvas &c) { c.rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX, Colour::red, Style().filled()); }, {}},
        {"a one-pixel outline", [](Canvas &c) { c.rectangle(319, 239, 1, 1, Colour::red); },
         block(319, 239, 319, 239)},
    };
    // The expected sets assume a canvas 320 wide and 240 high, which these two rotations give.
    for (const Rotation rotation : {Rotation::quarter, Rotation::three_quarters})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", rotation " + std::to_string(int(rotation)));
            auto canvas = Canvas::make(rotation);
            ASSERT_TRUE(canvas.ok());
            const std::string said = captured_stdout([&] { c.draw(*canvas); });
            EXPECT_EQ(said, "");
            // Comparing whole sets catches stray pixels as well as missing ones.
            EXPECT_EQ(painted(*canvas), c.pixels);
        }
}

TEST(FaceShapes, AntialiasIsOnlyWhereTheBuildHasIt)
{
    // The macro must agree with how the library under test was built.
    EXPECT_EQ(Canvas::has_antialias(), bool(LCD_TESTS_ANTIALIAS));
    auto plain = Canvas::make(Rotation::none);
    auto smooth = Canvas::make(Rotation::none);
    ASSERT_TRUE(plain.ok() && smooth.ok());
    plain->circle(100, 100, 50, Colour::black, Style().filled());
    smooth->circle(100, 100, 50, Colour::black, Style().filled().smooth());
    // The two must differ exactly when anti-aliasing is built in; otherwise smooth() has to leave
    // the same memory as the plain circle.
    EXPECT_EQ(entries(*plain) != entries(*smooth), Canvas::has_antialias());
}

}  // namespace
