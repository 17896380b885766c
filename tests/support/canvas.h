// A frame buffer registered as the demo's canvas (240 x 320 native,
// rotation 3: 320 wide, 240 high), and ways to read it back.
#ifndef TESTS_SUPPORT_CANVAS_H
#define TESTS_SUPPORT_CANVAS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lcd_gui.h"

using Point = std::pair<int, int>;  // canvas (x, y)
using PointSet = std::set<Point>;

// Standard output of `work`, byte for byte.
std::string captured_stdout(const std::function<void()> &work);

// The colour stored at canvas (x, y) under rotation 3, read from the
// buffer's bytes (high byte first).
uint16_t canvas_colour(const std::vector<uint16_t> &frame, int x, int y);

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Registers the buffer with another native size or rotation.
    void register_buffer(uint16_t width, uint16_t height, uint16_t rotate);

    uint16_t colour(int x, int y) const { return canvas_colour(frame, x, y); }

    // Every canvas point whose colour differs from `background`.
    PointSet painted(uint16_t background = WHITE) const;

    // The buffer's bytes, as the panel would get them.
    const uint8_t *bytes() const { return reinterpret_cast<const uint8_t *>(frame.data()); }

    std::vector<uint16_t> frame = std::vector<uint16_t>(FRAME_ENTRIES);
};

#endif
