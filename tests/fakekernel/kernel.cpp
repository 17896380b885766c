// The fake kernel (its devices in spidev.cpp and gpiochip.cpp), played as
// the kernel plays them: what the ioctls take and check, real descriptors
// for every open device and line request (memfd or eventfd, so that
// descriptor counts stay true), and a panel on each chip select wired to
// the header (CE0's on BCM 25, 22 and 24, CE1's on 27, 17 and 23), which
// gets each SPI message of its device with the levels of its data/command
// and reset lines and its chip select asserted for the message's bytes:
// the stand-in's ST7789 models and picture writer.
//
// Set up by environment variables, read once:
//   FAKEKERNEL_LOG     a file that gets one line per event (see log_line)
//   FAKEKERNEL_SPIDEV  present (default); missing: SPI on but no spidev
//                      bound (another driver has the device); off: SPI
//                      not enabled, its chip selects free; denied
//   FAKEKERNEL_CHIPS   the labels of /dev/gpiochip0, 1, ..., comma
//                      separated (default pinctrl-bcm2711); "-" for a
//                      number with no device, "!label" for a chip that
//                      cannot be opened (permission)
//   FAKEKERNEL_BUFSIZ  spidev's buffer size (default 4096), or missing
//   FAKEKERNEL_FAIL    transfer: every SPI message fails with EIO;
//                      interrupt: a signal cuts every other relative sleep
//                      of the main thread short, half-way (EINTR)
//   FAKEKERNEL_SPI_CONTROLLER  the controller behind spidev: bcm2835
//                      (default: every Pi before the 5), designware (the
//                      Pi 5's RP1) or spi-gpio (bit-banged, as the
//                      real-kernel stage's guest has it)
//   FAKEKERNEL_RELEASED  keep (default: Raspberry Pi OS's kernels keep a
//                      released output's level) or input (mainline, and
//                      dtparam=strict_gpiod: the line becomes an input at
//                      its pull's level)
//   FAKEKERNEL_SPIDEV_ALIGN  what spidev aligns each transfer to in its
//                      buffers (default 128, a 64-bit kernel's; 64 or 32
//                      for a 32-bit one)
//   FAKEKERNEL_CHIPS   a label may end in :N, the chip's number of lines
//   FAKEKERNEL_TURNS   spi: spidev0.0's and spidev0.1's messages take
//                      turns, one of each, so that two threads driving them
//                      interleave at every message however the machine
//                      schedules them: a message waits for the other
//                      device to be opened, and its turn, until the other
//                      device is closed again
#include "fakekernel/kernel.h"
#include "fakekernel/line_events.h"
#include "fakekernel/state.h"
#include "fakekernel/touch.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <malloc.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board_io.h"
#include "standin/observer.h"

