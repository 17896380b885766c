/*
 * Captures printed text and reads pixels back from the registered frame buffer, which each test
 * starts with cleared to white.
 */
#include "support/canvas.h"

#include <cstdio>

std::string captured_stdout(const std::function<void()> &work)
{
    // Text buffered earlier must go out first, or it would land in the capture.
    fflush(stdout);
    testing::internal::CaptureStdout();
    work();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

uint16_t canvas_colour(const std::vector<uint16_t> &frame, int x, int y)
{
    // Canvas columns are stored right to left, 240 entries each: (319, 0) is entry 0 and (0, 0) is
    // entry 76560.
    const size_t entry = size_t(319 - x) * 240 + size_t(y);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(frame.data() + entry);
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

void CanvasTest::SetUp()
{
    register_buffer(NATIVE_WIDTH, NATIVE_HEIGHT, 3);
    Gui_Clear(WHITE);
}

void CanvasTest::register_buffer(uint16_t width, uint16_t height, uint16_t rotate)
{
    captured_stdout([&] { Image_Init(frame.data(), width, height, rotate, 0); });
}

PointSet CanvasTest::painted(uint16_t background) const
{
    PointSet points;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (colour(x, y) != background)
                points.insert({x, y});
    return points;
}
