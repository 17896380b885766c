// The panel's control lines in wiringPi's pin numbering, for the driver and
// for the boards that stand in for wiringPi.
#ifndef LCD_PINS_H
#define LCD_PINS_H

constexpr int LCD_CS = 10;   // chip select, low selects the panel
constexpr int LCD_RST = 3;   // reset, low holds the panel in reset
constexpr int LCD_DC = 6;    // data/command, low: command byte
constexpr int LCD_BL = 5;    // backlight, software PWM

#endif
