// The bus over spidev and the GPIO character device, on the functions the
// eight calls use too (linux_board.h): nothing of one bus is shared with
// another bus or with the eight calls but the lines said on standard error.
#include "lcd2inch/linux_bus.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "lcd_lines.h"
#include "lcd_pins.h"
#include "linuxboard/linux_board.h"

namespace lcd2inch {

namespace {

// The backlight's PWM range: its value is the percent.
constexpr int BACKLIGHT_RANGE = 100;

// The lines of a request, in this order: bit i of its values is line i.
enum Line { DATA_COMMAND, RESET, BACKLIGHT, LINES };
// Indexed by Line, so its order must follow the enum's: the messages of start, set and
// request_refused pick their names from here.
const char *const LINE_NAMES[LINES] = {"data/command", "reset", "backlight"};

// The line's place in the values and mask of set_values: DATA_COMMAND is 1, RESET 2 and BACKLIGHT
// 4.
constexpr uint64_t bit(Line line) { return uint64_t(1) << line; }

Error board_error(std::string reason) { return Error{Fault::board, std::move(reason)}; }

// Why the kernel would not give the lines: for a line another holds, the
// line and its holder, which the kernel names; else every line.
std::string request_refused(int chip, const std::string &chip_name, const unsigned *offsets, int error)
{
    // Only a busy line has a holder worth asking for. The lines are asked in Line's order and the
    // first with a holder is named; when none has one, the general message below is used.
    if (error == EBUSY) {
        for (int i = 0; i < LINES; ++i) {
            const std::string holder = linuxboard::holder_of(chip, offsets[i]);
            if (!holder.empty())
                return "cannot have GPIO " + std::to_string(offsets[i]) + " (" + LINE_NAMES[i] + ") of " + chip_name +
                       ": " + std::strerror(error) + "; \"" + holder + "\" holds it";
        }
    }
    return "cannot have GPIO " + std::to_string(offsets[0]) + ", " + std::to_string(offsets[1]) + " and " +
           std::to_string(offsets[2]) + " of " + chip_name + " as outputs: " + std::strerror(error);
}

}  // namespace

// Fails for any chip select but 0 and 1. The constructor takes its missing values from here, and
// start calls it again only for that check.
Result<Linux_options> linux_defaults(int chip_select)
{
    // The module's lines in wiringPi's numbering, the one table of them.
    struct {
        int data_command, reset, backlight;
    } pins;
    if (chip_select == 0)
        pins = {LCD_DC, LCD_RST, LCD_BL};
    else if (chip_select == 1)
        pins = {LCD_CE1_DC, LCD_CE1_RST, LCD_CE1_BL};
    else
        return Error{Fault::argument, "there is no chip select " + std::to_string(chip_select) + " (only 0 and 1)"};
    Linux_options options;
    options.chip_select = chip_select;
    options.device = "/dev/spidev0." + std::to_string(chip_select);
    // The table's numbers are wiringPi's, while the request in start takes offsets on the chip, so
    // each is translated here.
    options.data_command = linuxboard::bcm_line(pins.data_command);
    options.reset = linuxboard::bcm_line(pins.reset);
    options.backlight = linuxboard::bcm_line(pins.backlight);
    return options;
}

// Everything start acquires, in one object: a start that fails half-way returns and the destructor
// gives back what was already taken. A descriptor of -1 is one not held.
struct Linux_bus::Open {
    int spi = -1;
    int lines = -1;
    std::string device;
    std::string chip_name;
    unsigned offsets[LINES] = {};
    std::size_t piece = 0;
    int data_command = 0;  // the level last set: the request sets all low
    // Kept from command to command, so that its storage is used again.
    std::vector<unsigned char> parameters;
    std::unique_ptr<linuxboard::Soft_pwm> backlight;

    // The PWM's thread writes the lines: it ends before they go.
    ~Open()
    {
        // This joins the PWM's thread. Closed earlier, the descriptor's number could belong to
        // another file by the time the thread wrote to it.
        backlight.reset();
        if (lines >= 0)
            ::close(lines);
        if (spi >= 0)
            ::close(spi);
    }

