// The command's start: `lcd2inch panels` (it sets nothing up and drives no
// panel: what it costs is the program's loading and its table) against
// `true`, each a child process timed from its start to its exit, wall
// clock. The goal is at most 3 ms more than `true`: the stand-in loads
// SDL2 only when a window is asked for.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"

extern char **environ;

namespace {

constexpr double GOAL_MS = 3.0;

// Runs `argv` with its standard output and error on /dev/null; false when
// it could not be started or did not end with status 0.
bool run_quietly(const std::vector<std::string> &argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void start(benchmark::State &state, std::vector<std::string> argv)
{
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        if (!run_quietly(argv)) {
            state.SkipWithError(("could not run " + argv[0]).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
}

void command(benchmark::State &state) { start(state, {LCD_COMMAND_PATH, "panels"}); }
void truth(benchmark::State &state) { start(state, {"/bin/true"}); }
BENCHMARK(command)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(truth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Median_reporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.seconds.count("command") && reporter.seconds.count("truth")) {
        const double own = reporter.seconds["command"] * 1e3, yardstick = reporter.seconds["truth"] * 1e3;
        printf("\nlcd2inch panels: %.2f ms, true %.2f ms: %.2f ms more (goal at most %.0f ms more)\n", own,
               yardstick, own - yardstick, GOAL_MS);
    }
    return 0;
}
