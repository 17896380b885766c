// The calls of the input variant of the test libwiringPi (input_calls.cpp)
// that a test drives its lines with; wiringPi has none of them.
#ifndef FAKEWPI_H
#define FAKEWPI_H

extern "C" {

// Drives pin's line to `level` (0 or 1), or lets it go to its pull (-1);
// returns once every handler the edge called has returned: how many (0:
// no edge, or no handler for it), -1 for a pin or level out of range.
int fakewpi_drive(int pin, int level);
// The next wiringPiISR on pin returns -1.
void fakewpi_refuse_isr(int pin);
// The handlers registered on pin so far (none is ever taken back).
int fakewpi_handlers(int pin);
// pin's pull, as pullUpDnControl left it (wiringPi's PUD_*).
int fakewpi_pull(int pin);

}  // extern "C"

#endif
