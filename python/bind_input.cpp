// lcd2inch.Input and lcd2inch.Event: the input component for Python. A
// wait releases the interpreter lock, so that other threads run while a
// program waits for a key; an Input is also an iterator of its events.
#include <cstdint>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "lcd2inch/input.hpp"
#include "python/bind_input.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

using lcd2inch::Event;
using lcd2inch::Input;

// The module's own convention: ValueError for an argument, OSError for a
// file or the board.
[[noreturn]] void raise_input(const lcd2inch::Error &error)
{
    // Python sees two exception types: an argument fault becomes ValueError, and every other
    // fault, whatever its kind, falls through to OSError with the reason as its text.
    if (error.fault == lcd2inch::Fault::argument)
        throw py::value_error(error.reason);
    // Sets the interpreter's own error first, since error_already_set picks up whatever error is
    // pending when it is built. Both steps need the interpreter lock held, so this can't be called
    // from inside a scope that has released it.
    PyErr_SetString(PyExc_OSError, error.reason.c_str());
    throw py::error_already_set();
}

// Checks only the three times here; the keys, rotation, calibration and native sizes go to
// Input::open as given, and a failure it reports is turned into a Python exception by raise_input.
Input open_input(const std::map<std::string, int> &keys, std::optional<std::string> touch, int rotation,
                 const std::string &calibration, long long debounce, long long repeat_delay,
                 long long repeat_interval, int native_width, int native_height)
{
    // Taken as wide integers, so that a negative time is a ValueError here
    // rather than pybind11's TypeError for an unsigned argument.
    for (const long long ms : {debounce, repeat_delay, repeat_interval})
        if (ms < 0 || ms > UINT32_MAX)
            throw py::value_error("debounce, repeat_delay and repeat_interval are 0 to 4294967295 ms");
    // From here the casts to uint32_t lose nothing, because the loop has bounded each time:
    // 4294967295 still fits, whereas an unchecked -1 would have wrapped round to that same
    // 4294967295.
    lcd2inch::InputOptions o;
    o.keys = keys;
    o.touch = std::move(touch);
    o.rotation = rotation;
    o.calibration = calibration;
    o.debounce_ms = uint32_t(debounce);
    o.repeat_delay_ms = uint32_t(repeat_delay);
    o.repeat_interval_ms = uint32_t(repeat_interval);
    o.native_width = native_width;
    o.native_height = native_height;
    auto opened = Input::open(o);
    if (!opened)
        raise_input(opened.error());
    // The result is a local about to end, so the Input is moved out of it rather than copied.
    // Reading the value is valid only after the check above.
    return std::move(opened).value();
}

// Shared by wait() and the iterator. An absent timeout becomes -1, the value for waiting without
// limit; a given number passes through unchanged, so 0 stays distinct from None.
std::optional<Event> wait_for(Input &input, std::optional<int> timeout)
{
    // Nothing below may touch a Python object until this guard is destroyed. The timeout is
    // already a plain C++ value, and the lock is taken back on return, before pybind11 converts
    // the event for the caller.
    py::gil_scoped_release released;
    return input.wait(timeout ? *timeout : -1);
}

// Gives the name for a key and the position for a touch, for instance "<Event key_down up at 1500
// ms>" or "<Event touch_down (12, 40) at 1500 ms>".
std::string repr(const Event &e)
{
    std::string text = std::string("<Event ") + lcd2inch::kind_name(e.kind);
    if (e.is_key())
        text += " " + e.name;
    else
        text += " (" + std::to_string(e.x) + ", " + std::to_string(e.y) + ")";
    return text + " at " + std::to_string(e.time_ms) + " ms>";
}

}  // namespace

