// What the pictures that cost far more than their size take now, in CPU
// time: a PNG with 1 and with 100 compressed texts of 100 MiB each (libpng
// passes over them unread), a progressive JPEG one scan past the bound
// (refused as its scans are read) and a 1 x 1,000,000 PNG fitted.
#include <benchmark/benchmark.h>

#include <vector>

#include "images/images.h"
#include "lcd_gui.h"
#include "lcd_lines.h"
#include "pictures/picture_maker.h"

namespace {

using fixtures::Bytes;

std::vector<uint16_t> frame(FRAME_ENTRIES);

// The static's initialiser runs on the first call only, so the four benchmarks share one
// registered canvas, whichever of them runs first.
void ready_canvas()
{
    static const bool ready = [] {
        Lcd_Set_Quiet(true);
        Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
        return true;
    }();
    (void)ready;
}

Bytes with_texts(int count)
{
    // 100 << 20 is 104,857,600 zero bytes, compressed once and kept for both counts.
    static const Bytes compressed = fixtures::zlib_of_zeros(uint64_t(100) << 20);
    // A zTXt chunk holds a keyword, a zero byte ending it, the compression method (0, deflate) and
    // then the zlib stream.
    Bytes z = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    z.insert(z.end(), compressed.begin(), compressed.end());
    const Bytes chunk = fixtures::png_chunk("zTXt", z);
    Bytes chunks;
    for (int n = 0; n < count; ++n)
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    return fixtures::png_with_chunks(fixtures::png_of(fixtures::landscape(40, 30)), chunks);
}

Bytes too_many_scans()
{
    fixtures::Jpeg_spec spec;
    spec.space = fixtures::Jpeg_space::grey;
    spec.progressive = true;
    spec.scans = 101;
    return fixtures::jpeg_of(fixtures::landscape(1024, 1024), spec);
}

Bytes tall_png()
{
    // Each row is a filter byte (0, none) and one pixel of three bytes, so a million rows make
    // 4,000,000 bytes.
    Bytes rows;
    for (int y = 0; y < 1000000; ++y)
        rows.insert(rows.end(), {0, 0x40, 0x80, 0xC0});
    return fixtures::png_of_image_data(1, 1000000, rows);
}

// `shown` is the outcome expected: a refusal counts as a good run when it is false, and either
// mismatch ends the benchmark with an error. The canvas is made ready before the loop, outside the
// timing.
void show(benchmark::State &state, const Bytes &picture, bool shown)
{
    ready_canvas();
    for (auto _ : state) {
        const lcd2inch::images::Result result =
            lcd2inch::images::show_memory(Image_surface(), picture.data(), picture.size(), {}, "bench");
        if (result.ok() != shown) {
            state.SkipWithError(result.ok() ? "shown, not refused" : result.reason().c_str());
            break;
        }
    }
}

// Here and below, the static picture is built on the first call, before show starts its timed
// loop, and is reused when the library calls the function again with more iterations.
void texts_1(benchmark::State &state) { static const Bytes p = with_texts(1); show(state, p, true); }
void texts_100(benchmark::State &state) { static const Bytes p = with_texts(100); show(state, p, true); }
void scans_101(benchmark::State &state) { static const Bytes p = too_many_scans(); show(state, p, false); }
void tall(benchmark::State &state) { static const Bytes p = tall_png(); show(state, p, true); }

}  // namespace

BENCHMARK(texts_1)->Name("png_with_ztxt/1")->Unit(benchmark::kMillisecond);
BENCHMARK(texts_100)->Name("png_with_ztxt/100")->Unit(benchmark::kMillisecond);
BENCHMARK(scans_101)->Name("progressive_jpeg_refused/101_scans")->Unit(benchmark::kMillisecond);
BENCHMARK(tall)->Name("png_1x1000000_fitted")->Unit(benchmark::kMillisecond);
