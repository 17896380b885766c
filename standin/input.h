// The stand-in's input: the keys and the touch of a scripted file
// (LCDSIM_INPUT) played against the board's clock, and those of the
// window (its keyboard as the named keys, its mouse as a touch).
//
// The script, one event a line, times in ms on the stand-in's clock (the
// virtual one included; to the µs, "12.345"), never going back:
//
//   TIME_MS key NAME down|up
//   TIME_MS touch X Y down|move|up     (X, Y: native, rotation 0's canvas)
//   TIME_MS unplug                     (the input is gone, as ENODEV)
//
// Blank lines and lines starting with '#' are skipped. It is read as it
// plays, so that a script of any length takes the same memory; a
// malformed line is refused, with its number, when the input opens.
#ifndef STANDIN_INPUT_H
#define STANDIN_INPUT_H

#include <cstdint>
#include <string>

namespace standin {

struct Script_event {
    enum class Kind { key, touch, unplug } kind = Kind::key;
    uint64_t time_us = 0;
    std::string name;          // key
    bool pressed = false;      // key: down; touch: down or move
    int x = 0, y = 0;          // touch
};

// Empty when `line` is an event (put into `event`) or nothing (blank, a
// comment: `is_event` false); else why not.
std::string parse_script_line(const std::string &line, Script_event &event, bool &is_event);
// "12" or "12.345" ms as µs; false for anything else.
bool parse_time_ms(const std::string &word, uint64_t &us);

// The window's keyboard and mouse, in the window's own thread: a key by
// its name ("up", "press", "key1", or the key's own letter) and a touch at
// a native point.
void window_key(const std::string &name, bool down);
void window_touch(int native_x, int native_y, bool contact);

}  // namespace standin

#endif
