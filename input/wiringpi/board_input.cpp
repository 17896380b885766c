// wiringPi's board's part of the input component
// (lcd2inch/input_source.hpp), over its optional input calls: each key's
// pin an input with the pull-up (or down), and an interrupt on both edges
// whose handler, on wiringPi's thread, reads the level and passes it with
// its time through a pipe, the source's descriptor. wiringPi debounces
// nothing: the component does.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "board_input_io.h"
#include "board_io.h"
#include "lcd2inch/input_source.hpp"

namespace {

// wiringPi's handlers take no argument: one a pin, by a table of them.
constexpr int PINS = 64;

struct Edge {
    uint64_t time_ns;
    int32_t pin;
    int32_t level;
};

std::atomic<int> pipe_in{-1};

uint64_t monotonic_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

template <int PIN>
void on_edge()
{
    const Edge e{monotonic_ns(), PIN, digitalRead(PIN)};
    const int fd = pipe_in.load();
    if (fd >= 0)
        (void)!write(fd, &e, sizeof e);  // a full pipe drops the edge, as a full kernel buffer does
}

template <std::size_t... I>
constexpr std::array<void (*)(), sizeof...(I)> handlers(std::index_sequence<I...>)
{
    return {&on_edge<int(I)>...};
}
constexpr auto HANDLERS = handlers(std::make_index_sequence<PINS>{});

class Pins : public lcd2inch::Input_source {
public:
    Pins(int out, const lcd2inch::Board_input_request &r) : out_(out), request_(r) {}
    ~Pins() override { close(out_); }
    int fd() const override { return out_; }
    bool read(std::vector<lcd2inch::Raw_input> &raw, std::string &) override
    {
        Edge e;
        while (::read(out_, &e, sizeof e) == ssize_t(sizeof e))
            for (std::size_t i = 0; i < request_.keys.size(); ++i)
                if (request_.keys[i].line == e.pin) {
                    lcd2inch::Raw_input r;
                    r.key = int(i);
                    r.pressed = (e.level == 0) == request_.active_low;
                    r.time_ns = e.time_ns;
                    raw.push_back(r);
                }
        return true;
    }

private:
    int out_;
    lcd2inch::Board_input_request request_;
};

class Clock : public lcd2inch::Board_clock {
public:
    uint64_t now_ns() override { return monotonic_ns(); }
};

}  // namespace

namespace lcd2inch {

Result<Board_inputs> open_board_inputs(const Board_input_request &r)
{
    Board_inputs inputs;
    inputs.clock = std::make_unique<Clock>();
    if (r.keys.empty())
        return inputs;
    if (pipe_in.load() >= 0)
        return Error{Fault::board, "wiringPi's board has one Input's keys at a time"};
    if (wiringPiSetup() < 0)
        return Error{Fault::board, "wiringPiSetup failed"};
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) < 0)
        return Error{Fault::board, std::string("no pipe for the keys: ") + std::strerror(errno)};
    pipe_in = ends[1];
    for (const Board_key &key : r.keys) {
        if (key.line < 0 || key.line >= PINS)
            return Error{Fault::argument, "the key \"" + key.name + "\" has no wiringPi pin " +
                                              std::to_string(key.line)};
        pinMode(key.line, BOARD_INPUT);
        pullUpDnControl(key.line, r.active_low ? BOARD_PUD_UP : BOARD_PUD_DOWN);
        if (wiringPiISR(key.line, BOARD_INT_EDGE_BOTH, HANDLERS[std::size_t(key.line)]) < 0)
            return Error{Fault::board, "wiringPiISR refused the key \"" + key.name + "\" (pin " +
                                           std::to_string(key.line) + ")"};
    }
    inputs.sources.push_back(std::make_unique<Pins>(ends[0], r));
    return inputs;
}

}  // namespace lcd2inch
