// The GPIO character device's v2 interface, used directly: Debian ships
// libgpiod 1.6 in bookworm and 2.x in trixie, whose APIs differ, while the
// kernel's ioctls (5.10 and later) are the same everywhere.
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "lcd_lines.h"
#include "linuxboard/linux_board.h"

namespace linuxboard {
namespace {

// The labels the Raspberry Pis' header chips carry: Pi 1 to 3 and Zero,
// Pi 4 and 400, Pi 5 (through the RP1 south bridge).
const char *const PI_LABELS[] = {"pinctrl-bcm2835", "pinctrl-bcm2711", "pinctrl-rp1"};
// The chip numbers tried in turn: the Pi 5's header chip changed its
// number between kernels, so none is assumed.
constexpr int CHIPS_TRIED = 16;
// A longer setting is quoted by its start and its length, so that the
// line's cause and fix always fit in it.
constexpr std::size_t SETTING_QUOTED = 64;

std::string quoted(const char *setting)
{
    const std::size_t length = std::strlen(setting);
    if (length <= SETTING_QUOTED)
        return Lcd_printed_name(setting);
    return Lcd_printed_name(std::string_view(setting, SETTING_QUOTED)) + "... (" + std::to_string(length) +
           " characters)";
}

// wiringPi's numbering of the 40-pin header: pin -> BCM line offset.
constexpr std::array<int, 32> WIRINGPI_TO_BCM = {
    17, 18, 27, 22, 23, 24, 25, 4,   // 0 to 7
    2,  3,  8,  7,  10, 9,  11, 14,  // 8 to 15
    15, -1, -1, -1, -1, 5,  6,  13,  // 16 to 23 (17 to 20: the Pi 1's P5 header)
    19, 26, 12, 16, 20, 21, 0,  1};  // 24 to 31

// CE0 and CE1: the SPI controller holds them and drives each low for the
// bytes of every message on its device, so a line request gets EBUSY.
constexpr int CE0 = 8;
constexpr int CE1 = 7;

struct Gpio {
    std::mutex mutex;
    int chip = -1;
    std::string chip_name;
    std::array<int, 64> line_fd;  // by BCM offset; -1: not requested
    Gpio() { line_fd.fill(-1); }
};

Gpio &gpio()
{
    static Gpio *g = new Gpio;  // never destroyed: the PWM thread may write at exit
    return *g;
}

bool label_of(int fd, std::string &label)
{
    gpiochip_info info{};
    if (ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info) < 0)
        return false;
    label.assign(info.label, strnlen(info.label, sizeof info.label));
    return true;
}

bool wanted(const std::string &label, const char *setting)
{
    if (setting)
        return label == setting;
    for (const char *pi : PI_LABELS)
        if (label == pi)
            return true;
    return false;
}

// Tries /dev/gpiochip0, 1, ... and keeps the first with a wanted label.
// Returns the descriptor or -1; `denied` tells whether a chip could not be
// opened for want of permission.
int find_chip(const char *setting, std::string &name, bool &denied)
{
    for (int n = 0; n < CHIPS_TRIED; ++n) {
        const std::string path = "/dev/gpiochip" + std::to_string(n);
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            denied = denied || errno == EACCES || errno == EPERM;
            continue;
        }
        std::string label;
        if (label_of(fd, label) && wanted(label, setting)) {
            name = path + " (" + label + ")";
            return fd;
        }
        close(fd);
    }
    return -1;
}

int open_named_chip(const char *path, const char *source, std::string &name, std::string &reason)
{
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot open " + quoted(path) + " (" + source + "): " + std::strerror(errno);
        return -1;
    }
    std::string label;
    if (!label_of(fd, label)) {
        reason = quoted(path) + " (" + source + ") is not a GPIO chip: " + std::strerror(errno);
        close(fd);
        return -1;
    }
    name = quoted(path) + " (" + label + ")";
    return fd;
}

std::string not_found(const char *setting, bool denied)
{
    std::string looked_for;
    if (setting) {
        looked_for = quoted(setting);
    } else {
        const size_t n = sizeof PI_LABELS / sizeof PI_LABELS[0];
        for (size_t i = 0; i < n; ++i)
            looked_for += std::string(i == 0 ? "" : i + 1 == n ? " or " : ", ") + PI_LABELS[i];
    }
    return "no GPIO chip labelled " + looked_for + " among /dev/gpiochip0 to /dev/gpiochip" +
           std::to_string(CHIPS_TRIED - 1) +
           (denied    ? "; some could not be opened: add your user to the gpio group"
            : setting ? ""
                      : std::string("; on another board, name its chip in ") + GPIO_CHIP_SETTING);
}

