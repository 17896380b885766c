// The window's and the capture's settings, the window's title, and a
// window asked for where there is no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "standin/observer.h"
#include "standin/settings.h"
#include "standin/st7789.h"
#include "standin/window.h"

namespace {

using standin::Settings;
using standin::VcdSpan;
using standin::WindowMode;

// Entries go to parse_settings as plain strings, so this test neither reads nor changes the
// process environment. It covers accepted values, then the defaults of an empty list, then refused
// values, which must leave those same defaults in place.
TEST(PresenterSettings, AreReadAsWrittenAndRefusedWhenNot)
{
    const Settings s = standin::parse_settings(
        {"LCDSIM_WINDOW=auto", "LCDSIM_SCALE=3", "LCDSIM_VCD=wire.vcd", "LCDSIM_VCD_SPAN=frames:2",
         "LCDSIM_VCD_LIMIT=1000000"});
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(s.window, WindowMode::Auto);
    EXPECT_EQ(s.scale, 3);
    EXPECT_EQ(s.vcd, "wire.vcd");
    EXPECT_EQ(s.vcd_span.kind, VcdSpan::Frames);
    EXPECT_EQ(s.vcd_span.count, 2u);
    EXPECT_EQ(s.vcd_limit, 1000000u);

    const Settings defaults = standin::parse_settings({});
    EXPECT_EQ(defaults.window, WindowMode::Off);
    EXPECT_EQ(defaults.scale, 2);
    EXPECT_EQ(defaults.vcd, "");
    EXPECT_EQ(defaults.vcd_span.kind, VcdSpan::Setup);
    // 64u << 20 is 67108864, that is 64 MiB.
    EXPECT_EQ(defaults.vcd_limit, 64u << 20);

    // A span without a number must leave count at 0. The frames form is covered by the first
    // settings above.
    const struct {
        const char *entry;
        VcdSpan::Kind kind;
        uint64_t count;
    } spans[] = {{"LCDSIM_VCD_SPAN=setup", VcdSpan::Setup, 0},
                 {"LCDSIM_VCD_SPAN=all", VcdSpan::All, 0},
                 {"LCDSIM_VCD_SPAN=bytes:100", VcdSpan::Bytes, 100}};
    for (const auto &c : spans) {
        const Settings t = standin::parse_settings({c.entry});
        EXPECT_TRUE(t.problems.empty()) << c.entry;
        EXPECT_EQ(t.vcd_span.kind, c.kind) << c.entry;
        EXPECT_EQ(t.vcd_span.count, c.count) << c.entry;
    }

    // Each refused value keeps the default and is named in one line; a look
    // goes on with its default, a capture's path or bound stops the program.
    const struct {
        const char *entry;
        // Selects both the expected wording and the expected stop_before_start flag.
        bool stops;
    } bad[] = {{"LCDSIM_WINDOW=yes", false},      {"LCDSIM_SCALE=0", false},
               {"LCDSIM_SCALE=17", false},        {"LCDSIM_SCALE=2x", false},
               {"LCDSIM_VCD=", true},             {"LCDSIM_VCD_SPAN=frames", true},
               {"LCDSIM_VCD_SPAN=frames:0", true}, {"LCDSIM_VCD_SPAN=lines:3", true},
               {"LCDSIM_VCD_LIMIT=100", true},    {"LCDSIM_VCD_LIMIT=-1", true}};
    for (const auto &c : bad) {
        const Settings t = standin::parse_settings({c.entry});
        // An assertion, because problems[0] is read next and an empty list would make that read
        // invalid. A failure here also skips the remaining rows.
        ASSERT_EQ(t.problems.size(), 1u) << c.entry;
        // The message starts with the entry exactly as given, for example "LCDSIM_SCALE=17 is not
        // understood, some or all of it ignored".
        EXPECT_EQ(t.problems[0], std::string(c.entry) + (c.stops ? " is not understood: the program is stopped before it starts"
                                                                 : " is not understood, some or all of it ignored"));
        EXPECT_EQ(t.stop_before_start, c.stops) << c.entry;
        // These checks run for every row, whichever setting was refused, so they also show that
        // one bad entry leaves the other settings alone.
        EXPECT_EQ(t.scale, 2);
        EXPECT_EQ(t.window, WindowMode::Off);
        EXPECT_EQ(t.vcd_span.kind, VcdSpan::Setup);
        EXPECT_EQ(t.vcd_limit, 64u << 20);
    }
}

// The panel brought to a state by a few bytes on the wire.
void feed(standin::St7789 &panel, std::vector<std::pair<bool, uint8_t>> bytes)
{
    // The first of each pair is the data/command level: false sends the byte as a command, as in
    // {false, 0x11}.
    for (const auto &[dc, byte] : bytes)
        panel.take(byte, false, dc, true);
}

TEST(WindowTitle, NamesTheBacklightAndThePanelState)
{
    // The third row sends 0x11, 0x29 and 0x21 and then their opposites 0x10, 0x28 and 0x20, so its
    // title must read like that of the untouched panel in the first row.
    const struct {
        std::vector<std::pair<bool, uint8_t>> bytes;
        double backlight;
        const char *title;
    } cases[] = {
        {{}, 1.0, "lcdsim: backlight 100 %, asleep, display off, inversion off"},
        {{{false, 0x11}, {false, 0x29}, {false, 0x21}}, 0.8, "lcdsim: backlight 80 %, awake, display on, inversion on"},
        {{{false, 0x11}, {false, 0x29}, {false, 0x21}, {false, 0x28}, {false, 0x10}, {false, 0x20}},
         0.0,
         "lcdsim: backlight 0 %, asleep, display off, inversion off"},
        {{{false, 0x11}}, 0.25, "lcdsim: backlight 25 %, awake, display off, inversion off"},
    };
    for (const auto &c : cases) {
        // A new panel for each row, so that no sleep, display or inversion state carries over from
        // the row before.
        standin::St7789 panel;
        feed(panel, c.bytes);
        // The level is a fraction that the title shows as a percentage: 0.25 becomes "25 %".
        panel.set_backlight(c.backlight);
        EXPECT_EQ(standin::window_title(panel), c.title);
    }
    // No backlight level is set here, so the expected 100 % is the panel's initial level. "in
    // reset" takes the place of "asleep" or "awake".
    standin::St7789 held;
    held.set_lines(true, false, false);
    EXPECT_EQ(standin::window_title(held), "lcdsim: backlight 100 %, in reset, display off, inversion off");
}

TEST(Window, AutoWithoutADisplayStaysOffQuietly)
{
    const char *x = std::getenv("DISPLAY"), *wayland = std::getenv("WAYLAND_DISPLAY");
    // Copied before the variables are changed, since the pointers from getenv may not stay valid
    // afterwards. From then on the pointers serve only to tell an unset variable from an empty
    // one.
    const std::string saved_x = x ? x : "", saved_wayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Settings s;
    s.window = WindowMode::Auto;
    testing::internal::CaptureStderr();
    // A non-fatal check, so that a failure still reaches the lines that end the stderr capture and
    // restore the environment.
    EXPECT_EQ(standin::make_window(s), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A variable that was unset at the start needs no action, as it has already been removed
    // above.
    if (x)
        setenv("DISPLAY", saved_x.c_str(), 1);
    if (wayland)
        setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
}

// SDL's offscreen and dummy drivers show nothing: asked for a window, the
// stand-in says there is no display instead of opening an invisible one.
TEST(Window, OnWithOnlyAnInvisibleDriverSaysThereIsNoDisplay)
{
    const char *saved = std::getenv("SDL_VIDEODRIVER");
    const std::string saved_driver = saved ? saved : "";
    for (const std::string driver : {"offscreen", "dummy"}) {
        setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
        Settings s;
        s.window = WindowMode::On;
        testing::internal::CaptureStderr();
        EXPECT_EQ(standin::make_window(s), nullptr) << driver;
        // Fetching the text ends the capture, so it is kept in a string for both comparisons and
        // the failure message.
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string said = "lcdsim: no window on the glass: no display, only SDL's " + driver +
                                 " video driver, which shows nothing\n";
        const std::string without = "lcdsim: built without SDL2 (Debian package libsdl2-dev): no window on the glass\n";
        EXPECT_TRUE(err == said || err == without) << err;
    }
    // The loop leaves "dummy" in the environment, so a variable that was unset before must be
    // removed, or later tests in this process would inherit it.
    if (saved)
        setenv("SDL_VIDEODRIVER", saved_driver.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
