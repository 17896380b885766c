// A live dashboard of the machine it runs on: the load of each CPU core
// from /proc/stat, the memory in use from /proc/meminfo, a graph of the
// whole machine's load that scrolls on once a second, and the time. Ten
// updates a second, each sending only what changed (Display_changes); once a
// second it says on standard error how many frames a second it made and
// how many bytes a frame took on the wire.
//
//   meter                                  the machine's own /proc, for ever
//   meter --proc DIR                       DIR/stat.N and DIR/meminfo.N for
//                                          tick N (from 1), until the first
//                                          N that is not there (regular
//                                          files; 64 KiB of each read)
//   meter --start YYYY-MM-DDTHH:MM:SS      the clock counts on from the given
//                                          time, a tenth of a second a tick;
//                                          exactly that form, a real date of
//                                          the years 1970 to 9999
//   meter --speed HZ                       the SPI clock (default 4 MHz)
//   meter --whole                          every frame whole, with Display,
//                                          to compare
// With --proc and --start the frames are the same on every run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "board_io.h"
#include "font24.h"
#include "lcd_2inch.h"
#include "lcd_gui.h"
#include "lcd_lines.h"
#include "../start_time.h"

namespace {

constexpr int TICK_MS = 100;
constexpr int TICKS_A_SECOND = 1000 / TICK_MS;
constexpr uint16_t DARK_GREY = 0x2104;
constexpr uint16_t LIGHT_GREY = 0xC618;
constexpr uint16_t ORANGE = 0xFC00;
// Display's window and every pixel.
constexpr uint32_t WHOLE_PUSH_BYTES = 11 + FRAME_BYTES;

// The canvas, 320 x 240: the time and the whole load on top, the cores'
// bars, the memory's line and bar, the graph at the bottom.
constexpr int MARGIN = 4;
constexpr int INNER_WIDTH = 320 - 2 * MARGIN;
constexpr int BARS_TOP = 30, BARS_HEIGHT = 76;
constexpr int MEMORY_TEXT_TOP = 110, MEMORY_BAR_TOP = 136, MEMORY_BAR_HEIGHT = 8;
constexpr int GRAPH_TOP = 150, GRAPH_HEIGHT = 86;
constexpr int GRAPH_STEP = 2;  // pixels a sample
constexpr int GRAPH_SAMPLES = INNER_WIDTH / GRAPH_STEP;
constexpr int MAX_BARS = INNER_WIDTH / 4;  // at least 3 pixels a bar and 1 between

// A core's counters from /proc/stat: the time it spent idle (idle and
// iowait) and in all (user, nice, system, idle, iowait, irq, softirq,
// steal; guest time is inside user already).
struct Core_Time {
    uint64_t idle = 0, total = 0;
};

struct Sample {
    std::vector<Core_Time> cores;  // cpu0, cpu1, ...
    Core_Time machine;             // the "cpu" line
    uint64_t memory_total_kb = 0, memory_available_kb = 0;
};

struct Options {
    const char *proc = nullptr;
    bool given_start = false;
    int64_t start = 0;  // seconds from 1970
    uint32_t speed = LCD_SPI_SPEED;
    bool whole = false;
};

// A clock in Hz, 1 to 2,147,483,647, digits only.
bool parse_speed(const char *text, uint32_t &speed)
{
    if (*text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || value > LCD_SPI_SPEED_MAX)
        return false;
    speed = static_cast<uint32_t>(value);
    return true;
}

bool parse_options(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool has_value = i + 1 < argc;
        if (option == "--proc" && has_value)
            options.proc = argv[++i];
        else if (option == "--start" && has_value && start_time::parse(argv[i + 1], options.start)) {
            options.given_start = true;
            ++i;
        } else if (option == "--speed" && has_value && parse_speed(argv[i + 1], options.speed))
            ++i;
        else if (option == "--whole")
            options.whole = true;
        else
            return false;
    }
    return true;
}

// What a reading keeps of a file: /proc/stat's cpu lines come first, and
// /proc/meminfo is a few kB; beyond this is nothing the meter reads.
constexpr std::size_t MAX_READ_BYTES = 64 * 1024;

// A regular file's first MAX_READ_BYTES: opened without waiting for a
// writer, so that a FIFO is refused at once and a device (/dev/zero) is
// never read. /proc's files are regular files of no stated size.
bool read_text(const std::string &path, std::string &text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "meter: cannot read %s: %s\n", Lcd_printed_name(path).c_str(), std::strerror(errno));
        return false;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fprintf(stderr, "meter: cannot read %s: not a regular file\n", Lcd_printed_name(path).c_str());
        close(fd);
        return false;
    }
    text.assign(MAX_READ_BYTES, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t count = read(fd, &text[got], text.size() - got);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            std::fprintf(stderr, "meter: cannot read %s: %s\n", Lcd_printed_name(path).c_str(), std::strerror(errno));
            close(fd);
            return false;
        }
        if (count == 0)
            break;
        got += std::size_t(count);
    }
    close(fd);
    text.resize(got);
    return true;
}

