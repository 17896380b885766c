// The paced wire (LCDSIM_PACE=1) in real time: how long a whole push takes
// at each of the driver's wire settings, the SPI clock and the rows a
// transfer, against the bytes x 8 / clock that the frame's 153,611 bytes
// (the window's 11 and the pixels) need on a real link. The default setting
// is pushed by the driver's own Display; the others send the same bytes in
// the transfers that setting makes. "x_wire" is the measured time over the
// wire's own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "board_io.h"
#include "lcd_2inch.h"
#include "standin/standin.h"

namespace {

constexpr int FRAME_BYTES = 153600;
constexpr int ROW_BYTES = 480;

void send_byte(bool dc, uint8_t byte)
{
    digitalWrite(LCD_CS, 0);
    digitalWrite(LCD_DC, dc);
    wiringPiSPIDataRW(LCD_SPI_CHANNEL, &byte, 1);
    if (dc)
        digitalWrite(LCD_CS, 1);
}

void power_up(int speed)
{
    standin::reset();  // record off, pictures off
    standin::set_virtual_time(false);
    standin::set_paced_wire(true);
    wiringPiSetup();
    for (int pin : {LCD_CS, LCD_RST, LCD_DC, LCD_BL})
        pinMode(pin, BOARD_OUTPUT);
    wiringPiSPISetup(LCD_SPI_CHANNEL, speed);
    digitalWrite(LCD_RST, 1);
    // The panel powers up at 18 bits a pixel and would refuse the pushes'
    // pixels: 16 bits, as the driver's power-up sets (COLMOD 0x05).
    send_byte(false, 0x3A);
    send_byte(true, 0x05);
}

// A push as the driver makes it with `rows` rows a transfer.
void push(std::vector<uint8_t> &frame, int rows)
{
    const uint8_t window[] = {0x2A, 0x00, 0x00, 0x00, 0xEF, 0x2B, 0x00, 0x00, 0x01, 0x3F, 0x2C};
    for (int i = 0; i < 11; ++i)
        send_byte(!(i == 0 || i == 5 || i == 10), window[i]);
    digitalWrite(LCD_DC, 1);
    for (int y = 0; y < 320; y += rows) {
        const int count = 320 - y < rows ? 320 - y : rows;
        wiringPiSPIDataRW(LCD_SPI_CHANNEL, frame.data() + ROW_BYTES * y, ROW_BYTES * count);
    }
}

// Each round timed on the steady clock, for the ratio to the wire's time.
template <typename Push>
void time_pushes(benchmark::State &state, int speed, Push push_once)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        push_once();
        spent += Clock::now() - start;
    }
    const double wire = (11.0 + FRAME_BYTES) * 8 / speed;
    state.counters["wire_ms"] = wire * 1e3;
    state.counters["x_wire"] =
        std::chrono::duration<double>(spent).count() / double(state.iterations()) / wire;
}

// Arguments: the SPI clock in Hz and the rows a transfer.
void BM_PacedPush(benchmark::State &state)
{
    const int speed = int(state.range(0)), rows = int(state.range(1));
    power_up(speed);
    std::vector<uint8_t> frame(FRAME_BYTES, 0x5A);
    time_pushes(state, speed, [&] { push(frame, rows); });
    standin::reset();
}
BENCHMARK(BM_PacedPush)
    ->Args({4000000, 1})
    ->Args({4000000, 8})
    ->Args({3906250, 1})   // what a Pi with a 250 MHz core makes of 4 MHz
    ->Args({62500000, 1})  // the panel's 16 ns write cycle
    ->Args({62500000, 8})
    ->UseRealTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_PacedDisplay(benchmark::State &state)
{
    power_up(LCD_SPI_SPEED);
    std::vector<uint16_t> frame(FRAME_BYTES / 2, 0x1234);
    time_pushes(state, LCD_SPI_SPEED, [&] { Display(frame.data()); });
    standin::reset();
}
BENCHMARK(BM_PacedDisplay)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
