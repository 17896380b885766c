// The picture loader against its peers on the same files: Gui_show_bmp
// drawing the demo's picture into the frame buffer (rotation 3) in every
// form the loader reads (1, 4, 8, 16, 24 and 32 bits, a padded width,
// run-length 8 bits, rows stored top-down), beside stb_image's stbi_load
// and gdk-pixbuf's gdk_pixbuf_new_from_file decoding the same file to
// memory. Prints a table at the end: each form's time over the faster
// peer's (the goal: at most 0.35), the run-length form over the plain
// 8-bit one (at most 1.5), the top-down form over the bottom-up one (at
// most 1.1), and the 24- and 32-bit forms over reading their file and
// copying a frame's 153,600 bytes, the least any loader does (at most 3).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "lcd_gui.h"
#include "support/bmp_writer.h"

#include "stb_bmp.h"
#ifdef LCD_HAVE_GDK_PIXBUF
#include <gdk-pixbuf/gdk-pixbuf.h>
#endif

namespace {

namespace fs = std::filesystem;

// The demo's picture as the loader's input: its 256 palette entries and
// its 240 rows of 320 indices, the file's bottom row first.
struct Source {
    std::vector<Bgr> palette;
    std::vector<std::vector<uint8_t>> rows;
};

Source demo_picture()
{
    Source s;
    const Bytes file = file_bytes(LCD_SOURCE_DIR "/pictures/fruits8.bmp");
    if (file.size() < 1078 + 320 * 240)
        return s;
    for (size_t i = 0; i < 256; ++i)
        s.palette.push_back({file[54 + 4 * i], file[55 + 4 * i], file[56 + 4 * i]});
    for (size_t j = 0; j < 240; ++j)
        s.rows.emplace_back(file.begin() + 1078 + 320 * j, file.begin() + 1078 + 320 * (j + 1));
    return s;
}

// A picture of the source's first `width` columns and `height` rows, each
// row made from its indices by `row_of`.
Bmp_spec picture(const Source &s, int width, int height, uint16_t bits,
                 const std::function<Bytes(const std::vector<uint8_t> &)> &row_of)
{
    Bmp_spec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = bits;
    for (int j = 0; j < height; ++j)
        spec.rows.push_back(row_of(std::vector<uint8_t>(s.rows[size_t(j)].begin(),
                                                          s.rows[size_t(j)].begin() + width)));
    return spec;
}

struct Form {
    std::string name;
    Bytes bytes;
    std::string path;
};

std::vector<Form> forms()
{
    const Source s = demo_picture();
    if (s.rows.empty())
        return {};
    auto rgb565 = [&](uint8_t i) {
        const Bgr &c = s.palette[i];
        return uint16_t((c[2] >> 3) << 11 | (c[1] >> 2) << 5 | c[0] >> 3);
    };
    auto rgb555 = [&](uint8_t i) {
        const Bgr &c = s.palette[i];
        return uint16_t((c[2] >> 3) << 10 | (c[1] >> 3) << 5 | c[0] >> 3);
    };
    // Each index as the pixel bytes of a direct format.
    auto direct = [](auto pixel) {
        return [pixel](const std::vector<uint8_t> &indices) {
            Bytes row;
            for (uint8_t i : indices)
                pixel(row, i);
            return row;
        };
    };
    auto bgr = [&](Bytes &row, uint8_t i) { row.insert(row.end(), s.palette[i].begin(), s.palette[i].end()); };
    auto bgr0 = [&](Bytes &row, uint8_t i) {
        bgr(row, i);
        row.push_back(0);
    };
    auto indices = [](const std::vector<uint8_t> &row) { return Bytes(row.begin(), row.end()); };
    auto packed = [](uint16_t bits, uint8_t (*index)(uint8_t)) {
        return [bits, index](const std::vector<uint8_t> &row) {
            std::vector<uint8_t> narrowed;
            for (uint8_t i : row)
                narrowed.push_back(index(i));
            return packed_row(narrowed, bits);
        };
    };

    Bmp_spec one = picture(s, 320, 240, 1, packed(1, [](uint8_t i) { return uint8_t(i & 1); }));
    one.palette = {s.palette[0], s.palette[255]};
    Bmp_spec four = picture(s, 320, 240, 4, packed(4, [](uint8_t i) { return uint8_t(i >> 4); }));
    four.palette.assign(s.palette.begin(), s.palette.begin() + 16);
    Bmp_spec eight = picture(s, 320, 240, 8, indices);
    eight.palette = s.palette;
    Bmp_spec masked = picture(s, 320, 240, 16, direct([&](Bytes &row, uint8_t i) { append_le16(row, rgb565(i)); }));
    masked.compression = 3;
    masked.masks = {0xF800, 0x07E0, 0x001F};
    Bmp_spec eight_padded = picture(s, 319, 239, 8, indices);
    eight_padded.palette = s.palette;
    Bmp_spec top_down = eight;
    top_down.height = -240;
    std::reverse(top_down.rows.begin(), top_down.rows.end());

    std::vector<Form> made = {
        {"1 bit", bmp_bytes(one), ""},
        {"4 bits", bmp_bytes(four), ""},
        {"8 bits", bmp_bytes(eight), ""},
        {"16 bits 5-5-5", bmp_bytes(picture(s, 320, 240, 16, direct([&](Bytes &row, uint8_t i) {
             append_le16(row, rgb555(i));
         }))), ""},
        {"16 bits 5-6-5", bmp_bytes(masked), ""},
        {"24 bits", bmp_bytes(picture(s, 320, 240, 24, direct(bgr))), ""},
        {"32 bits", bmp_bytes(picture(s, 320, 240, 32, direct(bgr0))), ""},
        {"24 bits 319 x 239", bmp_bytes(picture(s, 319, 239, 24, direct(bgr))), ""},
        {"8 bits 319 x 239", bmp_bytes(eight_padded), ""},
        {"8 bits run-length", bmp_bytes(rle_picture(320, 240, 8, s.palette, rle_encode(s.rows, 8))), ""},
        {"8 bits top-down", bmp_bytes(top_down), ""},
    };
    const fs::path folder = fs::temp_directory_path() / ("lcd-bench-bmp-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (size_t i = 0; i < made.size(); ++i) {
        made[i].path = (folder / ("form-" + std::to_string(i) + ".bmp")).string();
        write_file(made[i].path, made[i].bytes);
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

// The floor under any loader: the file read whole into memory (opened,
// read, closed) and a frame's bytes copied into the frame buffer.
void read_and_copy(benchmark::State &state, const Form &form)
{
    std::vector<unsigned char> bytes(form.bytes.size());
    for (auto _ : state) {
        const int fd = open(form.path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool whole = fd >= 0 && read(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (fd >= 0)
            close(fd);
        if (!whole || bytes.size() < FRAME_BYTES) {
            state.SkipWithError("the picture could not be read");
            break;
        }
        memcpy(frame.data(), bytes.data() + bytes.size() - FRAME_BYTES, FRAME_BYTES);
        benchmark::ClobberMemory();
    }
}

// The forms measured against read_and_copy.
const char *const FLOOR_FORMS[] = {"24 bits", "32 bits"};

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
        if (std::find(std::begin(FLOOR_FORMS), std::end(FLOOR_FORMS), form.name) != std::end(FLOOR_FORMS))
            benchmark::RegisterBenchmark(("read_and_copy/" + form.name).c_str(), read_and_copy, form)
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
    for (const char *name : FLOOR_FORMS) {
        const double mine = time(std::string("Gui_show_bmp/") + name), floor = time(std::string("read_and_copy/") + name);
        if (mine > 0 && floor > 0)
            fprintf(stderr, "%s / (read + memcpy of a frame, %.1f us): %.2f (goal at most 3)\n", name, floor,
                    mine / floor);
    }
    std::error_code ignored;
    fs::remove_all(fs::path(all[0].path).parent_path(), ignored);
    return 0;
}
