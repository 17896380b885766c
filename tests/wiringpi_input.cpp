// wiringPi's board's input part (input/wiringpi/board_input.cpp) over the
// input variant of the test libwiringPi (ci/wiringpi/input_calls.cpp):
// the test drives the keys' lines, each edge's handlers run on wiringPi's
// thread and have returned when fakewpi_drive() does, and the events are
// what the Input gives. Built with LCD_BOARD=WIRINGPI against that
// library, by make wiringpi-check.
//
// Nothing here waits for time to pass but to let a debounce run out: an
// edge is in the Input's hands before the test waits, so the events do not
// hang on the machine's load; the long timeouts are only against a hang.
// The tests share the process's handlers (wiringPi never takes one back),
// so each leaves its lines let go.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "board_input_io.h"
#include "fakewpi.h"
#include "lcd2inch/input.hpp"

namespace {

constexpr int HANG_MS = 10000;
constexpr uint64_t NS_PER_MS = 1000000;

uint64_t now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

std::string said(const lcd2inch::Event &e) { return std::string(lcd2inch::kind_name(e.kind)) + " " + e.name; }

int open_descriptors()
{
    int count = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++count;
        closedir(d);
    }
    return count;
}

lcd2inch::InputOptions keys(std::map<std::string, int> lines)
{
    lcd2inch::InputOptions o;
    o.keys = std::move(lines);
    return o;
}

// One step of a session: lines driven back to back (a key's bounces), then
// the events they must give, and nothing more once the debounce is over.
struct Step {
    std::vector<std::pair<int, int>> drives;  // pin, level (-1: let go)
    std::vector<std::string> events;
};

class WiringPiInput : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int pin : used_)
            fakewpi_drive(pin, -1);
    }

    // Drives `pin` and returns the handler calls the edge made.
    int drive(int pin, int level)
    {
        used_.push_back(pin);
        const int calls = fakewpi_drive(pin, level);
        last_edge_ns_ = now_ns();
        return calls;
    }

    // The next `n` events, each within HANG_MS.
    std::vector<lcd2inch::Event> take(lcd2inch::Input &input, std::size_t n)
    {
        std::vector<lcd2inch::Event> got;
        while (got.size() < n) {
            auto e = input.wait(HANG_MS);
            if (!e)
                break;
            got.push_back(*e);
        }
        return got;
    }

    // Nothing more once every change since the last edge has settled.
    void expect_quiet(lcd2inch::Input &input, uint32_t debounce_ms)
    {
        const uint64_t settled = last_edge_ns_ + (debounce_ms + 1) * NS_PER_MS;
        while (now_ns() < settled)
            usleep(1000);
        const auto e = input.poll();
        EXPECT_FALSE(e) << "and then " << said(*e);
    }

    void play(lcd2inch::Input &input, const std::vector<Step> &steps, uint32_t debounce_ms)
    {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const uint64_t before = now_ns();
            for (const auto &[pin, level] : steps[i].drives)
                drive(pin, level);
            const uint64_t after = now_ns();
            std::vector<std::string> got;
            for (const auto &e : take(input, steps[i].events.size())) {
                got.push_back(said(e));
                // Stamped when the level has held for the debounce.
                EXPECT_GE(e.time_ms, (before + debounce_ms * NS_PER_MS) / NS_PER_MS) << said(e);
                EXPECT_LE(e.time_ms, (after + debounce_ms * NS_PER_MS) / NS_PER_MS) << said(e);
            }
            EXPECT_EQ(got, steps[i].events) << "step " << i;
            expect_quiet(input, debounce_ms);
        }
    }

    std::vector<int> used_;
    uint64_t last_edge_ns_ = 0;
};

TEST_F(WiringPiInput, EachPinIsAnInputWithThePullAndOneHandler)
{
    auto input = lcd2inch::Input::open(keys({{"up", 21}, {"down", 22}}));
    ASSERT_TRUE(input) << input.error().reason;
    EXPECT_EQ(fakewpi_pull(21), BOARD_PUD_UP);
    EXPECT_EQ(fakewpi_pull(22), BOARD_PUD_UP);
    EXPECT_EQ(digitalRead(21), 1) << "an unpressed active-low key reads high";
    EXPECT_EQ(fakewpi_handlers(21), 1);
    EXPECT_EQ(fakewpi_handlers(22), 1);
    EXPECT_EQ(drive(21, 0), 1) << "one handler call for the edge";
}

