// One whole frame into the panel model through wiringPi's calls: the
// window's 11 set-up bytes (3 commands, 8 parameters, each with its
// chip-select and data/command writes) and 320 row transfers of 480
// bytes, with the record and the pictures off. On the 4 MHz wire the same
// frame takes 307.2 ms; "x_wire" says how many times faster the model is
// (the library prints it as a rate, "4.5k/s": read 4,500 times).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "board_io.h"
#include "lcd_2inch.h"
#include "standin/st7789.h"
#include "standin/standin.h"

namespace {

constexpr double WIRE_SECONDS = 153600.0 * 8 / 4e6;  // 307.2 ms

void power_up()
{
    standin::reset();  // record off, pictures off, virtual time
    wiringPiSetup();
    for (int pin : {LCD_CS, LCD_RST, LCD_DC, LCD_BL})
        pinMode(pin, BOARD_OUTPUT);
    wiringPiSPISetup(0, LCD_SPI_SPEED);
    softPwmCreate(LCD_BL, 0, 100);
    softPwmWrite(LCD_BL, 80);
    digitalWrite(LCD_RST, 1);
}

void send_byte(bool dc, uint8_t byte)
{
    digitalWrite(LCD_CS, 0);
    digitalWrite(LCD_DC, dc);
    wiringPiSPIDataRW(0, &byte, 1);
    if (dc)
        digitalWrite(LCD_CS, 1);
}

void set_up_16_bits()
{
    send_byte(false, 0x3A);
    send_byte(true, 0x55);
    send_byte(false, 0x11);
    send_byte(false, 0x29);
}

void BM_PanelModelFrame(benchmark::State &state)
{
    power_up();
    set_up_16_bits();
    std::vector<uint8_t> frame(153600, 0x5A);
    for (auto _ : state) {
        const uint8_t window[] = {0x2A, 0x00, 0x00, 0x00, 0xEF, 0x2B, 0x00, 0x00, 0x01, 0x3F, 0x2C};
        for (int i = 0; i < 11; ++i)
            send_byte(!(i == 0 || i == 5 || i == 10), window[i]);
        digitalWrite(LCD_DC, 1);
        // In place, as the driver sends: the model's work does not depend
        // on the colours, which MISO has zeroed after the first frame.
        for (int y = 0; y < 320; ++y)
            wiringPiSPIDataRW(0, frame.data() + 480 * y, 480);
        benchmark::ClobberMemory();
    }
    if (standin::panel().misuse_total() != 0)
        state.SkipWithError("the panel model refused part of the frame");
    state.counters["x_wire"] = benchmark::Counter(WIRE_SECONDS, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * 153600);
}
BENCHMARK(BM_PanelModelFrame)->Unit(benchmark::kMicrosecond);

// The same frame as the driver itself sends it.
void BM_DisplayIntoPanelModel(benchmark::State &state)
{
    power_up();
    set_up_16_bits();
    std::vector<uint16_t> frame(240 * 320, 0x1234);
    for (auto _ : state) {
        Display(frame.data());
        benchmark::ClobberMemory();
    }
    if (standin::panel().misuse_total() != 0)
        state.SkipWithError("the panel model refused part of the frame");
    state.counters["x_wire"] = benchmark::Counter(WIRE_SECONDS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DisplayIntoPanelModel)->Unit(benchmark::kMicrosecond);

}  // namespace
