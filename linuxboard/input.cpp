// The Linux board's part of the input component
// (lcd2inch/input_source.hpp): the keys' lines in one request of their
// own, apart from the panel's outputs, read as the kernel's edge events
// (struct gpio_v2_line_event) with its timestamps and its debounce.
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "lcd2inch/input_source.hpp"
#include "linuxboard/linux_board.h"

namespace linuxboard {
namespace {

// Asks the GPIO chip for the keys' lines as one edge-detecting request and turns its events into
// Raw_input with a key index, a pressed state and the kernel's timestamp. open_board_inputs checks
// the keys, opens the chip and has request_keys make the request; if the kernel declines, refusal
// words the reason. A Key_lines then owns both descriptors and drains the events on each read. A
// key is known by its position in the caller's `keys`, and index_of leads from an event's line
// offset back to that position.
constexpr std::size_t EVENTS_PER_READ = 16;

class Clock : public lcd2inch::Board_clock {
public:
    // The kernel stamps line events on CLOCK_MONOTONIC unless asked
    // otherwise.
    uint64_t now_ns() override
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
    }
};

// Owns both descriptors from construction and closes them at its end, so nothing else may close
// them.
class Key_lines : public lcd2inch::Input_source {
public:
    Key_lines(int chip, int request, std::string chip_name, std::map<unsigned, int> index_of)
        : chip_(chip), request_(request), chip_name_(std::move(chip_name)), index_of_(std::move(index_of))
    {
    }
    ~Key_lines() override
    {
        close(request_);
        close(chip_);
    }
    int fd() const override { return request_; }
    bool debounced() const override { return true; }

    // Appends to `out` until the kernel's queue is empty. EAGAIN means nothing is left and counts
    // as success; EINTR tries again. On another error it returns false, but events taken before it
    // stay in `out`.
    bool read(std::vector<lcd2inch::Raw_input> &out, std::string &reason) override
    {
        gpio_v2_line_event events[EVENTS_PER_READ];
        for (;;) {
            const ssize_t n = ::read(request_, events, sizeof events);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return errno == EAGAIN ? true : read(out, reason);
            if (n < 0) {
                reason = "the keys' lines of " + chip_name_ + " are gone: " + std::strerror(errno);
                return false;
            }
            const std::size_t count = std::size_t(n) / sizeof events[0];
            for (std::size_t i = 0; i < count; ++i)
                take(events[i], out);
            // A batch that is not full has emptied the queue. With 20 events waiting, the first
            // read gives 16 and the second 4, which ends the loop; with exactly 16, a second read
            // ends it by EAGAIN.
            if (count < EVENTS_PER_READ)
                return true;
        }
    }

private:
    void take(const gpio_v2_line_event &e, std::vector<lcd2inch::Raw_input> &out) const
    {
        const auto found = index_of_.find(e.offset);
        if (found == index_of_.end())
            return;
        // With active low, a key pulling its line from high to low goes from inactive to active,
        // which the kernel reports as rising.
        lcd2inch::Raw_input r;
        r.key = found->second;
        // The request is active low where the keys are, so a rising edge
        // is always a press.
        r.pressed = e.id == GPIO_V2_LINE_EVENT_RISING_EDGE;
        r.time_ns = e.timestamp_ns;
        out.push_back(r);
    }