// The "cpu" and "cpuN" lines; false when there is no "cpu" line.
bool parse_stat(const std::string &text, Sample &sample)
{
    bool machine = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 3, "cpu") != 0)
            continue;
        uint64_t field[8] = {};
        unsigned core = 0;
        const bool whole = line.size() > 3 && line[3] == ' ';
        const char *values = line.c_str() + line.find(' ');
        if (!whole && std::sscanf(line.c_str(), "cpu%u", &core) != 1)
            continue;
        if (std::sscanf(values, "%" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64
                                " %" SCNu64 " %" SCNu64 " %" SCNu64,
                        &field[0], &field[1], &field[2], &field[3], &field[4], &field[5],
                        &field[6], &field[7]) < 4)
            continue;
        Core_Time time;
        time.idle = field[3] + field[4];
        for (uint64_t value : field)
            time.total += value;
        if (whole) {
            sample.machine = time;
            machine = true;
        } else if (core < 4096) {
            if (sample.cores.size() <= core)
                sample.cores.resize(core + 1);
            sample.cores[core] = time;
        }
    }
    return machine;
}

// "MemTotal:" and "MemAvailable:" in kB; false without a total.
bool parse_meminfo(const std::string &text, Sample &sample)
{
    const std::size_t total = text.find("MemTotal:");
    const std::size_t available = text.find("MemAvailable:");
    if (total == std::string::npos ||
        std::sscanf(text.c_str() + total, "MemTotal: %" SCNu64, &sample.memory_total_kb) != 1 ||
        sample.memory_total_kb == 0)
        return false;
    if (available != std::string::npos)
        std::sscanf(text.c_str() + available, "MemAvailable: %" SCNu64, &sample.memory_available_kb);
    return true;
}

// Tick N's files under --proc, else the machine's own. 1: read; 0: no
// such tick (the run is over); -1: unreadable, said on standard error.
int read_sample(const Options &options, long tick, Sample &sample)
{
    std::string stat_path = "/proc/stat", meminfo_path = "/proc/meminfo";
    if (options.proc) {
        const std::string suffix = "." + std::to_string(tick);
        stat_path = std::string(options.proc) + "/stat" + suffix;
        meminfo_path = std::string(options.proc) + "/meminfo" + suffix;
        struct stat status;
        if (tick > 1 && stat(stat_path.c_str(), &status) != 0 && errno == ENOENT)
            return 0;
    }
    std::string stat, meminfo;
    sample = Sample{};
    if (!read_text(stat_path, stat) || !read_text(meminfo_path, meminfo))
        return -1;
    if (!parse_stat(stat, sample)) {
        std::fprintf(stderr, "meter: %s has no cpu line\n", Lcd_printed_name(stat_path).c_str());
        return -1;
    }
    if (!parse_meminfo(meminfo, sample)) {
        std::fprintf(stderr, "meter: %s has no MemTotal\n", Lcd_printed_name(meminfo_path).c_str());
        return -1;
    }
    return 1;
}

// The share of the time between two readings that was not idle, 0 to 1.
double load_between(const Core_Time &was, const Core_Time &now)
{
    if (now.total <= was.total)
        return 0;
    const double total = double(now.total - was.total);
    const double idle = now.idle >= was.idle ? double(now.idle - was.idle) : 0;
    return idle >= total ? 0 : 1 - idle / total;
}

void fill(int x, int y, int width, int height, uint16_t colour)
{
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            Gui_set_pix(uint16_t(column), uint16_t(row), colour);
}

uint16_t load_colour(double load)
{
    return load < 0.5 ? GREEN : load < 0.8 ? YELLOW : RED;
}

// One bar a core, filled from the bottom as far as its load.
void draw_bars(const std::vector<double> &loads)
{
    const int count = loads.size() < std::size_t(MAX_BARS) ? int(loads.size()) : MAX_BARS;
    if (count == 0)
        return;
    const int pitch = INNER_WIDTH / count;
    const int offset = MARGIN + (INNER_WIDTH - pitch * count) / 2;
    for (int i = 0; i < count; ++i) {
        const int height = int(loads[i] * BARS_HEIGHT + 0.5);
        const int x = offset + i * pitch;
        fill(x, BARS_TOP, pitch - 1, BARS_HEIGHT - height, DARK_GREY);
        fill(x, BARS_TOP + BARS_HEIGHT - height, pitch - 1, height, load_colour(loads[i]));
    }
}

