/*
 * Reads a touch screen through libevdev and hands on its reports as timed raw points. Opening goes
 * from a path, or from a device name first resolved to a path, to a checked device whose
 * descriptor and libevdev handle then belong to one source object. From then on read() drains the
 * queued events, folding axis and contact changes into remembered state and adding a point at the
 * end of a report. That state is read once at opening, because the device sends changes only.
 * Without libevdev the same two entry points exist, but opening gives an error.
 */
#include "input/evdev.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#if LCD_INPUT_HAVE_EVDEV
#include <libevdev/libevdev.h>
#endif

namespace lcd2inch::input {

// Maps both ends exactly: with a range of 0 to 4095 and size 240, 0 gives 0, 4095 gives 239 and
// 2048 gives 119.5, rounded to 120. A value outside the range lands outside the panel; nothing is
// clamped here.
int stretched(int value, int min, int max, int size)
{
    // An empty or reversed range would divide by zero or mirror the axis.
    if (max <= min)
        return 0;
    return int(std::lround(double(value - min) * (size - 1) / double(max - min)));
}

#if !LCD_INPUT_HAVE_EVDEV

bool have_evdev() { return false; }

Result<std::unique_ptr<Input_source>> open_evdev_touch(const Touch_setup &)
{
    return Error{Fault::board, "this build has no touch: it needs libevdev (Debian package libevdev-dev)"};
}

#else

namespace {

constexpr char INPUT_FOLDER[] = "/dev/input";
constexpr char PERMISSION_FIX[] = "add your user to the input group (sudo adduser $USER input) and log in again";

uint64_t monotonic_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

struct Evdev_closer {
    void operator()(libevdev *dev) const { libevdev_free(dev); }
};
using Evdev = std::unique_ptr<libevdev, Evdev_closer>;

class Evdev_touch : public Input_source {
public:
    Evdev_touch(int fd, Evdev dev, const Touch_setup &setup) : fd_(fd), dev_(std::move(dev)), setup_(setup)
    {
        // These pointers lead into libevdev's own data and hold only as long as dev_ does.
        x_ = libevdev_get_abs_info(dev_.get(), ABS_X);
        y_ = libevdev_get_abs_info(dev_.get(), ABS_Y);
        // The device's state as it is now: a report that moves one axis
        // sends that axis alone, and a finger already down when the
        // device is opened has sent its down before (or while) it was.
        raw_x_ = libevdev_get_event_value(dev_.get(), EV_ABS, ABS_X);
        raw_y_ = libevdev_get_event_value(dev_.get(), EV_ABS, ABS_Y);
        contact_ = libevdev_get_event_value(dev_.get(), EV_KEY, BTN_TOUCH) != 0;
        // No report carries this contact's time, so the clock is read here, on the same monotonic
        // clock that the events are stamped with.
        if (contact_)
            down_at_open_ns_ = monotonic_ns();
    }
    ~Evdev_touch() override
    {
        // libevdev does not close the descriptor it was given, so both are released here, the
        // handle first while its descriptor is still open.
        dev_.reset();
        close(fd_);
    }
    int fd() const override { return fd_; }

    bool read(std::vector<Raw_input> &out, std::string &reason) override
    {
        // Comes before the loop, since take() would overwrite the position read at opening. Zero
        // marks that there is nothing left to tell, so this happens once.
        if (down_at_open_ns_) {
            out.push_back(point(down_at_open_ns_));
            down_at_open_ns_ = 0;
        }
        input_event ev;
        unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
        for (;;) {
            const int rc = libevdev_next_event(dev_.get(), flags, &ev);
            // In sync mode -EAGAIN means only that the replay is finished; live events may still
            // be queued, so reading goes on in normal mode.
            if (rc == -EAGAIN && flags == LIBEVDEV_READ_FLAG_SYNC) {
                flags = LIBEVDEV_READ_FLAG_NORMAL;
                continue;
            }
            // The queue is empty. The descriptor is non-blocking, which is what lets this loop end
            // instead of sleeping.
            if (rc == -EAGAIN)
                return true;
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                // Events were dropped: libevdev replays the device's state.
                flags = LIBEVDEV_READ_FLAG_SYNC;
                // The first event with this status is the drop marker itself, which take()
                // ignores; the ones that follow carry the state differences.
                take(ev, out);
                continue;
            }
            if (rc < 0) {
                reason = std::string("the touch device ") + libevdev_get_name(dev_.get()) + " is gone: " +
                         std::strerror(-rc);
                return false;
            }
            take(ev, out);
        }
    }

private:
    // Axis and contact events only update the state; SYN_REPORT closes the group and makes the
    // point. So X=100, Y=200, touch=1 and a report give one pressed point at (100, 200), and a
    // later touch=0 and report give a released one at the same place.
    void take(const input_event &ev, std::vector<Raw_input> &out)
    {
        if (ev.type == EV_ABS && ev.code == ABS_X)
            raw_x_ = ev.value;
        else if (ev.type == EV_ABS && ev.code == ABS_Y)
            raw_y_ = ev.value;
        else if (ev.type == EV_KEY && ev.code == BTN_TOUCH)
            contact_ = ev.value != 0;
        else if (ev.type == EV_SYN && ev.code == SYN_REPORT)
            out.push_back(point(uint64_t(ev.input_event_sec) * 1000000000ull + uint64_t(ev.input_event_usec) * 1000));
    }