namespace fakekernel {

static unsigned lines_of(const std::string &label)
{
    if (label == "pinctrl-bcm2711")
        return 58;
    if (label == "pinctrl-bcm2835" || label == "pinctrl-rp1")
        return 54;
    return 32;
}

// The controllers' declarations: drivers/spi/spi-bcm2835.c
// (BCM2835_SPI_MODE_BITS, SPI_BPW_MASK(8)), spi-dw-core.c
// (dw_spi_add_host(): SPI_CPOL | SPI_CPHA | SPI_LOOP, 4 to 32 bits with
// DW_SPI_CAP_DFS32 as RP1's has), spi-gpio.c (spi_gpio_probe(): 3-wire,
// LSB first, 1 to 32 bits); each with SPI_CS_HIGH, as
// spi_register_controller() adds for GPIO chip selects.
static const Controller CONTROLLERS[] = {
    {"bcm2835", SPI_CPOL | SPI_CPHA | SPI_CS_HIGH | SPI_NO_CS | SPI_3WIRE, 1u << 7},
    {"designware", SPI_CPOL | SPI_CPHA | SPI_LOOP | SPI_CS_HIGH, 0xFFFFFFF8u},
    {"spi-gpio", SPI_3WIRE | SPI_3WIRE_HIZ | SPI_CPHA | SPI_CPOL | SPI_CS_HIGH | SPI_LSB_FIRST, 0xFFFFFFFFu},
};

static const Controller *find_controller(const std::string &name)
{
    for (const Controller &c : CONTROLLERS)
        if (name == c.name)
            return &c;
    return &CONTROLLERS[0];
}

static std::string env(const char *name, const char *otherwise)
{
    const char *value = std::getenv(name);
    return value ? value : otherwise;
}

Config read_config()
{
    Config c;
    c.log = env("FAKEKERNEL_LOG", "");
    c.spidev = env("FAKEKERNEL_SPIDEV", "present");
    c.bufsiz = env("FAKEKERNEL_BUFSIZ", "4096");
    const std::string faults = env("FAKEKERNEL_FAIL", "");
    c.fail_transfers = faults == "transfer";
    c.interrupt_sleeps = faults == "interrupt";
    c.spi_turns = env("FAKEKERNEL_TURNS", "") == "spi";
    c.controller = find_controller(env("FAKEKERNEL_SPI_CONTROLLER", "bcm2835"));
    c.released_keep_level = env("FAKEKERNEL_RELEASED", "keep") != "input";
    c.spidev_align = std::max(1ul, std::strtoul(env("FAKEKERNEL_SPIDEV_ALIGN", "128").c_str(), nullptr, 10));
    std::istringstream labels(env("FAKEKERNEL_CHIPS", "pinctrl-bcm2711"));
    std::string label;
    while (std::getline(labels, label, ',')) {
        Chip chip;
        chip.present = label != "-";
        chip.denied = !label.empty() && label[0] == '!';
        chip.label = chip.denied ? label.substr(1) : label;
        const std::size_t colon = chip.label.find(':');
        if (colon != std::string::npos) {
            chip.lines = unsigned(std::strtoul(chip.label.c_str() + colon + 1, nullptr, 10));
            chip.label.erase(colon);
        } else {
            chip.lines = lines_of(chip.label);
        }
        c.chips.push_back(chip);
    }
    return c;
}

Kernel &kernel()
{
    static Kernel *k = new Kernel;  // never destroyed: calls come during exit
    return *k;
}

static thread_local uint64_t clock_ns = 0;
static thread_local bool in_panel = false;

bool on_main_thread() { return pid_t(syscall(SYS_gettid)) == getpid(); }

template <typename F>
static F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// One line of the log, written whole with one write().
void log_line(Kernel &k, const char *format, ...)
{
    if (k.config.log.empty())
        return;
    if (k.log_fd < 0) {
        using OpenFn = int (*)(const char *, int, ...);
        static OpenFn real_open = next<OpenFn>("open");
        k.log_fd = real_open(k.config.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (k.log_fd < 0)
            return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text - 1, format, args);
    va_end(args);
    n = std::min(n, int(sizeof text) - 2);
    text[n] = '\n';
    if (write(k.log_fd, text, size_t(n) + 1) < 0) {
    }
}

int fail(int error)
{
    errno = error;
    return -1;
}

static const char *errno_name(int error)
{
    switch (error) {
    case ENOENT: return "ENOENT";
    case EACCES: return "EACCES";
    case EINVAL: return "EINVAL";
    case EBUSY: return "EBUSY";
    case EMSGSIZE: return "EMSGSIZE";
    case EIO: return "EIO";
    case EPERM: return "EPERM";
    case ENOTTY: return "ENOTTY";
    case EFAULT: return "EFAULT";
    default: return "error";
    }
}

const char *thread_name() { return on_main_thread() ? "main" : "thread"; }

// The panels: the stand-in's board calls, bound inside this library. Only
// the main thread's events and the backlights' levels at a pause reach
// them. CE1's module comes onto the stand-in's board only when something
// reaches for it, so that a program of one module sees the stand-in's
// one-module record.
void panel_ready(Kernel &k, int chip_select)
{
    if (k.panel_ready[chip_select])
        return;
    // CE0's module is on the stand-in's board from the start, and its chip
    // select idles high whichever module the program drives.
    if (!k.panel_ready[0]) {
        standin::Settings s = standin::current_settings();
        s.virtual_time = true;  // the fake kernel's clock is the time
        standin::apply_settings(s);
    }
    for (int cs = 0; cs <= chip_select; ++cs) {
        if (k.panel_ready[cs])
            continue;
        k.panel_ready[cs] = true;
        const standin::ModulePins &pins = standin::MODULE_PINS[cs];
        pinMode(pins.cs, BOARD_OUTPUT);
        digitalWrite(pins.cs, 1);
        softPwmCreate(pins.bl, 0, 100);
    }
}

int panel_pin(unsigned line, int *chip_select)
{
    for (int cs = 0; cs < 2; ++cs) {
        const standin::ModulePins &pins = standin::MODULE_PINS[cs];
        const int pin = line == MODULE_LINES[cs].dc ? pins.dc : line == MODULE_LINES[cs].rst ? pins.rst : -1;
        if (pin >= 0) {
            if (chip_select)
                *chip_select = cs;
            return pin;
        }
    }
    return -1;
}

void line_set(Kernel &k, unsigned line, int v)
{
    k.value[line] = v;
    log_line(k, "line %u %d %s %llu", line, v, thread_name(), static_cast<unsigned long long>(clock_ns));
    for (int cs = 0; cs < 2; ++cs) {
        if (line != MODULE_LINES[cs].bl)
            continue;
        if (on_main_thread())
            k.backlight[cs].set_by_program(v);
        else
            k.backlight[cs].set_by_thread(v, clock_ns);
        return;
    }
    const int pin = panel_pin(line);
    if (pin >= 0)
        digitalWrite(pin, v);
}

static int new_descriptor(Kind kind)
{
    if (kind == Kind::Line)
        return eventfd(0, EFD_CLOEXEC);
    return int(memfd_create("fakekernel", MFD_CLOEXEC));
}

int add_device(Kernel &k, Device d)
{
    const int fd = new_descriptor(d.kind);
    if (fd < 0)
        return -1;
    k.devices[fd] = d;
    return fd;
}

static int open_bufsiz(Kernel &k, const char *path)
{
    if (k.config.bufsiz == "missing")
        return fail(ENOENT);
    const int fd = add_device(k, Device{Kind::Bufsiz, path, 0, {}, false});
    if (fd < 0)
        return -1;
    const std::string text = k.config.bufsiz + "\n";
    if (write(fd, text.data(), text.size()) < 0 || lseek(fd, 0, SEEK_SET) < 0)
        return -1;
    return fd;
}

// A whole number after `prefix`, or -1.
static int number_after(const char *path, const char *prefix)
{
    const size_t n = std::strlen(prefix);
    if (std::strncmp(path, prefix, n) != 0 || !path[n])
        return -1;
    char *end = nullptr;
    const long v = std::strtol(path + n, &end, 10);
    return *end || v < 0 || v > 1000 ? -1 : int(v);
}

static int descriptors_open()
{
    int n = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (dirent *e = readdir(dir))
            n += e->d_name[0] != '.';
        closedir(dir);
    }
    return n - 1;  // less the directory's own
}

// The program pauses: the panel shows the backlight's level by then and
// makes its frame (and may end the program, as LCDSIM_STOP_AFTER asks).
static void program_pauses(uint64_t ns)
{
    Kernel &k = kernel();
    unsigned ms = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(k.mutex);
        k.pending_ns += ns;
        ms = unsigned(k.pending_ns / 1000000);
        k.pending_ns %= 1000000;
        if (ms == 0 || (!k.panel_ready[0] && !k.panel_ready[1]))
            return;
        const struct mallinfo2 heap = mallinfo2();
        log_line(k, "pause %u heap %zu fds %d", ms, heap.uordblks, descriptors_open());
        for (int cs = 0; cs < 2; ++cs) {
            const int percent = k.backlight[cs].percent();
            if (!k.panel_ready[cs] || percent == k.backlight_shown[cs])
                continue;
            softPwmWrite(standin::MODULE_PINS[cs].bl, percent);
            k.backlight_shown[cs] = percent;
        }
    }
    // Without the lock: the stand-in may end the process from here, and
    // the program's exit handlers may wait for its other threads.
    in_panel = true;
    delay(ms);
    in_panel = false;
}

