// What several benchmark programs share: reading a picture file, quieting
// the program's own lines while it is timed, and the times a run's ratios
// are worked out from.
#ifndef BENCH_BENCH_SUPPORT_H
#define BENCH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Standard output goes to /dev/null while one lives (the loader prints its
// lines at every load); the figures still reach the terminal.
class Quiet_stdout {
public:
    Quiet_stdout()
    {
        fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~Quiet_stdout()
    {
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }
    Quiet_stdout(const Quiet_stdout &) = delete;
    Quiet_stdout &operator=(const Quiet_stdout &) = delete;

private:
    int saved_;
};

// A file's bytes, none when it cannot be read.
inline std::vector<unsigned char> file_bytes(const std::string &path)
{
    std::vector<unsigned char> bytes;
    if (FILE *file = fopen(path.c_str(), "rb")) {
        unsigned char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, file)) > 0)
            bytes.insert(bytes.end(), block, block + n);
        fclose(file);
    }
    return bytes;
}

// Prints as the console does and keeps each benchmark's time per
// iteration, in seconds, by name: the median when repetitions give one,
// else the single run; a benchmark that skipped or failed is left out.
class Median_reporter : public benchmark::ConsoleReporter {
public:
    Median_reporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((single || median) && run.iterations > 0 && !run.error_occurred)
                seconds[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
};

// Runs the registered benchmarks as the command line says, printing as the
// console does; each one's seconds by name, as Median_reporter keeps them.
inline std::map<std::string, double> run_benchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.seconds;
}

// A benchmark's microseconds from run_benchmarks' seconds, -1 when it did
// not run.
inline double microseconds(const std::map<std::string, double> &seconds, const std::string &name)
{
    const auto found = seconds.find(name);
    return found == seconds.end() ? -1.0 : found->second * 1e6;
}

#endif
