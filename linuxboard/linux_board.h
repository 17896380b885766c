// The Linux board inside: wiringPi's calls and the Linux bus over the
// kernel's SPI device (spidev) and the GPIO character device, in parts of
// their own that both use.
#ifndef LINUXBOARD_LINUX_BOARD_H
#define LINUXBOARD_LINUX_BOARD_H

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace linuxboard {

// One line on standard error, "linuxboard: <message>".
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same, but only the first time for `kind`: a program that repeats a
// failing call for days prints one line, not gigabytes.
void say_once(const char *kind, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The same for each pin apart: a failure on one line hides none on another.
void say_once_for_pin(const char *kind, int pin, const char *format, ...) __attribute__((format(printf, 3, 4)));

// The whole time, however often a signal interrupts the sleep.
inline void sleep_ns(uint64_t ns)
{
    timespec left{time_t(ns / 1000000000u), long(ns % 1000000000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

// The GPIO chip: the one `setting` names (a label, or a device path when
// it starts with '/'; `source` says where the name came from, for the
// reason), or with no setting the Pi's header chip found by its label.
// Its descriptor and its name ("/dev/gpiochip0 (pinctrl-bcm2711)"), or
// -1 and the reason with its fix.
int open_gpio_chip(const char *setting, const char *source, std::string &name, std::string &reason);
// The environment's name for the chip (LCD_GPIO_CHIP), or null.
const char *gpio_chip_setting();
extern const char GPIO_CHIP_SETTING[];
// `count` lines of `chip` as outputs, all low from the start, in one
// request under the program's name: the request's descriptor, or -1 with
// errno set.
int request_outputs(int chip, const unsigned *offsets, unsigned count);
// Who holds a line of `chip` (a program's consumer name, "?" for one that
// gave none), or "" when it is free or cannot be told.
std::string holder_of(int chip, unsigned offset);
// The lines of a request in `mask` (bit i: the request's line i) take the
// levels of `bits`; false with errno set when the kernel refused.
bool set_values(int request, uint64_t bits, uint64_t mask);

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

// spidev's buffer, read once from its module parameter, and the longest
// piece a message may carry under it whatever the kernel (0: none fits).
struct Spidev_buffer {
    std::size_t bufsiz;
    std::size_t piece;
};
const Spidev_buffer &spidev_buffer();
// Why a buffer with no piece sends nothing, and the fix.
std::string small_buffer_reason(const Spidev_buffer &buffer);
extern const char SMALL_BUFFER_FIX[];
// An spidev device opened and set to mode 0, 8 bits a word and `hz`: its
// descriptor, or SPI_NOT_OPENED or SPI_NOT_SET (a setting refused) and the
// reason with its fix (`asked` is the speed as the caller gave it, for the
// reason).
constexpr int SPI_NOT_OPENED = -1, SPI_NOT_SET = -2;
int spi_open(const std::string &path, uint32_t hz, const std::string &asked, std::string &reason);
// `count` bytes sent in place (full duplex: what comes back overwrites
// them) as consecutive messages of one transfer of at most `piece` bytes
// each: the bytes sent, or -1 with errno set.
long spi_send(int fd, unsigned char *data, std::size_t count, std::size_t piece);

int spi_setup(int channel, int speed);
int spi_transfer(int channel, unsigned char *data, int len);

// wiringPi's software PWM on one line: a thread that holds the line high
// for value x 100 us of every range x 100 us (range 100: 100 Hz).
class Soft_pwm {
public:
    // `write` sets the line; it is called with the PWM's lock held, from
    // the thread and from set(), so that the two never cross.
    Soft_pwm(std::function<void(bool high)> write, int value, int range);
    ~Soft_pwm();
    Soft_pwm(const Soft_pwm &) = delete;
    Soft_pwm &operator=(const Soft_pwm &) = delete;

    // A new value, within 0 and the range; its period starts at once, on
    // the caller's thread, so that the line shows it before the call
    // returns.
    void set(int value);
    // Ends the thread, the line left as it is; set() still writes the
    // line after.
    void stop();

private:
    void run();

    std::function<void(bool)> write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    int value_;
    const int range_;
    uint64_t generation_ = 0;  // moves with every new value
    std::thread thread_;
};

int soft_pwm_create(int pin, int value, int range);
void soft_pwm_write(int pin, int value);

}  // namespace linuxboard

#endif