bool handles_path(const char *path)
{
    return number_after(path, "/dev/spidev0.") >= 0 || std::strncmp(path, "/dev/spidev", 11) == 0 ||
           number_after(path, "/dev/gpiochip") >= 0 || std::strcmp(path, "/sys/module/spidev/parameters/bufsiz") == 0 ||
           is_touch_path(path);
}

int open_device(const char *path, int flags)
{
    (void)flags;
    Kernel &k = kernel();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    int fd = -1;
    if (std::strcmp(path, "/sys/module/spidev/parameters/bufsiz") == 0)
        fd = open_bufsiz(k, path);
    else if (number_after(path, "/dev/gpiochip") >= 0)
        fd = open_chip(k, path, number_after(path, "/dev/gpiochip"));
    else if (number_after(path, "/dev/spidev0.") >= 0)
        fd = open_spidev(k, path, number_after(path, "/dev/spidev0."));
    else if (is_touch_path(path))
        fd = open_touch(k, path);
    else
        fd = fail(ENOENT);
    const int error = errno;
    if (fd >= 0)
        log_line(k, "open %s", path);
    else
        log_line(k, "open %s %s", path, errno_name(error));
    errno = error;
    return fd;
}

bool handles_folder(const char *path) { return is_input_folder(path); }

std::vector<std::string> folder_names(const char *path)
{
    Kernel &k = kernel();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    log_line(k, "list %s", path);
    return input_folder_names();
}

bool handles_fd(int fd)
{
    if (fd < 0)
        return false;
    Kernel &k = kernel();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    return k.devices.count(fd) != 0 || touch_fd(fd);
}

// The messages' turns (FAKEKERNEL_TURNS), under a lock of their own that
// is only ever taken after the kernel's, never before it.
struct Turns {
    std::mutex mutex;
    std::condition_variable passed;
    int open[2] = {0, 0};
    bool opened[2] = {false, false};  // ever, in this process
    int next = -1;  // the channel whose message goes next; -1: either
    bool busy = false;  // a message is under way: one at a time
};

