// The panel's control lines in wiringPi's pin numbering, for the driver and
// for the boards that stand in for wiringPi.
#ifndef LCD_PINS_H
#define LCD_PINS_H

constexpr int LCD_CS = 10;   // chip select, low selects the panel
constexpr int LCD_RST = 3;   // reset, low holds the panel in reset
constexpr int LCD_DC = 6;    // data/command, low: command byte
constexpr int LCD_BL = 5;    // backlight, software PWM

// A second module on the same clock and data lines, selected by CE1. Its
// data/command, reset and backlight lines are its own, on header pins that
// nothing of the first module or of SPI0 uses: BCM 27 (header pin 13),
// BCM 17 (pin 11) and BCM 23 (pin 16). The numbering is wiringPi's own
// table (its author's "Pins" page: wiringPi 0, 2, 4 and 11 are BCM 17, 27
// on a revision 2 board or later, 23 and 7, header pins 11, 13, 16, 26).
constexpr int LCD_CE1_CS = 11;   // BCM 7, CE1, header pin 26
constexpr int LCD_CE1_RST = 0;   // BCM 17
constexpr int LCD_CE1_DC = 2;    // BCM 27
constexpr int LCD_CE1_BL = 4;    // BCM 23

#endif
