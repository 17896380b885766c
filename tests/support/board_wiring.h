// The board as the panel driver sets it up, for tests that speak to the
// stand-in's panel through the wiringPi calls directly.
#ifndef TESTS_SUPPORT_BOARD_WIRING_H
#define TESTS_SUPPORT_BOARD_WIRING_H

// wiringPi set up, the four pins outputs, SPI channel 0 at 4 MHz, the
// backlight at 80 %, and the reset line released, without the reset
// pulse's waits.
void wire_up_board();

#endif