static Turns &turns()
{
    static Turns *t = new Turns;  // never destroyed: calls come during exit
    return *t;
}

void spidev_counted(int channel, int change)
{
    Turns &t = turns();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.open[channel] += change;
        if (change > 0)
            t.opened[channel] = true;
    }
    t.passed.notify_all();
}

static int device_call(int fd, unsigned long request, void *arg)
{
    Kernel &k = kernel();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    if (touch_fd(fd))
        return touch_ioctl(k, fd, request, arg);
    auto found = k.devices.find(fd);
    if (found == k.devices.end())
        return fail(EBADF);
    Device &d = found->second;
    switch (d.kind) {
    case Kind::Spi: return spi_ioctl(k, d, request, arg);
    case Kind::Chip: return chip_ioctl(k, d, request, arg);
    case Kind::Line: return line_ioctl(k, d, request, arg);
    default: return fail(ENOTTY);
    }
}

int device_ioctl(int fd, unsigned long request, void *arg)
{
    Kernel &k = kernel();
    int channel = -1;  // a message's device, when messages take turns
    {
        std::lock_guard<std::recursive_mutex> lock(k.mutex);
        auto found = k.devices.find(fd);
        if (k.config.spi_turns && found != k.devices.end() && found->second.kind == Kind::Spi &&
            is_spi_message(request))
            channel = found->second.index;
    }
    if (channel < 0)
        return device_call(fd, request, arg);
    Turns &t = turns();
    {
        std::unique_lock<std::mutex> lock(t.mutex);
        // The other device closed again: its thread is done, no turn to
        // wait for. Not opened yet: its thread has not started, and the
        // turns begin when it has.
        const int other = 1 - channel;
        t.passed.wait(lock, [&] {
            if (t.busy)
                return false;
            if (t.opened[other] && t.open[other] == 0)
                return true;
            return t.open[other] > 0 && (t.next < 0 || t.next == channel);
        });
        t.busy = true;
    }
    const int result = device_call(fd, request, arg);
    const int error = errno;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.busy = false;
        t.next = 1 - channel;
    }
    t.passed.notify_all();
    errno = error;
    return result;
}

long device_read(int fd, void *buffer, unsigned long count)
{
    Kernel &k = kernel();
    bool file = false;
    {
        std::lock_guard<std::recursive_mutex> lock(k.mutex);
        if (watched(fd))
            return line_read(k, fd, buffer, count);
        if (touch_fd(fd))
            return touch_read(k, fd, buffer, count);
        auto found = k.devices.find(fd);
        file = found != k.devices.end() && found->second.kind == Kind::Bufsiz;
        if (!file)
            log_line(k, "read %s EINVAL", found != k.devices.end() ? found->second.path.c_str() : "?");
    }
    if (!file)
        return fail(EINVAL);
    using ReadFn = ssize_t (*)(int, void *, size_t);
    static ReadFn real = next<ReadFn>("read");
    return real(fd, buffer, count);
}

void device_closed(int fd)
{
    Kernel &k = kernel();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    touch_closed(fd);
    auto found = k.devices.find(fd);
    if (found == k.devices.end())
        return;
    if (found->second.kind == Kind::Line) {
        line_request_closed(fd);
        line_released(k, found->second);
    }
    if (found->second.kind == Kind::Spi)
        spidev_counted(found->second.index, -1);
    log_line(k, "close %s", found->second.path.c_str());
    k.devices.erase(found);
}

uint64_t thread_clock_ns() { return clock_ns; }

bool interrupts_sleep()
{
    static thread_local bool interrupted_last = false;
    if (!on_main_thread() || !kernel().config.interrupt_sleeps)
        return false;
    interrupted_last = !interrupted_last;
    return interrupted_last;
}

void sleep_ns(uint64_t ns)
{
    clock_ns += ns;
    if (on_main_thread()) {
        {
            Kernel &k = kernel();
            std::lock_guard<std::recursive_mutex> lock(k.mutex);
            log_line(k, "sleep main %llu", static_cast<unsigned long long>(ns));
        }
        if (!in_panel)
            program_pauses(ns);
        return;
    }
    {
        Kernel &k = kernel();
        std::lock_guard<std::recursive_mutex> lock(k.mutex);
        log_line(k, "sleep thread %llu", static_cast<unsigned long long>(ns));
    }
    // Another thread's sleep takes its real time as well, so that it does
    // not spin; its clock advances by exactly what it asked for.
    using SleepFn = int (*)(clockid_t, int, const timespec *, timespec *);
    static SleepFn real = next<SleepFn>("clock_nanosleep");
    timespec t{time_t(ns / 1000000000ull), long(ns % 1000000000ull)};
    while (real(CLOCK_MONOTONIC, 0, &t, &t) == EINTR) {
    }
}

}  // namespace fakekernel
