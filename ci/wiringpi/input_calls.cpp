// wiringPi's optional input calls for the test libwiringPi of the input
// component's wiringPi part, with wiringPi's own behaviour where the part
// leans on it:
// - digitalRead gives the line's level: what the test drives it to, else
//   its pull (pullUpDnControl: up reads 1, down and off 0);
// - wiringPiISR starts a thread of wiringPi's own for the registration,
//   which calls the handler once for each edge of the pin's line that the
//   edge type asks for, after the level changed; a handler is never taken
//   back, and a second registration on the pin is a second thread, so
//   that the handler then runs twice for each edge, as in wiringPi.
// A test drives the lines with the calls of its own below (the fakewpi_
// names), which return only once every handler of the edge has returned:
// what the handlers did is there when the call returns, whatever the
// machine's load.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "board_input_io.h"
#include "fakewpi.h"

namespace {

constexpr int PINS = 64;
// wiringPiISR's edge types (wiringPi's INT_EDGE_*).
enum { EDGE_SETUP = 0, EDGE_FALLING = 1, EDGE_RISING = 2, EDGE_BOTH = 3 };

// One registration's thread: the edges it was given and those its handler
// has been called for.
struct Registration {
    void (*handler)() = nullptr;
    int edge_type = EDGE_BOTH;
    unsigned long given = 0;
    unsigned long called = 0;
};

struct Line {
    int pull = BOARD_PUD_OFF;
    int driven = -1;  // -1: not driven, the pull decides
    bool refuse_next_isr = false;
    std::vector<Registration *> registrations;
};

struct Lines {
    std::mutex lock;
    std::condition_variable changed;
    Line line[PINS];
};

// Never destroyed: the handlers' threads wait on it until the process ends.
Lines &lines()
{
    static Lines *all = new Lines;
    return *all;
}

bool valid(int pin) { return pin >= 0 && pin < PINS; }

int level_of(const Line &l) { return l.driven >= 0 ? l.driven : l.pull == BOARD_PUD_UP ? 1 : 0; }

bool wants(const Registration &r, int level)
{
    return r.edge_type == EDGE_BOTH || (r.edge_type == EDGE_RISING && level == 1) ||
           (r.edge_type == EDGE_FALLING && level == 0);
}

void handler_thread(Registration *r)
{
    Lines &all = lines();
    std::unique_lock<std::mutex> hold(all.lock);
    for (;;) {
        all.changed.wait(hold, [r] { return r->called < r->given; });
        hold.unlock();
        r->handler();
        hold.lock();
        ++r->called;
        all.changed.notify_all();
    }
}

// Changes pin's line by `change` and, on an edge, runs its handlers and
// waits for them: the number of handler calls made.
template <typename Change>
int set_line(int pin, Change change)
{
    Lines &all = lines();
    std::unique_lock<std::mutex> hold(all.lock);
    Line &l = all.line[pin];
    const int before = level_of(l);
    change(l);
    const int after = level_of(l);
    if (after == before)
        return 0;
    std::vector<Registration *> woken;
    for (Registration *r : l.registrations)
        if (wants(*r, after)) {
            ++r->given;
            woken.push_back(r);
        }
    all.changed.notify_all();
    all.changed.wait(hold, [&woken] {
        for (const Registration *r : woken)
            if (r->called < r->given)
                return false;
        return true;
    });
    return int(woken.size());
}

}  // namespace

extern "C" {

int digitalRead(int pin)
{
    if (!valid(pin))
        return 0;
    Lines &all = lines();
    std::lock_guard<std::mutex> hold(all.lock);
    return level_of(all.line[pin]);
}

void pullUpDnControl(int pin, int pud)
{
    if (!valid(pin) || pud < BOARD_PUD_OFF || pud > BOARD_PUD_UP)
        return;
    set_line(pin, [pud](Line &l) { l.pull = pud; });
}

int wiringPiISR(int pin, int edgeType, void (*function)(void))
{
    if (!valid(pin) || edgeType < EDGE_SETUP || edgeType > EDGE_BOTH || !function) {
        std::fprintf(stderr, "wiringPiISR: pin %d, edge type %d: refused\n", pin, edgeType);
        return -1;
    }
    Lines &all = lines();
    std::lock_guard<std::mutex> hold(all.lock);
    Line &l = all.line[pin];
    if (l.refuse_next_isr) {
        l.refuse_next_isr = false;
        std::fprintf(stderr, "wiringPiISR: pin %d: refused, as the test asked\n", pin);
        return -1;
    }
    auto *r = new Registration;  // lives as long as its thread: the process
    r->handler = function;
    r->edge_type = edgeType;
    l.registrations.push_back(r);
    std::thread(handler_thread, r).detach();
    return 0;
}

// The test's calls (fakewpi.h).

int fakewpi_drive(int pin, int level)
{
    if (!valid(pin) || level < -1 || level > 1)
        return -1;
    return set_line(pin, [level](Line &l) { l.driven = level; });
}

void fakewpi_refuse_isr(int pin)
{
    if (!valid(pin))
        return;
    std::lock_guard<std::mutex> hold(lines().lock);
    lines().line[pin].refuse_next_isr = true;
}

int fakewpi_handlers(int pin)
{
    if (!valid(pin))
        return -1;
    std::lock_guard<std::mutex> hold(lines().lock);
    return int(lines().line[pin].registrations.size());
}

int fakewpi_pull(int pin)
{
    if (!valid(pin))
        return -1;
    std::lock_guard<std::mutex> hold(lines().lock);
    return lines().line[pin].pull;
}

}  // extern "C"