TEST_F(WiringPiInput, KeysGiveTheirEventsInOrder)
{
    auto input = lcd2inch::Input::open(keys({{"up", 21}, {"down", 22}}));
    ASSERT_TRUE(input) << input.error().reason;
    play(*input,
         {
             {{{21, 0}}, {"key_down up"}},
             {{{22, 0}}, {"key_down down"}},
             {{{21, -1}}, {"key_up up"}},
             {{{22, -1}}, {"key_up down"}},
             // Two keys at once: each change in the order it came.
             {{{22, 0}, {21, 0}}, {"key_down down", "key_down up"}},
             {{{21, -1}, {22, -1}}, {"key_up up", "key_up down"}},
         },
         5);
}

TEST_F(WiringPiInput, ABounceIsOneChange)
{
    auto input = lcd2inch::Input::open(keys({{"press", 23}}));
    ASSERT_TRUE(input) << input.error().reason;
    play(*input,
         {
             {{{23, 0}, {23, -1}, {23, 0}, {23, -1}, {23, 0}}, {"key_down press"}},
             {{{23, -1}, {23, 0}, {23, -1}}, {"key_up press"}},
             // A bounce back to where the key was is no change at all.
             {{{23, 0}, {23, -1}}, {}},
         },
         5);
}

TEST_F(WiringPiInput, ActiveHighKeysHaveThePullDown)
{
    auto o = keys({{"key1", 26}});
    o.active_low = false;
    auto input = lcd2inch::Input::open(o);
    ASSERT_TRUE(input) << input.error().reason;
    EXPECT_EQ(fakewpi_pull(26), BOARD_PUD_DOWN);
    play(*input, {{{{26, 1}}, {"key_down key1"}}, {{{26, -1}}, {"key_up key1"}}}, 5);
}

TEST_F(WiringPiInput, AHeldKeyRepeats)
{
    auto o = keys({{"down", 22}});
    o.repeat_delay_ms = 30;
    o.repeat_interval_ms = 20;
    auto input = lcd2inch::Input::open(o);
    ASSERT_TRUE(input) << input.error().reason;
    drive(22, 0);
    const auto held = take(*input, 3);
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(said(held[0]), "key_down down");
    EXPECT_EQ(said(held[1]), "key_repeat down");
    EXPECT_EQ(said(held[2]), "key_repeat down");
    EXPECT_EQ(held[1].time_ms, held[0].time_ms + 30);
    EXPECT_EQ(held[2].time_ms, held[0].time_ms + 50);
    drive(22, -1);
    // Repeats due before the release came are told first, on time.
    uint64_t next_ms = held[0].time_ms + 70;
    for (;;) {
        auto e = input->wait(HANG_MS);
        ASSERT_TRUE(e);
        if (e->kind == lcd2inch::Event::Kind::key_up)
            break;
        EXPECT_EQ(said(*e), "key_repeat down");
        EXPECT_EQ(e->time_ms, next_ms);
        next_ms += 20;
    }
    expect_quiet(*input, 5);
}

// A program opens an Input, closes it and opens another: each gets the
// keys, the handlers stay one a pin, and the edges nobody listened for are
// gone.
TEST_F(WiringPiInput, OpenCloseAndOpenAgain)
{
    for (int round = 0; round < 3; ++round) {
        auto input = lcd2inch::Input::open(keys({{"up", 21}}));
        ASSERT_TRUE(input) << "round " << round << ": " << input.error().reason;
        play(*input, {{{{21, 0}}, {"key_down up"}}, {{{21, -1}}, {"key_up up"}}}, 5);
        EXPECT_EQ(fakewpi_handlers(21), 1);
    }
    {
        auto input = lcd2inch::Input::open(keys({{"up", 21}}));
        ASSERT_TRUE(input) << input.error().reason;
    }
    drive(21, 0);  // pressed while no Input listens
    auto input = lcd2inch::Input::open(keys({{"up", 21}}));
    ASSERT_TRUE(input) << input.error().reason;
    // The press nobody listened for is not told; held when the Input
    // opened, the key counts as up until its next press.
    play(*input, {{{}, {}}, {{{21, -1}}, {}}, {{{21, 0}}, {"key_down up"}}}, 5);
}

