// One cycle of the demo's own work, beside two yardsticks measured in the
// same run: one memset of the frame buffer and one stb_image decode of the
// picture. A cycle puts 2 x 153,600 pixel bytes on the 4 MHz wire,
// 614.4 ms; its work is meant to stay within 0.03 % of that. Prints the
// three figures and their ratios at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "lcd_2inch.h"
#include "lcd_gui.h"
#include "main.h"
#include "standin/standin.h"

#include "stb_bmp.h"

namespace {

constexpr double CYCLE_WIRE_SECONDS = 2 * 153600.0 * 8 / 4e6;  // 614.4 ms
constexpr double GOAL_SHARE = 0.0003;

std::vector<uint16_t> frame(FRAME_ENTRIES);

// The demo reads "./fruits8.bmp": run where the picture is, on a powered-up
// board with the record and the pictures off, and the program's output
// silenced.
void start_demo()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    if (chdir(LCD_SOURCE_DIR "/pictures") != 0)
        perror("pictures");
    if (freopen("/dev/null", "w", stdout) == nullptr)
        perror("stdout");
    standin::reset();
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    Lcd_Init();
}

void BM_DemoCycle(benchmark::State &state)
{
    start_demo();
    for (auto _ : state) {
        Gui_Clear(WHITE);
        Demo_draw_scene();
        Display(frame.data());
        Demo_draw_picture();
        Display(frame.data());
    }
}
BENCHMARK(BM_DemoCycle)->Unit(benchmark::kMicrosecond);

void BM_MemsetFrame(benchmark::State &state)
{
    unsigned char value = 0;
    for (auto _ : state) {
        memset(frame.data(), value++, FRAME_BYTES);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetFrame)->Unit(benchmark::kMicrosecond);

#if LCD_HAVE_STB
void BM_StbDecodePicture(benchmark::State &state)
{
    const std::vector<unsigned char> bytes = file_bytes(LCD_SOURCE_DIR "/pictures/fruits8.bmp");
    for (auto _ : state) {
        int w, h, channels;
        unsigned char *pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 3);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}
BENCHMARK(BM_StbDecodePicture)->Unit(benchmark::kMicrosecond);
#endif


}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Median_reporter reporter;
    reporter.SetOutputStream(&std::cerr);  // the program's own lines go to /dev/null
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto &s = reporter.seconds;
    if (s.count("BM_DemoCycle") == 0)
        return 0;
    const double cycle = s.at("BM_DemoCycle");
    fprintf(stderr, "\none cycle's work: %.1f us, %.3f %% of the cycle's 614.4 ms on the wire (goal at most %.2f %%)\n",
            cycle * 1e6, 100 * cycle / CYCLE_WIRE_SECONDS, 100 * GOAL_SHARE);
    if (s.count("BM_MemsetFrame"))
        fprintf(stderr, "one cycle / one memset of the buffer: %.1f\n", cycle / s.at("BM_MemsetFrame"));
    if (s.count("BM_StbDecodePicture"))
        fprintf(stderr, "one cycle / one stb_image decode of the picture: %.2f\n", cycle / s.at("BM_StbDecodePicture"));
    return 0;
}
