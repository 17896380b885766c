// A canvas in the machine's own RGB565 pushed whole: the panel swaps each
// entry into the wire's order as it copies the rows into its transfer
// buffer. Against a push of the demo's canvas, whose entries are the
// wire's already and are copied as they are, and against one memcpy of
// the frame's 153,600 bytes. The goal is at most 1.5 x the memcpy; the
// bus sends nothing, so the copies are what is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "lcd2inch/lcd2inch.hpp"
#include "lcd2inch/panel_driver.hpp"

namespace {

constexpr double GOAL = 1.5;

class Null_bus final : public lcd2inch::Bus {
public:
    lcd2inch::Result<void> start(uint32_t) override { return {}; }
    void command(uint8_t, const uint8_t *, std::size_t) override {}
    void begin_pixels() override {}
    bool send_pixels(uint8_t *bytes, std::size_t) override
    {
        benchmark::DoNotOptimize(bytes);
        return true;
    }
    void end_pixels() override {}
    void deselect() override {}
    void set_reset(bool) override {}
    void set_backlight(int) override {}
    void wait(uint32_t) override {}
    uint64_t failed_transfers() const override { return 0; }
};

void fill(lcd2inch::Canvas &canvas)
{
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            canvas.set_pixel(x, y, lcd2inch::Colour(static_cast<uint16_t>(x * 37 + y * 101)));
}

void push(benchmark::State &state, lcd2inch::Canvas canvas)
{
    fill(canvas);
    Null_bus bus;
    // Rows a transfer as many as spidev's buffer takes, so that the copies
    // and not the calls are what is timed.
    lcd2inch::Panel_driver driver(bus, lcd2inch::default_model(), 4000000, 8);
    for (auto _ : state) {
        driver.show(canvas.surface());
        benchmark::ClobberMemory();
    }
}

void BM_PushOwnOrder(benchmark::State &state)
{
    push(state, lcd2inch::Canvas::make(320, 240, lcd2inch::Rotation::three_quarters).value());
}
BENCHMARK(BM_PushOwnOrder);

void BM_PushWireOrder(benchmark::State &state)
{
    push(state, lcd2inch::Canvas::make(lcd2inch::Rotation::three_quarters).value());
}
BENCHMARK(BM_PushWireOrder);

void BM_Memcpy(benchmark::State &state)
{
    const std::vector<uint8_t> frame(153600, 0x5A);
    std::vector<uint8_t> copy(frame.size());
    for (auto _ : state) {
        memcpy(copy.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

}  // namespace

int main(int argc, char **argv)
{
    const std::map<std::string, double> s = run_benchmarks(argc, argv);
    printf("\n");
    for (const char *name : {"BM_PushOwnOrder", "BM_PushWireOrder"})
        if (s.count(name) && s.count("BM_Memcpy"))
            printf("%s: %.2f us, memcpy of the frame %.2f us: %.2f x (goal at most %.1f x)\n", name,
                   s.at(name) * 1e6, s.at("BM_Memcpy") * 1e6, s.at(name) / s.at("BM_Memcpy"), GOAL);
    return 0;
}
