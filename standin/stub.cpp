// Placeholder until the stand-in board is built.
#include "board_io.h"
extern "C" {
int wiringPiSetup(void) { return 0; }
void pinMode(int, int) {}
void digitalWrite(int, int) {}
int wiringPiSPISetup(int, int) { return 0; }
// Reports all len bytes as transferred but leaves the buffer as the caller filled it.
int wiringPiSPIDataRW(int, unsigned char *, int len) { return len; }
int softPwmCreate(int, int, int) { return 0; }
void softPwmWrite(int, int) {}
// Returns at once, so waits take no time.
void delay(unsigned int) {}
}
