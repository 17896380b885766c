// Sending only what changed (Display_changes) against sending the whole
// frame (Display), for each shape of change, on the stand-in with the
// panel model behind it, unpaced (virtual time, record and pictures off):
// the CPU a push of the changes takes over a whole push's. The goal is at
// most 1.0 for every shape. The Linux board's figures over the fake kernel
// come from `linux_calls changes SHAPE N` (make bench-report runs it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "board_io.h"
#include "lcd_2inch.h"
#include "standin/st7789.h"
#include "standin/standin.h"
#include "support/change_shapes.h"

namespace {

constexpr double GOAL = 1.0;

void power_up()
{
    standin::reset();  // record off, pictures off, virtual time
    Quiet_stdout quiet;
    Lcd_Init();
}

// The two frames in turn: every push sends the shape's change.
void BM_Changes(benchmark::State &state, const change_shapes::Shape *shape)
{
    power_up();
    const change_shapes::Frames f = [&] {
        Quiet_stdout quiet;
        return change_shapes::frames_of(*shape);
    }();
    const uint16_t *frames[2] = {f.plain.data(), f.drawn.data()};
    Display(frames[0]);
    int turn = 1;
    uint32_t bytes = 0;
    for (auto _ : state) {
        bytes = Display_changes(frames[turn]);
        benchmark::DoNotOptimize(bytes);
        turn ^= 1;
    }
    state.counters["bytes"] = bytes;
    Lcd_Window windows[LCD_MAX_WINDOWS];
    std::vector<uint16_t> copy = f.plain;
    state.counters["windows"] = Lcd_Find_Changes(f.drawn.data(), copy.data(), windows);
    if (standin::panel().misuse_total() != 0)
        state.SkipWithError("the panel model refused part of a push");
}

void BM_Whole(benchmark::State &state)
{
    power_up();
    const change_shapes::Frames f = [&] {
        Quiet_stdout quiet;
        return change_shapes::frames_of(change_shapes::SHAPES[0]);
    }();
    const uint16_t *frames[2] = {f.plain.data(), f.drawn.data()};
    int turn = 0;
    for (auto _ : state) {
        Display(frames[turn]);
        benchmark::ClobberMemory();
        turn ^= 1;
    }
}

int register_shapes()
{
    for (const change_shapes::Shape &shape : change_shapes::SHAPES)
        benchmark::RegisterBenchmark((std::string("BM_Changes/") + shape.name).c_str(), BM_Changes, &shape)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Whole", BM_Whole)->Unit(benchmark::kMicrosecond);
    return 0;
}
const int registered = register_shapes();

}  // namespace

int main(int argc, char **argv)
{
    const std::map<std::string, double> s = run_benchmarks(argc, argv);
    printf("\n");
    if (!s.count("BM_Whole"))
        return 0;
    for (const change_shapes::Shape &shape : change_shapes::SHAPES) {
        const std::string name = std::string("BM_Changes/") + shape.name;
        if (s.count(name))
            printf("changes of %s: %.2f us, a whole push %.2f us: %.2f x (goal at most %.1f x)\n", shape.name,
                   s.at(name) * 1e6, s.at("BM_Whole") * 1e6, s.at(name) / s.at("BM_Whole"), GOAL);
    }
    return 0;
}
