// The board as the panel driver sets it up, for tests that speak to the
// stand-in's panel through the wiringPi calls directly.
#ifndef TESTS_SUPPORT_BOARD_WIRING_H
#define TESTS_SUPPORT_BOARD_WIRING_H

#include <cstdint>
#include <vector>

#include "support/panel_wire.h"

// wiringPi set up, the four pins outputs, SPI channel 0 at 4 MHz, the
// backlight at 80 %, and the reset line released, without the reset
// pulse's waits.
void wire_up_board();

// The data/command line set to `dc`, then `bytes` in one transfer; the
// transfer's result.
int panel_send(bool dc, std::vector<uint8_t> bytes);

// Each step's command byte, then its parameters in one transfer.
void panel_send(const WireSteps &steps);

// The panel woken (PANEL_AWAKE), a memory write opened on the window
// columns xs..xe, rows ys..ye, and the data/command line left high for the
// pixels.
void open_panel_window(int xs, int xe, int ys, int ye);

#endif
