// The Input's descriptor, for a program's own poll() loop, on the
// stand-in's virtual clock in-process: readable while an event is there
// to take, not once it is taken and the next is still to come.
#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>

#include "lcd2inch/input.hpp"
#include "standin/observer.h"
#include "standin/standin.h"
#include "support/scratch.h"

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

}  // namespace
