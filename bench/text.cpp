// A 40-character Latin line at 24 px drawn by the text library, its glyph
// cache warm and cold, beside Pillow's ImageDraw.text (FreeType-based too,
// its basic layout, the same font file and size) drawing the same string
// into a 320 x 240 picture, timed inside Python so that the interpreter's
// start is not counted (in process time, as the library's figures are CPU
// time). Goal: warm at most 0.25 of Pillow's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "lcd_gui.h"
#if LCD_HAVE_TEXT
#include "text/lcd_text.h"
#endif

namespace {

const char *const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const LINE = "Sphinx of black quartz, judge my vow now";
constexpr int SIZE = 24;
static_assert(sizeof("Sphinx of black quartz, judge my vow now") - 1 == 40, "the line is 40 characters");

// Debian's interpreter, which has python3-pil, ahead of any other on PATH.
std::string python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Pillow's seconds a call, over `calls` calls after one to warm up; -1
// when Python or Pillow is missing.
double pillow_seconds(int calls)
{
    const std::string script =
        "import sys, time\n"
        "from PIL import Image, ImageDraw, ImageFont\n"
        "font = ImageFont.truetype(sys.argv[1], int(sys.argv[2]), layout_engine=ImageFont.Layout.BASIC)\n"
        "draw = ImageDraw.Draw(Image.new('RGB', (320, 240), 'white'))\n"
        "calls = int(sys.argv[4])\n"
        "draw.text((0, 100), sys.argv[3], font=font, fill=(0, 0, 0))\n"
        "start = time.process_time()\n"
        "for _ in range(calls):\n"
        "    draw.text((0, 100), sys.argv[3], font=font, fill=(0, 0, 0))\n"
        "print((time.process_time() - start) / calls)\n";
    const std::string command = python() + " -c \"" + script + "\" '" + FONT + "' " + std::to_string(SIZE) + " '" +
                                LINE + "' " + std::to_string(calls) + " 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    if (fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1;
    return pclose(pipe) == 0 ? seconds : -1;
}

std::vector<double> pillow_runs;

void pillow_text(benchmark::State &state)
{
    for (auto _ : state) {
        const double seconds = pillow_seconds(2000);
        if (seconds <= 0) {
            state.SkipWithError("Pillow is missing (Debian package python3-pil) or fonts-dejavu-core is");
            break;
        }
        state.SetIterationTime(seconds);
        pillow_runs.push_back(seconds);
    }
}

#if LCD_HAVE_TEXT
std::vector<uint16_t> frame(FRAME_ENTRIES);

struct Canvas {
    lcd_text::Faces faces;
    lcd_text::Style style;
    bool ready = false;
};

Canvas &canvas()
{
    static Canvas one = [] {
        Canvas made;
        {
            Quiet_stdout quiet;
            Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
        }
        Gui_Clear(WHITE);
        made.ready = made.faces.add_file(FONT).ok();
        made.style.size = SIZE;
        return made;
    }();
    return one;
}

void draw_line(benchmark::State &state, bool cold)
{
    Canvas &c = canvas();
    if (!c.ready) {
        state.SkipWithError("DejaVu Sans is missing (Debian package fonts-dejavu-core)");
        return;
    }
    (void)lcd_text::draw(Image_surface(), c.faces, LINE, 0, 100, c.style);  // the glyphs cached
    for (auto _ : state) {
        if (cold)
            lcd_text::clear_cache();
        benchmark::DoNotOptimize(lcd_text::draw(Image_surface(), c.faces, LINE, 0, 100, c.style).ok());
    }
}

// Laid out and drawn at a width of 1 px (each character its own line)
// and of 100 px, at 10 k, 100 k and 1 MiB of text: linear in the length.
std::string text_of(size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += LINE + std::string(" ");
    text.resize(bytes);
    return text;
}

void draw_long(benchmark::State &state)
{
    Canvas &c = canvas();
    if (!c.ready) {
        state.SkipWithError("DejaVu Sans is missing (Debian package fonts-dejavu-core)");
        return;
    }
    const std::string text = text_of(size_t(state.range(0)));
    lcd_text::Style style = c.style;
    style.width = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(lcd_text::draw(Image_surface(), c.faces, text, 0, 0, style).ok());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
#else
void draw_long(benchmark::State &state)
{
    state.SkipWithError("the text library is not built");
}
void draw_line(benchmark::State &state, bool)
{
    state.SkipWithError("the text library is not built (Debian packages libfreetype-dev libharfbuzz-dev "
                        "libfontconfig-dev)");
}
#endif

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("text_draw/warm", draw_line, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("text_draw/cold", draw_line, true)->Unit(benchmark::kMicrosecond);
    for (const int width : {1, 100})
        for (const int64_t bytes : {10000, 100000, 1 << 20})
            benchmark::RegisterBenchmark("text_draw_long", draw_long)
                ->Args({bytes, width})
                ->ArgNames({"bytes", "width"})
                ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("pillow_draw_text", pillow_text)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMicrosecond);
    const std::map<std::string, double> seconds = run_benchmarks(argc, argv);
    const double warm = microseconds(seconds, "text_draw/warm"), cold = microseconds(seconds, "text_draw/cold"),
                 pillow = median(pillow_runs) * 1e6;
    fprintf(stderr, "\n%-28s %10s\n", "40 characters at 24 px", "us");
    fprintf(stderr, "%-28s %10.1f\n%-28s %10.1f\n%-28s %10.1f\n", "lcd_text, cache warm", warm,
            "lcd_text, cache cold", cold, "Pillow ImageDraw.text", pillow);
    if (warm > 0 && pillow > 0)
        fprintf(stderr, "warm / Pillow: %.3f (goal at most 0.25); cold / Pillow: %.3f\n", warm / pillow,
                cold / pillow);
    return 0;
}
