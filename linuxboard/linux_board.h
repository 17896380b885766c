// The Linux board inside: wiringPi's calls over the kernel's SPI device
// (spidev) and the GPIO character device, in parts of their own.
#ifndef LINUXBOARD_LINUX_BOARD_H
#define LINUXBOARD_LINUX_BOARD_H

namespace linuxboard {

// One line on standard error, "linuxboard: <message>".
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same, but only the first time for `kind`: a program that repeats a
// failing call for days prints one line, not gigabytes.
void say_once(const char *kind, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The same for each pin apart: a failure on one line hides none on another.
void say_once_for_pin(const char *kind, int pin, const char *format, ...) __attribute__((format(printf, 3, 4)));

// The header's GPIO chip, found by label; 0 when found, else -1 after a
// line saying what was looked for.
int gpio_setup();
// wiringPi pin numbering on the 40-pin header: the chip's line offset
// (the BCM number), or -1 when the pin has no line there.
int bcm_line(int pin);
// A wiringPi pin as an output, initially low. False when it cannot be had
// (said once per kind of failure and pin).
bool gpio_output(int pin);
void gpio_write(int pin, int value);
// Whether the kernel's SPI controller owns the pin (a chip select).
bool spi_owns(int pin);

int spi_setup(int channel, int speed);
int spi_transfer(int channel, unsigned char *data, int len);

int soft_pwm_create(int pin, int value, int range);
void soft_pwm_write(int pin, int value);

}  // namespace linuxboard

#endif