void draw_memory(const Sample &sample)
{
    const uint64_t total = sample.memory_total_kb;
    const uint64_t available = sample.memory_available_kb < total ? sample.memory_available_kb : total;
    const uint64_t used = total - available;
    char text[48];
    std::snprintf(text, sizeof text, "mem %" PRIu64 "/%" PRIu64 " MiB", used / 1024, total / 1024);
    Gui_draw_str(MARGIN, MEMORY_TEXT_TOP, text, &Font24, LIGHT_GREY, BLACK);
    const int width = int(double(used) / double(total) * INNER_WIDTH + 0.5);
    fill(MARGIN, MEMORY_BAR_TOP, width, MEMORY_BAR_HEIGHT, ORANGE);
    fill(MARGIN + width, MEMORY_BAR_TOP, INNER_WIDTH - width, MEMORY_BAR_HEIGHT, DARK_GREY);
}

// The oldest sample on the left, the newest on the right.
void draw_graph(const std::vector<double> &history)
{
    fill(MARGIN, GRAPH_TOP, INNER_WIDTH, GRAPH_HEIGHT, DARK_GREY);
    const int first = GRAPH_SAMPLES - int(history.size());
    for (std::size_t i = 0; i < history.size(); ++i) {
        const int height = int(history[i] * GRAPH_HEIGHT + 0.5);
        fill(MARGIN + (first + int(i)) * GRAPH_STEP, GRAPH_TOP + GRAPH_HEIGHT - height, GRAPH_STEP,
             height, load_colour(history[i]));
    }
}

void draw_top(const std::tm &now, double machine_load)
{
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", &now);
    Gui_draw_str(MARGIN, 2, text, &Font24, WHITE, BLACK);
    std::snprintf(text, sizeof text, "cpu %3d%%", int(machine_load * 100 + 0.5));
    Gui_draw_str(uint16_t(320 - MARGIN - std::strlen(text) * Font24.width), 2, text, &Font24,
                 load_colour(machine_load), BLACK);
}

std::tm time_of(const Options &options, long tick)
{
    std::tm now{};
    if (options.given_start) {
        now = start_time::fields_of(options.start + (tick - 1) / TICKS_A_SECOND);
    } else {
        const std::time_t when = std::time(nullptr);
        localtime_r(&when, &now);
    }
    return now;
}

// Frames a second and bytes a frame over the last second's ticks. A tick
// lasts its work or its tenth of a second, whichever is longer, as the
// loop waits out the rest.
class Rate {
public:
    void add(double work_ms, uint32_t bytes)
    {
        elapsed_ms_ += work_ms > TICK_MS ? work_ms : TICK_MS;
        bytes_ += bytes;
        if (++frames_ < TICKS_A_SECOND)
            return;
        std::fprintf(stderr, "meter: %.1f frames a second, %" PRIu64 " bytes a frame\n",
                     frames_ * 1000.0 / elapsed_ms_, (bytes_ + frames_ / 2) / frames_);
        frames_ = 0;
        bytes_ = 0;
        elapsed_ms_ = 0;
    }

private:
    int frames_ = 0;
    uint64_t bytes_ = 0;
    double elapsed_ms_ = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: meter [--proc DIR] [--start YYYY-MM-DDTHH:MM:SS] [--speed HZ] "
                     "[--whole]\n");
        return 2;
    }
    Sample previous, sample;
    if (read_sample(options, 1, sample) < 0)
        return 1;

    std::vector<uint16_t> frame(FRAME_ENTRIES);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    Lcd_Set_Speed(options.speed);
    Lcd_Init();
    std::vector<double> history;
    double second_load = 0;
    Rate rate;
    for (long tick = 1;; ++tick) {
        const auto started = std::chrono::steady_clock::now();
        if (tick > 1) {
            const int read = read_sample(options, tick, sample);
            if (read <= 0)
                return read < 0 ? 1 : 0;
        }
        std::vector<double> loads(sample.cores.size());
        for (std::size_t core = 0; core < loads.size(); ++core)
            loads[core] = load_between(core < previous.cores.size() ? previous.cores[core] : Core_Time{},
                                       sample.cores[core]);
        const double machine_load = load_between(previous.machine, sample.machine);
        second_load += machine_load;
        if (tick % TICKS_A_SECOND == 0) {
            history.push_back(second_load / TICKS_A_SECOND);
            if (history.size() > std::size_t(GRAPH_SAMPLES))
                history.erase(history.begin());
            second_load = 0;
        }
        previous = sample;

        Gui_Clear(BLACK);
        draw_top(time_of(options, tick), machine_load);
        draw_bars(loads);
        draw_memory(sample);
        draw_graph(history);
        uint32_t bytes = WHOLE_PUSH_BYTES;
        if (options.whole)
            Display(frame.data());
        else
            bytes = Display_changes(frame.data());

        const std::chrono::duration<double, std::milli> work = std::chrono::steady_clock::now() - started;
        rate.add(work.count(), bytes);
        delay(work.count() < TICK_MS ? static_cast<unsigned int>(TICK_MS - work.count()) : 0);
    }
}
