// wiringPi's board's part of the input component
// (lcd2inch/input_source.hpp), over its optional input calls: each key's
// pin an input with the pull-up (or down), and an interrupt on both edges
// whose handler, on wiringPi's thread, reads the level and passes it with
// its time through a pipe, the source's descriptor. wiringPi debounces
// nothing: the component does.
//
// wiringPi cannot take a handler back: once a pin has one, wiringPi's
// thread calls it on every edge for the rest of the process, whatever
// Input came and went. So the handlers' ends of things live as long as
// they do: one pipe, made at the first Input and never closed (a handler
// can never write into a descriptor that was closed and given to
// something else), each pin's handler registered once, and an atomic
// session number saying which Input listens (0: none). A handler writes
// only while one does, with the number it saw; the Input keeps only its
// own session's edges, so that an edge a handler read just as one Input
// closed never reaches the next. An Input refused part-way leaves the
// pipe and the handlers it registered, kept for the next, and nothing
// listening.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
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
    uint32_t session;
};
// Written whole or not at all, as two handlers may write at once.
static_assert(sizeof(Edge) <= PIPE_BUF);

// What the handlers use, never destroyed: wiringPi's thread may call one
// while the process ends.
struct Board_pins {
    int pipe_out = -1, pipe_in = -1;  // -1 until the first Input
    std::atomic<uint32_t> session{0};
    uint32_t last_session = 0;
    std::array<bool, PINS> registered{};
    std::mutex opening;  // open_board_inputs and the Input's end
};

Board_pins &board_pins()
{
    static Board_pins *pins = new Board_pins;
    return *pins;
}

uint64_t monotonic_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

template <int PIN>
void on_edge()
{
    Board_pins &b = board_pins();
    const uint32_t session = b.session.load();
    if (session == 0)
        return;
    const Edge e{monotonic_ns(), PIN, digitalRead(PIN), session};
    (void)!write(b.pipe_in, &e, sizeof e);  // a full pipe drops the edge, as a full kernel buffer does
}

template <std::size_t... I>
constexpr std::array<void (*)(), sizeof...(I)> handlers(std::index_sequence<I...>)
{
    return {&on_edge<int(I)>...};
}
constexpr auto HANDLERS = handlers(std::make_index_sequence<PINS>{});

// Empties the pipe of what no Input listened for.
void drain(int fd)
{
    Edge e;
    while (::read(fd, &e, sizeof e) > 0) {
    }
}

// The listening Input's source: the pipe's read end, lent while it lives.
class Pins : public lcd2inch::Input_source {
public:
    Pins(uint32_t session, const lcd2inch::Board_input_request &r) : session_(session), request_(r) {}
    ~Pins() override
    {
        Board_pins &b = board_pins();
        std::lock_guard<std::mutex> hold(b.opening);
        b.session = 0;
        drain(b.pipe_out);
    }
    int fd() const override { return board_pins().pipe_out; }
    bool read(std::vector<lcd2inch::Raw_input> &raw, std::string &) override
    {
        Edge e;
        while (::read(fd(), &e, sizeof e) == ssize_t(sizeof e)) {
            if (e.session != session_)
                continue;
            for (std::size_t i = 0; i < request_.keys.size(); ++i)
                if (request_.keys[i].line == e.pin) {
                    lcd2inch::Raw_input r;
                    r.key = int(i);
                    r.pressed = (e.level == 0) == request_.active_low;
                    r.time_ns = e.time_ns;
                    raw.push_back(r);
                }
        }
        return true;
    }

private:
    uint32_t session_;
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
    for (const Board_key &key : r.keys)
        if (key.line < 0 || key.line >= PINS)
            return Error{Fault::argument, "the key \"" + key.name + "\" has no wiringPi pin " +
                                              std::to_string(key.line)};
    Board_pins &b = board_pins();
    std::lock_guard<std::mutex> hold(b.opening);
    if (b.session.load() != 0)
        return Error{Fault::board, "wiringPi's board has one Input's keys at a time"};
    if (wiringPiSetup() < 0)
        return Error{Fault::board, "wiringPiSetup failed"};
    if (b.pipe_out < 0) {
        int ends[2];
        if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) < 0)
            return Error{Fault::board, std::string("no pipe for the keys: ") + std::strerror(errno)};
        b.pipe_out = ends[0];
        b.pipe_in = ends[1];
    }
    for (const Board_key &key : r.keys) {
        const auto pin = std::size_t(key.line);
        pinMode(key.line, BOARD_INPUT);
        pullUpDnControl(key.line, r.active_low ? BOARD_PUD_UP : BOARD_PUD_DOWN);
        if (b.registered[pin])
            continue;
        if (wiringPiISR(key.line, BOARD_INT_EDGE_BOTH, HANDLERS[pin]) < 0)
            return Error{Fault::board, "wiringPiISR refused the key \"" + key.name + "\" (pin " +
                                           std::to_string(key.line) + ")"};
        b.registered[pin] = true;
    }
    // What came while no Input listened, or just as the last one closed,
    // is not this one's.
    drain(b.pipe_out);
    b.session = b.last_session = b.last_session % UINT32_MAX + 1;
    inputs.sources.push_back(std::make_unique<Pins>(b.session.load(), r));
    return inputs;
}

}  // namespace lcd2inch
