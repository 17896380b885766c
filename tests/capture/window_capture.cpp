// The live window of the running demo, on a virtual X server: captured
// during a hold with ImageMagick's import and compared pixel for pixel with
// the picture the stand-in wrote for that frame, and that picture with the
// golden frame; then closed as a window manager closes it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "standin/standin.h"
#include "support/golden.h"
#include "support/png_io.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;
using std::chrono::milliseconds;

const char TITLE_PREFIX[] = "lcdsim: ";

// Polls `ready` every 50 ms for at most `limit`.
template <typename Ready>
bool wait_for(Ready ready, milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return true;
}

// A child process, killed when the test lets go of it.
class Child {
public:
    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() { kill_now(); }

    // argv[0] is the program; standard output and error go to files in
    // `directory` when it is given.
    bool start(const std::vector<std::string> &argv, const std::string &directory, const Env &env,
               int keep_fd = -1)
    {
        pid_ = fork();
        if (pid_ == 0) {
            if (!directory.empty()) {
                if (chdir(directory.c_str()) != 0)
                    _exit(126);
                const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(out, 1);
                dup2(err, 2);
            } else {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
            }
            const int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            for (int fd = 3; fd < 256; ++fd)
                if (fd != keep_fd)
                    close(fd);
            for (const auto &[name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    // The exit status once it ended within `limit`, else -1 (still running
    // or ended by a signal).
    int wait_exit(milliseconds limit)
    {
        int status = 0;
        const bool ended = wait_for([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        if (!ended)
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

    void kill_now()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// A window can go between the tree's query and the look at its title (the
// program makes and drops windows of its own while it starts): the error
// then only says that window is gone, and Xlib's own handler would end the
// whole test for it.
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// An X server of our own on a display number it picks itself.
class VirtualScreen {
public:
    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const bool started = server_.start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                            "1280x1024x24", "-nolisten", "tcp"},
                                           "", {}, fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (started && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        name_ = ":" + number;
        XSetErrorHandler(ignore_x_error);
        x_ = XOpenDisplay(name_.c_str());
        return x_ != nullptr;
    }

    ~VirtualScreen()
    {
        if (x_)
            XCloseDisplay(x_);
    }

    const std::string &name() const { return name_; }

    // The top-level window whose title starts with `prefix`, or 0.
    Window find(const std::string &prefix) { return find_under(DefaultRootWindow(x_), prefix); }

    std::string title(Window w)
    {
        char *name = nullptr;
        std::string title;
        if (XFetchName(x_, w, &name) && name)
            title = name;
        if (name)
            XFree(name);
        return title;
    }

    // What a window manager sends when the window's close button is hit.
    void close_window(Window w)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(x_, w, False, NoEventMask, &e);
        XFlush(x_);
    }

private:
    Window find_under(Window parent, const std::string &prefix)
    {
        Window root, up, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(x_, parent, &root, &up, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            if (title(children[i]).rfind(prefix, 0) == 0)
                found = children[i];
            else
                found = find_under(children[i], prefix);
        }
        if (children)
            XFree(children);
        return found;
    }

    Child server_;
    std::string name_;
    Display *x_ = nullptr;
};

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
