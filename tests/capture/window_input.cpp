// The stand-in's live window as a program's input, on a virtual X server:
// keys typed and the mouse pressed, dragged and let go there (xdotool,
// through the server's XTEST extension, as a person's keyboard and mouse
// reach it), and the events the program reports for them, exactly: the
// keys' names, and the canvas points under the mouse at the window's
// view, scale and the program's rotation. Each input waits for the line
// it gives before the next is sent, so that nothing rests on the
// machine's pace; the bounds are against a hang only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/program.h"
#include "x_screen.h"

namespace {

using namespace capture;

const char TITLE_PREFIX[] = "lcdsim: ";
const milliseconds HANG(120000);

// The keys the program asks for: the joystick's, its three keys, and one
// by a letter.
const std::vector<std::string> KEYS = {"up=6",  "down=19", "left=5", "right=26", "press=13",
                                       "key1=21", "key2=20", "key3=16", "a=4"};

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb (Debian package xvfb) is not installed";
        if (!on_path("xdotool"))
            GTEST_SKIP() << "xdotool (Debian package xdotool) is not installed";
        ASSERT_TRUE(screen.start()) << "Xvfb did not start";
    }

    // The program printing its events as they come, in real time, with
    // its window on `screen`; the pointer then rests inside the window,
    // where the keyboard's input goes without a window manager.
    void start(const std::vector<std::string> &args, const Env &extra, const std::string &name)
    {
        program.kill_now();
        dir = fresh_directory(name);
        const char *asan = std::getenv("ASAN_OPTIONS");
        Env env = {{"DISPLAY", screen.name()},
                   {"LCDSIM_WINDOW", "on"},
                   {"LCDSIM_VIRTUAL_TIME", "0"},
                   {"LCDSIM_PNG", "off"},
                   {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}};
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<std::string> argv = {LCD_INPUT_EVENTS_STANDIN, "--flush", "--timeout", "600000"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_TRUE(program.start(argv, dir, env));
        // Said once the window is made, shown and drawn: its input is
        // selected by then.
        wait_for([&] { return said("the panel's glass is shown in a window") || !program.running(); }, HANG);
        if (said("without SDL2"))
            GTEST_SKIP() << "the stand-in was built without SDL2 (Debian package libsdl2-dev)";
        window = screen.find(TITLE_PREFIX);
        ASSERT_NE(window, 0u) << "no window; the program said: " << read_file(dir + "/.stderr");
        expected.clear();
        ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(window) + " 1 1"));
    }

    bool said(const std::string &text) const { return read_file(dir + "/.stderr").find(text) != std::string::npos; }

    bool xdotool(const std::string &words) const
    {
        const std::string command = "DISPLAY=" + screen.name() + " timeout 60 xdotool " + words + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // The events printed so far, each without its time.
    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (const std::string &line : lines_of(read_file(dir + "/.stdout")))
            out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }

    // `words` sent, then the program's next event must be `event`: the
    // events so far are exactly those expected, so that one too many
    // shows as the next one's mismatch.
    void expect_event(const std::string &words, const std::string &event)
    {
        ASSERT_TRUE(xdotool(words)) << "xdotool " << words;
        expected.push_back(event);
        std::vector<std::string> now;
        const bool came =
            wait_for([&] { return (now = events()).size() >= expected.size() || !program.running(); }, HANG);
        ASSERT_TRUE(came && now.size() >= expected.size())
            << "no event after \"" << words << "\"; the program said: " << read_file(dir + "/.stderr");
        now.resize(expected.size());
        ASSERT_EQ(now, expected) << "after \"" << words << "\"";
    }

    std::string at(int x, int y) const
    {
        return "mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y);
    }

    VirtualScreen screen;
    Child program;
    std::string dir;
    Window window = 0;
    std::vector<std::string> expected;  // the events so far
};

TEST_F(WindowInput, KeyboardGivesTheNamedKeys)
{
    start(KEYS, {}, "keys");
    // Held down until its event is seen: a tap shorter than the 5 ms
    // debounce is no press.
    const struct {
        const char *key;
        const char *name;
    } cases[] = {{"Up", "up"},       {"Down", "down"}, {"Left", "left"}, {"Right", "right"},
                 {"Return", "press"}, {"space", "press"}, {"1", "key1"},   {"2", "key2"},
                 {"3", "key3"},       {"a", "a"}};
    for (const auto &c : cases) {
        expect_event(std::string("keydown ") + c.key, std::string("key_down ") + c.name);
        expect_event(std::string("keyup ") + c.key, std::string("key_up ") + c.name);
    }
    // A key of no name held, and a letter the program did not ask for:
    // the next event is the next named key's.
    expect_event("keydown F5 keydown b keydown Down", "key_down down");
    expect_event("keyup Down", "key_up down");
    ASSERT_TRUE(xdotool("keyup b keyup F5"));
    EXPECT_EQ(events(), expected);
    EXPECT_TRUE(said("lcdsim: the input's key \"b\" is none of the program's keys: ignored\n"))
        << read_file(dir + "/.stderr");
}

// A drag from one window point to another with the left button, at each
// view and scale of the window and a rotation of the program's canvas:
// the canvas points under the mouse. The right button, and moves with no
// button held, touch nothing.
TEST_F(WindowInput, MouseDragIsATouchAtTheCanvasPoints)
{
    const struct {
        const char *view, *scale;
        int rotation;
        const char *size;
        int x0, y0, x1, y1;     // window points
        const char *p0, *p1;  // the canvas points
    } cases[] = {
        // The canvas view is the glass as a canvas of rotation 3 reads it:
        // the window's pixel over the scale.
        {"canvas", "2", 3, "640 x 480", 100, 60, 301, 201, "50 30", "150 100"},
        // Native (py, 319 - px) of the canvas view's (px, py), as rotation
        // 0 has it.
        {"canvas", "2", 0, "640 x 480", 100, 60, 301, 201, "30 269", "100 169"},
        // Native (60, 219) and (201, 18), turned a half.
        {"canvas", "1", 2, "320 x 240", 100, 60, 301, 201, "179 100", "38 301"},
        // The native view at three times: native (50, 100) and (150, 200),
        // turned a quarter: (y, 239 - x).
        {"native", "3", 1, "720 x 960", 150, 300, 452, 601, "100 189", "200 89"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.view) + " view at scale " + c.scale + ", rotation " + std::to_string(c.rotation));
        start({"--touch", "window", "--rotation", std::to_string(c.rotation)},
              {{"LCDSIM_VIEW", c.view}, {"LCDSIM_SCALE", c.scale}}, std::string("touch-") + c.view + "-" + c.scale);
        EXPECT_TRUE(said(std::string("lcdsim: the panel's glass is shown in a window of ") + c.size + " pixels\n"));
        expect_event(at(c.x0, c.y0) + " mousedown 3 mouseup 3 mousedown 1", std::string("touch_down ") + c.p0);
        expect_event(at(c.x1, c.y1), std::string("touch_move ") + c.p1);
        expect_event("mouseup 1", std::string("touch_up ") + c.p1);
        // Moved with no button held: the next touch starts where it
        // is pressed.
        expect_event(at(c.x1, c.y1) + " " + at(c.x0, c.y0) + " mousedown 1", std::string("touch_down ") + c.p0);
        expect_event("mouseup 1", std::string("touch_up ") + c.p0);
        EXPECT_EQ(events(), expected);
    }
}

}  // namespace
