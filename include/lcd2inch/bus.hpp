// A bus: what a panel talks through. A command with its parameters, pixel
// data for the memory write a command opened, the reset line, the
// backlight, a wait: the few calls every board can make. Each board
// implements it once (wiring_bus.hpp: over wiringPi's eight calls, which
// libwiringPi, the Linux board and the stand-in all provide).
//
// Threads: one bus is driven by one thread at a time; buses of different
// chip selects may be driven from different threads at once, each bus
// keeping what they share (the clock and data lines) to itself while its
// chip select is low.
#ifndef LCD2INCH_BUS_HPP
#define LCD2INCH_BUS_HPP

#include <cstddef>
#include <cstdint>

#include "lcd2inch/error.hpp"

namespace lcd2inch {

class Bus {
public:
    virtual ~Bus() = default;

    // Sets up the lines and the link at `clock_hz`; refused with the
    // board's reason (its set-up, the SPI device).
    virtual Result<void> start(uint32_t clock_hz) = 0;
    // A command byte and its parameters.
    virtual void command(uint8_t command, const uint8_t *parameters, std::size_t count) = 0;
    // Pixel data for the memory write the last command opened: begin, then
    // any number of transfers, then end. A transfer is full duplex, so
    // `bytes` may come back overwritten; false when the board reported the
    // transfer as failed.
    virtual void begin_pixels() = 0;
    virtual bool send_pixels(uint8_t *bytes, std::size_t count) = 0;
    virtual void end_pixels() = 0;
    // Chip select high: the panel no longer listens.
    virtual void deselect() = 0;
    // The reset line's level: low holds the controller in reset.
    virtual void set_reset(bool high) = 0;
    // 0 (off) to 100 (fully on).
    virtual void set_backlight(int percent) = 0;
    // Waits `ms` milliseconds.
    virtual void wait(uint32_t ms) = 0;
    // The transfers the board reported as failed since the bus was made,
    // the commands' and their parameters' as well as the pixels': a push
    // that reached the panel whole leaves the count as it was. A bus that
    // cannot tell reports none.
    virtual uint64_t failed_transfers() const { return 0; }
};

}  // namespace lcd2inch

#endif