// glibc's name of the running program, from <errno.h>.
const char *program_name() { return program_invocation_short_name; }

}  // namespace

const char GPIO_CHIP_SETTING[] = "LCD_GPIO_CHIP";

const char *gpio_chip_setting()
{
    const char *setting = std::getenv(GPIO_CHIP_SETTING);
    return setting && *setting ? setting : nullptr;
}

int open_gpio_chip(const char *setting, const char *source, std::string &name, std::string &reason)
{
    if (setting && setting[0] == '/')
        return open_named_chip(setting, source, name, reason);
    bool denied = false;
    const int fd = find_chip(setting, name, denied);
    if (fd < 0)
        reason = not_found(setting, denied);
    return fd;
}

int request_outputs(int chip, const unsigned *offsets, unsigned count)
{
    if (count == 0 || count > GPIO_V2_LINES_MAX) {
        errno = EINVAL;
        return -1;
    }
    gpio_v2_line_request request{};
    for (unsigned i = 0; i < count; ++i)
        request.offsets[i] = offsets[i];
    request.num_lines = count;
    std::snprintf(request.consumer, sizeof request.consumer, "%s", program_name());
    request.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
    request.config.num_attrs = 1;
    request.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
    request.config.attrs[0].attr.values = 0;  // low from the start
    request.config.attrs[0].mask = count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
    if (ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &request) < 0)
        return -1;
    return request.fd;
}

// The line's information, as gpioinfo prints it: gpio_desc_to_lineinfo()
// in the kernel's drivers/gpio/gpiolib-cdev.c gives its consumer's name,
// which gpiod_request_commit() in drivers/gpio/gpiolib.c sets to "?" for a
// request that named none.
std::string holder_of(int chip, unsigned offset)
{
    gpio_v2_line_info info{};
    info.offset = offset;
    if (ioctl(chip, GPIO_V2_GET_LINEINFO_IOCTL, &info) < 0 || !(info.flags & GPIO_V2_LINE_FLAG_USED))
        return "";
    const std::string consumer(info.consumer, strnlen(info.consumer, sizeof info.consumer));
    return consumer.empty() ? "?" : consumer;
}

bool set_values(int request, uint64_t bits, uint64_t mask)
{
    gpio_v2_line_values values{};
    values.bits = bits;
    values.mask = mask;
    return ioctl(request, GPIO_V2_LINE_SET_VALUES_IOCTL, &values) == 0;
}

int gpio_setup()
{
    Gpio &g = gpio();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.chip >= 0)
        return 0;
    std::string reason;
    g.chip = open_gpio_chip(gpio_chip_setting(), GPIO_CHIP_SETTING, g.chip_name, reason);
    if (g.chip < 0)
        say_once("gpio-setup", "%s", reason.c_str());
    return g.chip >= 0 ? 0 : -1;
}

int bcm_line(int pin)
{
    return pin >= 0 && pin < int(WIRINGPI_TO_BCM.size()) ? WIRINGPI_TO_BCM[size_t(pin)] : -1;
}

bool spi_owns(int pin)
{
    const int line = bcm_line(pin);
    return line == CE0 || line == CE1;
}

bool gpio_output(int pin)
{
    const int line = bcm_line(pin);
    if (line < 0) {
        say_once_for_pin("pin", pin, "pin %d has no line on the 40-pin header; ignored", pin);
        return false;
    }
    Gpio &g = gpio();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.line_fd[size_t(line)] >= 0)
        return true;
    if (g.chip < 0) {
        say_once_for_pin("no-chip", pin, "pin %d: no GPIO chip (wiringPiSetup failed or was not called)", pin);
        return false;
    }
    const unsigned offset = unsigned(line);
    const int request = request_outputs(g.chip, &offset, 1);
    if (request < 0) {
        say_once_for_pin("request", pin, "cannot have GPIO %d (pin %d) of %s as an output: %s", line, pin,
                         g.chip_name.c_str(), std::strerror(errno));
        return false;
    }
    g.line_fd[size_t(line)] = request;
    return true;
}

void gpio_write(int pin, int value)
{
    const int line = bcm_line(pin);
    if (line < 0) {
        say_once_for_pin("pin", pin, "pin %d has no line on the 40-pin header; ignored", pin);
        return;
    }
    Gpio &g = gpio();
    int fd;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        fd = g.line_fd[size_t(line)];
    }
    if (fd < 0) {
        say_once_for_pin("not-output", pin, "digitalWrite to pin %d, which is not an output; ignored", pin);
        return;
    }
    if (!set_values(fd, value ? 1 : 0, 1))
        say_once_for_pin("write", pin, "cannot set GPIO %d (pin %d): %s", line, pin, std::strerror(errno));
}

}  // namespace linuxboard
