// The bus over wiringPi's eight calls (the program's board_io.h), which
// the real libwiringPi, the Linux board and the stand-in each provide: the
// lines in wiringPi's pin numbering and the SPI channel as options, the
// first module's by default.
#ifndef LCD2INCH_WIRING_BUS_HPP
#define LCD2INCH_WIRING_BUS_HPP

#include <mutex>

#include "lcd2inch/bus.hpp"

namespace lcd2inch {

struct Wiring_lines {
    int chip_select = 10;  // BCM 8, CE0
    int data_command = 6;  // BCM 25
    int reset = 3;         // BCM 22
    int backlight = 5;     // BCM 24
    int channel = 0;       // SPI channel: 0 for CE0, 1 for CE1
};

// The lines of the module on chip select 0 or 1 (the README's wiring
// table); other values give no lines.
bool wiring_lines_for(int chip_select, Wiring_lines &lines);

class Wiring_bus final : public Bus {
public:
    // How chip select moves. Each_transfer: it rises after every command
    // and every push, so that a second module on the same clock and data
    // lines never takes this one's bytes, and the lines are held for this
    // bus alone from the fall to the rise. Demo: the demo's own levels, a
    // command leaving it low and each parameter in a selection of its own.
    enum class Selection { each_transfer, demo };

    explicit Wiring_bus(const Wiring_lines &lines, Selection selection = Selection::each_transfer)
        : lines_(lines), selection_(selection)
    {
    }

    Result<void> start(uint32_t clock_hz) override;
    void command(uint8_t command, const uint8_t *parameters, std::size_t count) override;
    void begin_pixels() override;
    bool send_pixels(uint8_t *bytes, std::size_t count) override;
    void end_pixels() override;
    void deselect() override;
    void set_reset(bool high) override;
    void set_backlight(int percent) override;
    void wait(uint32_t ms) override;
    uint64_t failed_transfers() const override { return failed_transfers_; }

    // start() in its two halves, for the demo's layer, which prints
    // between them: the board's own set-up (false when it failed), then the
    // pins, the link and the backlight's PWM (false when the SPI set-up
    // failed).
    bool start_board();
    bool start_link(uint32_t clock_hz);

    // The demo's single bytes: a command leaving chip select low, a
    // parameter in a selection of its own, data bytes in one.
    void demo_command(uint8_t command);
    void demo_parameter(uint8_t parameter);
    void demo_word(uint16_t value);

    const Wiring_lines &lines() const { return lines_; }

private:
    void select();
    void release();
    bool send(unsigned char *bytes, std::size_t count);

    Wiring_lines lines_;
    Selection selection_;
    // The clock and data lines, one for every chip select of the process.
    std::unique_lock<std::mutex> held_;
    uint64_t failed_transfers_ = 0;
};

}  // namespace lcd2inch

#endif
