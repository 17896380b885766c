// Drawing into the frame buffer: Gui_Clear beside memset over the same
// 153,600 bytes, and the demo scene's eight shapes (a point, three lines,
// two rectangles, two circles) on the white canvas beside one Gui_Clear,
// all in one run.
#include <benchmark/benchmark.h>

#include <cstring>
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

// The library's own fastest store of the same bytes; a fill of whole
// entries cannot beat it.
void BM_Memset(benchmark::State &state)
{
    unsigned char value = 0;
    for (auto _ : state) {
        memset(frame.data(), value++, FRAME_BYTES);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memset);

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