    int chip_, request_;
    std::string chip_name_;
    std::map<unsigned, int> index_of_;
};

// Returns the request's descriptor, or -1 with errno from the ioctl, which the caller needs for
// its reason.
int request_keys(int chip, const std::vector<unsigned> &offsets, const lcd2inch::Board_input_request &r)
{
    gpio_v2_line_request request{};
    for (std::size_t i = 0; i < offsets.size(); ++i)
        request.offsets[i] = offsets[i];
    request.num_lines = unsigned(offsets.size());
    std::snprintf(request.consumer, sizeof request.consumer, "%s", program_invocation_short_name);
    request.config.flags = GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_EDGE_RISING | GPIO_V2_LINE_FLAG_EDGE_FALLING |
                           (r.active_low ? GPIO_V2_LINE_FLAG_ACTIVE_LOW | GPIO_V2_LINE_FLAG_BIAS_PULL_UP
                                         : GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN);
    if (r.debounce_us) {
        // The kernel debounces in software where the chip cannot
        // (gpiolib-cdev.c, debounce_setup()).
        request.config.num_attrs = 1;
        request.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_DEBOUNCE;
        request.config.attrs[0].attr.debounce_period_us = r.debounce_us;
        // One bit for each line, by its place in `offsets`: 3 keys give (1 << 3) - 1 = 7. Shifting
        // a 64-bit value by 64 is undefined, hence the case apart.
        request.config.attrs[0].mask = offsets.size() == 64 ? ~uint64_t(0) : (uint64_t(1) << offsets.size()) - 1;
    }
    if (ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &request) < 0)
        return -1;
    // Key_lines::read relies on this: on a blocking descriptor, the read after a full batch would
    // wait for the next key.
    const int flags = fcntl(request.fd, F_GETFL);
    fcntl(request.fd, F_SETFL, flags | O_NONBLOCK);
    return request.fd;
}

// Why the request was refused: for EBUSY, which line and who holds it.
std::string refusal(int chip, const std::string &chip_name, const lcd2inch::Board_input_request &r, int error)
{
    if (error == EBUSY)
        for (const lcd2inch::Board_key &key : r.keys) {
            // The first key with a holder is named. If none shows one, perhaps because it was
            // released meanwhile, the general message below serves.
            const std::string holder = holder_of(chip, unsigned(key.line));
            if (!holder.empty())
                return "cannot have the key \"" + key.name + "\" (GPIO " + std::to_string(key.line) + " of " +
                       chip_name + "): " + std::strerror(EBUSY) + ", held by \"" + holder + "\"";
        }
    return "cannot have the keys' lines of " + chip_name + ": " + std::strerror(error);
}

}  // namespace
}  // namespace linuxboard

namespace lcd2inch {

Result<Board_inputs> open_board_inputs(const Board_input_request &r)
{
    Board_inputs inputs;
    inputs.clock = std::make_unique<linuxboard::Clock>();
    if (r.keys.empty())
        return inputs;
    // request_keys copies the offsets into the request's fixed array without a check of its own,
    // so the limit must hold here.
    if (r.keys.size() > GPIO_V2_LINES_MAX)
        return Error{Fault::argument, "at most " + std::to_string(GPIO_V2_LINES_MAX) + " keys"};
    std::vector<unsigned> offsets;
    std::map<unsigned, int> index_of;
    for (const Board_key &key : r.keys) {
        if (key.line < 0)
            return Error{Fault::argument, "the key \"" + key.name + "\" has no line (" + std::to_string(key.line) + ")"};
        // The size before the push is this key's index. A repeated line is refused, as the map can
        // lead an offset to one key only.
        if (!index_of.emplace(unsigned(key.line), int(offsets.size())).second)
            return Error{Fault::argument, "the key \"" + key.name + "\" has the line of another, GPIO " +
                                              std::to_string(key.line)};
        offsets.push_back(unsigned(key.line));
    }
    std::string chip_name, reason;
    const int chip = linuxboard::open_gpio_chip(linuxboard::gpio_chip_setting(), linuxboard::GPIO_CHIP_SETTING,
                                                chip_name, reason);
    if (chip < 0)
        return Error{Fault::board, reason};
    const int request = linuxboard::request_keys(chip, offsets, r);
    if (request < 0) {
        // errno is passed by value before refusal makes ioctls of its own, and the chip stays open
        // until then because holder_of asks it.
        const std::string why = linuxboard::refusal(chip, chip_name, r, errno);
        close(chip);
        return Error{Fault::board, why};
    }
    inputs.sources.push_back(std::make_unique<linuxboard::Key_lines>(chip, request, chip_name, std::move(index_of)));
    return inputs;
}

}  // namespace lcd2inch
