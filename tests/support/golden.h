// The one way a picture is held against its golden frame: pixel for pixel.
// When they differ, the actual picture and a difference picture (differing
// pixels red on a dimmed copy of the golden frame) are written as
// <label>-actual.png and <label>-diff.png, and the failure says how many
// pixels differ, the first of them, and where the two pictures are.
// A golden frame that is missing or unreadable is a failure too.
#ifndef TESTS_SUPPORT_GOLDEN_H
#define TESTS_SUPPORT_GOLDEN_H

#include <gtest/gtest.h>

#include <string>

#include "support/png_io.h"

// tests/golden/<name> in the source tree.
std::string golden_path(const std::string &name);

// The golden frame `name`; false with the reason in `error`.
bool read_golden(const std::string &name, RgbImage &golden, std::string &error);

// Compares `actual` with `expected` (read from `expected_path`); "" when
// every pixel is equal, else the message above, the two pictures written
// into `folder`. For programs without GoogleTest (the soak probe).
std::string picture_difference(const RgbImage &actual, const RgbImage &expected,
                               const std::string &expected_path, const std::string &folder,
                               const std::string &label);

// The assertion: `actual` against tests/golden/<golden>, the pictures of a
// difference written into the running test's scratch folder.
//   EXPECT_TRUE(matches_golden(frame, "scene.png", "frame-1"));
testing::AssertionResult matches_golden(const RgbImage &actual, const std::string &golden,
                                        const std::string &label);

// The same for a PNG file, e.g. a frame the stand-in wrote.
testing::AssertionResult png_matches_golden(const std::string &actual_path, const std::string &golden,
                                            const std::string &label);

// Frame n of a demo run in `dir` with LCDSIM_FRAMES=frames against
// tests/golden/<golden>, labelled <dir's name>-frame-<n>. Without libpng
// the stand-in writes no pictures and nothing is compared: the callers
// check the output and the wire as well.
void expect_run_frame(const std::string &dir, int n, const std::string &golden);

#endif
