// A 320 x 240 picture shown one to one (rotation 3, at 0,0) by the images
// component, PNG and JPEG (the project's landscape, made by tests/pictures),
// beside libpng's and libjpeg-turbo's own decode of the same bytes in
// memory to RGB, which is the least any showing costs. Prints each
// format's ratio (the goal: at most 1.3); a JPEG is dithered by default,
// and shown without as well. Each ratio is printed twice: from the runs'
// medians, and as the median of ratios of one show and one decode timed
// back to back, which a shared machine's changing load skews far less.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#include "bench_support.h"
#include "images/images.h"
#include "lcd_gui.h"
#include "lcd_lines.h"
#include "pictures/picture_maker.h"

namespace {

const fixtures::Rgba &landscape()
{
    static const fixtures::Rgba picture = fixtures::landscape(320, 240);
    return picture;
}
const fixtures::Bytes &png()
{
    static const fixtures::Bytes bytes = fixtures::png_of(landscape());
    return bytes;
}
const fixtures::Bytes &jpeg()
{
    static const fixtures::Bytes bytes = fixtures::jpeg_of(landscape());
    return bytes;
}

std::vector<uint16_t> frame(FRAME_ENTRIES);

void prepare_canvas()
{
    Lcd_Set_Quiet(true);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
}

// "" when shown, else the refusal's line.
std::string show_once(const fixtures::Bytes &bytes, lcd2inch::images::Dither dither)
{
    lcd2inch::images::Options options;
    options.placement.kind = lcd2inch::images::Placement_kind::at;
    options.dither = dither;
    const auto result = lcd2inch::images::show_memory(Image_surface(), bytes.data(), bytes.size(), options);
    benchmark::DoNotOptimize(frame.data());
    return result ? "" : result.reason();
}

void show(benchmark::State &state, const fixtures::Bytes &bytes,
          lcd2inch::images::Dither dither = lcd2inch::images::Dither::automatic)
{
    prepare_canvas();
    for (auto _ : state) {
        const std::string refused = show_once(bytes, dither);
        if (!refused.empty()) {
            state.SkipWithError(refused.c_str());
            return;
        }
    }
}

void show_png(benchmark::State &state) { show(state, png()); }
void show_jpeg(benchmark::State &state) { show(state, jpeg()); }
void show_jpeg_undithered(benchmark::State &state) { show(state, jpeg(), lcd2inch::images::Dither::off); }

struct Reading {
    const fixtures::Bytes *bytes;
    size_t offset;
};

void read_bytes(png_structp p, png_bytep out, size_t length)
{
    auto *r = static_cast<Reading *>(png_get_io_ptr(p));
    memcpy(out, r->bytes->data() + r->offset, length);
    r->offset += length;
}

std::vector<uint8_t> rgb(320 * 240 * 3);

void libpng_once()
{
    Reading reading{&png(), 0};
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_read_fn(p, &reading, read_bytes);
    png_read_info(p, info);
    for (int y = 0; y < 240; ++y)
        png_read_row(p, rgb.data() + y * 320 * 3, nullptr);
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    benchmark::DoNotOptimize(rgb.data());
}

void libjpeg_once()
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg().data(), jpeg().size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb.data() + cinfo.output_scanline * 320 * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(rgb.data());
}

void libpng_decode(benchmark::State &state)
{
    for (auto _ : state)
        libpng_once();
}

void libjpeg_decode(benchmark::State &state)
{
    for (auto _ : state)
        libjpeg_once();
}

// The median over `rounds` of one show's time over one decode's, the two
// back to back, in turns first.
template <typename Show, typename Alone>
double paired_ratio(Show show_it, Alone alone, int rounds)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        Clock::duration shown{}, decoded{};
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            if ((turn + i) % 2 == 0)
                show_it();
            else
                alone();
            ((turn + i) % 2 == 0 ? shown : decoded) = Clock::now() - start;
        }
        ratios.push_back(double(shown.count()) / double(decoded.count()));
    }
    std::nth_element(ratios.begin(), ratios.begin() + rounds / 2, ratios.end());
    return ratios[size_t(rounds / 2)];
}

BENCHMARK(show_png)->Unit(benchmark::kMicrosecond);
BENCHMARK(libpng_decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(show_jpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(show_jpeg_undithered)->Unit(benchmark::kMicrosecond);
BENCHMARK(libjpeg_decode)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&reporter](const char *own, const char *alone) {
        return reporter.seconds.count(own) && reporter.seconds.count(alone)
                   ? reporter.seconds[own] / reporter.seconds[alone]
                   : 0.0;
    };
    printf("\n320 x 240 shown one to one over the decoder alone (goal: at most 1.3)\n");
    printf("  PNG  %.2f\n  JPEG %.2f (dithered, the default), %.2f (--no-dither)\n",
           ratio("show_png", "libpng_decode"), ratio("show_jpeg", "libjpeg_decode"),
           ratio("show_jpeg_undithered", "libjpeg_decode"));
    // Shows that are refused are reported by the runs above.
    prepare_canvas();
    using lcd2inch::images::Dither;
    constexpr int PNG_ROUNDS = 200, JPEG_ROUNDS = 1000;
    printf("the same as medians of back-to-back pairs\n");
    printf("  PNG  %.2f\n", paired_ratio([] { show_once(png(), Dither::automatic); }, libpng_once, PNG_ROUNDS));
    printf("  JPEG %.2f (dithered, the default), ",
           paired_ratio([] { show_once(jpeg(), Dither::automatic); }, libjpeg_once, JPEG_ROUNDS));
    printf("%.2f (--no-dither)\n", paired_ratio([] { show_once(jpeg(), Dither::off); }, libjpeg_once, JPEG_ROUNDS));
    return 0;
}
