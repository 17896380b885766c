// The GPIO character device as the kernel plays it: chip information, v2
// line requests with the kernel's checks (the SPI controller holds its chip
// selects), what a line's information says of its consumer, and line values.
#include <linux/gpio.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "board_io.h"
#include "fakekernel/line_events.h"
#include "fakekernel/state.h"
#include "standin/observer.h"

namespace fakekernel {
namespace {

// spi0's chip selects.
constexpr unsigned CE0_LINE = 8, CE1_LINE = 7;

bool all_zero(const uint32_t *words, size_t n)
{
    return std::all_of(words, words + n, [](uint32_t w) { return w == 0; });
}

// The top flag shifted up one, less 1, sets every bit up to that flag; taking USED away leaves it
// out, since a line's user is something the kernel reports and not something a request may ask
// for.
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
    // gpio_v2_line_flags_validate() in drivers/gpio/gpiolib-cdev.c: "Bias
    // requires explicit direction."
    if (bias && !in && !out)
        return false;
    return true;
}

// gpio_v2_line_config_validate(): "debounce requires explicit input"
// (Linux 6.1's stable releases refuse it on an output, as later kernels
// do).
bool debounced_output(const gpio_v2_line_config &c, unsigned lines)
{
    if (c.flags & GPIO_V2_LINE_FLAG_INPUT)
        return false;
    const uint64_t all = lines >= 64 ? ~0ull : (1ull << lines) - 1;
    for (unsigned a = 0; a < c.num_attrs && a < GPIO_V2_LINE_NUM_ATTRS_MAX; ++a)
        if (c.attrs[a].attr.id == GPIO_V2_LINE_ATTR_ID_DEBOUNCE && (c.attrs[a].mask & all))
            return true;
    return false;
}

int line_request(Kernel &k, Device &chip_device, gpio_v2_line_request *r)
{
    const Chip &chip = k.config.chips[size_t(chip_device.index)];
    const gpio_v2_line_config &c = r->config;
    if (r->num_lines == 0 || r->num_lines > GPIO_V2_LINES_MAX || c.num_attrs > GPIO_V2_LINE_NUM_ATTRS_MAX ||
        !all_zero(r->padding, 5) || !all_zero(c.padding, 5) || !flags_valid(c.flags) ||
        !line_attributes_valid(c) || debounced_output(c, r->num_lines))
        return fail(EINVAL);
    std::ostringstream offsets;
    for (unsigned i = 0; i < r->num_lines; ++i) {
        if (r->offsets[i] >= chip.lines)
            return fail(EINVAL);
        offsets << (i ? "," : "") << r->offsets[i];
    }
    const std::string consumer(r->consumer, strnlen(r->consumer, sizeof r->consumer));
    const bool controller_on = spi_controller_on(k.config);
    std::map<unsigned, std::string> &held = k.requested[chip_device.index];
    for (unsigned i = 0; i < r->num_lines; ++i) {
        const unsigned line = r->offsets[i];
        // The Pi's device tree gives spi0 its chip selects as cs-gpios, which
        // the SPI core takes when the controller comes up: they stay held
        // while it is enabled, whatever is bound to it (the mipi-dbi-spi
        // overlay disables spidev@0, not the controller). A line twice in
        // one request: the kernel's gpiod_request() finds the second
        // already taken by the first.
        const bool twice = std::count(r->offsets, r->offsets + i, line) != 0;
        if ((controller_on && (line == CE0_LINE || line == CE1_LINE)) || held.count(line) || twice) {
            log_line(k, "line-request chip%d %s EBUSY", chip_device.index, offsets.str().c_str());
            return fail(EBUSY);
        }
    }
    const bool output = c.flags & GPIO_V2_LINE_FLAG_OUTPUT;
    for (unsigned i = 0; i < r->num_lines; ++i) {
        if (output)
            k.once_output[chip_device.index].insert(r->offsets[i]);
        else if (c.flags & GPIO_V2_LINE_FLAG_INPUT)
            k.once_output[chip_device.index].erase(r->offsets[i]);
    }
    Device line{Kind::Line, chip_device.path, chip_device.index, {r->offsets, r->offsets + r->num_lines}, output};
    const int fd = add_device(k, line);
    if (fd < 0)
        return -1;
    r->fd = fd;
    log_line(k, "line-request chip%d %s %s consumer %s", chip_device.index, offsets.str().c_str(),
             output ? "out" : "in", consumer.c_str());
    watch_line_request(k, fd, *r);
    for (unsigned i = 0; i < r->num_lines; ++i) {
        // gpiod_request_commit() in drivers/gpio/gpiolib.c: "?" for a
        // request that names no consumer.
        held[r->offsets[i]] = consumer.empty() ? "?" : consumer;
        int chip_select = 0;
        const int pin = panel_pin(r->offsets[i], &chip_select);
        if (pin >= 0 && output) {
            panel_ready(k, chip_select);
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

// What gpioinfo shows of a line: its consumer while it is held. The SPI
// core names the chip selects it holds after the controller's device and
// the chip select, "spi0 CS0" (spi_get_gpio_descs() and
// spi_register_controller() in drivers/spi/spi.c).
int line_info(Kernel &k, Device &chip_device, gpio_v2_line_info *info)
{
    const Chip &chip = k.config.chips[size_t(chip_device.index)];
    if (info->offset >= chip.lines || !all_zero(info->padding, 4))
        return fail(EINVAL);
    const unsigned offset = info->offset;
    std::memset(info, 0, sizeof *info);
    info->offset = offset;
    std::string consumer;
    const auto &held = k.requested[chip_device.index];
    if (spi_controller_on(k.config) && (offset == CE0_LINE || offset == CE1_LINE))
        consumer = offset == CE0_LINE ? "spi0 CS0" : "spi0 CS1";
    else if (held.count(offset))
        consumer = held.at(offset);
    if (!consumer.empty()) {
        info->flags = GPIO_V2_LINE_FLAG_USED | GPIO_V2_LINE_FLAG_OUTPUT;
        std::snprintf(info->consumer, sizeof info->consumer, "%s", consumer.c_str());
    } else {
        // gpiod_free_commit() in drivers/gpio/gpiolib.c leaves FLAG_IS_OUT
        // as it was: a released output still reads as one, whatever the
        // pin does after.
        info->flags = k.once_output[chip_device.index].count(offset) ? GPIO_V2_LINE_FLAG_OUTPUT : GPIO_V2_LINE_FLAG_INPUT;
    }
    log_line(k, "line-info chip%d %u %s", chip_device.index, offset, consumer.empty() ? "free" : consumer.c_str());
    return 0;
}

}  // namespace

int open_chip(Kernel &k, const char *path, int number)
{
    // The range tests come first, as they guard the indexing that follows.
    if (number < 0 || size_t(number) >= k.config.chips.size() || !k.config.chips[size_t(number)].present)
        return fail(ENOENT);
    if (k.config.chips[size_t(number)].denied)
        return fail(EACCES);
    return add_device(k, Device{Kind::Chip, path, number, {}, false});
}

// gpio_ioctl() in drivers/gpio/gpiolib-cdev.c: a request it does not know
// is EINVAL (not ENOTTY), before its argument is looked at.
int chip_ioctl(Kernel &k, Device &d, unsigned long request, void *arg)
{
    if (request != GPIO_GET_CHIPINFO_IOCTL && request != GPIO_V2_GET_LINE_IOCTL &&
        request != GPIO_V2_GET_LINEINFO_IOCTL)
        return fail(EINVAL);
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
    if (request == GPIO_V2_GET_LINEINFO_IOCTL)
        return line_info(k, d, static_cast<gpio_v2_line_info *>(arg));
    return fail(EINVAL);
}

// linereq_ioctl(), linereq_get_values() and linereq_set_values_unlocked()
// in drivers/gpio/gpiolib-cdev.c: an unknown request is EINVAL; the mask's
// bits past the request's lines are ignored, and a mask naming none of
// its lines is EINVAL, for reading as for writing.
int line_ioctl(Kernel &k, Device &d, unsigned long request, void *arg)
{
    if (request != GPIO_V2_LINE_GET_VALUES_IOCTL && request != GPIO_V2_LINE_SET_VALUES_IOCTL)
        return fail(EINVAL);
    if (!arg)
        return fail(EFAULT);
    auto *values = static_cast<gpio_v2_line_values *>(arg);
    const uint64_t all = d.offsets.size() >= 64 ? ~0ull : (1ull << d.offsets.size()) - 1;
    if ((values->mask & all) == 0)
        return fail(EINVAL);
    if (request == GPIO_V2_LINE_GET_VALUES_IOCTL) {
        values->bits = 0;
        for (size_t i = 0; i < d.offsets.size(); ++i)
            if (values->mask >> i & 1)
                values->bits |= uint64_t(k.value[d.offsets[i]] & 1) << i;
        return 0;
    }
    if (!d.output)
        return fail(EPERM);
    for (size_t i = 0; i < d.offsets.size(); ++i)
        if (values->mask >> i & 1)
            line_set(k, d.offsets[i], int(values->bits >> i & 1));
    return 0;
}

// A line request closed: its lines free again, an output keeping its
// level or (FAKEKERNEL_RELEASED=input) an input at its pull's level, the
// BCM2835's power-on pulls: up on GPIO 0 to 8, down above.
void line_released(Kernel &k, const Device &d)
{
    for (unsigned line : d.offsets) {
        k.requested[d.index].erase(line);
        if (d.output && !k.config.released_keep_level)
            line_set(k, line, line <= 8 ? 1 : 0);
    }
}

}  // namespace fakekernel
