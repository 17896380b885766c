// Points, lines, rectangles and circles: the points each shape tries, in
// order, and the pixels and lines they leave on the demo's canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lcd_gui.h"
#include "support/canvas.h"

namespace {

using Points = std::vector<Point>;

// Both corners are included, so block(19, 199, 36, 216) is the 18 x 18 square that a point of
// width 18 at (20, 200) leaves.
PointSet block(int x0, int y0, int x1, int y1)
{
    PointSet points;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            points.insert({x, y});
    return points;
}

// An outline one pixel thick with both corners included. The two loops each insert the four
// corners, and the set keeps them once, so frame_of(199, 209, 229, 234) holds 2 * 31 + 2 * 26 - 4
// = 110 pixels.
PointSet frame_of(int x0, int y0, int x1, int y1)
{
    PointSet points;
    for (int x = x0; x <= x1; ++x)
        points.insert({{x, y0}, {x, y1}});
    for (int y = y0; y <= y1; ++y)
        points.insert({{x0, y}, {x1, y}});
    return points;
}

// The texts are joined in the order given, and callers compare the result as a whole, so the
// refusals must come in the order the drawing tries its points. Coordinates are those passed to
// the drawing call, not the pixel one less.
std::string refused(const Points &points)
{
    std::string text;
    // The longest line here, with two five-digit coordinates, takes 47 characters and the closing
    // zero, so 64 leaves room and nothing is cut off.
    char line[64];
    for (const Point &p : points) {
        snprintf(line, sizeof line, "ERR:point out of screen area! x:%d y:%d\r\n", p.first, p.second);
        text += line;
    }
    return text;
}

const std::string LINE_REFUSED = "ERR:line point out of screen area!\r\n";
const std::string CENTRE_REFUSED = "ERR:circle center point out of screen area!\r\n";

class Drawing : public CanvasTest {
protected:
    // Every painted pixel must hold the colour drawn.
    PointSet painted_in(uint16_t drawn) const
    {
        // Handing the set back lets one comparison in the caller settle the places while the loop
        // settles the colour.
        PointSet points = painted();
        // EXPECT is needed here, since googletest's ASSERT macros return without a value and so
        // cannot stand in a function that returns one.
        for (const Point &p : points)
            EXPECT_EQ(colour(p.first, p.second), drawn) << p.first << ", " << p.second;
        return points;
    }

    // A multiple of 3, so that dotted patterns keep their phase.
    static constexpr uint16_t ORIGIN = 999;

    // The points a drawing tries, in order, as offsets from ORIGIN. On a
    // 65535 x 65535 canvas without rotation, a pixel far past the panel's
    // 240 x 320 is reported by Gui_set_pix instead of stored, so a point of
    // width 1 near ORIGIN shows as one line: its pixel (x - 1, y - 1).
    Points trace(const std::function<void()> &draw)
    {
        // Any drawing call inside draw sees this huge canvas, so a coordinate near ORIGIN passes
        // the canvas check and fails only at the panel's edge, where the line is printed.
        register_buffer(65535, 65535, 0);
        const std::string out = captured_stdout(draw);
        // The demo's registration must be back before painted() is called below, and before the
        // test that called trace draws on the canvas itself.
        register_buffer(NATIVE_WIDTH, NATIVE_HEIGHT, 3);

        Points points;
        const char *text = out.c_str();
        int x, y, used = 0;
        // %n stores how many characters were read and does not count towards the result, so 2
        // means that both coordinates matched, and used is the step to the next line.
        while (sscanf(text, "exceed screen area x:%d y:%d\r\n%n", &x, &y, &used) == 2 && used > 0) {
            // Undoes both shifts: a point at ORIGIN + 3 is reported as pixel 1001, and 1001 + 1 -
            // 999 gives 3 again.
            points.push_back({x + 1 - ORIGIN, y + 1 - ORIGIN});
            text += used;
            used = 0;
        }
        // Output of another kind, such as a refusal, ends the loop and is still in text here, so
        // it fails the test instead of shortening the trace unnoticed.
        EXPECT_STREQ(text, "") << "not a traced pixel";
        // A pixel that was stored printed no line, so it would be missing from the points
        // returned.
        EXPECT_TRUE(painted().empty()) << "a traced pixel reached the buffer";
        return points;
    }
};

using TwoCornerShape = void (*)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, int);

