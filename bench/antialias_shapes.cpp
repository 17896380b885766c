// Each anti-aliased shape drawn by the antialias component (Cairo's
// coverage in an A8 surface, blended in linear light) into a 320 x 240
// canvas in the machine's RGB565, beside Cairo drawing the same shape
// straight onto a CAIRO_FORMAT_RGB16_565 surface of the same size (its
// context kept from call to call, as a program of Cairo's own would).
// Goal: each at most 1.5 x Cairo's time.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "antialias/antialias.h"
#include "support/boxed_shape.h"
#include "support/cairo_paths.h"

namespace {

using lcd2inch::Colour;
using lcd2inch::shapes::Point;
using lcd2inch::shapes::Shape;
using Kind = Shape::Kind;

// Builds one table of test shapes, each held twice: as a Shape for antialias::draw and as a
// function of plain Cairo calls. A static initialiser walks the table before main and registers
// two benchmarks a case, whose shared name suffix pairs their times. Both timing functions draw
// over their own canvas again and again without clearing it, swapping between two colours.
constexpr int WIDTH = 320, HEIGHT = 240;
using cairo_paths::PI;
using cairo_paths::ellipse_path;
using cairo_paths::stroked;
using cairo_paths::through_centres;

// The edges cross, so the middle pentagon is wound twice: the non-zero rule fills it, even-odd
// would leave a hole.
const std::vector<Point> STAR = {{160, 10}, {250, 230}, {20, 90}, {300, 90}, {70, 230}};
const std::vector<Point> ZIGZAG = {{10, 220}, {80, 20}, {160, 220}, {240, 20}, {310, 220}};
const std::vector<Point> DIAGONAL = {{5, 5}, {315, 235}};

// The Cairo numbers are worked out by hand from the Shape's box, so a change to one side needs the
// same change in the other, or the two times no longer compare.
struct Shape_case {
    const char *name;
    Shape shape;
    std::function<void(cairo_t *)> cairo;  // the same shape in Cairo's calls
};

std::vector<Shape_case> cases()
{
    Shape rounded = boxed_shape(Kind::rectangle, 20, 30, 280, 180, true);
    // draw() hands a rectangle of radius 0 to the plain form; the radius is what takes this one
    // through Cairo's coverage.
    rounded.radius = 24;
    Shape arc = boxed_shape(Kind::arc, 40, 20, 240, 200, false, 4);
    arc.start = 20;
    arc.end = 250;
    Shape pie = boxed_shape(Kind::arc, 40, 20, 240, 200, true);
    pie.start = -60;
    pie.end = 130;
    pie.pie = true;
    const Shape star = pointed_shape(Kind::polygon, STAR, true, 1, lcd2inch::shapes::Fill_rule::non_zero);
    return {
        {"rounded_rectangle", rounded,
         [](cairo_t *cr) {
             // Corner centres lie 24 inside the box: x at 20 + 24 = 44 and 300 - 24 = 276, y at 54
             // and 186.
             cairo_new_sub_path(cr);
             cairo_arc(cr, 276, 54, 24, -PI / 2, 0);
             cairo_arc(cr, 276, 186, 24, 0, PI / 2);
             cairo_arc(cr, 44, 186, 24, PI / 2, PI);
             cairo_arc(cr, 44, 54, 24, PI, 3 * PI / 2);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"rectangle_outline", boxed_shape(Kind::rectangle, 20, 30, 280, 180, false, 3),
         [](cairo_t *cr) {
             // A stroke straddles its path, so the path runs 1.5 inside the box, 280 - 3 = 277
             // wide; the miter join keeps the corners square.
             cairo_rectangle(cr, 21.5, 31.5, 277, 177);
             cairo_set_line_width(cr, 3);
             cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
             cairo_stroke(cr);
         }},
        {"filled_circle", boxed_shape(Kind::ellipse, 60, 20, 201, 201, true),
         [](cairo_t *cr) {
             cairo_arc(cr, 160.5, 120.5, 100.5, 0, 2 * PI);
             cairo_fill(cr);
         }},
        {"circle_outline", boxed_shape(Kind::ellipse, 60, 20, 201, 201, false, 3),
         [](cairo_t *cr) {
             // Radius 100.5 less half the width of 3.
             cairo_arc(cr, 160.5, 120.5, 99, 0, 2 * PI);
             stroked(cr, 3);
         }},
        {"filled_ellipse", boxed_shape(Kind::ellipse, 10, 40, 300, 160, true),
         [](cairo_t *cr) {
             ellipse_path(cr, 160, 120, 150, 80, 0, 360);
             cairo_fill(cr);
         }},
        {"arc", arc,
         [](cairo_t *cr) {
             // Half axes 120 and 100, each less half the width of 4, as arc() insets them.
             ellipse_path(cr, 160, 120, 118, 98, 20, 250);
             stroked(cr, 4);
         }},
        {"pie", pie,
         [](cairo_t *cr) {
             cairo_move_to(cr, 160, 120);
             // The same 190 degrees as -60 to 130, one turn on.
             ellipse_path(cr, 160, 120, 120, 100, 300, 490);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"star", star,
         [](cairo_t *cr) {
             through_centres(cr, STAR);
             cairo_close_path(cr);
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
             cairo_fill(cr);
         }},
        {"polyline", pointed_shape(Kind::polyline, ZIGZAG, false, 4),
         [](cairo_t *cr) {
             through_centres(cr, ZIGZAG);
             stroked(cr, 4);
         }},
        {"line", pointed_shape(Kind::polyline, DIAGONAL, false, 1),
         [](cairo_t *cr) {
             through_centres(cr, DIAGONAL);
             stroked(cr, 1);
         }},
    };
}

void ours(benchmark::State &state, Shape shape)
{
    std::vector<uint16_t> memory(std::size_t(WIDTH) * HEIGHT, 0);
    lcd2inch::Surface s;
    s.buffer = memory.data();
    s.stride = WIDTH;
    s.native_width = s.width = WIDTH;
    s.native_height = s.height = HEIGHT;
    s.format = lcd2inch::Pixel_format::rgb565;
    // With a single colour the partly covered edge pixels would settle on it after some draws;
    // alternating keeps them changing.
    const Colour colours[2] = {Colour::rgb(255, 128, 0), Colour::rgb(0, 64, 255)};
    int turn = 0;
    for (auto _ : state) {
        lcd2inch::antialias::draw(s, shape, colours[turn ^= 1]);
        benchmark::DoNotOptimize(memory.data());
        benchmark::ClobberMemory();
    }
}

void cairos(benchmark::State &state, const std::function<void(cairo_t *)> &draw)
{
    // In bytes, where the Surface's stride counts 16-bit entries.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB16_565, WIDTH);
    std::vector<unsigned char> memory(std::size_t(stride) * HEIGHT, 0);
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        memory.data(), CAIRO_FORMAT_RGB16_565, WIDTH, HEIGHT, stride);
    cairo_t *cr = cairo_create(surface);
    const double colours[2][3] = {{1, 0.5, 0}, {0, 0.25, 1}};
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        cairo_set_source_rgb(cr, colours[turn][0], colours[turn][1], colours[turn][2]);
        draw(cr);
        // Completes any pending drawing inside the timed loop.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(memory.data());
        benchmark::ClobberMemory();
    }
    // The surface draws into memory it does not own, so both go before the vector does.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Must stay below the point lists: statics in a file are initialised in order, and cases() reads
// them.
const bool registered = [] {
    for (const Shape_case &c : cases()) {
        benchmark::RegisterBenchmark((std::string("Antialias/") + c.name).c_str(), ours, c.shape);
        benchmark::RegisterBenchmark((std::string("Cairo565/") + c.name).c_str(), cairos, c.cairo);
    }
    return true;
}();

}  // namespace