    Raw_input point(uint64_t time_ns) const
    {
        Raw_input r;
        r.kind = Raw_input::Kind::touch;
        r.pressed = contact_;
        r.calibrated = true;
        r.time_ns = time_ns;
        // The raw setting wins over a calibration, and a calibration over the stretch across the
        // device's own range.
        if (setup_.raw) {
            r.x = raw_x_;
            r.y = raw_y_;
        } else if (setup_.calibration) {
            const Point p = setup_.calibration->apply(raw_x_, raw_y_);
            r.x = p.x;
            r.y = p.y;
        } else {
            r.x = x_ ? stretched(raw_x_, x_->minimum, x_->maximum, setup_.native_width) : raw_x_;
            r.y = y_ ? stretched(raw_y_, y_->minimum, y_->maximum, setup_.native_height) : raw_y_;
        }
        return r;
    }

    int fd_;
    Evdev dev_;
    Touch_setup setup_;
    const input_absinfo *x_ = nullptr, *y_ = nullptr;
    int raw_x_ = 0, raw_y_ = 0;
    bool contact_ = false;
    uint64_t down_at_open_ns_ = 0;  // told as a touch down at the first read
};

Result<std::unique_ptr<Input_source>> from_path(const std::string &path, const Touch_setup &setup)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        return Error{Fault::board, "cannot open the touch device " + path + ": " + std::strerror(error) +
                                       (error == EACCES ? std::string("; ") + PERMISSION_FIX : "")};
    }
    // The board's clock: the kernel stamps evdev events on the real-time
    // clock unless asked. Asked before libevdev reads the device's state:
    // a change of clock drops the events queued until then.
    const int clock = CLOCK_MONOTONIC;
    ioctl(fd, EVIOCSCLOCKID, &clock);
    libevdev *raw = nullptr;
    const int rc = libevdev_new_from_fd(fd, &raw);
    if (rc < 0) {
        // The handle was not made, so only the descriptor needs releasing.
        close(fd);
        return Error{Fault::board, path + " is not an input device: " + std::strerror(-rc)};
    }
    Evdev dev(raw);
    if (!libevdev_has_event_code(dev.get(), EV_ABS, ABS_X) || !libevdev_has_event_code(dev.get(), EV_ABS, ABS_Y)) {
        // Copied before the reset, as the name's storage belongs to the handle.
        const std::string name = libevdev_get_name(dev.get());
        dev.reset();
        close(fd);
        return Error{Fault::board, path + " (" + name + ") reports no absolute X and Y: not a touch screen"};
    }
    // From here the source owns both the descriptor and the handle, and its destructor releases
    // them.
    return std::unique_ptr<Input_source>(new Evdev_touch(fd, std::move(dev), setup));
}

// The /dev/input/event* device whose evdev name is `name`.
std::string path_of_name(const std::string &name, bool &denied)
{
    DIR *dir = opendir(INPUT_FOLDER);
    if (!dir)
        return "";
    std::vector<std::string> events;
    while (const dirent *entry = readdir(dir))
        if (std::strncmp(entry->d_name, "event", 5) == 0)
            events.push_back(std::string(INPUT_FOLDER) + "/" + entry->d_name);
    closedir(dir);
    // Sorted as text, so event10 comes before event2. If two devices share a name, the first in
    // this order is taken, whatever order the folder lists them in.
    std::sort(events.begin(), events.end());
    for (const std::string &path : events) {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Remembered across the whole search, so that a failure can tell a permission problem
            // from a name that is not there.
            denied = denied || errno == EACCES;
            continue;
        }
        libevdev *dev = nullptr;
        bool found = false;
        if (libevdev_new_from_fd(fd, &dev) == 0) {
            found = name == libevdev_get_name(dev);
            libevdev_free(dev);
        }
        // The device was opened just to read its name; from_path() opens the chosen one again.
        close(fd);
        if (found)
            return path;
    }
    return "";
}

}  // namespace

bool have_evdev() { return true; }

Result<std::unique_ptr<Input_source>> open_evdev_touch(const Touch_setup &setup)
{
    // A leading slash marks a path; anything else is looked up as a device name.
    if (!setup.device.empty() && setup.device[0] == '/')
        return from_path(setup.device, setup);
    bool denied = false;
    const std::string path = path_of_name(setup.device, denied);
    if (path.empty())
        return Error{Fault::board, "no input device named \"" + setup.device + "\" under " + INPUT_FOLDER +
                                       (denied ? std::string("; some could not be opened: ") + PERMISSION_FIX
                                               : "; is its overlay loaded (docs/input.md)?")};
    return from_path(path, setup);
}

#endif

}  // namespace lcd2inch::input