// One row of the table of walks. The line and rectangle functions share a signature, so a single
// pointer type serves for all of them.
struct Walk {
    const char *name;
    TwoCornerShape draw;
    uint16_t x0, y0, x1, y1;
    // Values other than 0 and 1 depend on the shape: with 2, Gui_line draws solid, while
    // Gui_draw_line and Gui_draw_rectangle draw nothing.
    int flag;  // dotted for lines, fill for rectangles
    // A vector and not a set, because order and repeats are part of what is checked: a rectangle's
    // outline tries its corners twice.
    Points points;
};

// Both end orders, the dotted forms, and the order of the rectangle's
// four edges and fill rows.
TEST_F(Drawing, ShapesTryTheirPointsInOrder)
{
    // Gui_line starts from the left or upper end whichever way the ends are given, and cuts rows
    // down: with slope 10/3, column 2 gives 6.67 and so row 6. Its dots fall on multiples of 3 for
    // upright and level lines, and on each third column from the left end for sloped ones.
    // Gui_draw_line starts at the first end given and, when dotted, keeps the third, sixth and
    // further third points, so 0 to 6 leaves 2 and 5 but 6 to 0 leaves 4 and 1.
    const Walk walks[] = {
        {"slope 10/3", Gui_line, 0, 0, 3, 10, 0, {{0, 0}, {1, 3}, {2, 6}, {3, 10}}},
        {"slope 10/3 reversed", Gui_line, 3, 10, 0, 0, 0, {{0, 0}, {1, 3}, {2, 6}, {3, 10}}},
        {"slope -10/3", Gui_line, 0, 10, 3, 0, 0, {{0, 10}, {1, 6}, {2, 3}, {3, 0}}},
        {"slope -10/3 reversed", Gui_line, 3, 0, 0, 10, 0, {{0, 10}, {1, 6}, {2, 3}, {3, 0}}},
        {"dotted 2 is solid", Gui_line, 3, 10, 0, 0, 2, {{0, 0}, {1, 3}, {2, 6}, {3, 10}}},
        {"one place", Gui_line, 4, 4, 4, 4, 0, {{4, 4}}},
        {"one place dotted, row 4", Gui_line, 4, 4, 4, 4, 1, {}},
        {"one place dotted, row 3", Gui_line, 4, 3, 4, 3, 1, {{4, 3}}},
        {"vertical from the upper end", Gui_line, 2, 7, 2, 4, 0, {{2, 4}, {2, 5}, {2, 6}, {2, 7}}},
        {"vertical dotted", Gui_line, 2, 7, 2, 1, 1, {{2, 3}, {2, 6}}},
        {"vertical dotted reversed", Gui_line, 2, 1, 2, 7, 1, {{2, 3}, {2, 6}}},
        {"horizontal dotted", Gui_line, 1, 4, 9, 4, 1, {{3, 4}, {6, 4}, {9, 4}}},
        {"horizontal dotted reversed", Gui_line, 9, 4, 1, 4, 1, {{3, 4}, {6, 4}, {9, 4}}},
        {"sloped dotted", Gui_line, 1, 1, 10, 4, 1, {{1, 1}, {4, 2}, {7, 3}, {10, 4}}},
        {"sloped dotted reversed", Gui_line, 10, 4, 1, 1, 1, {{1, 1}, {4, 2}, {7, 3}, {10, 4}}},

        {"shallow", Gui_draw_line, 0, 0, 4, 2, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"shallow reversed", Gui_draw_line, 4, 2, 0, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {"steep", Gui_draw_line, 0, 0, 2, 4, 0, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {"dotted by point number", Gui_draw_line, 0, 0, 6, 0, 1, {{2, 0}, {5, 0}}},
        {"dotted by point number reversed", Gui_draw_line, 6, 0, 0, 0, 1, {{4, 0}, {1, 0}}},
        {"one place", Gui_draw_line, 3, 3, 3, 3, 0, {{3, 3}}},
        {"one place dotted", Gui_draw_line, 3, 3, 3, 3, 1, {}},
        {"dotted 2 draws nothing", Gui_draw_line, 0, 0, 4, 2, 2, {}},

        {"outline: top, left, bottom, right",
         Gui_draw_rectangle, 0, 0, 3, 2, 0,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}, {0, 1}, {0, 2},
          {0, 2}, {1, 2}, {2, 2}, {3, 2}, {3, 0}, {3, 1}, {3, 2}}},
        {"outline from the other corner",
         Gui_draw_rectangle, 3, 2, 0, 0, 0,
         {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {3, 0}, {3, 1}, {3, 2},
          {0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}, {0, 1}, {0, 2}}},
        {"flat outline",
         Gui_draw_rectangle, 0, 1, 3, 1, 0,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 1}}},
        {"fill leaves the last row", Gui_draw_rectangle, 0, 0, 2, 2, 1,
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"fill right to left", Gui_draw_rectangle, 2, 0, 0, 2, 1,
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"fill of one row", Gui_draw_rectangle, 0, 2, 2, 2, 1, {}},
        {"fill upside down", Gui_draw_rectangle, 0, 2, 2, 0, 1, {}},
        {"fill 2", Gui_draw_rectangle, 0, 0, 2, 2, 2, {}},
    };
    for (const Walk &w : walks) {
        SCOPED_TRACE(w.name);
        const Points points = trace([&] {
            // Width 1 makes each point a single pixel and so a single line of output. The sums are
            // int and narrow to 16 bits in the call, which loses nothing at these sizes.
            w.draw(ORIGIN + w.x0, ORIGIN + w.y0, ORIGIN + w.x1, ORIGIN + w.y1, BLACK, 1, w.flag);
        });
        EXPECT_EQ(points, w.points);
    }
}

