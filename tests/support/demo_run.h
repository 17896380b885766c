// What the demo prints and how it pauses, as the whole-program tests expect
// it: the start-up lines, each screen's lines, and the holds of two cycles.
#ifndef TESTS_SUPPORT_DEMO_RUN_H
#define TESTS_SUPPORT_DEMO_RUN_H

#include <string>
#include <vector>

#include "standin/standin.h"

// Inline, so that a file's own tables built from them at start-up see them
// already made.
inline const std::string DEMO_START = "img w*h-320*240 \r\nInit gpio for wiringpi\r\n";
// Right after DEMO_START when the board's library did not set up.
inline const std::string DEMO_SETUP_FAILED = "wiringPi lib init failed! \r\n";
inline const std::string DEMO_SCENE = "draw chinese:\xE1\xB0\xD3\xEC\xBE\xA7\xC6\xC1\r\n";
inline const std::string DEMO_PICTURE =
    "open file ./fruits8.bmp sucess\r\n"
    "bmp w*h: 320 x 240 bit_coun:8\r\n"
    "palette:1024 buf_size:76800 \r\n";
inline const std::string DEMO_NO_PICTURE = "open bmp file failed\r\n";

// Three waits of the reset pulse, then the holds of two cycles.
inline const std::vector<int> DEMO_TWO_CYCLE_PAUSES = {100, 100, 100, 3000, 3000, 3000, 3000};

std::string repeated(const std::string &text, int times);

// The milliseconds of every delay in a record, in order.
std::vector<int> pauses_of(const std::vector<standin::Event> &events);

#endif
