// input.hpp: the modules' keys, joysticks and touch screens as one stream
// of events.
//
//   #include <lcd2inch/input.hpp>
//
//   lcd2inch::InputOptions options;
//   options.keys = {{"up", 6}, {"down", 19}, {"press", 13}};
//   options.touch = "ADS7846 Touchscreen";
//   auto input = lcd2inch::Input::open(options);
//   if (!input) ... input.error().reason says why
//   while (auto event = input->wait(1000))
//       ... event->kind, event->name, event->x, event->y, event->time_ms
//
// Keys are GPIO lines read as edge events (the Linux board: the GPIO
// character device, the kernel's timestamps and debounce; wiringPi's
// board: its interrupts; the stand-in: its window's keyboard and the
// script of LCDSIM_INPUT), active low with the pull-up by default,
// debounced, repeating while held when asked. Touch is an evdev device
// (libevdev), its raw X and Y taken through a calibration to the panel's
// native coordinates (those of rotation 0) and then to the canvas's
// rotation. docs/input.md has the wiring, the overlays and the file.
//
// Threads: one Input is used by one thread at a time; two Inputs share
// nothing but the board.
#ifndef LCD2INCH_INPUT_HPP
#define LCD2INCH_INPUT_HPP

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lcd2inch/error.hpp"

namespace lcd2inch {

// One thing that happened: a key went down, up, or repeated while held;
// a touch began, moved or ended at a canvas point.
struct Event {
    enum class Kind { key_down, key_up, key_repeat, touch_down, touch_move, touch_up };
    Kind kind = Kind::key_down;
    std::string name;  // the key's name; empty for a touch
    int x = 0;         // a touch's canvas point; 0 for a key
    int y = 0;
    // When it happened on the board's clock (the kernel's timestamp of
    // the edge, the touch's report, the stand-in's clock), in ms.
    uint64_t time_ms = 0;

    bool is_key() const { return kind <= Kind::key_repeat; }
};

// "key_down", "key_up", "key_repeat", "touch_down", "touch_move",
// "touch_up": the names Python's event.kind and the scripts use.
const char *kind_name(Event::Kind kind);

// A point of the panel's native layout (rotation 0), or of the canvas.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point &o) const { return x == o.x && y == o.y; }
};

// Where a touch device's raw (X, Y) lies on the panel, in native
// coordinates: x = a X + b Y + c, y = d X + e Y + f, the three-point
// affine form (three targets touched give six equations for six
// unknowns), rounded to the nearest pixel.
struct Calibration {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

    // The transform that takes the raw readings `raw` to the targets
    // `native`; refused when the three readings lie on one line.
    static Result<Calibration> from_targets(const std::array<Point, 3> &native, const std::array<Point, 3> &raw);
    // The file's form: "lcd2inch-calibration 1" then "a b c d e f" on one
    // line, the six numbers as written by write(); refused with the line
    // at fault.
    static Result<Calibration> read(const std::string &path);
    Result<void> write(const std::string &path) const;
    Point apply(int raw_x, int raw_y) const;
};

// The three targets `lcd2inch calibrate` draws on a panel of `width` x `height`
// native pixels: at a tenth in from three corners, where a resistive
// screen still reads straight.
std::array<Point, 3> calibration_targets(int width, int height);

// Canvas point of a native point at `rotation` (0 to 3, the library's),
// on a panel of `native_width` x `native_height`.
Point canvas_point(Point native, int rotation, int native_width, int native_height);

struct InputOptions {
    // The keys by name and line: the BCM line offset on the Linux board,
    // the wiringPi pin on wiringPi's board; on the stand-in the number is
    // only for the board's messages.
    std::map<std::string, int> keys;
    // The touch device: a path (/dev/input/event0) or the evdev name of
    // the device ("ADS7846 Touchscreen"); none for no touch.
    std::optional<std::string> touch;
    // The canvas the points are for: its rotation (0 to 3) and its
    // panel's native size.
    int rotation = 0;
    int native_width = 240;
    int native_height = 320;
    // The calibration file for the touch; empty: the device's own range
    // stretched over the panel.
    std::string calibration;
    // Touch points as the device reports them, for a calibration: no
    // calibration, rotation or clamping (on the stand-in, its native
    // points).
    bool raw_touch = false;
    // A key pressed pulls its line low, with the pull-up on.
    bool active_low = true;
    // A level must hold this long to count (the kernel's debounce where
    // it has it, else the component's).
    uint32_t debounce_ms = 5;
    // A held key repeats after repeat_delay_ms, then every
    // repeat_interval_ms; 0: no repeat.
    uint32_t repeat_delay_ms = 0;
    uint32_t repeat_interval_ms = 100;
};

// The common layout of a small module's keys, a five-way joystick and
// three keys, as one maker wires them (BCM lines): up 6, down 19, left 5,
// right 26, press 13, key1 21, key2 20, key3 16. An example to override:
// makers wire them differently.
std::map<std::string, int> joystick_preset();
// Keys from a file over `keys` (a preset, or none): one "NAME LINE" a
// line, where a name of `keys` gets the file's line and "NAME none" takes
// the key out; text from '#' on and blank lines are passed over. Refused
// (Fault::file) with the path, and a malformed line with its number.
Result<std::map<std::string, int>> read_keys(const std::string &path, std::map<std::string, int> keys = {});

struct Board_inputs;

class Input {
public:
    // The keys' lines requested and the touch device opened; refused with
    // the board's reason (a line another program holds, named with its
    // consumer; no such device; no permission, with the fix).
    static Result<Input> open(const InputOptions &options);
    // The same over sources of the caller's own in place of the board's
    // (lcd2inch/input_source.hpp): a program's other inputs, a test's.
    static Result<Input> open(const InputOptions &options, Board_inputs board);

    Input(Input &&) noexcept;
    Input &operator=(Input &&) noexcept;
    ~Input();

    // The next event, waiting at most `timeout_ms` (negative: for ever)
    // on the board's clock; nothing when the time ran out or every source
    // is gone (said once on standard error, as ended() then tells).
    std::optional<Event> wait(int timeout_ms);
    // The next event that is already there, without waiting.
    std::optional<Event> poll();
    // A descriptor that becomes readable when a device has something for
    // poll(), for a program's own poll() loop; the Input keeps it.
    int fd() const;
    // How long that loop's poll() may sleep: the ms until an event the
    // Input times itself is due (a key settling after its debounce, a
    // held key's repeat), 0 when one is ready, -1 when none is pending.
    // The descriptor does not wake for those.
    int timeout_ms() const;
    // Every source gone (a device unplugged).
    bool ended() const;
    // The board's clock now, in ms: the clock of the events' times.
    uint64_t now_ms() const;

    struct Impl;

private:
    explicit Input(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lcd2inch

#endif
