// The demo's picture (320 x 240, 8 bits) and a 24-bit copy shown by the
// images component on the demo's canvas (rotation 3), beside the loader's
// own Gui_show_bmp of the same file: at 0,0, where the component has the
// loader draw the canvas itself (the goal: at most 1.1 times the loader's
// time), and at 1,0, where the loader's pixels go through the component's
// rows (its price, told as the ratio). Each ratio is the median of one
// show and one load timed back to back, which a shared machine's load
// skews far less than the runs' medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "images/images.h"
#include "lcd_gui.h"
#include "lcd_lines.h"

namespace {

const std::string EIGHT = std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp";

// The 8-bit picture at 24 bits: every index replaced by its colour, in
// the working folder (the benchmarks run in the build tree).
const std::string &twenty_four()
{
    static const std::string path = [] {
        const std::vector<unsigned char> eight = file_bytes(EIGHT);
        std::vector<unsigned char> bytes(eight.begin(), eight.begin() + 54);
        const size_t pixels_at = 54 + 1024;
        auto put32 = [&bytes](size_t at, uint32_t value) {
            for (int i = 0; i < 4; ++i)
                bytes[at + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
        };
        put32(10, 54);
        bytes[28] = 24;
        put32(46, 0);
        for (size_t i = pixels_at; i < eight.size(); ++i)
            bytes.insert(bytes.end(), eight.begin() + 54 + 4 * eight[i], eight.begin() + 54 + 4 * eight[i] + 3);
        put32(2, uint32_t(bytes.size()));
        const std::string out = "bench-fruits24.bmp";
        if (FILE *file = fopen(out.c_str(), "wb")) {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        return out;
    }();
    return path;
}

std::vector<uint16_t> frame(FRAME_ENTRIES);

void prepare_canvas()
{
    Lcd_Set_Quiet(true);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
}

bool load_once(const std::string &path)
{
    const bool drawn = Gui_show_bmp(path.c_str()) == 0;
    benchmark::DoNotOptimize(frame.data());
    return drawn;
}

bool show_once(const std::string &path, int x)
{
    lcd2inch::images::Options options;
    options.placement = {lcd2inch::images::Placement_kind::at, x, 0};
    const bool shown = lcd2inch::images::show_file(Image_surface(), path.c_str(), options).ok();
    benchmark::DoNotOptimize(frame.data());
    return shown;
}

void loader(benchmark::State &state, const std::string &path)
{
    prepare_canvas();
    for (auto _ : state)
        if (!load_once(path)) {
            state.SkipWithError(Gui_bmp_refusal());
            return;
        }
}

void shown(benchmark::State &state, const std::string &path, int x)
{
    prepare_canvas();
    for (auto _ : state)
        if (!show_once(path, x)) {
            state.SkipWithError("refused");
            return;
        }
}

void loader_8(benchmark::State &state) { loader(state, EIGHT); }
void at_corner_8(benchmark::State &state) { shown(state, EIGHT, 0); }
void at_1_0_8(benchmark::State &state) { shown(state, EIGHT, 1); }
void loader_24(benchmark::State &state) { loader(state, twenty_four()); }
void at_corner_24(benchmark::State &state) { shown(state, twenty_four(), 0); }
void at_1_0_24(benchmark::State &state) { shown(state, twenty_four(), 1); }

BENCHMARK(loader_8)->Unit(benchmark::kMicrosecond);
BENCHMARK(at_corner_8)->Unit(benchmark::kMicrosecond);
BENCHMARK(at_1_0_8)->Unit(benchmark::kMicrosecond);
BENCHMARK(loader_24)->Unit(benchmark::kMicrosecond);
BENCHMARK(at_corner_24)->Unit(benchmark::kMicrosecond);
BENCHMARK(at_1_0_24)->Unit(benchmark::kMicrosecond);

// The median over `rounds` of one show's time over one load's, the two
// back to back, in turns first.
template <typename Show>
double paired_ratio(Show show_it, const std::string &path, int rounds)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        Clock::duration showing{}, loading{};
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            if ((turn + i) % 2 == 0)
                show_it();
            else
                load_once(path);
            ((turn + i) % 2 == 0 ? showing : loading) = Clock::now() - start;
        }
        ratios.push_back(double(showing.count()) / double(loading.count()));
    }
    std::nth_element(ratios.begin(), ratios.begin() + rounds / 2, ratios.end());
    return ratios[size_t(rounds / 2)];
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    prepare_canvas();
    constexpr int ROUNDS = 1000;
    printf("\n320 x 240 BMP shown by the images component over Gui_show_bmp, medians of back-to-back pairs\n");
    for (const std::string *path : {&EIGHT, &twenty_four()})
        printf("  %s bits: at 0,0 %.2f (goal: at most 1.1), at 1,0 %.2f\n", path == &EIGHT ? " 8" : "24",
               paired_ratio([path] { show_once(*path, 0); }, *path, ROUNDS),
               paired_ratio([path] { show_once(*path, 1); }, *path, ROUNDS));
    return 0;
}
