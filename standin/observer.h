// The stand-in board inside: what a presenter of the glass or of the wire
// (a live window, a logic capture) plugs into, in files of its own, and
// the board's wiring (the panel's pins of src/lcd_pins.h, in wiringPi's
// numbering).
#ifndef STANDIN_OBSERVER_H
#define STANDIN_OBSERVER_H

#include <cstdint>

#include "lcd_pins.h"
#include "standin/settings.h"
#include "standin/standin.h"

namespace standin {

// wiringPi's pins: 0 to 63.
constexpr int PINS = 64;

// The modules' wiring, by chip select: CE0's pins are the driver's own.
struct ModulePins {
    int cs, dc, rst, bl;
};
constexpr ModulePins MODULE_PINS[CHIP_SELECTS] = {
    {LCD_CS, LCD_DC, LCD_RST, LCD_BL},
    {LCD_CE1_CS, LCD_CE1_DC, LCD_CE1_RST, LCD_CE1_BL},
};

// The chip select whose module a pin belongs to, or -1.
constexpr int module_of_pin(int pin)
{
    for (int cs = 0; cs < CHIP_SELECTS; ++cs) {
        const ModulePins &p = MODULE_PINS[cs];
        if (pin == p.cs || pin == p.dc || pin == p.rst || pin == p.bl)
            return cs;
    }
    return -1;
}

// Told of everything the board does, inside the board call that caused it,
// on the calling thread; the board's lock is held, so that calls from two
// threads come one at a time.
class Observer {
public:
    virtual ~Observer() = default;
    // Every board call once it took effect, as the record keeps it.
    virtual void call(const Event &) {}
    // A pause found CE0's glass changed: frame `number` (from 1) is what
    // `panel` shows now.
    virtual void frame(uint64_t /*number*/, const Controller & /*panel*/) {}
    // The same for either module; by default CE0's frames go to frame().
    virtual void module_frame(int chip_select, uint64_t number, const Controller &panel)
    {
        if (chip_select == 0)
            frame(number, panel);
    }
    // The second module came onto the board (chip_select 1), before the
    // call that touched it is told.
    virtual void module_attached(int /*chip_select*/) {}
    // The program pauses for `ms` milliseconds. An observer that returns
    // true has done the waiting itself (a window handles its events until
    // the time is up); else the board sleeps or advances its virtual clock.
    virtual bool pause(unsigned /*ms*/, bool /*virtual_time*/) { return false; }
    // The process ends (stopped after its frames, or a normal exit).
    virtual void finish() {}
    // An output of the observer's (a capture file) failed: the run's
    // ending status says so.
    virtual bool failed() const { return false; }
};

// Sleeps with the board's lock let go, so that another thread's calls go
// on meanwhile; for an observer that does the waiting of a pause itself.
void wait_unlocked(unsigned ms);

// Not owned; kept until reset() or until removed.
void add_observer(Observer *observer);
void remove_observer(Observer *observer);

// The settings in force, and a way to apply others (what the environment
// gives at the first board call; reset() applies the tests' own).
const Settings &current_settings();
void apply_settings(const Settings &settings);

// The statuses the stand-in ends a program with (standin/README.md has the
// table). 1 is wiringPi's own, for the exits of the real library that the
// stand-in imitates.
constexpr int EXIT_STOPPED = 0;         // after its N frames, or its window closed
constexpr int EXIT_WIRINGPI = 1;
constexpr int EXIT_BAD_SETTING = 2;     // a setting not understood: never started
constexpr int EXIT_OUTPUT_FAILED = 3;   // an output failed or was refused
constexpr int EXIT_NO_FRAMES = 4;       // the pause bound of LCDSIM_STOP_AFTER, not its frames

// A program that never sends may pause this often before the bound of
// LCDSIM_STOP_AFTER ends it.
constexpr uint64_t PAUSES_BEFORE_SENDING = 100;

// Ends the process as stopping after N frames does: standard output
// flushed, the record file and the logic capture ended; the status is
// `status`, or EXIT_OUTPUT_FAILED when an output failed or was refused.
// Only from a pause, where no drawing or transfer is half done.
[[noreturn]] void end_program(int status = EXIT_STOPPED);

}  // namespace standin

#endif
