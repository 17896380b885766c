// The stand-in board inside: what a presenter of the glass or of the wire
// (a live window, a logic capture) plugs into, in files of its own.
#ifndef STANDIN_BOARD_H
#define STANDIN_BOARD_H

#include <cstdint>

#include "standin/settings.h"
#include "standin/standin.h"

namespace standin {

// The board's wiring on the header, in wiringPi's numbering.
constexpr int CS_PIN = 10;
constexpr int RST_PIN = 3;
constexpr int DC_PIN = 6;
constexpr int BL_PIN = 5;
constexpr int PINS = 64;

// Told of everything the board does, on the program's own thread, inside
// the board call that caused it.
class Observer {
public:
    virtual ~Observer() = default;
    // Every board call once it took effect, as the record keeps it.
    virtual void call(const Event &) {}
    // A pause found the glass changed: frame `number` (from 1) is what
    // `panel` shows now.
    virtual void frame(uint64_t /*number*/, const St7789 & /*panel*/) {}
    // The program pauses for `ms` milliseconds. An observer that returns
    // true has done the waiting itself (a window handles its events until
    // the time is up); else the board sleeps or advances its virtual clock.
    virtual bool pause(unsigned /*ms*/, bool /*virtual_time*/) { return false; }
    // The process ends (stopped after its frames, or a normal exit).
    virtual void finish() {}
};

// Not owned; kept until reset() or until removed.
void add_observer(Observer *observer);
void remove_observer(Observer *observer);

// The settings in force, and a way to apply others (what the environment
// gives at the first board call; reset() applies the tests' own).
const Settings &current_settings();
void apply_settings(const Settings &settings);

// Ends the process as stopping after N frames does: standard output
// flushed, the record file and the logic capture ended, exit status 0.
// Only from a pause, where no drawing or transfer is half done.
[[noreturn]] void end_program();

}  // namespace standin

#endif
