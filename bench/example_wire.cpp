// What the examples put on the wire, each run as a program of its own on
// the stand-in:
// - the clock over 124 ticks from 23:58:00 on the last day of a year, so
//   that minutes, the day and the year turn: its bytes a tick, taken from
//   the stand-in's record (all a tick's transfers between two pauses), the
//   median and the largest after the first tick, which is the whole frame
//   that follows the power-up;
// - the meter on the paced wire in real time at 4 and 32 MHz, sending
//   changes (Display_changes) and sending every frame whole (--whole, that
//   is Display): the frames a second and bytes a frame it says of its
//   second second (the first holds the first, whole, push).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double WHOLE_PUSH = 153611;

// A folder of this process's own under $TMPDIR, removed at the end.
class Scratch {
public:
    Scratch()
    {
        const char *base = getenv("TMPDIR");
        path_ = std::string(base && *base ? base : "/tmp") + "/bench-example-wire-" +
                std::to_string(getpid());
        fs::create_directories(path_);
    }
    ~Scratch() { fs::remove_all(path_); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Runs `command` through the shell and returns its standard output.
std::string output_of(const std::string &command)
{
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, pipe)) > 0)
            out.append(block, n);
        pclose(pipe);
    }
    return out;
}

// The bytes of every transfer between two pauses of a second, from a
// record file: one entry a tick.
std::vector<double> bytes_a_tick(const std::string &record)
{
    std::vector<double> ticks;
    FILE *file = fopen(record.c_str(), "r");
    if (!file)
        return ticks;
    double bytes = 0;
    std::vector<char> line(1 << 20);
    while (fgets(line.data(), int(line.size()), file)) {
        if (strncmp(line.data(), "transfer ", 9) == 0) {
            const char *hex = strstr(line.data(), "bytes=");
            if (hex)
                bytes += double(strcspn(hex + 6, "\n")) / 2;
        } else if (strcmp(line.data(), "delay ms=1000\n") == 0) {
            ticks.push_back(bytes);
            bytes = 0;
        }
    }
    fclose(file);
    return ticks;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_ClockTicks(benchmark::State &state)
{
    Scratch scratch;
    const std::string record = scratch.path() + "/record.txt";
    std::vector<double> ticks;
    for (auto _ : state) {
        output_of("cd '" + scratch.path() +
                  "' && LCDSIM_VIRTUAL_TIME=1 LCDSIM_PNG=off LCDSIM_STOP_AFTER=124 "
                  "LCDSIM_RECORD=record.txt LCDSIM_RECORD_LIMIT=100000000 '" LCD_CLOCK_PROGRAM
                  "' 2026-12-31T23:58:00 > /dev/null 2>&1");
        ticks = bytes_a_tick(record);
    }
    if (ticks.size() != 124) {
        state.SkipWithError(("the clock made " + std::to_string(ticks.size()) + " ticks, not 124").c_str());
        return;
    }
    const std::vector<double> after_first(ticks.begin() + 1, ticks.end());
    state.counters["first_tick_bytes"] = ticks[0];
    state.counters["median_bytes"] = median(after_first);
    state.counters["max_bytes"] = *std::max_element(after_first.begin(), after_first.end());
    state.counters["median_share_pct"] = 100 * median(after_first) / WHOLE_PUSH;
}
BENCHMARK(BM_ClockTicks)->Iterations(1)->Unit(benchmark::kMillisecond);

// Twenty ticks of four cores whose loads wander, as /proc/stat and
// /proc/meminfo would show them.
void write_ticks(const std::string &folder)
{
    unsigned long long user[4] = {81234, 45678, 23456, 160000}, idle[4] = {912345, 1001234, 1045678, 860000};
    unsigned random = 2026;
    for (int tick = 1; tick <= 20; ++tick) {
        std::string stat = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        unsigned long long all_user = 0, all_idle = 0;
        for (int core = 0; core < 4; ++core) {
            random = random * 1103515245u + 12345u;
            const unsigned busy = (random >> 16) % 11;  // of the tick's 10 jiffies
            user[core] += busy;
            idle[core] += 10 - busy;
            all_user += user[core];
            all_idle += idle[core];
            stat += "cpu" + std::to_string(core) + " " + std::to_string(user[core]) + " 0 0 " +
                    std::to_string(idle[core]) + " 0 0 0 0 0 0\n";
        }
        stat.replace(0, stat.find('\n'),
                     "cpu  " + std::to_string(all_user) + " 0 0 " + std::to_string(all_idle) + " 0 0 0 0 0 0");
        const std::string meminfo = "MemTotal: 3884312 kB\nMemAvailable: " +
                                    std::to_string(2400000 - tick * 3000) + " kB\n";
        FILE *file = fopen((folder + "/stat." + std::to_string(tick)).c_str(), "w");
        fputs(stat.c_str(), file);
        fclose(file);
        file = fopen((folder + "/meminfo." + std::to_string(tick)).c_str(), "w");
        fputs(meminfo.c_str(), file);
        fclose(file);
    }
}

// Arguments: the SPI clock in Hz; 1 to push every frame whole.
void BM_MeterPaced(benchmark::State &state)
{
    Scratch scratch;
    write_ticks(scratch.path());
    const std::string speed = std::to_string(state.range(0));
    const char *whole = state.range(1) ? " --whole" : "";
    double frames = 0, bytes = 0;
    for (auto _ : state) {
        const std::string said = output_of(
            "cd '" + scratch.path() + "' && LCDSIM_PACE=1 LCDSIM_PNG=off '" LCD_METER_PROGRAM
            "' --proc . --start 2026-12-31T23:59:59 --speed " + speed + whole + " 2>&1 > /dev/null");
        // The second of the two lines.
        const size_t second = said.find("meter: ", said.find("meter: ") + 1);
        if (second == std::string::npos ||
            sscanf(said.c_str() + second, "meter: %lf frames a second, %lf bytes a frame", &frames,
                   &bytes) != 2) {
            state.SkipWithError(("the meter said: " + said).c_str());
            return;
        }
    }
    state.counters["frames_a_second"] = frames;
    state.counters["bytes_a_frame"] = bytes;
}
BENCHMARK(BM_MeterPaced)
    ->Args({4000000, 0})
    ->Args({4000000, 1})
    ->Args({32000000, 0})
    ->Args({32000000, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
