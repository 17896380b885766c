// The fake kernel's devices, played as the kernel plays them: what the
// ioctls take and check, real descriptors for every open device and line
// request (memfd or eventfd, so that descriptor counts stay true), and the
// panel wired to the header, which gets each SPI message with the levels of
// its data/command and reset lines and chip select asserted for the
// message's bytes: the stand-in's ST7789 model and picture writer.
//
// Set up by environment variables, read once:
//   FAKEKERNEL_LOG     a file that gets one line per event (see log_line)
//   FAKEKERNEL_SPIDEV  present (default), missing, denied
//   FAKEKERNEL_CHIPS   the labels of /dev/gpiochip0, 1, ..., comma
//                      separated (default pinctrl-bcm2711); "-" for a
//                      number with no device, "!label" for a chip that
//                      cannot be opened (permission)
//   FAKEKERNEL_BUFSIZ  spidev's buffer size (default 4096), or missing
//   FAKEKERNEL_FAIL    transfer: every SPI message fails with EIO
#include "fakekernel/kernel.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <linux/spi/spidev.h>
#include <malloc.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include "standin/board.h"

namespace fakekernel {
namespace {

// The panel's wiring, by BCM line and by the stand-in's wiringPi pins.
constexpr unsigned DC_LINE = 25, RST_LINE = 22, BL_LINE = 24;
constexpr unsigned CE0_LINE = 8, CE1_LINE = 7;
constexpr int PANEL_CHANNEL = 0;  // the panel's chip select is CE0
constexpr uint32_t DEFAULT_SPEED = 125000000;
// What the BCM283x SPI controller can do.
constexpr unsigned SPI_MODES_SUPPORTED = SPI_CPHA | SPI_CPOL | SPI_CS_HIGH | SPI_NO_CS;

struct Chip {
    std::string label;
    unsigned lines = 0;
    bool present = false;
    bool denied = false;
};

struct Config {
    std::string log;
    std::string spidev = "present";
    std::vector<Chip> chips;
    std::string bufsiz = "4096";
    bool fail_transfers = false;
};

unsigned lines_of(const std::string &label)
{
    if (label == "pinctrl-bcm2711")
        return 58;
    if (label == "pinctrl-bcm2835" || label == "pinctrl-rp1")
        return 54;
    return 32;
}

std::string env(const char *name, const char *otherwise)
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
    c.fail_transfers = env("FAKEKERNEL_FAIL", "") == "transfer";
    std::istringstream labels(env("FAKEKERNEL_CHIPS", "pinctrl-bcm2711"));
    std::string label;
    while (std::getline(labels, label, ',')) {
        Chip chip;
        chip.present = label != "-";
        chip.denied = !label.empty() && label[0] == '!';
        chip.label = chip.denied ? label.substr(1) : label;
        chip.lines = lines_of(chip.label);
        c.chips.push_back(chip);
    }
    return c;
}

enum class Kind { Spi, Chip, Line, Bufsiz };

struct Device {
    Kind kind;
    std::string path;
    int index = 0;                  // Spi: the channel; Chip, Line: the chip
    std::vector<unsigned> offsets;  // Line: the lines it holds
    bool output = false;            // Line
};

struct Spi {
    uint8_t mode = 0;
    uint8_t bits = 8;
    uint32_t speed = DEFAULT_SPEED;
};

// The backlight line as the panel sees it: the share of the soft PWM's
// last whole period that the line was high, timed on the clock of the
// thread that drives it; before a whole period, lit when it has been high
// since the program last set it.
struct Backlight {
    int level = 0;
    bool high_since_set = false;
    bool rose = false, fell = false;
    uint64_t rise_ns = 0, fall_ns = 0;
    double duty = -1;

