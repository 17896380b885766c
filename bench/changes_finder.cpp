// Finding the changes (Lcd_Find_Changes, what Display_changes does before
// it sends) against the memory's own speed: a frame that did not change
// against one memcmp of the 153,600 bytes, a frame that changed entirely
// (every pixel, so that the copy is written whole) against one memcpy. The
// goal is at most 3 x each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "bench_support.h"
#include "lcd_2inch.h"
#include "lcd_gui.h"

namespace {

constexpr double GOAL = 3.0;

std::vector<uint16_t> pattern(uint32_t seed)
{
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint16_t>((i + seed) * 2654435761u >> 11);
    return frame;
}

void BM_FindUnchanged(benchmark::State &state)
{
    const std::vector<uint16_t> frame = pattern(1);
    std::vector<uint16_t> copy = frame;
    Lcd_Window windows[LCD_MAX_WINDOWS];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Lcd_Find_Changes(frame.data(), copy.data(), windows));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FindUnchanged);

void BM_Memcmp(benchmark::State &state)
{
    const std::vector<uint16_t> frame = pattern(1);
    const std::vector<uint16_t> copy = frame;
    for (auto _ : state) {
        benchmark::DoNotOptimize(memcmp(frame.data(), copy.data(), FRAME_BYTES));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcmp);

// Two frames that differ in every pixel, taken in turn: each call finds
// every row changed and brings the copy to the other frame.
void BM_FindAllChanged(benchmark::State &state)
{
    const std::vector<uint16_t> frames[2] = {pattern(1), pattern(2)};
    for (size_t i = 0; i < FRAME_ENTRIES; ++i)
        if (frames[0][i] == frames[1][i])
            state.SkipWithError("the two frames share a pixel");
    std::vector<uint16_t> copy = frames[1];
    Lcd_Window windows[LCD_MAX_WINDOWS];
    int turn = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Lcd_Find_Changes(frames[turn].data(), copy.data(), windows));
        benchmark::ClobberMemory();
        turn ^= 1;
    }
}
BENCHMARK(BM_FindAllChanged);

void BM_Memcpy(benchmark::State &state)
{
    const std::vector<uint16_t> frames[2] = {pattern(1), pattern(2)};
    std::vector<uint16_t> copy(FRAME_ENTRIES);
    int turn = 0;
    for (auto _ : state) {
        memcpy(copy.data(), frames[turn].data(), FRAME_BYTES);
        benchmark::ClobberMemory();
        turn ^= 1;
    }
}
BENCHMARK(BM_Memcpy);

}  // namespace

int main(int argc, char **argv)
{
    const std::map<std::string, double> s = run_benchmarks(argc, argv);
    const auto ratio = [&](const char *what, const char *finder, const char *yardstick, const char *name) {
        if (s.count(finder) && s.count(yardstick))
            printf("%s: %.2f us, %s %.2f us: %.2f x (goal at most %.0f x)\n", what, s.at(finder) * 1e6,
                   name, s.at(yardstick) * 1e6, s.at(finder) / s.at(yardstick), GOAL);
    };
    printf("\n");
    ratio("finding the changes of an unchanged frame", "BM_FindUnchanged", "BM_Memcmp", "memcmp");
    ratio("finding the changes of a frame changed entirely", "BM_FindAllChanged", "BM_Memcpy", "memcpy");
    return 0;
}