    // Sets one line and leaves the other two as they are, since the mask holds its bit alone:
    // RESET high is values 2, mask 2. The PWM's thread calls it for BACKLIGHT, the bus's caller
    // for the others. A failure is said once for each line and not returned.
    void set(Line line, bool high)
    {
        if (!linuxboard::set_values(lines, high ? bit(line) : 0, bit(line)))
            linuxboard::say_once(("bus-line " + chip_name + " " + std::to_string(offsets[line])).c_str(),
                                 "cannot set GPIO %u (%s) of %s: %s", offsets[line], LINE_NAMES[line],
                                 chip_name.c_str(), std::strerror(errno));
    }

    // True only when every byte went: spi_send gives -1 for a refused transfer and a smaller count
    // when it stops early. The bytes are overwritten with what was received.
    bool send(unsigned char *bytes, std::size_t count)
    {
        if (linuxboard::spi_send(spi, bytes, count, piece) == long(count))
            return true;
        linuxboard::say_once(("bus-transfer " + device).c_str(), "transfer on %s failed: %s", Lcd_printed_name(device).c_str(),
                             std::strerror(errno));
        return false;
    }
};

Linux_bus::Linux_bus(const Linux_options &options) : options_(options)
{
    Result<Linux_options> defaults = linux_defaults(options.chip_select);
    // A constructor has no result to return, so a bad chip select is left for start, which finds
    // it again and reports it.
    if (!defaults)
        return;
    if (options_.device.empty())
        options_.device = defaults->device;
    if (options_.data_command < 0)
        options_.data_command = defaults->data_command;
    if (options_.reset < 0)
        options_.reset = defaults->reset;
    if (options_.backlight < 0)
        options_.backlight = defaults->backlight;
}

// Defined here, where Open is a complete type that can be deleted.
Linux_bus::~Linux_bus() = default;

void Linux_bus::close() { open_.reset(); }

Result<void> Linux_bus::start(uint32_t clock_hz)
{
    // The bus's own earlier request would otherwise hold the lines and make the new one fail as
    // busy. A start that fails therefore leaves the bus closed.
    close();
    if (Result<Linux_options> defaults = linux_defaults(options_.chip_select); !defaults)
        return defaults.error();
    const int given[LINES] = {options_.data_command, options_.reset, options_.backlight};
    // A negative value must not reach the unsigned offsets below, where -1 would become
    // 4294967295.
    for (int i = 0; i < LINES; ++i)
        if (given[i] < 0)
            return Error{Fault::argument, std::string("the ") + LINE_NAMES[i] + " line is " +
                                              std::to_string(given[i]) + ": a line is an offset on its chip, 0 or more"};
    if (given[0] == given[1] || given[0] == given[2] || given[1] == given[2])
        return Error{Fault::argument, "the data/command, reset and backlight lines must be three (" +
                                          std::to_string(given[0]) + ", " + std::to_string(given[1]) + " and " +
                                          std::to_string(given[2]) + " given)"};
    const unsigned offsets[LINES] = {unsigned(given[0]), unsigned(given[1]), unsigned(given[2])};

    // Held locally until all is ready: any return below destroys it and releases the lines and the
    // device.
    auto open = std::make_unique<Open>();
    open->device = options_.device;
    std::copy(offsets, offsets + LINES, open->offsets);

    // The lines first, as the eight calls' set-up comes before their SPI.
    const char *setting = options_.gpio_chip.empty() ? linuxboard::gpio_chip_setting() : options_.gpio_chip.c_str();
    const char *source = options_.gpio_chip.empty() ? linuxboard::GPIO_CHIP_SETTING : "gpio_chip";
    std::string reason;
    const int chip = linuxboard::open_gpio_chip(setting, source, open->chip_name, reason);
    if (chip < 0)
        return board_error(reason);
    open->lines = linuxboard::request_outputs(chip, offsets, LINES);
    if (open->lines < 0) {
        // Built before the chip is closed: holder_of still asks through it, and close could change
        // errno.
        reason = request_refused(chip, open->chip_name, offsets, errno);
        ::close(chip);
        return board_error(reason);
    }
    // The request holds the lines by itself.
    ::close(chip);

    open->spi = linuxboard::spi_open(open->device, clock_hz, std::to_string(clock_hz), reason);
    if (open->spi < 0)
        return board_error(reason);
    const linuxboard::Spidev_buffer &buffer = linuxboard::spidev_buffer();
    // The piece is 0 when the kernel's buffer is under 128 bytes (100 / 128 * 128 is 0), and then
    // no transfer could be sent.
    if (buffer.piece == 0)
        return board_error(linuxboard::small_buffer_reason(buffer) + ": " + linuxboard::SMALL_BUFFER_FIX);
    open->piece = buffer.piece;

    // The Open lives on the heap, so this pointer stays good when its unique_ptr moves into open_.
    Open *lines = open.get();
    // Made last, because its thread writes the line as soon as it runs. The value 0 keeps the
    // backlight off until set_backlight.
    open->backlight =
        std::make_unique<linuxboard::Soft_pwm>([lines](bool high) { lines->set(BACKLIGHT, high); }, 0, BACKLIGHT_RANGE);
    open_ = std::move(open);
    return {};
}

// Sends the command byte with data/command low, then the parameters with it high. The line stays
// at the level last needed, which data_command remembers to spare needless kernel calls.
void Linux_bus::command(uint8_t command, const uint8_t *parameters, std::size_t count)
{
    if (!open_) {
        linuxboard::say_once(("bus-not-started " + options_.device).c_str(),
                             "a command on %s before its bus was started; nothing sent",
                             Lcd_printed_name(options_.device).c_str());
        return;
    }
    if (open_->data_command != 0) {
        open_->set(DATA_COMMAND, false);
        open_->data_command = 0;
    }
    unsigned char byte = command;
    // Parameters without their command would be taken for data of an earlier one, so a failed
    // command byte ends the call.
    if (!send(&byte, 1) || count == 0)
        return;
    open_->set(DATA_COMMAND, true);
    open_->data_command = 1;
    // A transfer overwrites what it sends.
    open_->parameters.assign(parameters, parameters + count);
    (void)send(open_->parameters.data(), count);
}

// Counts failures in the bus rather than in Open, so that the count outlives a close. The bus must
// be open.
bool Linux_bus::send(unsigned char *bytes, std::size_t count)
{
    if (open_->send(bytes, count))
        return true;
    ++failed_transfers_;
    return false;
}

// Raises data/command for the pixels; after a command with parameters it is high already. An
// unstarted bus is passed over here, since send_pixels reports it.
void Linux_bus::begin_pixels()
{
    if (!open_ || open_->data_command == 1)
        return;
    open_->set(DATA_COMMAND, true);
    open_->data_command = 1;
}

// Leaves data/command alone, so begin_pixels must come first. The caller's buffer is overwritten
// by the transfer.
bool Linux_bus::send_pixels(uint8_t *bytes, std::size_t count)
{
    if (!open_) {
        linuxboard::say_once(("bus-not-started " + options_.device).c_str(),
                             "a transfer on %s before its bus was started; nothing sent",
                             Lcd_printed_name(options_.device).c_str());
        ++failed_transfers_;
        return false;
    }
    return send(bytes, count);
}

// Nothing to undo: the next command lowers data/command itself.
void Linux_bus::end_pixels() {}

// spidev drives the chip select around each message, so there is nothing to release.
void Linux_bus::deselect() {}

void Linux_bus::set_reset(bool high)
{
    if (!open_)
        return;
    open_->set(RESET, high);
}

void Linux_bus::set_backlight(int percent)
{
    // A percent outside 0 to 100 is brought to the nearer end. At 30 the PWM holds the line high
    // for 3 ms of every 10 ms.
    if (open_)
        open_->backlight->set(std::clamp(percent, 0, BACKLIGHT_RANGE));
}

// Widened before the multiplication: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
void Linux_bus::wait(uint32_t ms) { linuxboard::sleep_ns(uint64_t(ms) * 1000000u); }

}  // namespace lcd2inch
