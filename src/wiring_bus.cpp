// The bus over wiringPi's eight calls.
#include "lcd2inch/wiring_bus.hpp"

#include <string>

#include "board_io.h"
#include "lcd_pins.h"

namespace lcd2inch {

namespace {

// The range of the backlight's software PWM: its value is the percent.
constexpr int BACKLIGHT_RANGE = 100;

std::mutex &shared_lines()
{
    static std::mutex lines;
    return lines;
}

}  // namespace

bool wiring_lines_for(int chip_select, Wiring_lines &lines)
{
    if (chip_select == 0) {
        lines = {LCD_CS, LCD_DC, LCD_RST, LCD_BL, 0};
        return true;
    }
    if (chip_select == 1) {
        lines = {LCD_CE1_CS, LCD_CE1_DC, LCD_CE1_RST, LCD_CE1_BL, 1};
        return true;
    }
    return false;
}

// wiringPi's transfer answers -1 for a failure (the stand-in's
// LCDSIM_FAIL=transfer, the Linux board's EIO or a spidev buffer too small
// for anything); the count is what a push reports.
bool Wiring_bus::send(unsigned char *bytes, std::size_t count)
{
    if (wiringPiSPIDataRW(lines_.channel, bytes, static_cast<int>(count)) >= 0)
        return true;
    ++failed_transfers_;
    return false;
}

bool Wiring_bus::start_board()
{
    return wiringPiSetup() >= 0;
}

bool Wiring_bus::start_link(uint32_t clock_hz)
{
    if (selection_ == Selection::each_transfer) {
        // An output starts low: raised at once, while no other module on
        // the same lines can be sent to, so that this one never takes
        // another's bytes.
        const std::lock_guard<std::mutex> lines(shared_lines());
        pinMode(lines_.chip_select, BOARD_OUTPUT);
        digitalWrite(lines_.chip_select, BOARD_HIGH);
    } else {
        pinMode(lines_.chip_select, BOARD_OUTPUT);
    }
    pinMode(lines_.reset, BOARD_OUTPUT);
    pinMode(lines_.data_command, BOARD_OUTPUT);
    pinMode(lines_.backlight, BOARD_OUTPUT);
    const bool linked = wiringPiSPISetup(lines_.channel, static_cast<int>(clock_hz)) >= 0;
    (void)softPwmCreate(lines_.backlight, 0, BACKLIGHT_RANGE);
    return linked;
}

Result<void> Wiring_bus::start(uint32_t clock_hz)
{
    const bool board = start_board();
    const bool link = start_link(clock_hz);
    if (!board)
        return Error{Fault::board, "the board's set-up (wiringPiSetup) failed"};
    if (!link)
        return Error{Fault::board, "the SPI set-up of channel " + std::to_string(lines_.channel) +
                                       " failed"};
    return {};
}

void Wiring_bus::select()
{
    if (selection_ == Selection::each_transfer && !held_.owns_lock())
        held_ = std::unique_lock<std::mutex>(shared_lines());
    digitalWrite(lines_.chip_select, BOARD_LOW);
}

void Wiring_bus::release()
{
    digitalWrite(lines_.chip_select, BOARD_HIGH);
    if (held_.owns_lock())
        held_.unlock();
}

void Wiring_bus::demo_command(uint8_t command)
{
    digitalWrite(lines_.chip_select, BOARD_LOW);
    digitalWrite(lines_.data_command, BOARD_LOW);
    unsigned char byte = command;
    (void)send(&byte, 1);
}

// The rise of chip select after a parameter pauses the link without ending
// the command.
void Wiring_bus::demo_parameter(uint8_t parameter)
{
    digitalWrite(lines_.chip_select, BOARD_LOW);
    digitalWrite(lines_.data_command, BOARD_HIGH);
    unsigned char byte = parameter;
    (void)send(&byte, 1);
    digitalWrite(lines_.chip_select, BOARD_HIGH);
}

void Wiring_bus::demo_word(uint16_t value)
{
    digitalWrite(lines_.chip_select, BOARD_LOW);
    digitalWrite(lines_.data_command, BOARD_HIGH);
    unsigned char high = static_cast<unsigned char>(value >> 8);
    unsigned char low = static_cast<unsigned char>(value & 0xFF);
    (void)send(&high, 1);
    (void)send(&low, 1);
    digitalWrite(lines_.chip_select, BOARD_HIGH);
}

void Wiring_bus::command(uint8_t command, const uint8_t *parameters, std::size_t count)
{
    if (selection_ == Selection::demo) {
        demo_command(command);
        for (std::size_t i = 0; i < count; ++i)
            demo_parameter(parameters[i]);
        return;
    }
    select();
    digitalWrite(lines_.data_command, BOARD_LOW);
    unsigned char byte = command;
    (void)send(&byte, 1);
    if (count > 0) {
        // The parameters in one transfer; a transfer overwrites what it
        // sends.
        unsigned char copy[64];
        digitalWrite(lines_.data_command, BOARD_HIGH);
        for (std::size_t sent = 0; sent < count;) {
            const std::size_t piece = count - sent < sizeof copy ? count - sent : sizeof copy;
            for (std::size_t i = 0; i < piece; ++i)
                copy[i] = parameters[sent + i];
            (void)send(copy, piece);
            sent += piece;
        }
    }
    release();
}

void Wiring_bus::begin_pixels()
{
    if (selection_ == Selection::each_transfer)
        select();
    digitalWrite(lines_.data_command, BOARD_HIGH);
}

bool Wiring_bus::send_pixels(uint8_t *bytes, std::size_t count)
{
    return send(bytes, count);
}

void Wiring_bus::end_pixels()
{
    if (selection_ == Selection::each_transfer)
        release();
}

void Wiring_bus::deselect()
{
    digitalWrite(lines_.chip_select, BOARD_HIGH);
}

void Wiring_bus::set_reset(bool high)
{
    digitalWrite(lines_.reset, high ? BOARD_HIGH : BOARD_LOW);
}

void Wiring_bus::set_backlight(int percent)
{
    softPwmWrite(lines_.backlight, percent < 0 ? 0 : percent > BACKLIGHT_RANGE ? BACKLIGHT_RANGE : percent);
}

void Wiring_bus::wait(uint32_t ms)
{
    delay(ms);
}

}  // namespace lcd2inch
