// wiringPi's eight calls, as this program makes them, over the Linux
// kernel's own interfaces.
#include "board_io.h"
#include "linuxboard/linux_board.h"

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

void delay(unsigned int howLong) { linuxboard::sleep_ns(uint64_t(howLong) * 1000000u); }

}  // extern "C"