// wiringPi keeps calling a handler after its Input has gone: what it does
// then reaches nothing of the program's, a descriptor that took the
// number of one the Input had included.
TEST_F(WiringPiInput, AHandlerAfterTheInputWritesNowhere)
{
    {
        auto input = lcd2inch::Input::open(keys({{"up", 21}}));
        ASSERT_TRUE(input) << input.error().reason;
    }
    int mine[2][2];
    ASSERT_EQ(pipe(mine[0]), 0);
    ASSERT_EQ(pipe(mine[1]), 0);
    EXPECT_EQ(drive(21, 0), 1);
    EXPECT_EQ(drive(21, -1), 1);
    for (auto &p : mine) {
        close(p[1]);
        char byte;
        EXPECT_EQ(read(p[0], &byte, 1), 0) << "a handler wrote into the program's own pipe";
        close(p[0]);
    }
}

TEST_F(WiringPiInput, OneInputAtATime)
{
    auto first = lcd2inch::Input::open(keys({{"up", 21}}));
    ASSERT_TRUE(first) << first.error().reason;
    auto second = lcd2inch::Input::open(keys({{"down", 22}}));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().reason, "wiringPi's board has one Input's keys at a time");
}

// An Input refused part-way leaves nothing behind: no descriptor, no claim
// on the keys; the next Input has them, each pin's handler once. (The
// board's own pipe, made at its first Input and kept, is there before the
// count.)
TEST_F(WiringPiInput, ARefusalLeavesNothingBehind)
{
    struct Case {
        const char *why;
        std::map<std::string, int> keys;
        int refuse_isr_pin;
        std::string reason;
    };
    // wiringPiISR is called for a pin without a handler: two such.
    int fresh = 40;
    while (fakewpi_handlers(fresh) != 0 || fakewpi_handlers(fresh + 1) != 0)
        ASSERT_LT(++fresh, 62) << "no two pins left without a handler";
    const std::string refused_pin = std::to_string(fresh + 1);
    // The pins of the Input opened after each refusal: a and b.
    const std::vector<Case> cases = {
        {"no such pin", {{"a", 24}, {"b", 64}}, -1, "the key \"b\" has no wiringPi pin 64"},
        {"a negative pin", {{"a", 24}, {"b", -1}}, -1, "the key \"b\" has no wiringPi pin -1"},
        {"wiringPiISR refuses", {{"a", fresh}, {"b", fresh + 1}}, fresh + 1,
         "wiringPiISR refused the key \"b\" (pin " + refused_pin + ")"},
    };
    {
        auto first = lcd2inch::Input::open(keys({{"up", 21}}));
        ASSERT_TRUE(first) << first.error().reason;
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const int descriptors = open_descriptors();
        if (c.refuse_isr_pin >= 0)
            fakewpi_refuse_isr(c.refuse_isr_pin);
        auto refused = lcd2inch::Input::open(keys(c.keys));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().reason, c.reason);
        EXPECT_EQ(open_descriptors(), descriptors);

        const int a = c.keys.at("a");
        const int b = c.refuse_isr_pin >= 0 ? c.refuse_isr_pin : 25;
        auto input = lcd2inch::Input::open(keys({{"a", a}, {"b", b}}));
        ASSERT_TRUE(input) << input.error().reason;
        EXPECT_EQ(fakewpi_handlers(a), 1);
        EXPECT_EQ(fakewpi_handlers(b), 1);
        play(*input,
             {{{{b, 0}}, {"key_down b"}}, {{{a, 0}}, {"key_down a"}}, {{{a, -1}, {b, -1}}, {"key_up a", "key_up b"}}},
             5);
    }
}

}  // namespace
