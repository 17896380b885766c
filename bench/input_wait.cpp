// The input component's cost between an event entering the kernel and the
// program's wait returning it: a key's edge record (struct
// gpio_v2_line_event, as the GPIO character device queues it) written to
// a pipe, then Input::wait, against a plain poll() + read() of the same
// descriptor. "ratio" is the wait's time over the plain one's (goal: at
// most 1.2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "lcd2inch/input.hpp"
#include "lcd2inch/input_source.hpp"

namespace {

// Stamps the written records and also serves as the board's clock, so event times and the clock
// Input is given share one time base.
uint64_t monotonic_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give
    // 2,000,000,005, which 32 signed bits could not hold.
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

// The Linux board's reading of a line request, over a pipe.
class Pipe_lines : public lcd2inch::Input_source {
public:
    explicit Pipe_lines(int fd) : fd_(fd) {}
    int fd() const override { return fd_; }
    bool debounced() const override { return true; }
    bool read(std::vector<lcd2inch::Raw_input> &out, std::string &) override
    {
        gpio_v2_line_event events[16];
        ssize_t n;
        // Drains the pipe in batches of up to 16 records. The descriptor must be non-blocking: the
        // read that finds the pipe empty then returns -1 and ends the loop, where a blocking one
        // would hang here.
        while ((n = ::read(fd_, events, sizeof events)) > 0)
            for (std::size_t i = 0; i < std::size_t(n) / sizeof events[0]; ++i) {
                lcd2inch::Raw_input r;
                r.pressed = events[i].id == GPIO_V2_LINE_EVENT_RISING_EDGE;
                r.time_ns = events[i].timestamp_ns;
                out.push_back(r);
            }
        return true;
    }

private:
    // Borrowed: the Pipe that made the descriptor closes it, not this class.
    int fd_;
};

class Monotonic : public lcd2inch::Board_clock {
public:
    uint64_t now_ns() override { return monotonic_ns(); }
};

struct Pipe {
    int ends[2];
    Pipe() { (void)!pipe2(ends, O_NONBLOCK | O_CLOEXEC); }
    ~Pipe()
    {
        close(ends[0]);
        close(ends[1]);
    }
};

// Shared by both benchmarks and raised before use, so the first record carries 1 and the numbering
// runs on from one benchmark to the next.
uint32_t seqno = 0;

void enter(int fd, bool rising)
{
    gpio_v2_line_event e{};
    e.timestamp_ns = monotonic_ns();
    e.id = rising ? GPIO_V2_LINE_EVENT_RISING_EDGE : GPIO_V2_LINE_EVENT_FALLING_EDGE;
    e.offset = 6;
    e.seqno = e.line_seqno = ++seqno;
    (void)!write(fd, &e, sizeof e);
}

// Carries the plain figure from BM_PlainPollAndRead to BM_InputWait, which therefore has to be
// registered second; it stays 0 when the plain benchmark is filtered out.
double plain_ns = 0;

void BM_PlainPollAndRead(benchmark::State &state)
{
    Pipe p;
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    bool rising = true;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The write is inside the timed span here and in BM_InputWait alike, so its cost is part
        // of both figures and pulls their ratio towards 1.
        enter(p.ends[1], rising);
        pollfd fd{p.ends[0], POLLIN, 0};
        poll(&fd, 1, 1000);
        gpio_v2_line_event events[16];
        benchmark::DoNotOptimize(read(p.ends[0], events, sizeof events));
        spent += Clock::now() - start;
        // Each record is the opposite edge of the one before: rising, falling, rising.
        rising = !rising;
    }
    // Mean for one iteration: 3,000,000 ns over 1,000 iterations gives 3,000. A later run of the
    // benchmark overwrites it.
    plain_ns = std::chrono::duration<double, std::nano>(spent).count() / double(state.iterations());
    state.counters["ns"] = plain_ns;
}
BENCHMARK(BM_PlainPollAndRead);

void BM_InputWait(benchmark::State &state)
{
    // Declared before input, so destroyed after it: the descriptor stays open for as long as the
    // source inside input may use it.
    Pipe p;
    lcd2inch::Board_inputs board;
    board.sources.push_back(std::make_unique<Pipe_lines>(p.ends[0]));
    board.clock = std::make_unique<Monotonic>();
    lcd2inch::InputOptions options;
    options.keys = {{"up", 6}};
    auto input = lcd2inch::Input::open(options, std::move(board));
    if (!input) {
        state.SkipWithError(input.error().reason.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    bool rising = true;
    for (auto _ : state) {
        const auto start = Clock::now();
        enter(p.ends[1], rising);
        benchmark::DoNotOptimize(input->wait(1000));
        spent += Clock::now() - start;
        rising = !rising;
    }
    const double ns = std::chrono::duration<double, std::nano>(spent).count() / double(state.iterations());
    state.counters["ns"] = ns;
    // Without a plain figure there is nothing to divide by, and the counter is left out.
    if (plain_ns > 0)
        state.counters["ratio"] = ns / plain_ns;
}
BENCHMARK(BM_InputWait);

}  // namespace
