// The board calls this program makes, with wiringPi's own C signatures.
//
// The program declares them itself rather than including <wiringPi.h>, so
// that the same sources link against the real libwiringPi on a Raspberry Pi
// or against the host stand-in on any other machine, and never depend on
// which headers happen to be installed.
#ifndef BOARD_IO_H
#define BOARD_IO_H

extern "C" {

// Pin modes and levels in wiringPi's numbering.
enum { BOARD_OUTPUT = 1, BOARD_LOW = 0, BOARD_HIGH = 1 };

int wiringPiSetup(void);
void pinMode(int pin, int mode);
void digitalWrite(int pin, int value);
int wiringPiSPISetup(int channel, int speed);
int wiringPiSPIDataRW(int channel, unsigned char *data, int len);
int softPwmCreate(int pin, int initialValue, int pwmRange);
void softPwmWrite(int pin, int value);
void delay(unsigned int howLong);

}  // extern "C"

#endif
