// The picture loader against its peers on the same files: Gui_show_bmp
// drawing the demo's picture into the frame buffer (rotation 3) in every
// form the loader reads (1, 4, 8, 16, 24 and 32 bits, a padded width,
// run-length 8 bits, rows stored top-down), beside stb_image's stbi_load
// and gdk-pixbuf's gdk_pixbuf_new_from_file decoding the same file to
// memory. Prints a table at the end: each form's time over the faster
// peer's (the goal: at most 0.5), the run-length form over the plain
// 8-bit one (at most 1.5) and the top-down form over the bottom-up one
// (at most 1.1).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "lcd_gui.h"

#ifdef LCD_HAVE_STB
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
// Someone else's code, built here: its warnings are not ours to mend.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop
#endif
#ifdef LCD_HAVE_GDK_PIXBUF
#include <gdk-pixbuf/gdk-pixbuf.h>
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes read_file(const std::string &path)
{
    Bytes bytes;
    if (FILE *file = fopen(path.c_str(), "rb")) {
        unsigned char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, file)) > 0)
            bytes.insert(bytes.end(), block, block + n);
        fclose(file);
    }
    return bytes;
}

void put16(Bytes &b, size_t at, uint32_t v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void put32(Bytes &b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// The demo's picture as the loader's input: 320 x 240 palette indices,
// the file's bottom row first, and its 256 palette entries (blue, green,
// red, reserved).
struct Source {
    int width = 0, height = 0;
    Bytes palette;  // 1024 bytes
    Bytes indices;  // width x height
};

Source demo_picture()
{
    Source s;
    const Bytes file = read_file(LCD_SOURCE_DIR "/pictures/fruits8.bmp");
    if (file.size() < 1078 + 320 * 240)
        return s;
    s.width = 320;
    s.height = 240;
    s.palette.assign(file.begin() + 54, file.begin() + 1078);
    s.indices.assign(file.begin() + 1078, file.begin() + 1078 + 320 * 240);
    return s;
}

// A 40-byte header, `extra` bytes of palette or masks, and the rows.
Bytes bmp(int width, int height, int bits, uint32_t compression, const Bytes &extra, const Bytes &data)
{
    Bytes b(54);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, uint32_t(54 + extra.size()));
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, uint32_t(bits));
    put32(b, 30, compression);
    put32(b, 34, uint32_t(data.size()));
    if (bits <= 8)
        put32(b, 46, uint32_t(extra.size() / 4));
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), data.begin(), data.end());
    put32(b, 2, uint32_t(b.size()));
    return b;
}

// Rows of `width` pixels from `height` file rows of the source, each
// packed by `pack` and padded to a multiple of 4 bytes.
Bytes rows(const Source &s, int width, int height, const std::function<void(Bytes &, uint8_t)> &pack,
           int bits)
{
    Bytes data;
    for (int j = 0; j < height; ++j) {
        Bytes row;
        for (int k = 0; k < width; ++k)
            pack(row, s.indices[size_t(j) * size_t(s.width) + size_t(k)]);
        if (bits < 8) {  // pack gave one byte a pixel: squeeze them
            Bytes packed((size_t(width) * bits + 7) / 8);
            for (int k = 0; k < width; ++k)
                packed[size_t(k) * bits / 8] |= static_cast<uint8_t>(row[size_t(k)] << (8 - bits - (k * bits) % 8));
            row = packed;
        }
        row.resize((row.size() + 3) / 4 * 4, 0);
        data.insert(data.end(), row.begin(), row.end());
    }
    return data;
}

// Run-length 8 bits as writers make it: repeats as runs, other stretches
// of 3 or more indices in absolute mode, then end of line, end of picture.
Bytes rle8(const Source &s)
{
    Bytes data;
    for (int j = 0; j < s.height; ++j) {
        const uint8_t *row = s.indices.data() + size_t(j) * size_t(s.width);
        auto repeat = [&](int k) {
            int run = 1;
            while (k + run < s.width && run < 255 && row[k + run] == row[k])
                ++run;
            return run;
        };
        for (int k = 0; k < s.width;) {
            if (repeat(k) >= 2) {
                data.push_back(static_cast<uint8_t>(repeat(k)));
                data.push_back(row[k]);
                k += repeat(k);
                continue;
            }
            const int start = k;
            while (k < s.width && k - start < 255 && repeat(k) < 2)
                ++k;
            if (k - start < 3) {
                for (int i = start; i < k; ++i) {
                    data.push_back(1);
                    data.push_back(row[i]);
                }
                continue;
            }
            data.push_back(0);
            data.push_back(static_cast<uint8_t>(k - start));
            data.insert(data.end(), row + start, row + k);
            if ((k - start) % 2)
                data.push_back(0);
        }
        data.push_back(0);
        data.push_back(0);
    }
    data.push_back(0);
    data.push_back(1);
    return data;
}

