// Drawing into the frame buffer: Gui_Clear beside std::fill over the same
// 76,800 entries, and the demo scene's eight shapes (a point, three lines,
// two rectangles, two circles) on the white canvas beside one Gui_Clear,
// all in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "lcd_gui.h"
#include "main.h"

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

void BM_GuiClear(benchmark::State &state)
{
    register_canvas();
    uint16_t colour = 0;
    for (auto _ : state) {
        Gui_Clear(colour++);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GuiClear);

void BM_StdFill(benchmark::State &state)
{
    uint16_t colour = 0;
    for (auto _ : state) {
        std::fill(frame.begin(), frame.end(), colour++);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StdFill);

// Every shape lies on the canvas, so nothing is printed; redrawing over
// the last round stores the same pixels as drawing on white would.
void BM_DemoShapes(benchmark::State &state)
{
    register_canvas();
    Gui_Clear(WHITE);
    for (auto _ : state) {
        Demo_draw_shapes();
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DemoShapes);

}  // namespace
