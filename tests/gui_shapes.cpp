// Plain shapes' pixels: each case drawn on a 12 x 8 canvas in both pixel
// formats and all four rotations must give its picture, as drawn, exactly;
// alpha composites once a pixel in linear light; nothing is said.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "lcd2inch/shapes.hpp"
#include "lcd_colour.h"
#include "support/boxed_shape.h"

namespace {

using lcd2inch::Colour;
using lcd2inch::Pixel_format;
using lcd2inch::Surface;
using lcd2inch::shapes::Fill_rule;
using lcd2inch::shapes::Point;
using lcd2inch::shapes::Shape;
using Kind = Shape::Kind;

// Draws shapes into a small surface in memory and compares what is read back with pictures typed
// as text. Small_canvas owns the pixels, the surface that points at them and the lines reported
// while drawing; each check builds a fresh one, so no result depends on an earlier drawing. Short
// builders fill two tables, one of shapes with their pictures and one of shapes that must leave
// the canvas black, and the tests run these over the rotations. The alpha tests compare pixel
// values with linear_mix instead, because a picture tells only zero from non-zero.
constexpr int WIDTH = 12, HEIGHT = 8;

// A canvas of WIDTH x HEIGHT as drawn, turned `rotate`, black, whose lines
// are kept.
struct Small_canvas {
    // The surface keeps pointers to this object's own memory and said, so the canvas must stay
    // where it was built: a copy's surface would still draw into the first one's pixels. The tests
    // construct it in place and pass canvas.s on.
    Small_canvas(uint16_t rotate, Pixel_format format)
    {
        // A quarter turn swaps the sides: the 12 x 8 picture is then stored as 12 native rows of 8
        // pixels.
        const bool turned = rotate == 1 || rotate == 3;
        s.native_width = turned ? HEIGHT : WIDTH;
        s.native_height = turned ? WIDTH : HEIGHT;
        // A row longer than the layout: a store past a row's end shows.
        s.stride = s.native_width + 3;
        // Sized with the padding included: 15 x 8 = 120 entries unturned, 11 x 12 = 132 turned.
        // This comes before data() is taken, since assigning may move the storage. Zero is black
        // in both formats, as swapping its bytes changes nothing.
        memory.assign(std::size_t(s.stride) * s.native_height, 0);
        s.buffer = memory.data();
        s.width = WIDTH;
        s.height = HEIGHT;
        s.rotate = rotate;
        s.format = format;
        // The lambda captures nothing and finds its list through context, so both must be set
        // before drawing. push_back makes a std::string of the line, which therefore need not
        // outlive the call.
        s.lines.say = [](void *context, const char *line) {
            static_cast<std::vector<std::string> *>(context)->push_back(line);
        };
        s.lines.context = &said;
    }

    // Takes coordinates as drawn, with the rotation already accounted for, so one expected picture
    // serves all four. The tests expect the same RGB565 value from it in either format; byte order
    // has to be checked in memory itself.
    uint16_t at(int x, int y) const { return lcd2inch::pixel(s, uint16_t(x), uint16_t(y)); }

