// The demo scene's eight shapes (a point, three lines, two rectangles, two
// circles) on the white canvas, beside one Gui_Clear of the same buffer.
#include <benchmark/benchmark.h>

#include <vector>

#include "lcd_gui.h"

namespace {

std::vector<uint16_t> frame(FRAME_ENTRIES);

void register_canvas()
{
    static bool done = false;
    if (!done) {
        Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
        done = true;
    }
}

void draw_demo_shapes()
{
    Gui_draw_point(20, 200, YELLOW, 18);
    Gui_draw_line(310, 175, 180, 190, BLUE, 1, 0);
    Gui_draw_line(310, 110, 230, 10, BLUE, 2, 1);
    Gui_draw_line(180, 195, 310, 215, RED, 2, 1);
    Gui_draw_rectangle(200, 210, 230, 235, BLUE, 1, 0);
    Gui_draw_rectangle(50, 200, 70, 230, YELLOW, 1, 1);
    Gui_draw_circle(110, 210, 20, RED, 1, 0);
    Gui_draw_circle(170, 220, 15, RED, 1, 1);
}

// Every shape lies on the canvas, so nothing is printed; redrawing over
// the last round stores the same pixels as drawing on white would.
void BM_DemoShapes(benchmark::State &state)
{
    register_canvas();
    Gui_Clear(WHITE);
    for (auto _ : state) {
        draw_demo_shapes();
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DemoShapes);

void BM_GuiClear(benchmark::State &state)
{
    register_canvas();
    for (auto _ : state) {
        Gui_Clear(WHITE);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GuiClear);

}  // namespace