TEST_F(Drawing, TheDemosLongLines)
{
    const Points solid = trace([] { Gui_draw_line(ORIGIN + 310, ORIGIN + 175, ORIGIN + 180, ORIGIN + 190, BLUE, 1, 0); });
    // Columns 310 down to 180 make 131 points. ASSERT stops the test here because begin() + 3 and
    // back() below need a vector that is long enough.
    ASSERT_EQ(solid.size(), 131u);
    EXPECT_EQ(Points(solid.begin(), solid.begin() + 3), (Points{{310, 175}, {309, 175}, {308, 175}}));
    EXPECT_EQ(solid.back(), Point(180, 190));

    const Points dotted = trace([] { Gui_draw_line(ORIGIN + 310, ORIGIN + 110, ORIGIN + 230, ORIGIN + 10, BLUE, 1, 1); });
    // The longer side runs from row 110 to row 10, which is 101 points, and a dot at each third
    // one makes 33. The first dot is two steps in, at row 108, and the last is 98 steps in, at row
    // 12.
    ASSERT_EQ(dotted.size(), 33u);
    EXPECT_EQ(dotted.front(), Point(308, 108));
    EXPECT_EQ(dotted.back(), Point(232, 12));
}

// The eight images of each octant point, in drawing order.
Points mirrored(const Points &octant)
{
    Points points;
    for (const Point &p : octant) {
        const int a = p.first, b = p.second;
        // Repeats are kept on purpose: for (0, 20) the eight images are only four places, each
        // listed twice, just as the circle draws them.
        points.insert(points.end(), {{a, b}, {b, a}, {-a, b}, {-b, a}, {-a, -b}, {-b, -a}, {a, -b}, {b, -a}});
    }
    return points;
}

struct Circle {
    uint16_t radius;
    int fill;
    // Runs from (0, radius) for as long as the first offset stays below the second, so radius 20
    // ends at (13, 15) and radius 0 has no point at all.
    Points octant;  // the outline's, as offsets from the centre
};

TEST_F(Drawing, CircleOutlinesWalkOneOctantEightWays)
{
    const Circle circles[] = {
        {20, 0, {{0, 20}, {1, 20}, {2, 20}, {3, 20}, {4, 20}, {5, 19}, {6, 19},
                 {7, 19}, {8, 18}, {9, 18}, {10, 17}, {11, 17}, {12, 16}, {13, 15}}},
        {15, 0, {{0, 15}, {1, 15}, {2, 15}, {3, 15}, {4, 14}, {5, 14}, {6, 14},
                 {7, 13}, {8, 13}, {9, 12}, {10, 11}}},
        {1, 0, {{0, 1}}},
        {0, 0, {}},
        {20, 2, {}},
    };
    for (const Circle &c : circles) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " fill " << c.fill);
        // With the centre at ORIGIN, the offsets that trace returns are already offsets from the
        // centre.
        const Points points = trace([&] { Gui_draw_circle(ORIGIN, ORIGIN, c.radius, BLACK, 1, c.fill); });
        EXPECT_EQ(points, mirrored(c.octant));
    }
}

