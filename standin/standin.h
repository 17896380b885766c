// The stand-in board's own API, for tests, benchmarks and tools on the
// host. The program itself never includes this: it sees only the wiringPi
// calls of src/board_io.h.
#ifndef STANDIN_STANDIN_H
#define STANDIN_STANDIN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lcd2inch/model.hpp"

namespace standin {

// The emulated controller of a module (standin/controller.h), under its
// first name too.
class Controller;
using St7789 = Controller;

// One board call as the record keeps it.
enum class Call { Setup, PinMode, DigitalWrite, SpiSetup, Transfer, PwmCreate, PwmWrite, Delay };

struct Event {
    Call call;
    int pin = -1;        // PinMode, DigitalWrite, PwmCreate, PwmWrite
    int value = 0;       // mode, level, PWM start value or level, delay in ms, SPI speed
    int range = 0;       // PwmCreate
    int channel = -1;    // SpiSetup, Transfer
    int result = 0;      // what the call returned (Setup, SpiSetup, Transfer, PwmCreate)
    bool cs = false;     // Transfer: chip select, data/command and reset
    bool dc = false;     //   during the transfer (CE0's module's lines)
    bool rst = false;
    std::vector<uint8_t> bytes;  // Transfer: the bytes sent
    // Once the second module is attached: for a transfer, the chip selects
    // low during it, for a delay, the modules whose frames it cuts; as
    // bits, ce_bit(0) | ce_bit(1). -1 while CE0's module is the only one.
    int ce = -1;
};

// The board's two chip selects, CE0 and CE1, each with a module (a panel
// of its own) behind it.
constexpr int CHIP_SELECTS = 2;
constexpr int ce_bit(int chip_select) { return 1 << chip_select; }

// Back to power-on, as for a test of its own: every pin an input and low,
// no SPI channel, PWM off, a fresh panel of the demo's module
// (st7789-240x320) behind each chip select whatever the environment says,
// the record empty and off, faults off, virtual time on at 0 ms, picture
// output off.
void reset();

// A fresh module of `model` behind `chip_select` in place of the one
// there, in its power-on state with the board's lines; CE1's comes onto
// the board with it. The settings keep it until the next reset(). Throws
// std::invalid_argument when the model cannot be emulated (its glass
// outside its memory) and std::out_of_range for another chip select.
void attach(const lcd2inch::Model &model, int chip_select = 0);

// The record of calls, off until asked for and bounded when on: past
// `max_events` further calls are counted, not kept.
void record_on(std::size_t max_events = 100000);
void record_off();
const std::vector<Event> &record();
std::size_t record_dropped();
void clear_record();

// The record file that a separately run program writes (LCDSIM_RECORD),
// read back: its calls (see read_record_file below for the rest).
std::vector<Event> read_record(const std::string &path);

int pin_mode(int pin);    // -1 never set, else the last mode
int pin_level(int pin);   // 0 or 1
int pwm_range(int pin);   // 0 when no PWM runs on the pin
int pwm_value(int pin);

void set_virtual_time(bool on);
// The time a module's program spent in delay: each delay counts for the
// modules whose frames it cuts (see frames below), so that with two
// threads each module's clock is its own thread's waits, whatever the
// other does. With one module, every delay.
uint64_t elapsed_ms(int chip_select = 0);
// With the paced wire (LCDSIM_PACE=1): the time the transfers have kept
// the link busy, each its bytes x 8 / the channel's clock; else 0. On
// virtual time the clock moves by it, on real time the transfers take it.
void set_paced_wire(bool on);
uint64_t wire_ns();

void fail_setup(bool on);      // wiringPiSetup returns -1
void fail_transfers(bool on);  // transfers return -1 and send nothing

// The panel behind a chip select (std::out_of_range for another number).
const Controller &panel(int chip_select = 0);
// Whether the module on `chip_select` is on the board: CE0's always, CE1's
// from the first call that touches its pins or sets up SPI channel 1.
bool attached(int chip_select);

// SPI: the speed a channel was set up with, 0 when it was not.
int spi_speed(int channel);

// How the glass is turned in a picture. Native: the glass in the
// controller's own orientation, as rotation 0 addresses it (the demo's
// module: its 240 x 320 portrait, pixel (x, y) at memory column x, row y).
// Canvas: that turned a quarter clockwise, so that a canvas of rotation 3
// reads upright (the demo's 320 x 240 canvas: pixel (x, y) is memory
// column y, row 319 - x); its width is the glass's height.
enum class View { Canvas, Native };

// An RGB888 picture, rows from the top, three bytes a pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The glass of the board's panel as a person sees it (backlight, sleep,
// display, inversion and colour order applied; a round glass's bezel),
// its module's size: the same pixels as the PNG pictures.
Picture glass(View view = View::Canvas, int chip_select = 0);
// The same for a panel of one's own.
Picture glass_of(const Controller &panel, View view = View::Canvas);

// Frames so far of a module: pauses (calls of delay) at which its glass
// had changed since the pause before. A delay pauses the modules the
// calling thread has talked to (their pins, their SPI channel, a transfer
// that reached them), or CE0's for a thread that has talked to none.
uint64_t frames(int chip_select = 0);

// Where the pictures go from now on: the latest frame to `latest` and
// every frame, numbered, to `folder` (frame-0001.png, ...); an empty name
// writes none. reset() turns both off. CE1's module writes beside them:
// glass.png gives glass-ce1.png, the folder F gives F-ce1.
struct PictureOutput {
    std::string latest;
    std::string folder;
    View view = View::Canvas;
};
void set_picture_output(const PictureOutput &output);

// A record file with what its end line says: the calls past the limit
// (dropped), and whether the end line was there at all (the program ended
// normally).
struct RecordFile {
    std::vector<Event> events;
    std::size_t dropped = 0;
    bool complete = false;
};
// Throws std::runtime_error, naming the file and line, on anything that
// is not a record.
RecordFile read_record_file(const std::string &path);

}  // namespace standin

#endif
