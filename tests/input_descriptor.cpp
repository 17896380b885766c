// The Input's descriptor, for a program's own poll() loop, on the
// stand-in's virtual clock in-process: readable while an event is there
// to take, not once it is taken and the next is still to come. And on the
// Linux board against the fake kernel, whose descriptors signal what
// comes due on its virtual clock: a program's own poll() of the Input's
// descriptor wakes for each event, and Input::poll() then has it.
#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>

#include "lcd2inch/input.hpp"
#include "standin/observer.h"
#include "standin/standin.h"
#include "input_fake_kernel.h"
#include "support/fake_kernel.h"
#include "support/program.h"
#include "support/scratch.h"

// The runtime that must come before the fake kernel (AddressSanitizer's
// in a sanitized build), or none.
#ifndef LCD_PRELOAD_FIRST
#define LCD_PRELOAD_FIRST ""
#endif

namespace {

// Readable within a second: the descriptor is a timer armed for 1 ns
// when something is due.
bool readable(int fd, int timeout_ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) == 1 && (p.revents & POLLIN);
}

TEST(InputDescriptor, ReadableWhileAnEventIsDue)
{
    standin::reset();
    const std::string script = scratch_folder() + "/input.txt";
    std::ofstream(script) << "0 key up down\n100 key up up\n";
    standin::Settings settings = standin::current_settings();
    settings.input = script;
    standin::apply_settings(settings);

    lcd2inch::InputOptions options;
    options.keys = {{"up", 6}};
    options.debounce_ms = 0;
    auto input = lcd2inch::Input::open(options);
    ASSERT_TRUE(input) << input.error().reason;
    EXPECT_TRUE(readable(input->fd(), 1000));
    const auto down = input->poll();
    ASSERT_TRUE(down);
    EXPECT_EQ(down->kind, lcd2inch::Event::Kind::key_down);
    // The key's release is 100 ms ahead on a clock that moves only with
    // the program's waits.
    EXPECT_FALSE(readable(input->fd(), 50));
    EXPECT_FALSE(input->poll());
    const auto up = input->wait(200);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->kind, lcd2inch::Event::Kind::key_up);
    EXPECT_EQ(up->time_ms, 100u);
    EXPECT_EQ(input->now_ms(), 100u);
    standin::reset();
}

// The events program on the fake kernel with its keys' script and, when
// `touches` is not empty, its touch screen's, waiting in Input::wait() or
// in a poll() of its own.
ProgramRun run_kernel(const std::string &name, const std::string &lines, const std::string &touches, bool own_poll,
                      bool keys = true, const std::vector<std::string> &options = {})
{
    const std::string dir = fresh_directory(name);
    std::ofstream(dir + "/events.txt") << lines;
    std::vector<std::pair<std::string, std::string>> env = {{"FAKEKERNEL_EVENTS", dir + "/events.txt"}};
    std::vector<std::string> args = {"--timeout", "1000"};
    if (!touches.empty()) {
        std::ofstream(dir + "/touch.txt") << touches;
        env.push_back({"FAKEKERNEL_TOUCH", dir + "/touch.txt"});
        args.insert(args.end(), {"--touch", "/dev/input/event0"});
    }
    if (keys)
        args.insert(args.end(), {"up=6", "down=19"});
    if (own_poll)
        args.push_back("--own-poll");
    args.insert(args.end(), options.begin(), options.end());
    return run_on_fake_kernel(LCD_INPUT_EVENTS_LINUX, dir, args, env, LCD_FAKE_KERNEL_PATH, LCD_PRELOAD_FIRST);
}

const char KEY_LINES[] = "100 line 6 0\n180 line 6 1\n300 line 19 0\n400 line 19 1\n";
const char KEY_EVENTS[] = "105 key_down up\n185 key_up up\n305 key_down down\n405 key_up down\nquiet\n";

TEST(InputDescriptor, FakeKernelWakesTheProgramsOwnPollForEachKey)
{
    if (!have_fake_kernel())
        GTEST_SKIP() << "the Linux board is built on Linux only";
    const ProgramRun own = run_kernel("own-poll-keys", KEY_LINES, "", true);
    EXPECT_EQ(own.exit_status, 0);
    EXPECT_EQ(own.err, "");
    EXPECT_EQ(own.out, KEY_EVENTS);
    EXPECT_EQ(own.out, run_kernel("wait-keys", KEY_LINES, "", false).out);
}

// A held key's repeats are the Input's own timing, not a descriptor's:
// the program's own poll() sleeps no longer than timeout_ms() allows and
// gets each repeat as Input::wait() does.
TEST(InputDescriptor, RepeatsComeToTheProgramsOwnPollByTheTimeout)
{
    if (!have_fake_kernel())
        GTEST_SKIP() << "the Linux board is built on Linux only";
    const char held[] = "100 line 6 0\n700 line 6 1\n";
    const ProgramRun own = run_kernel("own-poll-repeat", held, "", true, true, {"--repeat", "300,100"});
    EXPECT_EQ(own.exit_status, 0);
    EXPECT_EQ(own.err, "");
    EXPECT_EQ(own.out, "105 key_down up\n405 key_repeat up\n505 key_repeat up\n605 key_repeat up\n"
                       "705 key_up up\nquiet\n");
    EXPECT_EQ(own.out, run_kernel("wait-repeat", held, "", false, true, {"--repeat", "300,100"}).out);
}

// Keys and touches interleaved: both descriptors wake the one set.
TEST(InputDescriptor, FakeKernelWakesTheProgramsOwnPollForKeysAndTouches)
{
    if (!without_touch().empty())
        GTEST_SKIP() << without_touch();
    const char touches[] = "10 0 0 down\n20 4095 0 move\n150 4095 4095 up\n";
    const ProgramRun own = run_kernel("own-poll", KEY_LINES, touches, true);
    EXPECT_EQ(own.exit_status, 0);
    EXPECT_EQ(own.err, "");
    EXPECT_EQ(own.out, "10 touch_down 0 0\n20 touch_move 239 0\n105 key_down up\n150 touch_up 239 0\n"
                       "185 key_up up\n305 key_down down\n405 key_up down\nquiet\n");
    EXPECT_EQ(own.out, run_kernel("wait", KEY_LINES, touches, false).out);
}

// An unplugged touch screen is said once and leaves the set: the keys
// go on being waited for, and with no keys the loop ends.
TEST(InputDescriptor, FakeKernelUnplugIsSaidOnceAndLeavesTheDescriptor)
{
    if (!without_touch().empty())
        GTEST_SKIP() << without_touch();
    const struct {
        bool keys;
        const char *out;
    } cases[] = {
        {true, "10 touch_down 0 0\n20 touch_up 0 0\n105 key_down up\nquiet\n"},
        {false, "10 touch_down 0 0\n20 touch_up 0 0\nended\n"},
    };
    for (const auto &c : cases) {
        const ProgramRun run = run_kernel("own-poll-unplug", c.keys ? "100 line 6 0\n" : "",
                                          "10 0 0 down\n20 0 0 up\n30 unplug\n", true, c.keys);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "lcd2inch: the touch device ADS7846 Touchscreen is gone: No such device\n");
    }
}

}  // namespace
