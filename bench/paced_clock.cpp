// What the SPI clock buys: a whole push with Display on the paced wire
// (LCDSIM_PACE=1) in real time, at the clocks a program asks for with
// Lcd_Set_Speed, against the 153,611 bytes x 8 / clock of a real link.
// "frames_a_second" is the most a program that pushes whole frames gets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "lcd_2inch.h"
#include "lcd_gui.h"
#include "lcd_lines.h"
#include "standin/standin.h"

namespace {

// Argument: the SPI clock in Hz.
void BM_PacedDisplayAtClock(benchmark::State &state)
{
    const auto speed = static_cast<uint32_t>(state.range(0));
    standin::reset();  // virtual time for the power-up's waits
    Lcd_Set_Speed(speed);
    Lcd_Set_Quiet(true);
    Lcd_Init();
    Lcd_Set_Quiet(false);
    standin::set_virtual_time(false);
    standin::set_paced_wire(true);
    std::vector<uint16_t> frame(FRAME_ENTRIES, Gui_buffer_entry(BLUE));

    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Display(frame.data());
        spent += Clock::now() - start;
    }
    const double seconds = std::chrono::duration<double>(spent).count() / double(state.iterations());
    state.counters["wire_ms"] = (11.0 + FRAME_BYTES) * 8 / speed * 1e3;
    state.counters["frame_ms"] = seconds * 1e3;
    state.counters["frames_a_second"] = 1 / seconds;
    Lcd_Set_Speed(LCD_SPI_SPEED);
    standin::reset();
}
BENCHMARK(BM_PacedDisplayAtClock)
    ->Arg(4000000)
    ->Arg(16000000)
    ->Arg(32000000)
    ->Arg(62500000)
    ->UseRealTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
