// Loading the demo's 320 x 240 picture into the frame buffer (rotation 3),
// at 8 and at 24 bits a pixel, beside stb_image decoding the same files to
// memory. The goal: the loader takes at most 0.6 times stb_image's time.
// Beside the 8-bit load, the same picture run-length encoded (RLE8) and
// stored top-down: their ratios to it are the figures of those forms.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "lcd_gui.h"
#include "support/bmp_writer.h"

#include "stb_bmp.h"

namespace {

void put32(Bytes &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

constexpr size_t PIXELS_AT = 1078;  // 54 bytes of headers, 1024 of palette

// The same picture at 24 bits: every index replaced by its palette colour.
// 320 pixels of 3 bytes make rows without padding.
Bytes as_24_bits(const Bytes &eight)
{
    const unsigned char *palette = eight.data() + 54;
    Bytes bytes(eight.begin(), eight.begin() + 54);
    put32(bytes, 10, 54);
    bytes[28] = 24;
    put32(bytes, 46, 0);
    for (size_t i = PIXELS_AT; i < eight.size(); ++i)
        bytes.insert(bytes.end(), palette + 4 * eight[i], palette + 4 * eight[i] + 3);
    put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// The 8-bit picture's palette and rows, bottom row first.
Bmp_spec as_spec(const Bytes &eight)
{
    Bmp_spec spec;
    spec.width = 320;
    spec.height = 240;
    spec.bits = 8;
    for (size_t i = 0; i < 256; ++i)
        spec.palette.push_back({eight[54 + 4 * i], eight[55 + 4 * i], eight[56 + 4 * i]});
    for (size_t j = 0; j < 240; ++j)
        spec.rows.emplace_back(eight.begin() + PIXELS_AT + 320 * j,
                               eight.begin() + PIXELS_AT + 320 * (j + 1));
    return spec;
}

Bytes as_rle8(const Bytes &eight)
{
    const Bmp_spec spec = as_spec(eight);
    const std::vector<std::vector<uint8_t>> rows(spec.rows.begin(), spec.rows.end());
    return bmp_bytes(rle_picture(320, 240, 8, spec.palette, rle_encode(rows, 8)));
}

Bytes as_top_down(const Bytes &eight)
{
    Bmp_spec spec = as_spec(eight);
    spec.height = -240;
    std::reverse(spec.rows.begin(), spec.rows.end());
    return bmp_bytes(spec);
}

struct Pictures {
    std::string eight, twenty_four, rle8, top_down;
    Bytes eight_bytes, twenty_four_bytes;
};

std::string temporary(const char *name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

const Pictures &pictures()
{
    static const Pictures p = [] {
        Pictures made;
        made.eight = std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp";
        made.eight_bytes = file_bytes(made.eight);
        made.twenty_four = temporary("bench_fruits24.bmp");
        made.rle8 = temporary("bench_fruits8_rle.bmp");
        made.top_down = temporary("bench_fruits8_top_down.bmp");
        if (made.eight_bytes.size() >= PIXELS_AT + 320 * 240) {
            made.twenty_four_bytes = as_24_bits(made.eight_bytes);
            write_file(made.twenty_four, made.twenty_four_bytes);
            write_file(made.rle8, as_rle8(made.eight_bytes));
            write_file(made.top_down, as_top_down(made.eight_bytes));
        }
        return made;
    }();
    return p;
}


std::vector<uint16_t> frame(FRAME_ENTRIES);

void show(benchmark::State &state, const std::string &path)
{
    if (pictures().eight_bytes.size() < PIXELS_AT + 320 * 240) {
        state.SkipWithError("pictures/fruits8.bmp is missing");
        return;
    }
    Quiet_stdout quiet;
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    for (auto _ : state) {
        if (Gui_show_bmp(path.c_str()) != 0) {
            state.SkipWithError("the picture was refused");
            break;
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

void BM_show_bmp_8(benchmark::State &state) { show(state, pictures().eight); }
void BM_show_bmp_24(benchmark::State &state) { show(state, pictures().twenty_four); }
void BM_show_bmp_8_rle(benchmark::State &state) { show(state, pictures().rle8); }
void BM_show_bmp_8_top_down(benchmark::State &state) { show(state, pictures().top_down); }
BENCHMARK(BM_show_bmp_8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_show_bmp_8_rle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_show_bmp_8_top_down)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_show_bmp_24)->Unit(benchmark::kMicrosecond);

#ifdef LCD_HAVE_STB
// From the file, as the loader reads it.
void stb_file(benchmark::State &state, const std::string &path)
{
    for (auto _ : state) {
        int w, h, channels;
        unsigned char *pixels = stbi_load(path.c_str(), &w, &h, &channels, 0);
        if (!pixels) {
            state.SkipWithError(stbi_failure_reason());
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

// From bytes already in memory: no file reading at all.
void stb_memory(benchmark::State &state, const Bytes &bytes)
{
    for (auto _ : state) {
        int w, h, channels;
        unsigned char *pixels =
            stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 0);
        if (!pixels) {
            state.SkipWithError(stbi_failure_reason());
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

void BM_stb_load_8(benchmark::State &state) { stb_file(state, pictures().eight); }
void BM_stb_load_24(benchmark::State &state) { stb_file(state, pictures().twenty_four); }
void BM_stb_memory_8(benchmark::State &state) { stb_memory(state, pictures().eight_bytes); }
void BM_stb_memory_24(benchmark::State &state) { stb_memory(state, pictures().twenty_four_bytes); }
BENCHMARK(BM_stb_load_8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stb_load_24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stb_memory_8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stb_memory_24)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
