// The stand-in's settings: environment variables named LCDSIM_*, read once
// at the program's first board call. Every setting is parsed here and
// nowhere else; standin/README.md lists them.
#ifndef STANDIN_SETTINGS_H
#define STANDIN_SETTINGS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lcd2inch/model.hpp"
#include "standin/standin.h"

namespace standin {

// A window wider than a few screens helps nobody.
constexpr int MAX_SCALE = 16;
// Room for a capture's header and its end.
constexpr uint64_t MIN_VCD_LIMIT = 4096;

// Whether a live window shows the glass. Auto: when a display is there,
// else quietly none.
enum class WindowMode { Off, On, Auto };

// How much of the wire a logic capture keeps. Setup: the power-up and the
// first window set-up, up to (not with) the first pixel byte after a memory
// write command; Frames: up to the pause that makes frame `count`; Bytes:
// `count` bytes on the wire; All: until the file's size limit.
struct VcdSpan {
    enum Kind { Setup, Frames, Bytes, All } kind = Setup;
    uint64_t count = 0;
};

struct Settings {
    // The module behind each chip select: LCDSIM_MODULE and
    // LCDSIM_MODULE_CE1 name table rows; LCD_PANEL, the library's own
    // choice of row, stands for either when it is not set, so that a
    // program told of a module finds it attached.
    std::array<lcd2inch::Model, CHIP_SELECTS> modules{lcd2inch::default_model(), lcd2inch::default_model()};
    std::string png = "panel.png";  // the latest picture; empty: none
    std::string frames;             // folder for every frame; empty: none
    View view = View::Canvas;
    bool virtual_time = false;
    bool paced_wire = false;        // a transfer takes its time on the wire
    uint64_t stop_after = 0;        // frames; 0: never stop
    std::string record;             // the record file; empty: none
    std::string input;              // the scripted input (LCDSIM_INPUT); empty: none
    std::size_t record_limit = 100000;
    bool fail_setup = false;
    bool fail_transfers = false;
    // What wiringPi does by default when it cannot reach the GPIO or open
    // the SPI device: a line of its own, then exit status 1.
    bool fail_setup_exit = false;
    bool fail_spi_open = false;
    // Chip select as the kernel's SPI controller drives it: CE0 low for
    // each transfer's bytes on channel 0, CE1 for channel 1's, high
    // between; the program's writes to the two pins are ignored.
    bool cs_follows_transfer = false;
    WindowMode window = WindowMode::Off;
    int scale = 2;                  // window pixels per glass pixel, each way
    std::string vcd;                // the logic capture; empty: none
    VcdSpan vcd_span;
    uint64_t vcd_limit = 64ull << 20;  // the capture file's size, in bytes
    // What could not be understood, one line each (also reported).
    std::vector<std::string> problems;
    // A setting that bounds the run or chooses what it writes was not
    // understood: the program must not start, since it would not do what
    // was asked (a run meant to stop after N frames would run for ever).
    bool stop_before_start = false;
};

// The outputs that are files, by their setting's name, and where each
// lives in Settings.
struct OutputSetting {
    const char *name;        // LCDSIM_PNG, LCDSIM_FRAMES, ...
    std::string Settings::*path;
    bool folder;             // LCDSIM_FRAMES names a folder
    const char *what;        // "picture", "frames", ...
    // Written whole and renamed into place (the picture): a link at the
    // path is not followed but refused, as the writer refuses it.
    bool replaced = false;
};
const std::vector<OutputSetting> &output_settings();

// The frames folder's pictures: "frame-" and 4 or more digits, ".png".
bool is_frame_name(const std::string &name);
std::string frame_path(const std::string &folder, uint64_t number);

// Turns off each output that cannot be its own: a path naming an existing
// file of another kind (a device, a FIFO, a socket, a directory; for the
// frames a file that is not a folder), a numbered frame of the frames
// folder, or a file another output already writes. Says one line for each and returns the names of those refused.
std::vector<std::string> refuse_unsafe_outputs(Settings &settings);

// Where the second module (CE1's) writes beside the first's outputs:
// "glass.png" gives "glass-ce1.png", a name without an extension gets
// "-ce1" at its end, and the frames folder F gets F-ce1 beside it.
std::string second_module_path(const std::string &path, bool folder);

// The second module's picture and frames folder for `settings`, checked
// as refuse_unsafe_outputs checks the others (a file of another kind, a
// numbered frame, a file another output writes): each refused one is said
// in a line and left empty. Returns the settings' names of those refused.
struct SecondModuleOutputs {
    std::string png;
    std::string frames;
    std::vector<std::string> refused;
};
SecondModuleOutputs second_module_outputs(const Settings &settings);

// Parses "NAME=VALUE" entries as the environment holds them; entries
// without the prefix are not looked at.
Settings parse_settings(const std::vector<std::string> &environment);

// The process's own environment, parsed.
Settings settings_from_environment();

}  // namespace standin

#endif
