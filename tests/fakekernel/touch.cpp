/*
 * Turns a touch script into evdev events for whichever descriptors are open. One report is held
 * parsed ahead; play() compares its time with the calling thread's clock, appends the due events
 * to each reader's queue and parses the next line. Nothing runs in the background, so reading,
 * polling and listing the folder call play() first to bring the state up to date. Reads then drain
 * one descriptor's queue, and a ready signal per descriptor follows whether that queue holds
 * anything. All of it shares the one Touch object, whose unplugged flag is never cleared.
 */
#include "fakekernel/touch.h"

#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "fakekernel/kernel.h"
#include "fakekernel/line_events.h"
#include "fakekernel/script.h"

namespace fakekernel {
namespace {

constexpr char INPUT_FOLDER[] = "/dev/input";
constexpr char TOUCH_PATH[] = "/dev/input/event0";
constexpr char TOUCH_ENTRY[] = "event0";
constexpr char TOUCH_NAME[] = "ADS7846 Touchscreen";
constexpr int RAW_MAX = 4095;
constexpr uint64_t NS_PER_MS = 1000000, NS_PER_US = 1000;
constexpr uint64_t NEVER = UINT64_MAX;

// One parsed script line; x, y and phase keep their defaults when unplug is set.
struct Report {
    uint64_t ns = 0;
    bool unplug = false;
    int x = 0, y = 0;
    enum { down, move, up } phase = down;
};

struct Touch {
    Script script{"FAKEKERNEL_TOUCH"};
    bool has_next = false;
    // Still holds the last line's report after the script ends, so has_next must be checked before
    // using it.
    Report next;
    bool unplugged = false;
    struct Reader {
        std::deque<input_event> queue;
        Ready_signal signal;
    };
    std::map<int, Reader> readers;  // by descriptor
};

Touch &touch()
{
    // Never deleted, so calls made while static objects are destroyed at exit still find it.
    static Touch *t = new Touch;
    return *t;
}

[[noreturn]] void malformed(const Touch &t, const std::string &why)
{
    t.script.malformed(why);
}

bool parse_int(const std::string &w, int &out)
{
    // Seven characters at most, so atoi() cannot overflow, and a minus only in front: "-12"
    // passes, "1-2" and "-" do not.
    if (w.empty() || w.size() > 7 || w.find_first_not_of("-0123456789") != std::string::npos ||
        w.find('-', 1) != std::string::npos || w == "-")
        return false;
    out = std::atoi(w.c_str());
    return true;
}

void read_next(Touch &t)
{
    t.has_next = false;
    std::vector<std::string> w;
    while (t.script.next_words(w)) {
        Report r;
        int ms = 0;
        if (!parse_int(w[0], ms) || ms < 0)
            malformed(t, "\"" + w[0] + "\" is not a time in ms");
        r.ns = uint64_t(ms) * NS_PER_MS;
        if (w.size() == 2 && w[1] == "unplug") {
            r.unplug = true;
        } else if (w.size() == 4 && parse_int(w[1], r.x) && parse_int(w[2], r.y) &&
                   (w[3] == "down" || w[3] == "move" || w[3] == "up")) {
            r.phase = w[3] == "down" ? Report::down : w[3] == "move" ? Report::move : Report::up;
        } else {
            malformed(t, "not \"TIME X Y down|move|up\" or \"TIME unplug\"");
        }
        // t.next is still the previous report here, as it is replaced only below. Equal times
        // pass, so several reports can fall on the same millisecond.
        if (r.ns < t.next.ns)
            malformed(t, "its time is before the line above's");
        t.next = r;
        t.has_next = true;
        return;
    }
}

void open_script(Touch &t)
{
    // Relies on open() answering true only once: another true would skip the report waiting in
    // t.next.
    if (t.script.open())
        read_next(t);
}

void push(Touch &t, uint64_t ns, uint16_t type, uint16_t code, int32_t value)
{
    input_event e{};
    // Stamped with the time the script gives, not the time of the call that plays it. A sum of
    // 12345678901 ns becomes 12 s and 345678 us.
    const uint64_t at = monotonic_origin_ns() + ns;
    e.input_event_sec = decltype(e.input_event_sec)(at / 1000000000ull);
    e.input_event_usec = decltype(e.input_event_usec)(at % 1000000000ull / NS_PER_US);
    e.type = type;
    e.code = code;
    e.value = value;
    // Each reader gets its own copy, so one draining its queue takes nothing from another. With no
    // descriptor open the event is lost.
    for (auto &[fd, reader] : t.readers)
        reader.queue.push_back(e);
}

// The reports due by the main thread's clock, as the driver sends them:
// the point, the contact, then the frame's end.
void play(Touch &t)
{
    open_script(t);
    const uint64_t now = thread_clock_ns();
    while (t.has_next && !t.unplugged && t.next.ns <= now) {
        // A reference into t.next, which read_next() overwrites, so that call has to come last in
        // the loop.
        const Report &r = t.next;
        if (r.unplug) {
            t.unplugged = true;
            return;
        }
        // A release carries no position: the script's X and Y on an "up" line are parsed but not
        // sent.
        if (r.phase != Report::up) {
            push(t, r.ns, EV_ABS, ABS_X, r.x);
            push(t, r.ns, EV_ABS, ABS_Y, r.y);
        }
        if (r.phase != Report::move)
            push(t, r.ns, EV_KEY, BTN_TOUCH, r.phase == Report::down);
        push(t, r.ns, EV_SYN, SYN_REPORT, 0);
        read_next(t);
    }
}

void set_bits(void *arg, unsigned size, std::initializer_list<unsigned> bits)
{
    auto *bytes = static_cast<uint8_t *>(arg);
    std::memset(bytes, 0, size);
    // Bits beyond the caller's buffer are dropped. BTN_TOUCH, 330, lands in byte 41 as bit 2, so
    // it needs a buffer of at least 42 bytes.
    for (unsigned b : bits)
        if (b / 8 < size)
            bytes[b / 8] |= uint8_t(1u << (b % 8));
}

}  // namespace

bool is_touch_path(const char *path) { return std::strcmp(path, TOUCH_PATH) == 0; }

bool is_input_folder(const char *path)
{
    const std::size_t n = sizeof INPUT_FOLDER - 1;
    // Takes the folder with or without one trailing slash, but neither "/dev/inputs" nor a path
    // inside it.
    return std::strncmp(path, INPUT_FOLDER, n) == 0 && (path[n] == '\0' || std::strcmp(path + n, "/") == 0);
}

std::vector<std::string> input_folder_names()
{
    Touch &t = touch();
    play(t);
    if (!t.script.named() || t.unplugged)
        return {};
    return {TOUCH_ENTRY};
}

int open_touch(Kernel &k, const char *path)
{
    (void)k;
    Touch &t = touch();
    open_script(t);
    if (!t.script.named())
        return fail(ENOENT);
    if (t.unplugged)
        return fail(ENODEV);
    // The eventfd supplies a real descriptor number that no other open file shares; the events
    // themselves stay in the reader's queue.
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return -1;
    (void)path;
    // Creates the empty entry that makes touch_fd() true and lets push() reach this descriptor.
    t.readers[fd];
    return fd;
}

bool touch_fd(int fd) { return touch().readers.count(fd) != 0; }

// The evdev ioctls (drivers/input/evdev.c, evdev_do_ioctl()): the
// variable-length ones answer the bytes copied.
int touch_ioctl(Kernel &k, int fd, unsigned long request, void *arg)
{
    (void)fd;
    if (!arg)
        return fail(EFAULT);
    Touch &t = touch();
    if (t.unplugged)
        return fail(ENODEV);
    const unsigned nr = _IOC_NR(request), size = _IOC_SIZE(request);
    if (_IOC_TYPE(request) != 'E')
        return fail(ENOTTY);
    if (request == EVIOCGVERSION) {
        *static_cast<int *>(arg) = EV_VERSION;
        return 0;
    }
    if (request == EVIOCGID) {
        input_id id{};
        id.bustype = BUS_SPI;
        std::memcpy(arg, &id, sizeof id);
        return 0;
    }
    // Only the monotonic clock is accepted, since push() stamps events from the monotonic origin.
    if (request == EVIOCSCLOCKID)
        return *static_cast<int *>(arg) == CLOCK_MONOTONIC ? 0 : fail(EINVAL);
    if (_IOC_DIR(request) == _IOC_READ && nr == _IOC_NR(EVIOCGNAME(0))) {
        // The size counts the terminating null; a shorter buffer gets a cut name without one.
        const std::size_t n = std::min<std::size_t>(size, sizeof TOUCH_NAME);
        std::memcpy(arg, TOUCH_NAME, n);
        return int(n);
    }
    if (_IOC_DIR(request) == _IOC_READ && (nr == _IOC_NR(EVIOCGPHYS(0)) || nr == _IOC_NR(EVIOCGUNIQ(0))))
        return fail(ENOENT);
    if (_IOC_DIR(request) == _IOC_READ && (nr == _IOC_NR(EVIOCGPROP(0)) || nr == _IOC_NR(EVIOCGKEY(0)) ||
                                           nr == _IOC_NR(EVIOCGLED(0)) || nr == _IOC_NR(EVIOCGSW(0)))) {
        std::memset(arg, 0, size);
        return int(size);
    }
    if (_IOC_DIR(request) == _IOC_READ && nr >= _IOC_NR(EVIOCGBIT(0, 0)) && nr < _IOC_NR(EVIOCGBIT(EV_MAX, 0))) {
        // The event type is encoded in the request number; type 0 asks which types exist. Types
        // the device lacks answer zeros, not an error.
        const unsigned type = nr - _IOC_NR(EVIOCGBIT(0, 0));
        if (type == 0)
            set_bits(arg, size, {EV_SYN, EV_KEY, EV_ABS});
        else if (type == EV_KEY)
            set_bits(arg, size, {BTN_TOUCH});
        else if (type == EV_ABS)
            set_bits(arg, size, {ABS_X, ABS_Y});
        else
            set_bits(arg, size, {});
        return int(size);
    }
    if (_IOC_DIR(request) == _IOC_READ && nr >= _IOC_NR(EVIOCGABS(0)) && nr <= _IOC_NR(EVIOCGABS(ABS_MAX))) {
        const unsigned axis = nr - _IOC_NR(EVIOCGABS(0));
        if (axis != ABS_X && axis != ABS_Y)
            return fail(EINVAL);
        input_absinfo info{};
        info.maximum = RAW_MAX;
        std::memcpy(arg, &info, std::min<std::size_t>(size, sizeof info));
        return 0;
    }
    log_line(k, "touch ioctl %#lx ENOTTY", request);
    return fail(ENOTTY);
}

long touch_read(Kernel &k, int fd, void *buffer, unsigned long count)
{
    Touch &t = touch();
    play(t);
    if (t.unplugged) {
        log_line(k, "read touch ENODEV");
        return fail(ENODEV);
    }
    if (count < sizeof(input_event))
        return fail(EINVAL);
    std::deque<input_event> &queue = t.readers[fd].queue;
    if (queue.empty())
        return fail(EAGAIN);
    auto *out = static_cast<input_event *>(buffer);
    std::size_t n = 0;
    // Whole events only: with 24-byte events, a count of 100 takes four and returns 96.
    while (!queue.empty() && (n + 1) * sizeof *out <= count) {
        std::memcpy(out + n++, &queue.front(), sizeof *out);
        queue.pop_front();
    }
    // Set after draining, so the descriptor stays readable while events remain queued.
    t.readers[fd].signal.set(fd, touch_readiness(fd) & POLLIN);
    return long(n * sizeof *out);
}

void touch_closed(int fd) { touch().readers.erase(fd); }

short touch_readiness(int fd)
{
    Touch &t = touch();
    play(t);
    // Readable as well as failed, so a waiting reader wakes and meets ENODEV in its read.
    if (t.unplugged)
        return POLLIN | POLLERR | POLLHUP;
    return t.readers[fd].queue.empty() ? 0 : POLLIN;
}

void signal_touch_readers()
{
    for (auto &[fd, reader] : touch().readers)
        reader.signal.set(fd, touch_readiness(fd) & POLLIN);
}

uint64_t touch_next_due()
{
    // Does not play the script, so the time returned may already have passed; an unplug counts as
    // a report too.
    const Touch &t = touch();
    return t.has_next && !t.unplugged ? t.next.ns : NEVER;
}

}  // namespace fakekernel
