// One canvas blitted whole onto another of the same size, format and
// rotation (the demo's 320 x 240, unclipped, no key or mask), beside a
// memcpy of the same 153,600 bytes, the least such a copy costs. Prints
// the ratio (the goal: at most 1.5), and the same for a part of 200 x 150
// against memcpy of its rows, and for a blit between rotations, which goes
// pixel by pixel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "lcd2inch/lcd2inch.hpp"

namespace {

using lcd2inch::Canvas;

Canvas &source()
{
    static Canvas canvas = [] {
        Canvas made = Canvas::make().value();
        for (int y = 0; y < made.height(); ++y)
            for (int x = 0; x < made.width(); ++x)
                made.set_pixel(x, y, lcd2inch::Colour(uint16_t(x * 31 + y * 7)));
        return made;
    }();
    return canvas;
}

Canvas &target()
{
    static Canvas canvas = Canvas::make().value();
    return canvas;
}

void blit_whole(benchmark::State &state)
{
    for (auto _ : state) {
        (void)target().blit(source(), 0, 0);
        benchmark::DoNotOptimize(target().data());
        benchmark::ClobberMemory();
    }
}

void memcpy_whole(benchmark::State &state)
{
    volatile std::size_t bytes = std::size_t(lcd2inch::frame_entries) * 2;
    for (auto _ : state) {
        memcpy(target().data(), source().data(), bytes);
        benchmark::DoNotOptimize(target().data());
        benchmark::ClobberMemory();
    }
}

void blit_part(benchmark::State &state)
{
    lcd2inch::Blit part;
    part.rect = lcd2inch::Rect{60, 40, 200, 150};
    for (auto _ : state) {
        (void)target().blit(source(), 10, 20, part);
        benchmark::DoNotOptimize(target().data());
        benchmark::ClobberMemory();
    }
}

// Turned three quarters, the part's 200 canvas columns are 200 native rows
// of 150 entries: from native row 60, column 40, to row 110, column 20.
void memcpy_part(benchmark::State &state)
{
    // The row's size through a volatile, as the blit has it: a constant
    // one is inlined by the compiler as a string move, slower than the
    // library's memcpy.
    volatile std::size_t row_bytes = 150 * 2;
    uint16_t *to = target().data() + 110 * 240 + 20;
    const uint16_t *from = source().data() + 60 * 240 + 40;
    for (auto _ : state) {
        for (std::size_t row = 0; row < 200; ++row)
            memcpy(to + row * 240, from + row * 240, row_bytes);
        benchmark::DoNotOptimize(target().data());
        benchmark::ClobberMemory();
    }
}

void blit_between_rotations(benchmark::State &state)
{
    static Canvas upright = Canvas::make(320, 240, lcd2inch::Rotation::none).value();
    for (auto _ : state) {
        (void)upright.blit(source(), 0, 0);
        benchmark::DoNotOptimize(upright.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(blit_whole)->Unit(benchmark::kMicrosecond);
BENCHMARK(memcpy_whole)->Unit(benchmark::kMicrosecond);
BENCHMARK(blit_part)->Unit(benchmark::kMicrosecond);
BENCHMARK(memcpy_part)->Unit(benchmark::kMicrosecond);
BENCHMARK(blit_between_rotations)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    const auto seconds = run_benchmarks(argc, argv);
    const double whole = microseconds(seconds, "blit_whole"), copy = microseconds(seconds, "memcpy_whole");
    const double part = microseconds(seconds, "blit_part"), rows = microseconds(seconds, "memcpy_part");
    if (whole > 0 && copy > 0)
        printf("blit over memcpy, the whole canvas: %.2f (goal: at most 1.5)\n", whole / copy);
    if (part > 0 && rows > 0)
        printf("blit over memcpy, a 200 x 150 part: %.2f\n", part / rows);
    return 0;
}