TEST_F(Drawing, CirclesDrawSomePlacesMoreThanOnce)
{
    const Points outline = trace([] { Gui_draw_circle(ORIGIN, ORIGIN, 20, BLACK, 1, 0); });
    // 14 octant points times 8 images. The four places on the axes come up twice, which leaves 108
    // different ones below.
    EXPECT_EQ(outline.size(), 112u);
    EXPECT_EQ(PointSet(outline.begin(), outline.end()).size(), 108u);
    // The octant stops at (13, 15) and its mirror image goes on from (15, 13), so the outline
    // skips row and column 14 on both sides of the centre.
    for (const Point &p : outline)
        EXPECT_TRUE(p.first != 14 && p.first != -14 && p.second != 14 && p.second != -14);

    const Points filled = trace([] { Gui_draw_circle(ORIGIN, ORIGIN, 15, BLACK, 1, 1); });
    // 856 tries land on 749 places. Those are the outline's row spans added up: 31 for the centre
    // row and 359 for the rows on either side of it.
    EXPECT_EQ(filled.size(), 856u);
    EXPECT_EQ(PointSet(filled.begin(), filled.end()).size(), 749u);
}

// Row by row, the filled circle spans its outline from the leftmost point to
// the rightmost, centre included.
TEST_F(Drawing, AFilledCircleSpansItsOutline)
{
    const Points outline = trace([] { Gui_draw_circle(ORIGIN, ORIGIN, 15, BLACK, 1, 0); });
    // Maps a row's offset from the centre to its leftmost and rightmost outline point.
    std::map<int, std::pair<int, int>> rows;
    for (const Point &p : outline) {
        // emplace leaves an existing row as it is and returns its position either way, so the two
        // lines below widen a new or an old span alike.
        auto found = rows.emplace(p.second, std::make_pair(p.first, p.first));
        found.first->second.first = std::min(found.first->second.first, p.first);
        found.first->second.second = std::max(found.first->second.second, p.first);
    }
    // A point of width 1 at (x, y) paints pixel (x - 1, y - 1), hence the 1 taken off both centre
    // coordinates.
    PointSet expected;
    for (const auto &row : rows)
        for (int dx = row.second.first; dx <= row.second.second; ++dx)
            expected.insert({170 - 1 + dx, 220 - 1 + row.first});

    // The disc covers columns 154 to 184 and rows 204 to 234, inside the 320 x 240 canvas, so no
    // part of the expected set is clipped.
    Gui_draw_circle(170, 220, 15, RED, 1, 1);
    EXPECT_EQ(painted_in(RED), expected);
}

// A double product and a separate sum put the end of this line on row 1;
// one fused rounding would drop it to row 0.
TEST_F(Drawing, SlopedRowsRoundTheProductAndTheSumApart)
{
    // The slope is -5/3, so columns 3 to 6 give rows 6, 4.33, 2.67 and 1, cut to 6, 4, 2 and 1;
    // the pixels are one less both ways. An end on row 0 would paint nothing, and {5, 0} would be
    // missing.
    const PointSet expected = {{2, 5}, {3, 3}, {4, 1}, {5, 0}};
    Gui_line(3, 6, 6, 1, BLACK, 1, 0);
    EXPECT_EQ(painted_in(BLACK), expected);
    // Without this the first line's pixels would still be there and would satisfy the second check
    // even if the reversed line drew nothing.
    Gui_Clear(WHITE);
    Gui_line(6, 1, 3, 6, BLACK, 1, 0);
    EXPECT_EQ(painted_in(BLACK), expected);
}

// One drawing call with the exact set of pixels and the exact text it must leave; an empty set or
// string means that nothing at all may appear.
struct OnCanvas {
    const char *name;
    std::function<void()> draw;
    PointSet pixels;
    std::string out;
};

