// What the panel must receive, written out here on its own, apart from the
// driver's table, so that a slip in either shows: the lines it is wired to,
// its power-up sequence and the window over the whole panel. Each test takes
// the part it needs, in the form it compares. Inline, so that a file's own
// tables built from them at start-up see them already made.
#ifndef TESTS_SUPPORT_PANEL_WIRE_H
#define TESTS_SUPPORT_PANEL_WIRE_H

#include <cstdint>
#include <string>
#include <vector>

// The panel's lines in wiringPi's numbering, and its SPI link.
namespace panel_pins {
constexpr int CS = 10;   // chip select, low selects
constexpr int RST = 3;   // reset, low holds the panel in reset
constexpr int DC = 6;    // data/command, low for a command byte
constexpr int BL = 5;    // backlight, software PWM
constexpr int SPI_CHANNEL = 0;
constexpr int SPI_SPEED = 4000000;
}  // namespace panel_pins

// A command byte and the parameter bytes that follow it.
struct WireStep {
    uint8_t command;
    std::vector<uint8_t> parameters;
};
using WireSteps = std::vector<WireStep>;

// The power-up: 19 commands, 52 parameters.
inline const WireSteps PANEL_POWER_UP = {
    {0x36, {0x00}},
    {0x3A, {0x05}},
    {0x21, {}},
    {0x2A, {0x00, 0x00, 0x01, 0x3F}},
    {0x2B, {0x00, 0x00, 0x00, 0xEF}},
    {0xB2, {0x0C, 0x0C, 0x00, 0x33, 0x33}},
    {0xB7, {0x35}},
    {0xBB, {0x1F}},
    {0xC0, {0x2C}},
    {0xC2, {0x01}},
    {0xC3, {0x12}},
    {0xC4, {0x20}},
    {0xC6, {0x0F}},
    {0xD0, {0xA4, 0xA1}},
    {0xE0, {0xD0, 0x08, 0x11, 0x08, 0x0C, 0x15, 0x39, 0x33, 0x50, 0x36, 0x13, 0x14, 0x29, 0x2D}},
    {0xE1, {0xD0, 0x08, 0x10, 0x08, 0x06, 0x06, 0x39, 0x44, 0x51, 0x0B, 0x16, 0x14, 0x2F, 0x31}},
    {0x21, {}},
    {0x11, {}},
    {0x29, {}},
};

// The window over the whole panel, then the memory write: what each push
// of the frame buffer starts with.
inline const WireSteps PANEL_WHOLE_WINDOW = {
    {0x2A, {0x00, 0x00, 0x00, 0xEF}},
    {0x2B, {0x00, 0x00, 0x01, 0x3F}},
    {0x2C, {}},
};

// Awake and lit with 16-bit pixels: the shortest way to a panel that shows
// what is written to it.
inline const WireSteps PANEL_AWAKE = {
    {0x3A, {0x55}},
    {0x11, {}},
    {0x29, {}},
    {0x21, {}},
};

// The address window columns xs..xe, rows ys..ye (inclusive), then the
// memory write.
WireSteps panel_window(int xs, int xe, int ys, int ye);

// "C:36 D:00 C:3A D:05 ...": C: a command byte, D: a parameter byte.
std::string wire_text(const WireSteps &steps);

// "CDCD...": one letter a byte, C a command, D a parameter.
std::string wire_kinds(const WireSteps &steps);

size_t command_count(const WireSteps &steps);
size_t parameter_count(const WireSteps &steps);

// One list after another.
WireSteps operator+(WireSteps first, const WireSteps &second);

#endif
