// The bus over the Linux kernel's own interfaces, with no wiringPi: an
// spidev device for the bytes, the GPIO character device for the
// data/command, reset and backlight lines, and the backlight's software
// PWM on a thread of its own. Built with the Linux board (liblcd2inch-linux).
//
//   lcd2inch::Linux_bus bus{lcd2inch::linux_defaults(1).value()};
//   lcd2inch::Panel_driver panel{bus, lcd2inch::default_model(), 4000000};
//   if (auto up = panel.power_up(100); !up) ... up.error().reason says why
//
// Each bus opens its own spidev device and requests its own lines in one
// request of its own, so that two buses, on CE0 and CE1, share nothing but
// the kernel: the kernel lowers each device's chip select for the bytes of
// each of its messages, and runs the messages of the two devices one at a
// time. Two buses may be driven from two threads at once, one thread a
// bus.
#ifndef LCD2INCH_LINUX_BUS_HPP
#define LCD2INCH_LINUX_BUS_HPP

#include <memory>
#include <string>

#include "lcd2inch/bus.hpp"
#include "lcd2inch/error.hpp"

namespace lcd2inch {

struct Linux_options {
    int chip_select = 0;  // 0 (CE0) or 1 (CE1): picks the defaults below
    // The spidev device; "": /dev/spidev0.<chip_select>.
    std::string device;
    // The GPIO chip, by its label or its device path (/dev/gpiochip4);
    // "": the one the environment's LCD_GPIO_CHIP names, else the
    // Raspberry Pi's header chip found by its label.
    std::string gpio_chip;
    // The lines by their offsets on that chip (on a Pi, the BCM numbers);
    // -1: the chip select's own (linux_defaults).
    int data_command = -1;
    int reset = -1;
    int backlight = -1;
};

// Every option of the module on chip select 0 or 1, as the README's wiring
// table has it: /dev/spidev0.0 with data/command on BCM 25, reset 22 and
// backlight 24; /dev/spidev0.1 with 27, 17 and 23. The GPIO chip is left
// "" (as Linux_options says). Another chip select is refused.
Result<Linux_options> linux_defaults(int chip_select);

class Linux_bus final : public Bus {
public:
    explicit Linux_bus(const Linux_options &options = {});
    ~Linux_bus() override;
    Linux_bus(const Linux_bus &) = delete;
    Linux_bus &operator=(const Linux_bus &) = delete;

    // Opens the chip and requests the three lines as outputs, all low,
    // opens the device in mode 0 with 8 bits a word at `clock_hz`, and
    // starts the backlight's PWM at 0 %; again, after closing what an
    // earlier start opened. Refused with the reason and its fix ("enable
    // SPI: dtparam=spi=on ..."), nothing kept open.
    Result<void> start(uint32_t clock_hz) override;
    // The command byte in a message of its own with data/command low, then
    // its parameters in one with data/command high.
    void command(uint8_t command, const uint8_t *parameters, std::size_t count) override;
    // Data/command high; each send in messages of spidev's buffer at the
    // most (/sys/module/spidev/parameters/bufsiz).
    void begin_pixels() override;
    bool send_pixels(uint8_t *bytes, std::size_t count) override;
    void end_pixels() override;
    // The kernel raises chip select after every message: nothing to do.
    void deselect() override;
    void set_reset(bool high) override;
    void set_backlight(int percent) override;
    void wait(uint32_t ms) override;
    uint64_t failed_transfers() const override { return failed_transfers_; }

    // The options in force: those given, with the chip select's defaults
    // for what they left unset.
    const Linux_options &options() const { return options_; }

private:
    struct Open;
    void close();

    bool send(unsigned char *bytes, std::size_t count);

    Linux_options options_;
    std::unique_ptr<Open> open_;
    uint64_t failed_transfers_ = 0;
};

}  // namespace lcd2inch

#endif