// What each operation leaves on the 320 x 240 canvas: the square's offset,
// clipping at the edges, and one line per refusal.
TEST_F(Drawing, PixelsAndLinesOnTheDemosCanvas)
{
    // A point's square starts one pixel up and left of its coordinates, so width 2 at the origin
    // leaves only (0, 0). Gui_line, rectangles and circles check their ends or centre first and
    // refuse the whole shape with one line, even for a fill of 2. Gui_draw_line refuses point by
    // point, and only points it would draw: of the dotted walk from 318 to 323, 320 is painted,
    // 323 is refused and the rest stay silent.
    const OnCanvas cases[] = {
        {"point of width 18", [] { Gui_draw_point(20, 200, YELLOW, 18); }, block(19, 199, 36, 216), ""},
        {"point of width 1", [] { Gui_draw_point(5, 5, YELLOW, 1); }, {{4, 4}}, ""},
        {"point of width 0", [] { Gui_draw_point(5, 5, YELLOW, 0); }, {}, ""},
        {"point at the origin", [] { Gui_draw_point(0, 0, YELLOW, 1); }, {}, ""},
        {"point of width 2 at the origin", [] { Gui_draw_point(0, 0, YELLOW, 2); }, {{0, 0}}, ""},
        {"point on the far corner", [] { Gui_draw_point(320, 240, YELLOW, 3); }, {{319, 239}}, ""},
        {"point past the right edge", [] { Gui_draw_point(321, 10, YELLOW, 1); }, {}, refused({{321, 10}})},
        {"point past the bottom edge", [] { Gui_draw_point(10, 241, YELLOW, 1); }, {}, refused({{10, 241}})},
        {"point left of the canvas", [] { Gui_draw_point(65535, 0, YELLOW, 1); }, {}, refused({{65535, 0}})},
        {"widest point", [] { Gui_draw_point(300, 5, YELLOW, 65535); }, block(299, 4, 319, 239), ""},

        {"line past the right edge", [] { Gui_line(0, 0, 321, 0, YELLOW, 1, 0); }, {}, LINE_REFUSED},
        {"line past the bottom edge", [] { Gui_line(5, 241, 5, 0, YELLOW, 1, 0); }, {}, LINE_REFUSED},
        {"line on the far corner", [] { Gui_line(320, 240, 320, 240, YELLOW, 1, 0); }, {{319, 239}}, ""},
        {"walk over the edge", [] { Gui_draw_line(318, 5, 323, 5, YELLOW, 1, 0); },
         {{317, 4}, {318, 4}, {319, 4}}, refused({{321, 5}, {322, 5}, {323, 5}})},
        {"dotted walk over the edge", [] { Gui_draw_line(318, 5, 323, 5, YELLOW, 1, 1); },
         {{319, 4}}, refused({{323, 5}})},
        {"undrawn walk over the edge", [] { Gui_draw_line(318, 5, 323, 5, YELLOW, 1, 2); }, {}, ""},

        {"demo outline", [] { Gui_draw_rectangle(200, 210, 230, 235, YELLOW, 1, 0); },
         frame_of(199, 209, 229, 234), ""},
        {"demo fill", [] { Gui_draw_rectangle(50, 200, 70, 230, YELLOW, 1, 1); }, block(49, 199, 69, 228), ""},
        {"rectangle past the edge", [] { Gui_draw_rectangle(0, 0, 321, 10, YELLOW, 1, 1); }, {}, LINE_REFUSED},
        {"rectangle of fill 2 past the edge", [] { Gui_draw_rectangle(0, 0, 321, 10, YELLOW, 1, 2); },
         {}, LINE_REFUSED},

        {"circle past the edge", [] { Gui_draw_circle(321, 10, 5, YELLOW, 1, 0); }, {}, CENTRE_REFUSED},
        {"circle of fill 2", [] { Gui_draw_circle(100, 100, 20, YELLOW, 1, 2); }, {}, ""},
        {"circle of fill 2 past the edge", [] { Gui_draw_circle(10, 241, 20, YELLOW, 1, 2); }, {}, CENTRE_REFUSED},
    };
    for (const OnCanvas &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a blank canvas, or the pixels of the case before would count as
        // its own.
        Gui_Clear(WHITE);
        EXPECT_EQ(captured_stdout(c.draw), c.out);
        EXPECT_EQ(painted_in(YELLOW), c.pixels);
    }
}

// Points left of and above the canvas wrap to 16-bit values near 65535 and
// are refused one by one.
TEST_F(Drawing, ACircleOverTheCornerPrintsItsWrappedPoints)
{
    // With the centre at 5 and radius 10, the offset -10 gives -5, which is 65531 in 16 bits. The
    // first four lines come from octant point (0, 10), whose images left of and above the canvas
    // are two places tried twice. Images that stay on the canvas print nothing.
    const std::string expected = refused({
        {65531, 5},     {5, 65531},     {65531, 5},     {5, 65531},     {65531, 6},
        {4, 65531},     {65531, 4},     {6, 65531},     {65531, 7},     {3, 65531},
        {65531, 3},     {7, 65531},     {65531, 8},     {2, 65531},     {65531, 2},
        {8, 65531},     {65532, 9},     {1, 65532},     {65532, 1},     {9, 65532},
        {65532, 10},    {0, 65532},     {65532, 0},     {10, 65532},    {65535, 13},
        {65533, 11},    {65535, 65533}, {65533, 65535}, {11, 65533},    {13, 65535},
    });
    EXPECT_EQ(captured_stdout([] { Gui_draw_circle(5, 5, 10, RED, 1, 0); }), expected);
}

}  // namespace