struct Form {
    std::string name;
    Bytes bytes;
    std::string path;
};

std::vector<Form> forms()
{
    const Source s = demo_picture();
    if (s.width == 0)
        return {};
    auto colour = [&](uint8_t index) { return s.palette.data() + 4 * index; };
    auto rgb565 = [&](uint8_t index) {
        const uint8_t *c = colour(index);
        return uint16_t((c[2] >> 3) << 11 | (c[1] >> 2) << 5 | c[0] >> 3);
    };
    auto rgb555 = [&](uint8_t index) {
        const uint8_t *c = colour(index);
        return uint16_t((c[2] >> 3) << 10 | (c[1] >> 3) << 5 | c[0] >> 3);
    };
    const Bytes palette16(s.palette.begin(), s.palette.begin() + 64);
    const Bytes palette2 = {s.palette[0], s.palette[1], s.palette[2], 0, s.palette[1020], s.palette[1021],
                            s.palette[1022], 0};
    Bytes masks(12);
    put32(masks, 0, 0xF800);
    put32(masks, 4, 0x07E0);
    put32(masks, 8, 0x001F);
    auto bgr = [&](Bytes &row, uint8_t index) { row.insert(row.end(), colour(index), colour(index) + 3); };

    Bytes eight_rows = rows(s, 320, 240, [](Bytes &row, uint8_t i) { row.push_back(i); }, 8);
    Bytes flipped;
    for (int j = 239; j >= 0; --j)
        flipped.insert(flipped.end(), eight_rows.begin() + 320 * j, eight_rows.begin() + 320 * (j + 1));

    std::vector<Form> made = {
        {"1 bit", bmp(320, 240, 1, 0, palette2, rows(s, 320, 240, [](Bytes &row, uint8_t i) { row.push_back(i & 1); }, 1)), ""},
        {"4 bits", bmp(320, 240, 4, 0, palette16, rows(s, 320, 240, [](Bytes &row, uint8_t i) { row.push_back(i >> 4); }, 4)), ""},
        {"8 bits", bmp(320, 240, 8, 0, s.palette, eight_rows), ""},
        {"16 bits 5-5-5", bmp(320, 240, 16, 0, {}, rows(s, 320, 240, [&](Bytes &row, uint8_t i) {
             row.push_back(uint8_t(rgb555(i)));
             row.push_back(uint8_t(rgb555(i) >> 8));
         }, 16)), ""},
        {"16 bits 5-6-5", bmp(320, 240, 16, 3, masks, rows(s, 320, 240, [&](Bytes &row, uint8_t i) {
             row.push_back(uint8_t(rgb565(i)));
             row.push_back(uint8_t(rgb565(i) >> 8));
         }, 16)), ""},
        {"24 bits", bmp(320, 240, 24, 0, {}, rows(s, 320, 240, bgr, 24)), ""},
        {"32 bits", bmp(320, 240, 32, 0, {}, rows(s, 320, 240, [&](Bytes &row, uint8_t i) {
             bgr(row, i);
             row.push_back(0);
         }, 32)), ""},
        {"24 bits 319 x 239", bmp(319, 239, 24, 0, {}, rows(s, 319, 239, bgr, 24)), ""},
        {"8 bits 319 x 239", bmp(319, 239, 8, 0, s.palette, rows(s, 319, 239, [](Bytes &row, uint8_t i) { row.push_back(i); }, 8)), ""},
        {"8 bits run-length", bmp(320, 240, 8, 1, s.palette, rle8(s)), ""},
        {"8 bits top-down", bmp(320, -240, 8, 0, s.palette, flipped), ""},
    };
    const fs::path folder = fs::temp_directory_path() / ("lcd-bench-bmp-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (size_t i = 0; i < made.size(); ++i) {
        made[i].path = (folder / ("form-" + std::to_string(i) + ".bmp")).string();
        if (FILE *file = fopen(made[i].path.c_str(), "wb")) {
            fwrite(made[i].bytes.data(), 1, made[i].bytes.size(), file);
            fclose(file);
        }
    }
    return made;
}


