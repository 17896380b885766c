// Prints every event an Input reports, one a line, as the input tests
// hold them: "TIME_MS KIND NAME" for a key, "TIME_MS KIND X Y" for a
// touch; then "ended" when every source is gone or "quiet" when nothing
// came within the timeout. Built once with each board.
//
//   input_events [--rotation N] [--touch DEVICE] [--calibration FILE]
//                [--debounce MS] [--repeat DELAY,INTERVAL] [--timeout MS]
//                [--peak-memory] [--flush] [--own-poll] NAME=LINE...
// --peak-memory: the process's peak resident size on standard error at
// the end, "peak N kB". --flush: each event written out as it is
// printed, for a program that drives the session by the events it reads.
// --own-poll: waits in a poll() of its own on the Input's descriptor, as
// long as Input::timeout_ms() allows, then takes what is there with
// Input::poll(), in place of Input::wait().
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lcd2inch/input.hpp"

namespace {

// Times from the Input's opening, so that the boards' clocks compare.
void print(const lcd2inch::Event &e, uint64_t start_ms)
{
    const auto ms = static_cast<unsigned long long>(e.time_ms - start_ms);
    if (e.is_key())
        std::printf("%llu %s %s\n", ms, lcd2inch::kind_name(e.kind), e.name.c_str());
    else
        std::printf("%llu %s %d %d\n", ms, lcd2inch::kind_name(e.kind), e.x, e.y);
}

// Wakes of the descriptor in a row that bring no event before the loop
// gives up: a descriptor that stays readable for nothing would spin.
constexpr int MOST_IDLE_WAKES = 1000;

// The program's own poll() loop: false when the descriptor woke it
// again and again for nothing.
bool own_poll_loop(lcd2inch::Input &input, int timeout, uint64_t start_ms, bool flush)
{
    for (int idle = 0; idle < MOST_IDLE_WAKES;) {
        pollfd p{input.fd(), POLLIN, 0};
        // Until the descriptor wakes, or the Input's own next event is
        // due (a repeat), or the quiet time ends the loop.
        const int due = input.timeout_ms();
        const bool until_due = due >= 0 && due < timeout;
        const int woken = ::poll(&p, 1, until_due ? due : timeout);
        if (woken < 0 || (woken == 0 && !until_due))
            return true;
        idle += woken > 0;
        while (auto e = input.poll()) {
            print(*e, start_ms);
            if (flush)
                std::fflush(stdout);
            idle = 0;
        }
        if (input.ended())
            return true;
    }
    std::fprintf(stderr, "input_events: the Input's descriptor stays readable with no event\n");
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    lcd2inch::InputOptions options;
    int timeout = 10000;
    bool peak_memory = false;
    bool flush = false;
    bool own_poll = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--rotation")
            options.rotation = std::atoi(next), ++i;
        else if (a == "--touch")
            options.touch = next, ++i;
        else if (a == "--calibration")
            options.calibration = next, ++i;
        else if (a == "--debounce")
            options.debounce_ms = uint32_t(std::atoi(next)), ++i;
        else if (a == "--peak-memory")
            peak_memory = true;
        else if (a == "--flush")
            flush = true;
        else if (a == "--own-poll")
            own_poll = true;
        else if (a == "--timeout")
            timeout = std::atoi(next), ++i;
        else if (a == "--repeat") {
            options.repeat_delay_ms = uint32_t(std::atoi(next));
            options.repeat_interval_ms = uint32_t(std::atoi(std::strchr(next, ',') ? std::strchr(next, ',') + 1 : "100"));
            ++i;
        } else if (a.find('=') != std::string::npos)
            options.keys[a.substr(0, a.find('='))] = std::atoi(a.c_str() + a.find('=') + 1);
        else {
            std::fprintf(stderr, "input_events: what is %s?\n", a.c_str());
            return 2;
        }
    }
    auto input = lcd2inch::Input::open(options);
    if (!input) {
        std::fprintf(stderr, "input_events: %s\n", input.error().reason.c_str());
        return 1;
    }
    const uint64_t start_ms = input->now_ms();
    if (own_poll) {
        if (!own_poll_loop(*input, timeout, start_ms, flush))
            return 1;
    } else {
        while (auto e = input->wait(timeout)) {
            print(*e, start_ms);
            if (flush)
                std::fflush(stdout);
        }
    }
    std::printf("%s\n", input->ended() ? "ended" : "quiet");
    if (peak_memory) {
        std::FILE *status = std::fopen("/proc/self/status", "r");
        char line[256];
        while (status && std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                std::fprintf(stderr, "peak %ld kB\n", std::atol(line + 6));
        if (status)
            std::fclose(status);
    }
    return 0;
}
