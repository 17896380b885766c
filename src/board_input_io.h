// wiringPi's input calls, with its own C signatures: a separate, optional
// part of the board beside the demo's eight calls (board_io.h), for the
// input component on the real libwiringPi where it provides them.
#ifndef BOARD_INPUT_IO_H
#define BOARD_INPUT_IO_H

extern "C" {

// wiringPi's values: pinMode's INPUT, pullUpDnControl's PUD_*,
// wiringPiISR's INT_EDGE_BOTH.
enum { BOARD_INPUT = 0, BOARD_PUD_OFF = 0, BOARD_PUD_DOWN = 1, BOARD_PUD_UP = 2, BOARD_INT_EDGE_BOTH = 3 };

int digitalRead(int pin);
void pullUpDnControl(int pin, int pud);
int wiringPiISR(int pin, int edgeType, void (*function)(void));

}  // extern "C"

#endif