std::vector<uint16_t> frame(FRAME_ENTRIES);

long minor_faults()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void show_bmp(benchmark::State &state, const Form &form)
{
    Quiet_stdout quiet;
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    const long faults_before = minor_faults();
    for (auto _ : state) {
        if (Gui_show_bmp(form.path.c_str()) != 0) {
            state.SkipWithError("the loader refused the picture");
            break;
        }
        benchmark::ClobberMemory();
    }
    // Page faults a load: a fresh pixel block above the heap's mmap
    // threshold is faulted in page by page on every call.
    state.counters["faults"] = benchmark::Counter(double(minor_faults() - faults_before),
                                                  benchmark::Counter::kAvgIterations);
}

void stb_load(benchmark::State &state, const Form &form)
{
#ifdef LCD_HAVE_STB
    for (auto _ : state) {
        int w, h, channels;
        unsigned char *pixels = stbi_load(form.path.c_str(), &w, &h, &channels, 0);
        if (!pixels) {
            state.SkipWithError(stbi_failure_reason());
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
#else
    (void)form;
    state.SkipWithError("stb_image is missing (Debian package libstb-dev)");
#endif
}

void gdk_pixbuf_load(benchmark::State &state, const Form &form)
{
#ifdef LCD_HAVE_GDK_PIXBUF
    for (auto _ : state) {
        GError *error = nullptr;
        GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(form.path.c_str(), &error);
        if (!pixbuf) {
            state.SkipWithError(error ? error->message : "gdk-pixbuf refused the picture");
            if (error)
                g_error_free(error);
            break;
        }
        benchmark::DoNotOptimize(gdk_pixbuf_read_pixels(pixbuf));
        g_object_unref(pixbuf);
    }
#else
    (void)form;
    state.SkipWithError("gdk-pixbuf is missing (Debian package libgdk-pixbuf-2.0-dev)");
#endif
}


}  // namespace

int main(int argc, char **argv)
{
    const std::vector<Form> all = forms();
    if (all.empty()) {
        fprintf(stderr, "pictures/fruits8.bmp is missing\n");
        return 1;
    }
    for (const Form &form : all) {
        benchmark::RegisterBenchmark(("Gui_show_bmp/" + form.name).c_str(), show_bmp, form)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("stbi_load/" + form.name).c_str(), stb_load, form)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("gdk_pixbuf/" + form.name).c_str(), gdk_pixbuf_load, form)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    Median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto &s = reporter.seconds;
    auto time = [&](const std::string &name) { return s.count(name) ? s.at(name) * 1e6 : -1.0; };
    fprintf(stderr, "\n%-20s %10s %10s %10s %8s\n", "form", "loader us", "stb us", "gdk us", "ratio");
    for (const Form &form : all) {
        const double mine = time("Gui_show_bmp/" + form.name), stb = time("stbi_load/" + form.name),
                     gdk = time("gdk_pixbuf/" + form.name);
        double peer = -1;
        for (double t : {stb, gdk})
            if (t > 0 && (peer < 0 || t < peer))
                peer = t;
        fprintf(stderr, "%-20s %10.1f %10.1f %10.1f %8.2f\n", form.name.c_str(), mine, stb, gdk,
                mine > 0 && peer > 0 ? mine / peer : -1.0);
    }
    const double plain = time("Gui_show_bmp/8 bits");
    if (plain > 0 && time("Gui_show_bmp/8 bits run-length") > 0)
        fprintf(stderr, "run-length / plain 8 bits: %.2f (goal at most 1.5)\n",
                time("Gui_show_bmp/8 bits run-length") / plain);
    if (plain > 0 && time("Gui_show_bmp/8 bits top-down") > 0)
        fprintf(stderr, "top-down / bottom-up 8 bits: %.2f (goal at most 1.1)\n",
                time("Gui_show_bmp/8 bits top-down") / plain);
    std::error_code ignored;
    fs::remove_all(fs::path(all[0].path).parent_path(), ignored);
    return 0;
}
