// wiringPi's eight calls, as this program makes them, over the Linux
// kernel's own interfaces.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

#include "board_io.h"
#include "linuxboard/linux_board.h"

namespace linuxboard {
namespace {

std::mutex said_mutex;

void vsay(const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::fprintf(stderr, "linuxboard: %s\n", text);
}

}  // namespace

void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsay(format, args);
    va_end(args);
}

namespace {

bool first_time(const std::string &key)
{
    // Keys already said; never destroyed, since the PWM thread may still
    // say something while the process exits.
    static auto *said = new std::set<std::string>;
    std::lock_guard<std::mutex> lock(said_mutex);
    return said->insert(key).second;
}

}  // namespace

void say_once(const char *kind, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (first_time(kind))
        vsay(format, args);
    va_end(args);
}

void say_once_for_pin(const char *kind, int pin, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (first_time(std::string(kind) + " " + std::to_string(pin)))
        vsay(format, args);
    va_end(args);
}

}  // namespace linuxboard

extern "C" {

int wiringPiSetup(void) { return linuxboard::gpio_setup(); }

void pinMode(int pin, int mode)
{
    if (mode != BOARD_OUTPUT) {
        linuxboard::say_once_for_pin("mode", pin, "pinMode(%d, %d): only outputs (mode 1) are supported; ignored", pin,
                                     mode);
        return;
    }
    // The program drives chip select itself; here the SPI controller does,
    // for each transfer, and the line cannot be requested at all.
    if (linuxboard::spi_owns(pin))
        return;
    linuxboard::gpio_output(pin);
}

void digitalWrite(int pin, int value)
{
    if (linuxboard::spi_owns(pin))
        return;
    linuxboard::gpio_write(pin, value != 0);
}

int wiringPiSPISetup(int channel, int speed) { return linuxboard::spi_setup(channel, speed); }

int wiringPiSPIDataRW(int channel, unsigned char *data, int len)
{
    return linuxboard::spi_transfer(channel, data, len);
}

int softPwmCreate(int pin, int initialValue, int pwmRange)
{
    return linuxboard::soft_pwm_create(pin, initialValue, pwmRange);
}

void softPwmWrite(int pin, int value) { linuxboard::soft_pwm_write(pin, value); }

// The whole time, however often a signal interrupts the sleep.
void delay(unsigned int howLong)
{
    timespec left{time_t(howLong / 1000), long(howLong % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

}  // extern "C"
