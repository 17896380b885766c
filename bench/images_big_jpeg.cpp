// A phone's photo on the panel: a 6000 x 4000 JPEG (the project's
// landscape, baseline 4:2:0 at quality 90, made by tests/pictures) shown
// `fit` on the 320 x 240 canvas by the built lcd2inch command on the
// stand-in (virtual time, no picture written), beside vipsthumbnail
// (Debian's libvips-tools) and ImageMagick's convert -resize making a
// 320 x 240 picture of the same file. All three run as child processes
// pinned to the one core this program runs on, timed from start to exit,
// their peak memory taken from the kernel (ru_maxrss); the file is read
// once first, so that it is in the page cache. Prints each one's time and
// peak memory and the command's over each peer's (the goal: faster than
// vipsthumbnail, less memory than both).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pictures/picture_maker.h"

namespace {

struct Peer {
    const char *name;
    std::vector<std::string> argv;  // {FILE} and {OUT} replaced
};

std::string scratch()
{
    static const std::string folder = [] {
        const char *base = getenv("TMPDIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/lcd-bench-images-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            abort();
        return pattern;
    }();
    return folder;
}

const std::string &photo()
{
    static const std::string path = [] {
        const std::string p = scratch() + "/photo-6000x4000.jpg";
        if (!fixtures::write_bytes(p, fixtures::jpeg_of(fixtures::landscape(6000, 4000))))
            abort();
        (void)file_bytes(p);  // into the page cache
        return p;
    }();
    return path;
}

bool on_path(const std::string &tool)
{
    return system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct Child_run {
    double seconds = 0;
    long peak_kib = 0;
    bool ok = false;
};

// The program with its arguments, on the first CPU this process may run
// on, its output thrown away.
Child_run run_child(const std::vector<std::string> &argv)
{
    cpu_set_t cpus;
    sched_getaffinity(0, sizeof cpus, &cpus);
    int core = 0;
    while (core < CPU_SETSIZE && !CPU_ISSET(core, &cpus))
        ++core;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        sched_setaffinity(0, sizeof one, &one);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Child_run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_kib = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::map<std::string, Child_run> last;

void bench_child(benchmark::State &state, const char *name, const std::vector<std::string> &argv)
{
    if (!on_path(argv[0]) && argv[0].find('/') == std::string::npos) {
        state.SkipWithError((argv[0] + " is missing (Debian package " +
                             (argv[0] == "vipsthumbnail" ? "libvips-tools" : "imagemagick") + ")")
                                .c_str());
        return;
    }
    std::vector<std::string> args;
    for (const std::string &a : argv)
        args.push_back(a == "{FILE}" ? photo() : a == "{OUT}" ? scratch() + "/" + name + ".png" : a);
    long peak = 0;
    for (auto _ : state) {
        const Child_run run = run_child(args);
        if (!run.ok) {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peak_kib);
    }
    state.counters["peak_MiB"] = double(peak) / 1024;
    last[name] = {0, peak, true};
}

void lcd2inch(benchmark::State &state)
{
    setenv("LCDSIM_VIRTUAL_TIME", "1", 1);
    setenv("LCDSIM_PNG", "off", 1);
    bench_child(state, "lcd2inch", {LCD_COMMAND_PATH, "show", "{FILE}", "--fit"});
}
void vipsthumbnail(benchmark::State &state)
{
    bench_child(state, "vipsthumbnail", {"vipsthumbnail", "{FILE}", "--size", "320x240", "-o", "{OUT}"});
}
void convert_resize(benchmark::State &state)
{
    bench_child(state, "convert", {"convert", "{FILE}", "-resize", "320x240", "{OUT}"});
}

BENCHMARK(lcd2inch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(vipsthumbnail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(convert_resize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Median_reporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n6000 x 4000 JPEG to 320 x 240, one core   time      peak memory\n");
    const char *names[][2] = {{"lcd2inch", "lcd2inch"}, {"vipsthumbnail", "vipsthumbnail"}, {"convert_resize", "convert"}};
    for (const auto &[bench, name] : names)
        if (reporter.seconds.count(bench))
            printf("  %-14s %10.1f ms %10.1f MiB\n", name, reporter.seconds[bench] * 1000,
                   double(last[name].peak_kib) / 1024);
    const double own = reporter.seconds.count("lcd2inch") ? reporter.seconds["lcd2inch"] : 0;
    for (const auto &[bench, name] : names)
        if (own > 0 && std::string(name) != "lcd2inch" && reporter.seconds.count(bench))
            printf("lcd2inch over %s: time %.2f (goal < 1 for vipsthumbnail), peak memory %.2f (goal < 1)\n", name,
                   own / reporter.seconds[bench], double(last["lcd2inch"].peak_kib) / double(last[name].peak_kib));
    std::string command = "rm -rf '" + scratch() + "'";
    (void)system(command.c_str());
    return 0;
}