    void set_by_program(int value)
    {
        level = value;
        high_since_set = value != 0;
        rose = fell = false;
        duty = -1;
    }
    void set_by_thread(int value, uint64_t now)
    {
        if (value && (!level || !rose)) {
            if (rose && fell && fall_ns > rise_ns && now > rise_ns)
                duty = double(fall_ns - rise_ns) / double(now - rise_ns);
            rose = true;
            fell = false;
            rise_ns = now;
        } else if (!value && level) {
            fell = true;
            fall_ns = now;
        }
        level = value;
        high_since_set = high_since_set || value;
    }
    int percent() const
    {
        if (duty >= 0)
            return int(std::lround(duty * 100));
        return level || high_since_set ? 100 : 0;
    }
};

struct Kernel {
    // Recursive: what the panel does inside a call (a window's own reads)
    // may come back through the intercepted calls on the same thread.
    std::recursive_mutex mutex;
    Config config = read_config();
    int log_fd = -1;
    std::map<int, Device> devices;
    Spi spi[2];
    // Requested lines of each chip, and their values.
    std::map<int, std::set<unsigned>> requested;
    std::map<unsigned, int> value;
    Backlight backlight;
    int backlight_shown = -1;
    bool panel_ready = false;
    uint64_t pending_ns = 0;  // the main thread's sleep not yet a whole ms
};

Kernel &kernel()
{
    static Kernel *k = new Kernel;  // never destroyed: calls come during exit
    return *k;
}

thread_local uint64_t clock_ns = 0;
thread_local bool in_panel = false;

bool on_main_thread() { return pid_t(syscall(SYS_gettid)) == getpid(); }

template <typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// One line of the log, written whole with one write().
void log_line(Kernel &k, const char *format, ...) __attribute__((format(printf, 2, 3)));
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

const char *errno_name(int error)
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

// The panel: the stand-in's board calls, bound inside this library. Only
// the main thread's events and the backlight's level at a pause reach it.
void panel_ready(Kernel &k)
{
    if (k.panel_ready)
        return;
    k.panel_ready = true;
    standin::Settings s = standin::current_settings();
    s.virtual_time = true;  // the fake kernel's clock is the time
    standin::apply_settings(s);
    pinMode(standin::CS_PIN, BOARD_OUTPUT);
    digitalWrite(standin::CS_PIN, 1);
    softPwmCreate(standin::BL_PIN, 0, 100);
}

int panel_pin(unsigned line)
{
    return line == DC_LINE ? standin::DC_PIN : line == RST_LINE ? standin::RST_PIN : -1;
}

void line_set(Kernel &k, unsigned line, int v)
{
    k.value[line] = v;
    log_line(k, "line %u %d %s %llu", line, v, thread_name(), static_cast<unsigned long long>(clock_ns));
    if (line == BL_LINE) {
        if (on_main_thread())
            k.backlight.set_by_program(v);
        else
            k.backlight.set_by_thread(v, clock_ns);
        return;
    }
    const int pin = panel_pin(line);
    if (pin >= 0)
        digitalWrite(pin, v);
}

int new_descriptor(Kind kind)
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

int open_bufsiz(Kernel &k, const char *path)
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

int open_spidev(Kernel &k, const char *path, int channel)
{
    if (k.config.spidev == "missing" || channel > 1)
        return fail(ENOENT);
    if (k.config.spidev == "denied")
        return fail(EACCES);
    const int fd = add_device(k, Device{Kind::Spi, path, channel, {}, false});
    if (fd >= 0) {
        panel_ready(k);
        wiringPiSPISetup(channel, int(k.spi[channel].speed));
    }
    return fd;
}

int open_chip(Kernel &k, const char *path, int number)
{
    if (number < 0 || size_t(number) >= k.config.chips.size() || !k.config.chips[size_t(number)].present)
        return fail(ENOENT);
    if (k.config.chips[size_t(number)].denied)
        return fail(EACCES);
    return add_device(k, Device{Kind::Chip, path, number, {}, false});
}

// A whole number after `prefix`, or -1.
int number_after(const char *path, const char *prefix)
{
    const size_t n = std::strlen(prefix);
    if (std::strncmp(path, prefix, n) != 0 || !path[n])
        return -1;
    char *end = nullptr;
    const long v = std::strtol(path + n, &end, 10);
    return *end || v < 0 || v > 1000 ? -1 : int(v);
}

int spi_message(Kernel &k, Device &d, unsigned size, spi_ioc_transfer *transfers)
{
    if (size % sizeof(spi_ioc_transfer) != 0 || !transfers)
        return fail(EINVAL);
    const unsigned count = size / unsigned(sizeof(spi_ioc_transfer));
    const unsigned long bufsiz = std::strtoul(k.config.bufsiz.c_str(), nullptr, 10);
    unsigned long total = 0;
    for (unsigned i = 0; i < count; ++i) {
        const spi_ioc_transfer &t = transfers[i];
        if (t.bits_per_word != 0 && t.bits_per_word != 8)
            return fail(EINVAL);
        total += t.len;
    }
    if (k.config.bufsiz != "missing" && total > bufsiz) {
        log_line(k, "spi%d message %lu EMSGSIZE", d.index, total);
        return fail(EMSGSIZE);
    }
    if (k.config.fail_transfers) {
        log_line(k, "spi%d message %lu EIO", d.index, total);
        return fail(EIO);
    }
    log_line(k, "spi%d message %lu dc %d rst %d", d.index, total, k.value[DC_LINE], k.value[RST_LINE]);
    std::vector<unsigned char> bytes;
    for (unsigned i = 0; i < count; ++i) {
        const spi_ioc_transfer &t = transfers[i];
        bytes.assign(t.len, 0);
        if (t.tx_buf)
            std::memcpy(bytes.data(), reinterpret_cast<const void *>(uintptr_t(t.tx_buf)), t.len);
        // Chip select asserted for the message's bytes, released after.
        const bool selects_panel = d.index == PANEL_CHANNEL && !(k.spi[d.index].mode & SPI_NO_CS);
        if (selects_panel)
            digitalWrite(standin::CS_PIN, 0);
        if (t.len)
            wiringPiSPIDataRW(d.index, bytes.data(), int(t.len));
        if (selects_panel)
            digitalWrite(standin::CS_PIN, 1);
        if (t.rx_buf)
            std::memcpy(reinterpret_cast<void *>(uintptr_t(t.rx_buf)), bytes.data(), t.len);
    }
    return int(total);
}

int spi_ioctl(Kernel &k, Device &d, unsigned long request, void *arg)
{
    Spi &s = k.spi[d.index];
    if (!arg)
        return fail(EFAULT);
    if (_IOC_TYPE(request) == SPI_IOC_MAGIC && _IOC_NR(request) == 0 && _IOC_DIR(request) == _IOC_WRITE)
        return spi_message(k, d, _IOC_SIZE(request), static_cast<spi_ioc_transfer *>(arg));
    switch (request) {
    case SPI_IOC_WR_MODE: {
        const uint8_t mode = *static_cast<uint8_t *>(arg);
        const bool ok = (mode & ~SPI_MODES_SUPPORTED) == 0;
        log_line(k, "spi%d mode %u%s", d.index, mode, ok ? "" : " EINVAL");
        if (!ok)
            return fail(EINVAL);
        s.mode = mode;
        return 0;
    }
    case SPI_IOC_WR_BITS_PER_WORD: {
        const uint8_t bits = *static_cast<uint8_t *>(arg);
        const bool ok = bits == 0 || bits == 8;
        log_line(k, "spi%d bits %u%s", d.index, bits, ok ? "" : " EINVAL");
        if (!ok)
            return fail(EINVAL);
        s.bits = 8;
        return 0;
    }
    case SPI_IOC_WR_MAX_SPEED_HZ: {
        const uint32_t hz = *static_cast<uint32_t *>(arg);
        log_line(k, "spi%d speed %u%s", d.index, hz, hz ? "" : " EINVAL");
        if (hz == 0)
            return fail(EINVAL);
        s.speed = hz;
        wiringPiSPISetup(d.index, int(std::min<uint32_t>(hz, 0x7fffffff)));
        return 0;
    }
    case SPI_IOC_RD_MODE: *static_cast<uint8_t *>(arg) = s.mode; return 0;
    case SPI_IOC_RD_BITS_PER_WORD: *static_cast<uint8_t *>(arg) = s.bits; return 0;
    case SPI_IOC_RD_MAX_SPEED_HZ: *static_cast<uint32_t *>(arg) = s.speed; return 0;
    default: return fail(ENOTTY);
    }
}

bool all_zero(const uint32_t *words, size_t n)
{
    return std::all_of(words, words + n, [](uint32_t w) { return w == 0; });
}

constexpr uint64_t KNOWN_FLAGS = (GPIO_V2_LINE_FLAG_EVENT_CLOCK_HTE << 1) - 1 - GPIO_V2_LINE_FLAG_USED;

// What the kernel refuses in a line request's flags.
bool flags_valid(uint64_t flags)
{
    const bool in = flags & GPIO_V2_LINE_FLAG_INPUT, out = flags & GPIO_V2_LINE_FLAG_OUTPUT;
    const uint64_t edges = GPIO_V2_LINE_FLAG_EDGE_RISING | GPIO_V2_LINE_FLAG_EDGE_FALLING;
    const uint64_t drives = GPIO_V2_LINE_FLAG_OPEN_DRAIN | GPIO_V2_LINE_FLAG_OPEN_SOURCE;
    const uint64_t bias = flags & (GPIO_V2_LINE_FLAG_BIAS_PULL_UP | GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN |
                                   GPIO_V2_LINE_FLAG_BIAS_DISABLED);
    if (flags & ~KNOWN_FLAGS)
        return false;
    if ((in && out) || ((flags & edges) && !in) || ((flags & drives) && !out))
        return false;
    if ((flags & drives) == drives || (bias & (bias - 1)))
        return false;
    return true;
}

int line_request(Kernel &k, Device &chip_device, gpio_v2_line_request *r)
{
    const Chip &chip = k.config.chips[size_t(chip_device.index)];
    const gpio_v2_line_config &c = r->config;
    if (r->num_lines == 0 || r->num_lines > GPIO_V2_LINES_MAX || c.num_attrs > GPIO_V2_LINE_NUM_ATTRS_MAX ||
        !all_zero(r->padding, 5) || !all_zero(c.padding, 5) || !flags_valid(c.flags))
        return fail(EINVAL);
    std::ostringstream offsets;
    for (unsigned i = 0; i < r->num_lines; ++i) {
        if (r->offsets[i] >= chip.lines)
            return fail(EINVAL);
        offsets << (i ? "," : "") << r->offsets[i];
    }
    const std::string consumer(r->consumer, strnlen(r->consumer, sizeof r->consumer));
    const bool spidev_on = k.config.spidev != "missing";
    std::set<unsigned> &held = k.requested[chip_device.index];
    for (unsigned i = 0; i < r->num_lines; ++i) {
        const unsigned line = r->offsets[i];
        // The SPI controller holds its chip selects while spidev is bound.
        if ((spidev_on && (line == CE0_LINE || line == CE1_LINE)) || held.count(line)) {
            log_line(k, "line-request chip%d %s EBUSY", chip_device.index, offsets.str().c_str());
            return fail(EBUSY);
        }
    }
    const bool output = c.flags & GPIO_V2_LINE_FLAG_OUTPUT;
    Device line{Kind::Line, chip_device.path, chip_device.index, {r->offsets, r->offsets + r->num_lines}, output};
    const int fd = add_device(k, line);
    if (fd < 0)
        return -1;
    r->fd = fd;
    log_line(k, "line-request chip%d %s %s consumer %s", chip_device.index, offsets.str().c_str(),
             output ? "out" : "in", consumer.c_str());
    for (unsigned i = 0; i < r->num_lines; ++i) {
        held.insert(r->offsets[i]);
        const int pin = panel_pin(r->offsets[i]);
        if (pin >= 0 && output) {
            panel_ready(k);
            pinMode(pin, BOARD_OUTPUT);
        }
        int v = 0;
        for (unsigned a = 0; a < c.num_attrs; ++a)
            if (c.attrs[a].attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES && (c.attrs[a].mask >> i & 1))
                v = int(c.attrs[a].attr.values >> i & 1);
        if (output)
            line_set(k, r->offsets[i], v);
    }
    return 0;
}

int chip_ioctl(Kernel &k, Device &d, unsigned long request, void *arg)
{
    if (!arg)
        return fail(EFAULT);
    if (request == GPIO_GET_CHIPINFO_IOCTL) {
        gpiochip_info info{};
        std::snprintf(info.name, sizeof info.name, "gpiochip%d", d.index);
        std::snprintf(info.label, sizeof info.label, "%s", k.config.chips[size_t(d.index)].label.c_str());
        info.lines = k.config.chips[size_t(d.index)].lines;
        std::memcpy(arg, &info, sizeof info);
        return 0;
    }
    if (request == GPIO_V2_GET_LINE_IOCTL)
        return line_request(k, d, static_cast<gpio_v2_line_request *>(arg));
    return fail(ENOTTY);
}

int line_ioctl(Kernel &k, Device &d, unsigned long request, void *arg)
{
    if (!arg)
        return fail(EFAULT);
    auto *values = static_cast<gpio_v2_line_values *>(arg);
    const uint64_t all = d.offsets.size() >= 64 ? ~0ull : (1ull << d.offsets.size()) - 1;
    if (request == GPIO_V2_LINE_GET_VALUES_IOCTL) {
        values->bits = 0;
        for (size_t i = 0; i < d.offsets.size(); ++i)
            if (values->mask >> i & 1)
                values->bits |= uint64_t(k.value[d.offsets[i]] & 1) << i;
        return 0;
    }
    if (request != GPIO_V2_LINE_SET_VALUES_IOCTL)
        return fail(ENOTTY);
    if (values->mask == 0 || (values->mask & ~all))
        return fail(EINVAL);
    if (!d.output)
        return fail(EPERM);
    for (size_t i = 0; i < d.offsets.size(); ++i)
        if (values->mask >> i & 1)
            line_set(k, d.offsets[i], int(values->bits >> i & 1));
    return 0;
}

int descriptors_open()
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
void program_pauses(uint64_t ns)
{
    Kernel &k = kernel();
    unsigned ms = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(k.mutex);
        k.pending_ns += ns;
        ms = unsigned(k.pending_ns / 1000000);
        k.pending_ns %= 1000000;
        if (ms == 0 || !k.panel_ready)
            return;
        const struct mallinfo2 heap = mallinfo2();
        log_line(k, "pause %u heap %zu fds %d", ms, heap.uordblks, descriptors_open());
        const int percent = k.backlight.percent();
        if (percent != k.backlight_shown)
            softPwmWrite(standin::BL_PIN, percent);
        k.backlight_shown = percent;
    }
    // Without the lock: the stand-in may end the process from here, and
    // the program's exit handlers may wait for its other threads.
    in_panel = true;
    delay(ms);
    in_panel = false;
}

}  // namespace

bool handles_path(const char *path)
{
    return number_after(path, "/dev/spidev0.") >= 0 || std::strncmp(path, "/dev/spidev", 11) == 0 ||
           number_after(path, "/dev/gpiochip") >= 0 || std::strcmp(path, "/sys/module/spidev/parameters/bufsiz") == 0;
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

bool handles_fd(int fd)
{
    if (fd < 0)
        return false;
    Kernel &k = kernel();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    return k.devices.count(fd) != 0;
}

int device_ioctl(int fd, unsigned long request, void *arg)
{
    Kernel &k = kernel();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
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

long device_read(int fd, void *buffer, unsigned long count)
{
    Kernel &k = kernel();
    bool file = false;
    {
        std::lock_guard<std::recursive_mutex> lock(k.mutex);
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
    auto found = k.devices.find(fd);
    if (found == k.devices.end())
        return;
    if (found->second.kind == Kind::Line)
        for (unsigned line : found->second.offsets)
            k.requested[found->second.index].erase(line);
    log_line(k, "close %s", found->second.path.c_str());
    k.devices.erase(found);
}

uint64_t thread_clock_ns() { return clock_ns; }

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
