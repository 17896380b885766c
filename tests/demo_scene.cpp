// The demo's first screen drawn in-process on a white canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lcd_gui.h"
#include "main.h"
#include "support/canvas.h"

namespace {

class DemoScene : public CanvasTest {};

TEST_F(DemoScene, PrintsOnlyTheCaptionLine)
{
    std::string out = captured_stdout([] { Demo_draw_scene(); });
    EXPECT_EQ(out, "draw chinese:\xE1\xB0\xD3\xEC\xBE\xA7\xC6\xC1\r\n");
}

TEST_F(DemoScene, IsTheSameEveryTime)
{
    captured_stdout([] { Demo_draw_scene(); });
    const std::vector<uint16_t> first = frame;
    Gui_Clear(WHITE);
    captured_stdout([] { Demo_draw_scene(); });
    EXPECT_EQ(frame, first);
    // Drawn over itself it changes nothing either: every call paints
    // solid colours only.
    captured_stdout([] { Demo_draw_scene(); });
    EXPECT_EQ(frame, first);
}

}  // namespace
