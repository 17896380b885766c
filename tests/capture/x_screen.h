// The capture tests' own X server and programs: an Xvfb on a display
// number it picks itself, found windows by their titles, and child
// processes killed when the test lets go of them.
#ifndef TESTS_CAPTURE_X_SCREEN_H
#define TESTS_CAPTURE_X_SCREEN_H

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace capture {

using Env = std::vector<std::pair<std::string, std::string>>;
using std::chrono::milliseconds;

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
inline int ignore_x_error(Display *, XErrorEvent *) { return 0; }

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

}  // namespace capture

#endif