    // One string a row, top row first. Every non-zero value becomes '#', so this shows where
    // something was painted and not in which colour.
    std::vector<std::string> picture() const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < HEIGHT; ++y) {
            std::string row;
            for (int x = 0; x < WIDTH; ++x)
                row += at(x, y) != 0 ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    // Entries outside the layout's rows: the padding of each row.
    bool padding_untouched() const
    {
        // Looks at the three entries after each native row, columns 12 to 14 unturned and 8 to 10
        // turned. They are compared with the constructor's zeros, so the drawing colour must not
        // be black for a stray store to show.
        for (uint32_t y = 0; y < s.native_height; ++y)
            for (uint32_t x = s.native_width; x < s.stride; ++x)
                if (memory[y * s.stride + x] != 0)
                    return false;
        return true;
    }

    std::vector<uint16_t> memory;
    // Lines reported through s.lines, in order; empty means the drawing was silent.
    std::vector<std::string> said;
    Surface s;
};

// The shapes' points live as long as the table.
Shape rounded(Shape shape, int radius)
{
    // The shape came by value, so the caller's own is left as it was.
    shape.radius = radius;
    return shape;
}

// An arc of the ellipse that fills the whole canvas. Angles are in degrees from the right-hand
// side and grow clockwise on the screen: 0 to 90 is the lower right quarter, and -90 to 180 leaves
// out only the upper left. With fill, pie decides the area: true gives the slice up to the centre,
// false the piece cut off by the straight line between the arc's ends.
Shape arc(double start, double end, bool pie, bool fill)
{
    Shape shape = boxed_shape(Kind::arc, 0, 0, 12, 8, fill);
    shape.start = start;
    shape.end = end;
    shape.pie = pie;
    return shape;
}

// A line is a polyline of two points, so the line cases exercise the polyline drawing too.
Shape line(Point from, Point to, int line_width = 1)
{
    return pointed_shape(Kind::polyline, {from, to}, false, line_width);
}

Shape polyline(std::vector<Point> points, int line_width)
{
    return pointed_shape(Kind::polyline, std::move(points), false, line_width);
}

// The outline width is fixed at 1. The rule matters where the edges cross each other, as in the
// two star cases, and even-odd applies unless told otherwise.
Shape polygon(std::vector<Point> points, bool fill, Fill_rule rule = Fill_rule::even_odd)
{
    return pointed_shape(Kind::polygon, std::move(points), fill, 1, rule);
}

// The picture must hold HEIGHT strings of WIDTH characters, because it is compared whole with
// Small_canvas::picture().
struct Shape_case {
    const char *name;
    Shape shape;
    std::vector<std::string> picture;
};

// The pictures also fix where wide strokes lie. An odd width is centred: 3 at row 4 covers rows 3
// to 5. An even width puts its extra pixel above or to the left: 2 at row 4 covers rows 3 and 4,
// and 4 at column 6 covers columns 4 to 7. Strokes stop at their end points, yet a line of length
// 0 and width 3 still gives a 3 x 3 square. Swapping a line's ends must not change its pixels.
const std::vector<Shape_case> &shape_cases()
{
    // Coordinates near int's limits need wider arithmetic: INT_MIN to INT_MAX spans 4294967295,
    // which no int holds. The shallow line rises 7 rows over that span, so near column 0 it is
    // just above 3.5 and lands on row 4. Clipping must not invent edges either: the 6 x 5 outline
    // at (-3, -2) shows its right side at column 2 and its bottom at row 2, with nothing along the
    // canvas's own border. The table is built on the first call and lives until the program ends.
    static const std::vector<Shape_case> cases = {
        {"rectangle outline", boxed_shape(Kind::rectangle, 1, 1, 5, 4),
            {"............",
             ".#####......",
             ".#...#......",
             ".#...#......",
             ".#####......",
             "............",
             "............",
             "............"}},
        {"rectangle two wide", boxed_shape(Kind::rectangle, 1, 1, 8, 6, false, 2),
            {"............",
             ".########...",
             ".########...",
             ".##....##...",
             ".##....##...",
             ".########...",
             ".########...",
             "............"}},
        {"rounded filled", rounded(boxed_shape(Kind::rectangle, 0, 0, 12, 8, true), 3),
            {".##########.",
             "############",
             "############",
             "############",
             "############",
             "############",
             "############",
             ".##########."}},
        {"rounded outline", rounded(boxed_shape(Kind::rectangle, 0, 0, 12, 8), 3),
            {".##########.",
             "##........##",
             "#..........#",
             "#..........#",
             "#..........#",
             "#..........#",
             "##........##",
             ".##########."}},
        {"circle of radius 2 filled", boxed_shape(Kind::ellipse, 3, 2, 5, 5, true),
            {"............",
             "............",
             "....###.....",
             "...#####....",
             "...#####....",
             "...#####....",
             "....###.....",
             "............"}},
        {"circle of radius 3", boxed_shape(Kind::ellipse, 2, 1, 7, 7),
            {"............",
             "....###.....",
             "...#...#....",
             "..#.....#...",
             "..#.....#...",
             "..#.....#...",
             "...#...#....",
             "....###....."}},
        {"ellipse", boxed_shape(Kind::ellipse, 0, 0, 12, 8),
            {"...######...",
             ".##......##.",
             "##........##",
             "#..........#",
             "#..........#",
             "##........##",
             ".##......##.",
             "...######..."}},
        {"ellipse two wide", boxed_shape(Kind::ellipse, 0, 0, 12, 8, false, 2),
            {"...######...",
             ".##########.",
             "###......###",
             "##........##",
             "##........##",
             "###......###",
             ".##########.",
             "...######..."}},
        {"arc a quarter", arc(0, 90, false, false),
            {"............",
             "............",
             "............",
             "............",
             "...........#",
             "..........##",
             ".........##.",
             "......###..."}},
        // The radii on the slice's side of the pixel edges they run along:
        // within the filled slice below.
        {"pie", arc(0, 90, true, false),
            {"............",
             "............",
             "............",
             "............",
             "......######",
             "......#...##",
             "......#..##.",
             "......###..."}},
        {"pie filled", arc(0, 90, true, true),
            {"............",
             "............",
             "............",
             "............",
             "......######",
             "......######",
             "......#####.",
             "......###..."}},
        {"chord", arc(0, 90, false, true),
            {"............",
             "............",
             "............",
             "............",
             "...........#",
             "..........##",
             "........###.",
             ".......##..."}},
        {"arc from -90 to 180", arc(-90, 180, false, false),
            {"......###...",
             ".........##.",
             "..........##",
             "...........#",
             "#..........#",
             "##........##",
             ".##......##.",
             "...######..."}},
        {"line", line({0, 0}, {11, 7}),
            {"#...........",
             ".##.........",
             "...#........",
             "....##......",
             "......##....",
             "........#...",
             ".........##.",
             "...........#"}},
        {"line reversed", line({11, 7}, {0, 0}),
            {"#...........",
             ".##.........",
             "...#........",
             "....##......",
             "......##....",
             "........#...",
             ".........##.",
             "...........#"}},
        {"line three wide", line({1, 4}, {8, 4}, 3),
            {"............",
             "............",
             "............",
             ".########...",
             ".########...",
             ".########...",
             "............",
             "............"}},
        {"line two wide", line({1, 4}, {8, 4}, 2),
            {"............",
             "............",
             "............",
             ".########...",
             ".########...",
             "............",
             "............",
             "............"}},
        {"sloped line three wide", line({1, 1}, {10, 6}, 3),
            {"..#.........",
             "..###.......",
             ".#####......",
             "..######....",
             "....######..",
             "......#####.",
             ".......####.",
             ".........#.."}},
        {"line of length 0, three wide", line({5, 3}, {5, 3}, 3),
            {"............",
             "............",
             "....###.....",
             "....###.....",
             "....###.....",
             "............",
             "............",
             "............"}},
        {"line from int's ends", line({INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}),
            {"#...........",
             ".#..........",
             "..#.........",
             "...#........",
             "....#.......",
             ".....#......",
             "......#.....",
             ".......#...."}},
        {"row from int's ends", line({INT_MIN, 3}, {INT_MAX, 3}),
            {"............",
             "............",
             "............",
             "############",
             "............",
             "............",
             "............",
             "............"}},
        {"line past both sides", line({-10, 5}, {100, 5}),
            {"............",
             "............",
             "............",
             "............",
             "............",
             "############",
             "............",
             "............"}},
        {"shallow line from int's ends", line({INT_MIN, 0}, {INT_MAX, 7}),
            {"............",
             "............",
             "............",
             "............",
             "############",
             "............",
             "............",
             "............"}},
        {"triangle", polygon({{1, 1}, {10, 1}, {1, 6}}, false),
            {"............",
             ".##########.",
             ".#......##..",
             ".#....##....",
             ".#..##......",
             ".###........",
             ".#..........",
             "............"}},
        {"triangle filled", polygon({{1, 1}, {10, 1}, {1, 6}}, true),
            {"............",
             ".##########.",
             ".#########..",
             ".#######....",
             ".#####......",
             ".###........",
             ".#..........",
             "............"}},
        {"star even-odd", polygon({{6, 0}, {9, 7}, {1, 2}, {11, 2}, {3, 7}}, true),
            {"......#.....",
             "......#.....",
             ".###########",
             "..####.####.",
             "....#..##...",
             "....#####...",
             "...###.###..",
             "...#.....#.."}},
        {"star non-zero", polygon({{6, 0}, {9, 7}, {1, 2}, {11, 2}, {3, 7}}, true, Fill_rule::non_zero),
            {"......#.....",
             "......#.....",
             ".###########",
             "..#########.",
             "....#####...",
             "....#####...",
             "...###.###..",
             "...#.....#.."}},
        {"polyline three wide, bevelled", polyline({{1, 6}, {5, 1}, {10, 6}}, 3),
            {".....##.....",
             "....####....",
             "...######...",
             "..########..",
             ".####.#####.",
             "####...#####",
             "..#.....###.",
             ".........#.."}},
        {"row of a box from int's least", boxed_shape(Kind::rectangle, INT_MIN, 2, int64_t(INT_MAX) + 5 - INT_MIN, 1, true),
            {"............",
             "............",
             "############",
             "............",
             "............",
             "............",
             "............",
             "............"}},
        {"top of a circle two billion wide", boxed_shape(Kind::ellipse, -2000000000LL + 6, 2, 4000000000LL, 4000000000LL),
            {"............",
             "............",
             "############",
             "............",
             "............",
             "............",
             "............",
             "............"}},
        {"outline past the right and bottom", boxed_shape(Kind::rectangle, 8, 5, 6, 5),
            {"............",
             "............",
             "............",
             "............",
             "............",
             "........####",
             "........#...",
             "........#..."}},
        {"outline past the left and top", boxed_shape(Kind::rectangle, -3, -2, 6, 5),
            {"..#.........",
             "..#.........",
             "###.........",
             "............",
             "............",
             "............",
             "............",
             "............"}},
        {"ellipse past the left", boxed_shape(Kind::ellipse, -5, 0, 10, 8, true),
            {"##..........",
             "####........",
             "#####.......",
             "#####.......",
             "#####.......",
             "#####.......",
             "####........",
             "##.........."}},
        {"circle past the right and bottom", boxed_shape(Kind::ellipse, 8, 4, 7, 7),
            {"............",
             "............",
             "............",
             "............",
             "..........##",
             ".........#..",
             "........#...",
             "........#..."}},
        {"triangle past the right and bottom", polygon({{2, 3}, {14, 3}, {8, 12}}, true),
            {"............",
             "............",
             "............",
             "..##########",
             "...#########",
             "...#########",
             "....########",
             ".....#######"}},
        {"column four wide past the top and bottom", line({6, -5}, {6, 20}, 4),
            {"....####....",
             "....####....",
             "....####....",
             "....####....",
             "....####....",
             "....####....",
             "....####....",
             "....####...."}},
    };
    return cases;
}

const std::vector<std::string> empty_picture(HEIGHT, std::string(WIDTH, '.'));

// Shapes that reach no pixel of the canvas.
const std::vector<std::pair<const char *, Shape>> &empty_cases()
{
    // The boxes beside the canvas end or begin exactly at its border: x -5 with width 5 covers
    // columns -5 to -1, and x 12 is the first column outside. An error of one pixel would
    // therefore paint something. The box from INT_MIN of width INT_MAX ends at -1, while the one
    // from INT_MAX has its right end at 4294967294, which would wrap to a negative number in an
    // int. Equal start and end angles mean an empty arc, not a full turn.
    static const std::vector<std::pair<const char *, Shape>> cases = {
        {"width 0", boxed_shape(Kind::rectangle, 3, 2, 0, 5, true)},
        {"height below 0", boxed_shape(Kind::rectangle, 3, 2, 5, -1, true)},
        {"ellipse of width 0", boxed_shape(Kind::ellipse, 3, 2, 0, 5, true)},
        {"outline of line width 0", boxed_shape(Kind::rectangle, 3, 2, 4, 4, false, 0)},
        {"left of the canvas", boxed_shape(Kind::rectangle, -5, 2, 5, 2, true)},
        {"right of the canvas", boxed_shape(Kind::rectangle, WIDTH, 2, 5, 2, true)},
        {"above the canvas", boxed_shape(Kind::ellipse, 2, -4, 5, 4, true)},
        {"below the canvas", boxed_shape(Kind::ellipse, 2, HEIGHT, 5, 4, true)},
        {"a box from int's least that ends left", boxed_shape(Kind::rectangle, INT_MIN, 0, INT_MAX, 8, true)},
        {"a box from int's greatest", boxed_shape(Kind::rectangle, INT_MAX, 0, INT_MAX, 8, true)},
        {"an arc of no sweep", arc(30, 30, true, true)},
        {"a line beside the canvas", line({-1, 0}, {-1, 7})},
        {"a line crossing no pixel", line({INT_MIN, -1}, {INT_MAX, -1})},
        {"a line of width 0", line({0, 0}, {11, 7}, 0)},
        {"a polyline of no point", polyline({}, 1)},
    };
    return cases;
}

// The odd values are the quarter turns, for which Small_canvas swaps the native sides.
const uint16_t rotations[] = {0, 1, 2, 3};
const Pixel_format formats[] = {Pixel_format::rgb565, Pixel_format::rgb565_wire};

TEST(PlainShapes, DrawTheirPicturesOnEveryRotationAndFormat)
{
    for (const Shape_case &c : shape_cases())
        for (const uint16_t rotate : rotations)
            for (const Pixel_format format : formats) {
                // Built anew for each combination, since pixels left by the previous one would add
                // to the picture.
                Small_canvas canvas(rotate, format);
                // White is 0xFFFF, the same in either byte order and never mistaken for the black
                // canvas, so this test is about position alone.
                lcd2inch::shapes::draw(canvas.s, c.shape, Colour::white);
                EXPECT_EQ(canvas.picture(), c.picture)
                    << c.name << ", rotation " << rotate << ", format " << int(format);
                EXPECT_TRUE(canvas.padding_untouched()) << c.name;
                // front() is evaluated only when the expectation fails, and then the list has at
                // least one line, so an empty list is not read.
                EXPECT_TRUE(canvas.said.empty()) << c.name << ": " << canvas.said.front();
            }
}

TEST(PlainShapes, AwayFromTheCanvasOrOfNoSizeDrawNothing)
{
    for (const auto &[name, shape] : empty_cases())
        for (const uint16_t rotate : rotations) {
            Small_canvas canvas(rotate, Pixel_format::rgb565_wire);
            lcd2inch::shapes::draw(canvas.s, shape, Colour::white);
            // White on black: a single stored pixel would turn a dot into '#'.
            EXPECT_EQ(canvas.picture(), empty_picture) << name << ", rotation " << rotate;
            EXPECT_TRUE(canvas.said.empty()) << name;
        }
}

TEST(PlainShapes, APointIsExactlyItsPixel)
{
    // The four corners and one pixel inside: a rotation that mirrors or swaps the axes wrongly
    // moves a corner to another place or off the canvas.
    const Point points[] = {{0, 0}, {11, 0}, {0, 7}, {11, 7}, {5, 3}};
    for (const Point p : points)
        for (const uint16_t rotate : rotations) {
            Small_canvas canvas(rotate, Pixel_format::rgb565_wire);
            lcd2inch::shapes::point(canvas.s, p.x, p.y, Colour::white);
            // All 96 pixels are read, so a second store elsewhere fails as well as a missing one.
            for (int y = 0; y < HEIGHT; ++y)
                for (int x = 0; x < WIDTH; ++x)
                    EXPECT_EQ(canvas.at(x, y), x == p.x && y == p.y ? 0xFFFF : 0)
                        << "point " << p.x << "," << p.y << " rotation " << rotate;
        }
}

TEST(PlainShapes, TheWireFormatHoldsTheHighByteFirst)
{
    Small_canvas canvas(0, Pixel_format::rgb565_wire);
    lcd2inch::shapes::point(canvas.s, 2, 1, Colour(0x1234));
    // Read as unsigned char, which may look into any object, so the bytes are seen in memory order
    // whatever the machine's own order is.
    const auto *bytes = reinterpret_cast<const unsigned char *>(canvas.memory.data());
    // Unturned, drawn and native coordinates agree. With a stride of 15 the pixel (2, 1) is entry
    // 17, so its bytes are at 34 and 35.
    const std::size_t at = (1 * canvas.s.stride + 2) * 2;
    EXPECT_EQ(bytes[at], 0x12);
    EXPECT_EQ(bytes[at + 1], 0x34);
}

// The blend the test expects: each channel mixed in linear light by the
// library's conversion, the colour's alpha its weight.
uint16_t linear_mix(uint16_t under, Colour colour)
{
    // The RGB565 value is widened to 8 bits a channel first, because the conversion to linear
    // light works on such channels. The result goes back the same way: linear to sRGB, then packed
    // to RGB565.
    const Colour_Rgb below = Colour_rgb888(under);
    const double a = colour.a() / 255.0;
    const auto mix = [a](uint8_t canvas, uint8_t paint) {
        // At alpha 255 the weight a is 1 and the canvas drops out; at 0 the paint does.
        const double linear = Colour_to_linear(canvas) * (1 - a) + Colour_to_linear(paint) * a;
        // Rounded to the nearest step before the cast, which alone would cut the fraction off: 0.5
        // becomes 1, not 0.
        return Colour_to_srgb(static_cast<uint16_t>(std::lround(linear)));
    };
    return Colour_rgb565(mix(below.r, colour.r()), mix(below.g, colour.g()), mix(below.b, colour.b()));
}

TEST(PlainShapes, AlphaCompositesInLinearLight)
{
    // Black, white, a middle grey (15, 31, 15), full blue and full red, so that channels are mixed
    // upwards as well as downwards.
    const uint16_t unders[] = {0x0000, 0xFFFF, 0x7BEF, 0x001F, 0xF800};
    // The alphas include 1 and 254, the nearest to the ends that still need mixing, and 255, where
    // the paint replaces the canvas.
    const Colour colours[] = {Colour::rgb(255, 0, 0, 128), Colour::rgb(0, 255, 0, 1),
                              Colour::rgb(0, 0, 255, 254), Colour::rgb(200, 100, 50, 77),
                              Colour::rgb(255, 255, 255, 255)};
    for (const uint16_t under : unders)
        for (const Colour colour : colours)
            for (const Pixel_format format : formats) {
                Small_canvas canvas(1, format);
                lcd2inch::clear(canvas.s, under);
                // Covers columns and rows 2 to 4, so (3, 3) is its middle and (1, 1) touches its
                // corner from outside.
                lcd2inch::shapes::draw(canvas.s, boxed_shape(Kind::rectangle, 2, 2, 3, 3, true), colour);
                EXPECT_EQ(canvas.at(3, 3), linear_mix(under, colour))
                    << std::hex << under << " under alpha " << std::dec << int(colour.a());
                // The neighbour must keep its exact value: blending may not spill over the edge.
                EXPECT_EQ(canvas.at(1, 1), under);
            }
}

TEST(PlainShapes, AnAlphaShapePaintsEachPixelOnce)
{
    // Segments overlap at the corners and bevels; a filled polygon takes its
    // outline's pixels as well.
    const Shape overlapping[] = {
        polyline({{1, 6}, {5, 1}, {10, 6}, {1, 6}}, 3),
        polygon({{6, 0}, {9, 7}, {1, 2}, {11, 2}, {3, 7}}, true),
        arc(20, 300, true, false),
    };
    // Half transparent on purpose: a second coat of opaque white would look like the first,
    // whereas here it would give a third, lighter value.
    const Colour half = Colour::rgb(255, 255, 255, 128);
    for (const Shape &shape : overlapping) {
        Small_canvas canvas(0, Pixel_format::rgb565);
        lcd2inch::shapes::draw(canvas.s, shape, half);
        std::set<uint16_t> values;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                values.insert(canvas.at(x, y));
        // The sets must be equal, so both values have to occur: the bare canvas and one single
        // coat. Any further value means that a pixel was blended more than once or with another
        // weight.
        EXPECT_EQ(values, (std::set<uint16_t>{0, linear_mix(0, half)}));
    }
}

TEST(PlainShapes, AlphaZeroLeavesTheCanvas)
{
    Small_canvas canvas(2, Pixel_format::rgb565_wire);
    // A value whose two bytes differ, so a pixel written back with its bytes swapped would show as
    // 0x3412.
    lcd2inch::clear(canvas.s, 0x1234);
    lcd2inch::shapes::draw(canvas.s, boxed_shape(Kind::rectangle, 0, 0, WIDTH, HEIGHT, true),
                           Colour::rgb(255, 255, 255, 0));
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            EXPECT_EQ(canvas.at(x, y), 0x1234);
}

TEST(PlainShapes, AFilledBoxReachesTheCanvasLastRowAndColumn)
{
    Small_canvas canvas(3, Pixel_format::rgb565_wire);
    // Rows 5 to 7 over all 12 columns. The checks take the last pixel of the canvas, the first row
    // of the box and the row just above it, which must stay black.
    lcd2inch::shapes::draw(canvas.s, boxed_shape(Kind::rectangle, 0, HEIGHT - 3, WIDTH, 3, true), Colour::white);
    EXPECT_EQ(canvas.at(WIDTH - 1, HEIGHT - 1), 0xFFFF);
    EXPECT_EQ(canvas.at(0, HEIGHT - 3), 0xFFFF);
    EXPECT_EQ(canvas.at(0, HEIGHT - 4), 0);
}

}  // namespace
