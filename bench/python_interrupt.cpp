// How soon Ctrl-C ends the Python module's panel.wait(60000): the time
// from SIGINT's sending (by another thread, at a random moment once the
// main thread is inside the wait) to KeyboardInterrupt caught, on the
// stand-in's real clock, in a Python of its own. The goal is 100 ms at
// most; the wait's slices are 20 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

#ifdef LCD_PYTHON
constexpr int rounds = 10;

// bench/python_interrupt.py: a line a round, the nanoseconds from the kill
// to the handler.
std::vector<double> interrupt_seconds()
{
    setenv("PYTHONPATH", LCD_PYTHON_PATH, 1);
    setenv("LCDSIM_VIRTUAL_TIME", "0", 1);
    setenv("LCDSIM_PNG", "off", 1);
    const std::string command = std::string(LCD_PYTHON) + " " LCD_SOURCE_DIR "/bench/python_interrupt.py " +
                                std::to_string(rounds);
    std::vector<double> seconds;
    if (FILE *in = popen(command.c_str(), "r")) {
        long long ns = 0;
        while (std::fscanf(in, "%lld", &ns) == 1)
            seconds.push_back(double(ns) / 1e9);
        pclose(in);
    }
    return seconds;
}

void BM_PythonWaitEndsOnCtrlC(benchmark::State &state)
{
    const std::vector<double> seconds = interrupt_seconds();
    if (seconds.size() != std::size_t(rounds)) {
        state.SkipWithError("the Python run did not give a figure a round");
        return;
    }
    std::size_t at = 0;
    double worst = 0;
    for (auto _ : state) {
        const double s = seconds[at++ % seconds.size()];
        worst = s > worst ? s : worst;
        state.SetIterationTime(s);
    }
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_PythonWaitEndsOnCtrlC)->UseManualTime()->Iterations(rounds)->Unit(benchmark::kMillisecond);
#else
void BM_PythonWaitEndsOnCtrlC(benchmark::State &state)
{
    state.SkipWithError("the Python module is not built");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_PythonWaitEndsOnCtrlC);
#endif

}  // namespace
