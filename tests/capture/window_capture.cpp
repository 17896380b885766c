// The live window of the running demo, on a virtual X server: captured
// during a hold with ImageMagick's import and compared pixel for pixel with
// the picture the stand-in wrote for that frame, and that picture with the
// golden frame; then closed as a window manager closes it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "standin/standin.h"
#include "support/golden.h"
#include "support/png_io.h"
#include "support/program.h"
#include "x_screen.h"

namespace {

namespace fs = std::filesystem;
using namespace capture;

const char TITLE_PREFIX[] = "lcdsim: ";

// Every window pixel against the picture pixel it enlarges; "" when equal.
std::string compare_scaled(const RgbImage &shot, const RgbImage &picture, int scale)
{
    if (shot.width != picture.width * scale || shot.height != picture.height * scale)
        return "the window is " + std::to_string(shot.width) + " x " + std::to_string(shot.height) +
               ", the picture " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
    long differ = 0;
    std::string first;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t *a = &shot.rgb[(size_t(y) * shot.width + x) * 3];
            const uint8_t *b = &picture.rgb[(size_t(y / scale) * picture.width + x / scale) * 3];
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                if (!differ++)
                    first = "window pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    return differ ? std::to_string(differ) + " window pixels differ, the first at " + first : "";
}

bool read_picture(const std::string &path, RgbImage &image)
{
    std::string error;
    return fs::exists(path) && read_png(path, image, error);
}

class LiveWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb (Debian package xvfb) is not installed";
        if (!on_path("import"))
            GTEST_SKIP() << "ImageMagick's import (Debian package imagemagick) is not installed";
        ASSERT_TRUE(screen.start()) << "Xvfb did not start";
        dir = fresh_directory(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::copy_file(std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp", dir + "/fruits8.bmp");
    }

    // The demo in real time with its window on `screen`.
    void start_demo(const Env &extra)
    {
        // The display libraries keep some memory to the end; that is theirs.
        const char *asan = std::getenv("ASAN_OPTIONS");
        Env env = {{"DISPLAY", screen.name()},
                   {"LCDSIM_WINDOW", "on"},
                   {"LCDSIM_VIRTUAL_TIME", "0"},
                   {"LCDSIM_PNG", "panel.png"},
                   {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}};
        env.insert(env.end(), extra.begin(), extra.end());
        ASSERT_TRUE(demo.start({LCD_DEMO_PATH}, dir, env));
        window = 0;
        wait_for([&] { return (window = screen.find(TITLE_PREFIX)) != 0 || !demo.running(); }, milliseconds(10000));
        if (!window && read_file(dir + "/.stderr").find("without SDL2") != std::string::npos)
            GTEST_SKIP() << "the stand-in was built without SDL2 (Debian package libsdl2-dev)";
        ASSERT_NE(window, 0u) << "no window; the demo said: " << read_file(dir + "/.stderr");
    }

    // Waits for a frame's picture other than `before`, then captures the
    // window until a shot shows the picture the stand-in wrote last, read
    // again for each shot: on a busy machine a capture may come a frame
    // late, and then it is that frame the window must show. `frame` is the
    // picture the window was seen to show. The bounds are against a hang
    // only.
    void expect_window_shows_next_frame(const RgbImage &before, RgbImage &frame, int scale)
    {
        ASSERT_TRUE(wait_for([&] { return read_picture(dir + "/panel.png", frame) && frame.rgb != before.rgb; },
                             milliseconds(60000)))
            << "no new picture; the demo said: " << read_file(dir + "/.stderr");
        const std::string shot_path = dir + "/window.png";
        // import now and then never returns on a busy machine, and on a
        // machine loaded to every core one may take seconds: each try is
        // bounded well above that, and the next one tries again.
        const std::string import = "timeout 15 import -display " + screen.name() + " -window " + std::to_string(window) +
                                   " '" + shot_path + "' 2>/dev/null";
        std::string difference = "no capture";
        wait_for([&] {
            RgbImage latest, shot;
            if (!read_picture(dir + "/panel.png", latest))
                return false;
            if (std::system(import.c_str()) == 0 && read_picture(shot_path, shot))
                difference = compare_scaled(shot, latest, scale);
            if (difference.empty())
                frame = latest;
            return difference.empty();
        }, milliseconds(240000));
        EXPECT_EQ(difference, "");
    }

    VirtualScreen screen;
    Child demo;
    Window window = 0;
    std::string dir;
};

TEST_F(LiveWindow, ShowsEachFrameAsItsPicture)
{
    start_demo({});
    RgbImage none, frame;
    expect_window_shows_next_frame(none, frame, 2);
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(screen.title(window), "lcdsim: backlight 80 %, awake, display on, inversion on");
    EXPECT_NE(read_file(dir + "/.stderr").find("lcdsim: the panel's glass is shown in a window of 640 x 480 pixels\n"),
              std::string::npos);

    // The demo shows its two screens in turn; a late capture may see the
    // second first. Every frame seen must be one of the two, until both were.
    bool scene = false, picture = false;
    for (int seen = 1; !(scene && picture) && seen <= 6; ++seen) {
        if (seen > 1) {
            const RgbImage before = frame;
            expect_window_shows_next_frame(before, frame, 2);
        }
        const bool is_scene = bool(matches_golden(frame, "scene.png", "window-scene"));
        const bool is_picture = !is_scene && bool(matches_golden(frame, "picture.png", "window-picture"));
        EXPECT_TRUE(is_scene || is_picture) << "frame " << seen << " is neither screen";
        scene = scene || is_scene;
        picture = picture || is_picture;
    }
    EXPECT_TRUE(scene);
    EXPECT_TRUE(picture);
    EXPECT_TRUE(demo.running());
}

TEST_F(LiveWindow, TurnsAndScalesLikeItsSettings)
{
    start_demo({{"LCDSIM_VIEW", "native"}, {"LCDSIM_SCALE", "3"}});
    RgbImage none, scene;
    expect_window_shows_next_frame(none, scene, 3);
    EXPECT_EQ(scene.width, 240);
    EXPECT_NE(read_file(dir + "/.stderr").find("lcdsim: the panel's glass is shown in a window of 720 x 960 pixels\n"),
              std::string::npos);
}

TEST_F(LiveWindow, ClosingItEndsTheProgramCleanly)
{
    // What the program prints up to its first hold, and over ten cycles:
    // on a busy machine the close may be seen a hold or two later, and the
    // program then ends at that hold, having printed that much more.
    const ProgramRun first_hold = run_program(LCD_DEMO_PATH, dir,
                                              {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_STOP_AFTER", "1"},
                                               {"LCDSIM_PNG", "off"}});
    ASSERT_EQ(first_hold.exit_status, 0);
    const ProgramRun ten_cycles = run_program(LCD_DEMO_PATH, dir,
                                              {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_STOP_AFTER", "20"},
                                               {"LCDSIM_PNG", "off"}});
    ASSERT_EQ(ten_cycles.exit_status, 0);

    start_demo({{"LCDSIM_RECORD", "record.txt"}});
    RgbImage none, scene;
    expect_window_shows_next_frame(none, scene, 2);
    screen.close_window(window);
    // A bound against a hang only: a sanitized program on a loaded machine
    // takes its time.
    EXPECT_EQ(demo.wait_exit(milliseconds(120000)), 0);

    const std::string out = read_file(dir + "/.stdout");
    EXPECT_EQ(out.compare(0, first_hold.out.size(), first_hold.out), 0) << out;
    EXPECT_EQ(ten_cycles.out.compare(0, out.size(), out), 0) << "not the demo's own lines, in order:\n" << out;
    EXPECT_TRUE(out.empty() || out.back() == '\n') << out;
    EXPECT_NE(read_file(dir + "/.stderr").find("lcdsim: the window was closed: the program ends\n"), std::string::npos);
    const standin::RecordFile record = standin::read_record_file(dir + "/record.txt");
    EXPECT_TRUE(record.complete);
    ASSERT_FALSE(record.events.empty());
    EXPECT_EQ(record.events.back().call, standin::Call::Delay);
}

}  // namespace
