// The touch's three-point calibration: the transform from three targets
// against one the test works out by hand, its file, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "lcd2inch/input.hpp"
#include "support/scratch.h"

namespace {

using lcd2inch::Calibration;
using lcd2inch::Point;

// A resistive screen's 12-bit readings, turned and mirrored against the
// glass: native x grows with raw Y, native y falls with raw X.
// x = 0.06 Y - 12, y = -0.08 X + 330 (with a little shear, 0.001 X).
constexpr double A = 0.001, B = 0.06, C = -12, D = -0.08, E = 0, F = 330;

// Rounds to the nearest pixel, as Calibration::apply() is expected to. Raw (1000, 600) gives x = 1
// + 36 - 12 = 25 and y = -80 + 330 = 250. Nothing is clamped to a panel, so raw (0, 0) gives (-12,
// 330).
Point truth(int X, int Y) { return {int(std::lround(A * X + B * Y + C)), int(std::lround(D * X + E * Y + F))}; }

TEST(InputCalibration, ThreeTargetsGiveTheAffineTransform)
{
    // Readings where the transform lands on whole pixels.
    const std::array<Point, 3> raw = {Point{1000, 600}, Point{3000, 3800}, Point{2000, 1500}};
    // The three targets come out at (25, 250), (219, 90) and (80, 170) before any rounding. A raw
    // point whose result had a fraction would be rounded by truth(), and the coefficients solved
    // from it would miss the tolerances below.
    std::array<Point, 3> native;
    for (int i = 0; i < 3; ++i)
        native[size_t(i)] = truth(raw[size_t(i)].x, raw[size_t(i)].y);
    auto c = Calibration::from_targets(native, raw);
    ASSERT_TRUE(c) << c.error().reason;
    // The offsets c and f get a wider tolerance than the factors, as they are larger numbers and
    // take up the error of factors multiplied by readings in the thousands.
    EXPECT_NEAR(c->a, A, 1e-12);
    EXPECT_NEAR(c->b, B, 1e-12);
    EXPECT_NEAR(c->c, C, 1e-9);
    EXPECT_NEAR(c->d, D, 1e-12);
    EXPECT_NEAR(c->e, E, 1e-12);
    EXPECT_NEAR(c->f, F, 1e-9);
    // None of these is a target, so they check the transform between and beyond the three touches.
    // (4095, 4095) gives (237.795, 2.4), rounded to (238, 2).
    for (const Point p : {Point{0, 0}, Point{4095, 4095}, Point{1234, 3210}})
        EXPECT_EQ(c->apply(p.x, p.y), truth(p.x, p.y)) << p.x << "," << p.y;
}

TEST(InputCalibration, TouchesOnOneLineAreRefused)
{
    // The targets themselves form a proper triangle. Only the raw readings, all with X = Y, are at
    // fault: they leave the six coefficients without a single solution.
    const std::array<Point, 3> native = {Point{24, 32}, Point{215, 160}, Point{120, 287}};
    const auto c = Calibration::from_targets(native, {Point{100, 100}, Point{200, 200}, Point{300, 300}});
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().reason, "the three touches lie on one line: touch each target in turn");
}

TEST(InputCalibration, FileKeepsEveryNumberExactly)
{
    const std::string path = scratch_folder() + "/touch.cal";
    // 0.1 and -1/3 have no exact binary or short decimal form, so a file written with too few
    // digits would fail the exact comparisons below.
    const Calibration c{0.1, -1.0 / 3, 7.25, 1e-7, 0.0625, -319.5};
    ASSERT_TRUE(c.write(path));
    std::ifstream in(path);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "lcd2inch-calibration 1");
    const auto back = Calibration::read(path);
    ASSERT_TRUE(back) << back.error().reason;
    EXPECT_EQ(back->a, c.a);
    EXPECT_EQ(back->b, c.b);
    EXPECT_EQ(back->c, c.c);
    EXPECT_EQ(back->d, c.d);
    EXPECT_EQ(back->e, c.e);
    EXPECT_EQ(back->f, c.f);
}

TEST(InputCalibration, MalformedFilesAreRefusedWithTheLine)
{
    const struct {
        const char *text;
        const char *why;
    } cases[] = {
        {"", "line 1 is not \"lcd2inch-calibration 1\""},
        {"lcd2inch-calibration 2\n1 0 0 0 1 0\n", "line 1 is not \"lcd2inch-calibration 1\""},
        {"lcd2inch-calibration 1\n", "line 2, the six numbers, is missing"},
        {"lcd2inch-calibration 1\n1 0 0 0 1\n", "line 2 is not six numbers \"a b c d e f\""},
        {"lcd2inch-calibration 1\n1 0 0 0 1 0 9\n", "line 2 is not six numbers \"a b c d e f\""},
        {"lcd2inch-calibration 1\n1 0 nan 0 1 0\n", "line 2 is not six numbers \"a b c d e f\""},
        {"lcd2inch-calibration 1\n1 0 0 0 1 0\nmore\n", "more than two lines"},
    };
    const std::string path = scratch_folder() + "/bad.cal";
    for (const auto &c : cases) {
        // The temporary stream truncates the last case's text and closes at the end of the
        // statement, so read() finds this case complete.
        std::ofstream(path) << c.text;
        const auto read = Calibration::read(path);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().reason, "calibration " + path + ": " + c.why);
    }
}

}  // namespace