// Event is registered before Input so that the signatures pybind11 writes into the docstrings of
// wait and poll can show its Python name.
void add_input(py::module_ &m)
{
    // No constructor is bound and the fields are read-only, so a program gets events from an Input
    // and can't build or alter them.
    py::class_<Event>(m, "Event", "A key's or a touch's event, as Input.wait gives it.")
        .def_property_readonly(
            "kind", [](const Event &e) { return lcd2inch::kind_name(e.kind); },
            "\"key_down\", \"key_up\", \"key_repeat\", \"touch_down\", \"touch_move\" or \"touch_up\".")
        .def_readonly("name", &Event::name, "The key's name; \"\" for a touch.")
        .def_readonly("x", &Event::x, "A touch's canvas x; 0 for a key.")
        .def_readonly("y", &Event::y, "A touch's canvas y; 0 for a key.")
        .def_readonly("time", &Event::time_ms, "When it happened on the board's clock, in ms.")
        .def("__repr__", &repr, "The event in one line.");

    // With no constructor bound, open() is how Python gets an Input. Its arguments are
    // keyword-only, so their order can change without breaking callers, but their names can't.
    py::class_<Input>(m, "Input",
                      "The keys and the touch screen as one stream of events; iterating "
                      "waits for each next one and ends when every source is gone.")
        .def_static("open", &open_input, py::kw_only(), "keys"_a = std::map<std::string, int>{},
                    "touch"_a = py::none(), "rotation"_a = 0, "calibration"_a = "", "debounce"_a = 5,
                    "repeat_delay"_a = 0, "repeat_interval"_a = 100, "native_width"_a = 240,
                    "native_height"_a = 320,
                    "Requests the keys' lines (name -> line: BCM on the Linux board, the wiringPi pin "
                    "on wiringPi's) and opens the touch device (a path or its evdev name, or None), "
                    "its points for a canvas of that rotation (0 to 3) on a panel of native_width x "
                    "native_height pixels (its native layout, as NATIVE_WIDTH and NATIVE_HEIGHT), "
                    "through the calibration file if given; debounce, repeat_delay and "
                    "repeat_interval in ms (repeat_delay 0: no repeat). ValueError for an argument "
                    "out of range, OSError when the board refused.")
        .def("wait", &wait_for, py::kw_only(), "timeout"_a = py::none(),
             "The next event, waiting at most `timeout` ms (None: for ever) with the interpreter "
             "lock released; None when the time ran out or every source is gone.")
        .def("poll", &Input::poll, "The next event already there, or None, without waiting.")
        .def("fileno", &Input::fd, "A descriptor that is readable when a device has something for poll(), for select().")
        .def(
            "timeout",
            [](const Input &input) -> std::optional<int> {
                // Negative means nothing is pending and becomes None, which select() takes as no
                // time limit. Zero must stay 0, as an event is ready: -1 gives None, 0 gives 0, 30
                // gives 30.
                const int ms = input.timeout_ms();
                return ms < 0 ? std::nullopt : std::optional<int>(ms);
            },
            "How long a select() of fileno() may sleep: the ms until an event the Input times itself is "
            "due (a key settling, a repeat), 0 when one is ready, None when none is pending.")
        .def_property_readonly("ended", &Input::ended, "Whether every source is gone (a device unplugged).")
        .def("now", &Input::now_ms, "The board's clock now, in ms: the clock of Event.time.")
        .def("__iter__", [](py::object self) { return self; }, "The Input itself.")
        .def(
            "__next__",
            [](Input &input) {
                // Without a timeout an empty result can't mean that time ran out, so it is taken
                // as the end of the events and stops the loop.
                if (auto e = wait_for(input, std::nullopt))
                    return *e;
                throw py::stop_iteration();
            },
            "The next event, waiting for ever; StopIteration once none will come.");
    m.def("joystick_preset", &lcd2inch::joystick_preset,
          "A five-way joystick and three keys as one maker wires them (BCM lines): an example to "
          "override, since makers wire them differently.");
    m.def(
        "read_keys",
        [](const std::string &path, std::optional<std::map<std::string, int>> keys) {
            // None and an empty dict come to the same here: the file's lines are applied over no
            // keys at all.
            auto read = lcd2inch::read_keys(path, keys.value_or(std::map<std::string, int>{}));
            if (!read)
                raise_input(read.error());
            // Python receives a new dict built from this map. The one passed as `keys` was
            // converted to a C++ map on the way in, so it is left unaltered.
            return *read;
        },
        "path"_a, "keys"_a = py::none(),
        "Keys from the file `path` over `keys` (a preset, or none): one \"NAME LINE\" a line, \"NAME none\" "
        "taking a key out, text from '#' on passed over. OSError for a file that cannot be read or a "
        "malformed line (its number said).");
}
