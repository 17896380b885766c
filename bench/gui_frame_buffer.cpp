// Gui_Clear over the whole buffer beside std::fill over the same entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "lcd_gui.h"

namespace {

std::vector<uint16_t> frame(FRAME_ENTRIES);

// Google Benchmark may call a benchmark function several times while it settles on an iteration
// count; the static flag keeps Image_Init to the first call.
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
        // The colour changes each round, so no pass stores what the last one left; after 65535 it
        // wraps to 0.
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

}  // namespace
