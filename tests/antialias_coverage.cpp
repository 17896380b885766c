// Anti-aliased shapes: each shape's coverage against Cairo drawing the same
// shape by its own calls (within 2 of 255), and that coverage blended into
// the canvas in linear light on every rotation and format.
#include <gtest/gtest.h>

#include <cairo.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "antialias/antialias.h"
#include "lcd_colour.h"
#include "support/boxed_shape.h"
#include "support/cairo_paths.h"

namespace {

using lcd2inch::Colour;
using lcd2inch::Pixel_format;
using lcd2inch::Surface;
using lcd2inch::shapes::Fill_rule;
using lcd2inch::shapes::Point;
using lcd2inch::shapes::Shape;
using Kind = Shape::Kind;

// The canvas that the shapes in the table are drawn on. Coverage arrays are row by row, so pixel
// (x, y) is entry y * WIDTH + x. Some shapes run past its edges on purpose.
constexpr int WIDTH = 40, HEIGHT = 30;
using cairo_paths::PI;
using cairo_paths::ellipse_path;
using cairo_paths::stroked;
using cairo_paths::through_centres;
// In levels of 255, for comparing coverage with coverage. Blended pixels get no such slack and are
// compared exactly.
constexpr int TOLERANCE = 2;

// Takes its own copy of the shape, lets `change` edit it and hands it back, so that a table entry
// can set fields the builders are not given here, such as radius, start, end and pie, within one
// expression.
Shape with(Shape shape, const std::function<void(Shape &)> &change)
{
    change(shape);
    return shape;
}

// The reference: the same shape in Cairo's own terms, pixel (x, y)
// covering x..x+1, point centres at +0.5, outlines stroked along the box
// inset by half their width.
using Reference = std::function<void(cairo_t *)>;

// One row of the table. `shape` and `reference` must describe the same geometry, as nothing
// derives one from the other; `name` is what a failure prints.
struct Coverage_case {
    const char *name;
    Shape shape;
    Reference reference;
};

const std::vector<Coverage_case> &coverage_cases()
{
    // Built at the first call and then kept, so the coverage test and the blending test walk the
    // same table.
    static const std::vector<Coverage_case> cases = {
        {"filled rectangle", boxed_shape(Kind::rectangle, 3, 4, 20, 10, true),
         [](cairo_t *cr) {
             cairo_rectangle(cr, 3, 4, 20, 10);
             cairo_fill(cr);
         }},
        {"rectangle three wide", boxed_shape(Kind::rectangle, 3, 4, 20, 10, false, 3),
         [](cairo_t *cr) {
             // The box inset by half of the width 3: 3 + 1.5 = 4.5, 4 + 1.5 = 5.5, 20 - 3 = 17 and
             // 10 - 3 = 7. The stroke then reaches back out to exactly 3..23 by 4..14.
             cairo_rectangle(cr, 4.5, 5.5, 17, 7);
             cairo_set_line_width(cr, 3);
             // Mitred joins keep the outer corners square, so the corner pixels are fully covered.
             cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
             cairo_stroke(cr);
         }},
        {"rounded rectangle two wide",
         with(boxed_shape(Kind::rectangle, 2, 2, 30, 20, false, 2), [](Shape &s) { s.radius = 6; }),
         [](cairo_t *cr) {
             // The ring between the corners of radius 6 and, 2 in, of 4,
             // about the same centres.
             for (const double r : {6.0, 4.0}) {
                 // Without a new sub-path, cairo_arc would draw a line from the point where the
                 // outer contour closed to the start of the inner one.
                 cairo_new_sub_path(cr);
                 // The box spans 2..32 by 2..22, so the centres of the corners lie at x = 2 + 6 =
                 // 8 and 32 - 6 = 26, y = 8 and 22 - 6 = 16. Cairo's angles grow from +x towards
                 // +y, which is down, so -PI / 2 is the top and this is the top right corner.
                 cairo_arc(cr, 26, 8, r, -PI / 2, 0);
                 cairo_arc(cr, 26, 16, r, 0, PI / 2);
                 cairo_arc(cr, 8, 16, r, PI / 2, PI);
                 cairo_arc(cr, 8, 8, r, PI, 3 * PI / 2);
                 cairo_close_path(cr);
             }
             // Both contours run the same way round, so under the winding rule the inside would
             // count two and be filled; even-odd leaves it open.
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_fill(cr);
         }},
        {"ellipse three wide", boxed_shape(Kind::ellipse, 2, 3, 35, 21, false, 3),
         [](cairo_t *cr) {
             // The box 2..37 by 3..24 gives the centre (19.5, 13.5) and radii 17.5 and 10.5; the
             // inner ellipse has each radius 3 less. The ring is filled between two ellipses
             // because a stroke along an ellipse has edges that are not ellipses themselves.
             ellipse_path(cr, 19.5, 13.5, 17.5, 10.5, 0, 360);
             cairo_new_sub_path(cr);
             ellipse_path(cr, 19.5, 13.5, 14.5, 7.5, 0, 360);
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_fill(cr);
         }},
        {"rounded rectangle", with(boxed_shape(Kind::rectangle, 2, 2, 30, 20, true), [](Shape &s) { s.radius = 6; }),
         [](cairo_t *cr) {
             cairo_new_sub_path(cr);
             cairo_arc(cr, 26, 8, 6, -PI / 2, 0);
             cairo_arc(cr, 26, 16, 6, 0, PI / 2);
             cairo_arc(cr, 8, 16, 6, PI / 2, PI);
             cairo_arc(cr, 8, 8, 6, PI, 3 * PI / 2);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"filled circle", boxed_shape(Kind::ellipse, 10, 5, 21, 21, true),
         [](cairo_t *cr) {
             cairo_arc(cr, 20.5, 15.5, 10.5, 0, 2 * PI);
             cairo_fill(cr);
         }},
        {"circle two wide", boxed_shape(Kind::ellipse, 10, 5, 21, 21, false, 2),
         [](cairo_t *cr) {
             // The outer radius 10.5 less half the width, so that the stroke ends at the box.
             cairo_arc(cr, 20.5, 15.5, 9.5, 0, 2 * PI);
             stroked(cr, 2);
         }},
        {"circle past the top left", boxed_shape(Kind::ellipse, -12, -9, 25, 25, true),
         [](cairo_t *cr) {
             // The box runs from -12 to 13 and from -9 to 16, so the left and top of the circle
             // are cut off by the canvas.
             cairo_arc(cr, 0.5, 3.5, 12.5, 0, 2 * PI);
             cairo_fill(cr);
         }},
        {"ellipse", boxed_shape(Kind::ellipse, 2, 3, 35, 21, true),
         [](cairo_t *cr) {
             ellipse_path(cr, 19.5, 13.5, 17.5, 10.5, 0, 360);
             cairo_fill(cr);
         }},
        {"arc three wide", with(boxed_shape(Kind::arc, 2, 3, 35, 21, false, 3), [](Shape &s) { s.start = 30, s.end = 200; }),
         [](cairo_t *cr) {
             // Unlike the whole ellipse, the arc is a stroke along the middle of its width: radii
             // 17.5 - 1.5 = 16 and 10.5 - 1.5 = 9.
             ellipse_path(cr, 19.5, 13.5, 16, 9, 30, 200);
             stroked(cr, 3);
         }},
        {"pie filled", with(boxed_shape(Kind::arc, 2, 3, 35, 21, true), [](Shape &s) { s.start = -45, s.end = 90, s.pie = true; }),
         [](cairo_t *cr) {
             cairo_move_to(cr, 19.5, 13.5);
             // The start of -45 degrees is written as 315 and the end of 90 as 450, the same sweep
             // of 135 degrees through 0. Starting at the centre and closing the path adds the two
             // straight sides.
             ellipse_path(cr, 19.5, 13.5, 17.5, 10.5, 315, 450);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"pie two wide", with(boxed_shape(Kind::arc, 2, 3, 35, 21, false, 2), [](Shape &s) { s.start = 100, s.end = 10, s.pie = true; }),
         [](cairo_t *cr) {
             cairo_move_to(cr, 19.5, 13.5);
             // An end below the start means going on past 360: from 100 to 10 + 360 = 370, a sweep
             // of 270 degrees.
             ellipse_path(cr, 19.5, 13.5, 16.5, 9.5, 100, 370);
             cairo_close_path(cr);
             stroked(cr, 2);
         }},
        {"chord", with(boxed_shape(Kind::arc, 2, 3, 35, 21, true), [](Shape &s) { s.start = 0, s.end = 135; }),
         [](cairo_t *cr) {
             ellipse_path(cr, 19.5, 13.5, 17.5, 10.5, 0, 135);
             // With no move to the centre, closing joins the arc's two ends by a straight line: a
             // filled arc that is no pie is a chord.
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"line", pointed_shape(Kind::polyline, {{1, 1}, {35, 25}}, false, 1),
         [](cairo_t *cr) {
             through_centres(cr, {{1, 1}, {35, 25}});
             stroked(cr, 1);
         }},
        {"line five wide past the right", pointed_shape(Kind::polyline, {{5, 20}, {60, 2}}, false, 5),
         [](cairo_t *cr) {
             through_centres(cr, {{5, 20}, {60, 2}});
             stroked(cr, 5);
         }},
        {"polyline four wide", pointed_shape(Kind::polyline, {{2, 27}, {12, 3}, {22, 27}, {37, 5}}, false, 4),
         [](cairo_t *cr) {
             through_centres(cr, {{2, 27}, {12, 3}, {22, 27}, {37, 5}});
             stroked(cr, 4);
         }},
        {"star even-odd", pointed_shape(Kind::polygon, {{20, 1}, {31, 28}, {2, 10}, {38, 10}, {9, 28}}, true, 1),
         [](cairo_t *cr) {
             through_centres(cr, {{20, 1}, {31, 28}, {2, 10}, {38, 10}, {9, 28}});
             cairo_close_path(cr);
             // The star's one path crosses itself and goes round the middle twice, so even-odd
             // leaves the middle empty, while the non-zero case below fills it.
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_fill(cr);
         }},
        {"star non-zero",
         pointed_shape(Kind::polygon, {{20, 1}, {31, 28}, {2, 10}, {38, 10}, {9, 28}}, true, 1, Fill_rule::non_zero),
         [](cairo_t *cr) {
             through_centres(cr, {{20, 1}, {31, 28}, {2, 10}, {38, 10}, {9, 28}});
             cairo_close_path(cr);
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
             cairo_fill(cr);
         }},
        {"triangle outline three wide", pointed_shape(Kind::polygon, {{3, 3}, {36, 8}, {10, 26}}, false, 3),
         [](cairo_t *cr) {
             through_centres(cr, {{3, 3}, {36, 8}, {10, 26}});
             // Closing before the stroke draws the third side and makes the first point a join,
             // not two loose ends.
             cairo_close_path(cr);
             stroked(cr, 3);
         }},
    };
    return cases;
}

// Draws the reference on an alpha-only surface. Cairo's default source is opaque, so the alpha
// left in each byte is the coverage itself. The result has WIDTH bytes a row, laid out as
// shape_coverage gives them.
std::vector<uint8_t> cairo_coverage(const Reference &reference)
{
    // Cairo sets the row length it accepts, which may be longer than WIDTH; the copy below takes
    // only the first WIDTH bytes of each row.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, WIDTH);
    std::vector<unsigned char> bytes(std::size_t(stride) * HEIGHT, 0);
    cairo_surface_t *surface =
        cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8, WIDTH, HEIGHT, stride);
    cairo_t *cr = cairo_create(surface);
    reference(cr);
    cairo_destroy(cr);
    // Cairo may hold back drawing until a flush, so this comes before the bytes are read. The
    // surface only borrows `bytes`, which must outlive it.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    std::vector<uint8_t> out;
    for (int y = 0; y < HEIGHT; ++y)
        out.insert(out.end(), bytes.begin() + y * stride, bytes.begin() + y * stride + WIDTH);
    return out;
}

std::vector<uint8_t> shape_coverage(const Shape &shape)
{
    // Filled with a value other than 0, so that a pixel coverage() leaves unwritten shows up as
    // 170 and does not pass for an empty one.
    std::vector<uint8_t> out(WIDTH * HEIGHT, 0xAA);
    EXPECT_TRUE(lcd2inch::antialias::coverage(shape, 0, 0, WIDTH, HEIGHT, out.data()));
    return out;
}

TEST(AntialiasedShapes, CoverageIsCairosWithinTwoLevels)
{
    for (const Coverage_case &c : coverage_cases()) {
        const std::vector<uint8_t> ours = shape_coverage(c.shape);
        const std::vector<uint8_t> cairos = cairo_coverage(c.reference);
        // Guards against a reference that draws nothing, which an equally empty shape would match.
        // The sum must exceed 2550, the worth of ten fully covered pixels.
        long total = 0;
        int worst = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            total += cairos[i];
            worst = std::max(worst, std::abs(int(ours[i]) - int(cairos[i])));
        }
        EXPECT_LE(worst, TOLERANCE) << c.name;
        EXPECT_GT(total, 255 * 10) << c.name << ": the reference covers next to nothing";
    }
}

// A canvas with its own memory that measures WIDTH by HEIGHT to the drawing code on every
// rotation, so one table of shapes serves them all. `s.buffer` points into this object's `memory`,
// so a copy would still draw into the original, and `memory` must not be resized.
struct Small_canvas {
    Small_canvas(uint16_t rotate, Pixel_format format)
    {
        // A quarter turn swaps the sides of the memory: 30 by 40 entries for rotations 1 and 3, 40
        // by 30 for 0 and 2.
        const bool turned = rotate == 1 || rotate == 3;
        s.native_width = turned ? HEIGHT : WIDTH;
        s.native_height = turned ? WIDTH : HEIGHT;
        s.stride = s.native_width;
        memory.assign(std::size_t(s.stride) * s.native_height, 0);
        s.buffer = memory.data();
        s.width = WIDTH;
        s.height = HEIGHT;
        s.rotate = rotate;
        s.format = format;
    }
    // Reads in the canvas's own coordinates through the library, so the tests need not undo the
    // rotation themselves.
    uint16_t at(int x, int y) const { return lcd2inch::pixel(s, uint16_t(x), uint16_t(y)); }

    std::vector<uint16_t> memory;
    Surface s;
};

// `colour` over `under` at coverage / 255 of its alpha, mixed in linear
// light by the library's conversion.
uint16_t linear_mix(uint16_t under, Colour colour, unsigned coverage)
{
    const Colour_Rgb below = Colour_rgb888(under);
    const double a = colour.a() / 255.0 * coverage / 255.0;
    // The weight is rounded to a whole level of 255 before mixing, and as the test compares
    // exactly, this step matters. Alpha 160 at coverage 128 gives 80.3 levels, so the weight is 80
    // / 255.
    const double weight = std::lround(a * 255) / 255.0;
    const auto mix = [weight](uint8_t canvas, uint8_t paint) {
        const double linear = Colour_to_linear(canvas) * (1 - weight) + Colour_to_linear(paint) * weight;
        return Colour_to_srgb(static_cast<uint16_t>(std::lround(linear)));
    };
    return Colour_rgb565(mix(below.r, colour.r()), mix(below.g, colour.g()), mix(below.b, colour.b()));
}

// Takes the library's own coverage as given, so a failure here points at the blending, rotation or
// format and not at the shape's edges. That is also why equality can be exact.
TEST(AntialiasedShapes, CoverageBlendsInLinearLightOnEveryRotationAndFormat)
{
    const Colour colours[] = {Colour::white, Colour::rgb(255, 128, 0, 160)};
    // The two bytes differ, so an entry in the wrong byte order does not read back as the same
    // colour.
    const uint16_t under = 0x18E3;
    for (const Coverage_case &c : coverage_cases())
        for (const Colour colour : colours)
            for (const uint16_t rotate : {0, 1, 2, 3})
                for (const Pixel_format format : {Pixel_format::rgb565, Pixel_format::rgb565_wire}) {
                    Small_canvas canvas(uint16_t(rotate), format);
                    lcd2inch::clear(canvas.s, under);
                    lcd2inch::antialias::draw(canvas.s, c.shape, colour);
                    const std::vector<uint8_t> coverage = shape_coverage(c.shape);
                    // Counts the differing pixels, so that a broken case gives one failure and not
                    // up to 1200.
                    int wrong = 0;
                    for (int y = 0; y < HEIGHT; ++y)
                        for (int x = 0; x < WIDTH; ++x)
                            wrong += canvas.at(x, y) != linear_mix(under, colour, coverage[y * WIDTH + x]);
                    EXPECT_EQ(wrong, 0) << c.name << ", rotation " << rotate << ", format " << int(format);
                }
}

// Beyond what Cairo's fixed point holds: a path or a square-cornered
// rectangle is cut first, and covers what the same shape within reach
// covers; a curve is drawn plain.
TEST(AntialiasedShapes, FarOffShapesAreCutOrDrawnPlain)
{
    constexpr int FAR = 1 << 30;
    // Each pair is a far shape and a near one that look the same inside the canvas. The near ends
    // at about 1000 are still well outside it. The second pair drops the far upright at INT_MAX,
    // which never comes near. The rectangle's width is worked out in 64 bits, since 20 - INT_MIN
    // overflows an int; both of its right edges lie at 20.
    const std::pair<Shape, Shape> same[] = {
        {pointed_shape(Kind::polyline, {{-INT_MAX, -INT_MAX}, {INT_MAX, INT_MAX}}, false, 3),
         pointed_shape(Kind::polyline, {{-1000, -1000}, {1000, 1000}}, false, 3)},
        {pointed_shape(Kind::polyline, {{INT_MIN, 12}, {INT_MAX, 12}, {INT_MAX, 20}}, false, 2),
         pointed_shape(Kind::polyline, {{-1000, 12}, {1000, 12}}, false, 2)},
        // Its long side runs through the window, x + y = 40.
        {pointed_shape(Kind::polygon, {{-FAR, -FAR}, {FAR + 40, -FAR}, {-FAR, FAR + 40}}, true, 1),
         pointed_shape(Kind::polygon, {{-1000, -1000}, {1040, -1000}, {-1000, 1040}}, true, 1)},
        {boxed_shape(Kind::rectangle, INT_MIN, 5, int64_t(20) - INT_MIN, INT_MAX, false, 3),
         boxed_shape(Kind::rectangle, -1000, 5, 1020, 2000, false, 3)},
    };
    int index = 0;
    for (const auto &[far, near] : same) {
        ++index;
        const std::vector<uint8_t> cut = shape_coverage(far), within = shape_coverage(near);
        int worst = 0;
        for (std::size_t i = 0; i < cut.size(); ++i)
            worst = std::max(worst, std::abs(int(cut[i]) - int(within[i])));
        EXPECT_LE(worst, TOLERANCE) << "shape " << index;
        // The near shape must cover more than ten pixels fully, or two blank results would agree.
        EXPECT_GT(std::count(within.begin(), within.end(), 255), 10) << "shape " << index;
    }
    // The box ends at x = 20 and is centred near y = 15, so only the ellipse's rightmost tip
    // crosses the canvas, where so large a curve is as good as an upright line two wide.
    const Shape curve = boxed_shape(Kind::ellipse, 20 - INT_MAX, 15 - INT_MAX / 2, INT_MAX, INT_MAX, false, 2);
    Small_canvas smooth(1, Pixel_format::rgb565_wire), plain(1, Pixel_format::rgb565_wire);
    lcd2inch::antialias::draw(smooth.s, curve, Colour::white);
    lcd2inch::shapes::draw(plain.s, curve, Colour::white);
    // Compares the raw memory, so even one blended edge pixel would tell the two apart.
    EXPECT_EQ(smooth.memory, plain.memory);
    // Shows that the curve did reach the canvas. White is 0xFFFF in either byte order, so the raw
    // entries can be counted.
    EXPECT_NE(std::count(plain.memory.begin(), plain.memory.end(), 0xFFFF), 0);
}

}  // namespace
