// Two panels at once: a clock on the module of chip select 0 and a meter
// of the processor's load on the module of chip select 1, each drawn on a
// canvas of its own and pushed from a thread of its own, once a second.
// The threads meet once, when both panels are up; after that neither locks
// anything: the canvases and the panels share nothing.
//
//   two_panels                          the local time and the load, for ever
//   two_panels 2026-12-31T23:59:59      counts on from the given time, one
//                                       second a push, with a load that
//                                       follows a fixed course, so that the
//                                       frames are the same on every run
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <lcd2inch/lcd2inch.hpp>

#include "../start_time.h"

namespace {

using lcd2inch::Canvas;
using lcd2inch::Colour;
using lcd2inch::Panel;
using lcd2inch::Rotation;

constexpr double PI = 3.14159265358979323846;
constexpr int TICK_MS = 1000;
constexpr int CORES = 4;
const Colour DARK_GREY{0x4208};
const Colour LIGHT_GREY{0xC618};

// The text's cells centred on column x, their tops at row y.
void centred(Canvas &canvas, int x, int y, const char *text, Colour colour)
{
    const int width = int(std::strlen(text)) * 17;
    canvas.bitmap_text(x - width / 2, y, text, colour, Colour::black);
}

void draw_clock(Canvas &canvas, const std::tm &now)
{
    canvas.clear(Colour::black);
    const int cx = canvas.width() / 2, cy = canvas.height() / 2;
    for (int mark = 0; mark < 60; ++mark) {
        const double angle = mark * 2 * PI / 60;
        const int x = cx + int(std::lround(100 * std::sin(angle)));
        const int y = cy - int(std::lround(100 * std::cos(angle)));
        const int side = mark % 5 == 0 ? 5 : 3;
        canvas.rectangle(x - 1, y - 1, side, side, mark <= now.tm_sec ? Colour::yellow : DARK_GREY,
                         Canvas::Style().filled());
    }
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", &now);
    centred(canvas, cx, cy - 12, text, Colour::white);
    std::strftime(text, sizeof text, "%Y-%m-%d", &now);
    centred(canvas, cx, cy + 20, text, LIGHT_GREY);
}

// Each core's share of busy time, 0 to 100.
using Loads = std::vector<int>;

void draw_meter(Canvas &canvas, const Loads &loads)
{
    canvas.clear(Colour::black);
    canvas.bitmap_text(8, 4, "load", Colour::white, Colour::black);
    // Each bar's frame: from row 39 down to the row bottom, `bar` - 7
    // columns wide; the load fills it up from the row above its bottom,
    // inside its left side.
    const int top = 39, bottom = canvas.height() - 9;
    const int bar = (canvas.width() - 16) / int(loads.size());
    for (std::size_t core = 0; core < loads.size(); ++core) {
        const int left = 8 + int(core) * bar + 3, width = bar - 7;
        const int height = (bottom - top) * loads[core] / 100;
        canvas.rectangle(left, top, width, bottom - top + 1, DARK_GREY);
        if (height > 0)
            canvas.rectangle(left + 1, bottom - height, width - 1, height,
                             loads[core] > 75 ? Colour::red : Colour::green, Canvas::Style().filled());
    }
}

// The busy and all jiffies of the first CORES cpuN lines of /proc/stat.
struct Times {
    std::vector<uint64_t> busy, all;
};

Times read_times()
{
    Times times;
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line) && int(times.all.size()) < CORES) {
        if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] == ' ')
            continue;
        std::istringstream fields(line.substr(line.find(' ')));
        uint64_t value, all = 0, idle = 0;
        for (int i = 0; fields >> value; ++i) {
            all += value;
            if (i == 3 || i == 4)  // idle and iowait
                idle += value;
        }
        times.busy.push_back(all - idle);
        times.all.push_back(all);
    }
    return times;
}

Loads loads_between(const Times &before, const Times &after)
{
    Loads loads;
    for (std::size_t i = 0; i < after.all.size() && i < before.all.size(); ++i) {
        const uint64_t all = after.all[i] - before.all[i];
        loads.push_back(all == 0 ? 0 : int(100 * (after.busy[i] - before.busy[i]) / all));
    }
    return loads;
}

// A fixed course for runs that must repeat: each core a wave of its own.
Loads course(int tick)
{
    Loads loads;
    for (int core = 0; core < CORES; ++core)
        loads.push_back(int(50 + 45 * std::sin((tick + 2 * core) * PI / 6)));
    return loads;
}

void run_clock(Panel &panel, Canvas &canvas, bool fixed, int64_t start)
{
    for (int64_t tick = 0;; ++tick) {
        std::tm now{};
        if (fixed) {
            now = start_time::fields_of(start + tick);
        } else {
            const std::time_t t = std::time(nullptr);
            localtime_r(&t, &now);
        }
        draw_clock(canvas, now);
        panel.show_changes(canvas);
        panel.wait(TICK_MS);
    }
}

void run_meter(Panel &panel, Canvas &canvas, bool fixed)
{
    Times before = fixed ? Times{} : read_times();
    for (int tick = 0;; ++tick) {
        Loads loads;
        if (fixed) {
            loads = course(tick);
        } else {
            const Times after = read_times();
            loads = loads_between(before, after);
            before = after;
        }
        draw_meter(canvas, loads);
        panel.show_changes(canvas);
        panel.wait(TICK_MS);
    }
}

// Both panels powered up before either pushes a frame: a board that
// counts each module's frames (the stand-in) then knows of both from the
// first.
class Both_ready {
public:
    void arrive()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (++arrived_ == 2)
            ready_.notify_all();
        ready_.wait(lock, [this] { return arrived_ >= 2; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    int arrived_ = 0;
};

// The panel on `chip_select` and a canvas of its size, each thread its
// own, powered up on that thread so that its waits are its own; false
// after a line saying why.
template <typename Run>
bool drive(int chip_select, Both_ready &both, Run run)
{
    lcd2inch::Options options;
    options.chip_select = chip_select;
    options.quiet = true;
    auto panel = Panel::open(options);
    both.arrive();
    if (!panel) {
        std::fprintf(stderr, "chip select %d: %s\n", chip_select, panel.error().reason.c_str());
        return false;
    }
    auto canvas = panel->make_canvas(Rotation::three_quarters);
    if (!canvas) {
        std::fprintf(stderr, "chip select %d: %s\n", chip_select, canvas.error().reason.c_str());
        return false;
    }
    run(*panel, *canvas);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    int64_t start = 0;
    const bool fixed = argc == 2;
    if (argc > 2 || (fixed && !start_time::parse(argv[1], start))) {
        std::fprintf(stderr, "usage: two_panels [YYYY-MM-DDTHH:MM:SS]\n");
        return 2;
    }
    std::printf("a clock on chip select 0, a meter on chip select 1\n");
    std::fflush(stdout);
    bool clock_ran = false, meter_ran = false;
    Both_ready both;
    std::thread clock([&] {
        clock_ran = drive(0, both, [&](Panel &panel, Canvas &canvas) { run_clock(panel, canvas, fixed, start); });
    });
    std::thread meter([&] {
        meter_ran = drive(1, both, [&](Panel &panel, Canvas &canvas) { run_meter(panel, canvas, fixed); });
    });
    clock.join();
    meter.join();
    return clock_ran && meter_ran ? 0 : 1;
}
