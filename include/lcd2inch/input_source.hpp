// What a board gives the input component: sources of raw input, each with
// a descriptor to wait on, and the board's clock. Each board implements
// open_board_inputs() once (the Linux board over the GPIO character
// device, wiringPi's board over its interrupts, the stand-in over its
// window and its script); the component turns the raw input into events.
#ifndef LCD2INCH_INPUT_SOURCE_HPP
#define LCD2INCH_INPUT_SOURCE_HPP

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lcd2inch/error.hpp"

namespace lcd2inch {

// A level change of a key's line or a touch report, as the board saw it.
struct Raw_input {
    enum class Kind { key, touch } kind = Kind::key;
    int key = 0;           // key: its index in the request
    bool pressed = false;  // key: the line at its pressed level; touch: in contact
    // touch: the point, native coordinates when `calibrated`, else the
    // device's raw X and Y.
    int x = 0, y = 0;
    bool calibrated = false;
    uint64_t time_ns = 0;  // on the board's clock
};

class Input_source {
public:
    virtual ~Input_source() = default;
    // Readable when read() has something (or the source is gone).
    virtual int fd() const = 0;
    // Appends what is there, without waiting; false once the source is
    // gone, with `reason` said by the caller once.
    virtual bool read(std::vector<Raw_input> &out, std::string &reason) = 0;
    // Whether the board debounces the keys itself (the kernel's debounce).
    virtual bool debounced() const { return false; }
    // On a virtual clock: when the next input is due (UINT64_MAX: none),
    // so that a wait moves the clock there rather than sleeping.
    virtual uint64_t due_ns() const { return UINT64_MAX; }
};

// The board's clock, the one the sources' times are on.
class Board_clock {
public:
    virtual ~Board_clock() = default;
    virtual uint64_t now_ns() = 0;
    // Virtual time: nothing comes but what is due, and waits move the
    // clock.
    virtual bool is_virtual() const { return false; }
    // Whether the board waits itself (wait_until, which may return early:
    // the stand-in's window is served in slices); else a wait is a poll()
    // of the sources' descriptors.
    virtual bool waits_itself() const { return false; }
    virtual void wait_until(uint64_t /*ns*/) {}
};

struct Board_key {
    std::string name;
    int line = 0;
};

struct Board_input_request {
    std::vector<Board_key> keys;
    bool active_low = true;
    uint32_t debounce_us = 0;
    bool touch = false;  // whether the program wants a touch
};

struct Board_inputs {
    std::vector<std::unique_ptr<Input_source>> sources;
    std::unique_ptr<Board_clock> clock;
    // The board plays the touch itself (the stand-in); else the component
    // opens the evdev device.
    bool touch_served = false;
};

// The board's part: the keys' lines requested (one request apart from
// the panel's), refused with the board's reason.
Result<Board_inputs> open_board_inputs(const Board_input_request &request);

}  // namespace lcd2inch

#endif
