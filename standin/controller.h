// A model of a module's MIPI DCS controller and its glass, as a row of the
// table of modules (lcd2inch::Model) gives them: the controller's frame
// memory, fed one byte at a time (or a transfer's bytes at once) together
// with the levels of chip select, data/command and reset, and the glass,
// the module's window of that memory at the row's offset.
//
// It is a state machine driven by a table of commands: a command byte
// starts a command, the data bytes after it are its parameters or, for a
// memory write, the pixel stream. Whatever it does not understand it
// counts and reports on standard error, and never drops silently.
#ifndef STANDIN_CONTROLLER_H
#define STANDIN_CONTROLLER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lcd2inch/model.hpp"

namespace standin {

// Each kind of misuse the model counts. A kind is counted once per command
// in which it happens (a run of stray bytes counts once), so the counts say
// how often a program went wrong, not how many bytes it wasted.
enum class Misuse {
    DataWithoutCommand,           // data before any command since reset
    TooManyParameters,            // more parameters than the command takes
    PixelDataOutsideMemoryWrite,  // data after a command that takes none
    HalfPixelLeft,                // a command ends a memory write mid-pixel
    WindowStartPastEnd,           // memory write into a window with XS > XE or YS > YE
    UnknownCommand,               // a command byte the controller does not know
    UnsupportedPixelFormat,       // pixel data in a format the module does not take
    PixelOutsideMemory,           // a pixel addressed past the memory's last column or row
    ReadCommand,                  // a read: the module's wiring does not read
    NotModelled,                  // a known command the model does not carry out
    TooSoonAfterSleepOut,         // a command inside the wait the controller asks after SLPOUT
};
constexpr int MISUSE_KINDS = 11;

// "data with no command", ... as the reports on standard error name it.
const char *misuse_name(Misuse kind);

// Why `model` cannot be emulated (its glass does not lie inside its
// memory, a size is 0), or "" when it can.
std::string module_problem(const lcd2inch::Model &model);

class Controller {
public:
    enum Command : uint8_t {
        NOP = 0x00, SWRESET = 0x01, SLPIN = 0x10, SLPOUT = 0x11, PTLON = 0x12, NORON = 0x13,
        INVOFF = 0x20, INVON = 0x21, GAMSET = 0x26, DISPOFF = 0x28, DISPON = 0x29,
        CASET = 0x2A, RASET = 0x2B, RAMWR = 0x2C, PTLAR = 0x30, VSCRDEF = 0x33, TEOFF = 0x34,
        TEON = 0x35, MADCTL = 0x36, VSCSAD = 0x37, COLMOD = 0x3A, WRMEMC = 0x3C,
        PORCTRL = 0xB2, GCTRL = 0xB7, VCOMS = 0xBB, LCMCTRL = 0xC0, VDVVRHEN = 0xC2,
        VRHS = 0xC3, VDVS = 0xC4, FRCTRL2 = 0xC6, PWCTRL1 = 0xD0, PVGAMCTRL = 0xE0,
        NVGAMCTRL = 0xE1,
    };
    // MADCTL's bits.
    enum : uint8_t { MY = 0x80, MX = 0x40, MV = 0x20, ML = 0x10, BGR = 0x08, MH = 0x04 };
    // COLMOD after a hardware reset: 18 bits a pixel.
    static constexpr uint8_t COLMOD_RESET = 0x66;
    // What a round glass's bezel shows outside its circle, lit or not: a
    // dark grey, so that it is told from a dark glass.
    static constexpr uint32_t BEZEL = 0x303030;

    struct Window {
        int xs, xe, ys, ye;  // inclusive, as CASET and RASET give them
    };

    // The demo's own module, the table's first row.
    Controller();
    // Throws std::invalid_argument with module_problem's reason.
    explicit Controller(const lcd2inch::Model &model);

    const lcd2inch::Model &model() const { return model_; }
    int memory_width() const { return memory_width_; }
    int memory_height() const { return memory_height_; }
    // The glass in the controller's own orientation (rotation 0).
    int glass_width() const { return model_.width; }
    int glass_height() const { return model_.height; }

    // The lines as they are now. Reset low holds the controller in reset
    // (the power-on state, nothing received) until it rises again.
    void set_lines(bool cs, bool dc, bool rst);

    // One byte with the lines during it. Returns what the panel drives on
    // MISO meanwhile: nothing, so 0x00.
    uint8_t take(uint8_t byte, bool cs, bool dc, bool rst);
    // A transfer's bytes, all with the same lines.
    void take(const uint8_t *bytes, std::size_t count, bool cs, bool dc, bool rst);

    // The backlight's brightness, 0 (off) to 1.
    void set_backlight(double level);

    // Time passing on the module's clock (the program's delays that pause
    // it): what ends the wait after SLPOUT.
    void pass_time(uint64_t ms);

    // How its misuse reports name it: "panel", "panel on CE1", or the
    // module's row ("st7735-80x160", "st7735-80x160 on CE1").
    void set_label(const std::string &label) { label_ = label; }
    const std::string &label() const { return label_; }

    // The stored colour at memory column `col`, row `row` as RGB565, or as
    // the controller's 18 bits (red, green, blue, six each, red highest);
    // 0 outside the memory. A module of 16 bits keeps RGB565, whose 5-bit
    // channels widen to six by their top bits, as the controller widens
    // them; one of 18 keeps its 18, whose RGB565 are their top bits.
    uint16_t memory_pixel(int col, int row) const;
    uint32_t memory_rgb666(int col, int row) const;
    // The colour a person sees at glass pixel (x, y), the glass upright in
    // its native orientation (rotation 0: column x from its left, row y
    // from its top), as RGB565 or as 8 bits a channel (0xRRGGBB, the
    // pictures' pixels): black when the backlight is off, the controller
    // asleep or the display off; red and blue swapped when MADCTL's BGR
    // bit differs from the glass's colour order; inverted when the
    // inversion differs from the glass's (an IPS glass that shows true
    // colours with inversion on shows them inverted with it off); the
    // bezel outside a round glass's circle. 0 outside the glass.
    uint16_t glass_pixel(int x, int y) const;
    uint32_t glass_rgb(int x, int y) const;
    bool glass_dark() const;
    // Where glass pixel (x, y) lies in the memory.
    void glass_cell(int x, int y, int &col, int &row) const;

    bool in_reset() const { return held_in_reset_; }
    bool asleep() const { return asleep_; }
    // Within the wait after SLPOUT that the controller asks before the next
    // command.
    bool waking() const { return wake_left_ms_ > 0; }
    bool display_on() const { return display_on_; }
    bool inversion_on() const { return inversion_on_; }
    bool partial_mode() const { return partial_mode_; }
    uint8_t madctl() const { return madctl_; }
    uint8_t colmod() const { return colmod_; }
    double backlight() const { return backlight_; }
    Window window() const { return window_; }

    // The parameters last received for `command` since reset (each
    // position as last written; a command given fewer keeps the rest), or
    // null when it was not sent. Every known write command but the memory
    // writes is kept here.
    const std::vector<uint8_t> *kept(uint8_t command) const;

    uint64_t misuse_count(Misuse kind) const { return misuse_[static_cast<int>(kind)]; }
    uint64_t misuse_total() const;

    // Bytes taken while selected and out of reset.
    uint64_t bytes_received() const { return received_; }
    // Bytes on the wire while chip select was high or reset held low.
    uint64_t bytes_not_received() const { return not_received_; }
    // Received bytes that went nowhere (each counted under some misuse).
    uint64_t bytes_refused() const { return refused_; }
    uint64_t pixels_stored() const { return pixels_stored_; }

    // Moves whenever what the glass shows may have changed: a pixel stored
    // while the glass is lit (even with the colour it had), or a change of
    // the glass's look (dark or lit, inversion, colour order). Equal values
    // mean nothing a person could see has happened in between.
    uint64_t glass_generation() const { return generation_; }
    // Counts the memory writes that reached the last pixel of a window at
    // least as large as the glass: whole frames, each a picture a person
    // would look at even if the program never pauses.
    uint64_t frames_filled() const { return frames_filled_; }

    struct CommandInfo;
    struct Rules;

private:
    void hardware_reset();
    void power_on_state(bool keep_format);
    void command(uint8_t byte);
    void data(uint8_t byte);
    void parameter(uint8_t byte);
    void start_memory_write(bool from_window_start);
    void pixel_byte(uint8_t byte);
    void store(uint32_t value);
    void advance();
    std::size_t store_run(const uint8_t *bytes, std::size_t count);
    bool memory_address(int c, int r, int &col, int &row) const;
    void misuse(Misuse kind, const char *format, ...) __attribute__((format(printf, 3, 4)));
    void refuse(Misuse kind, uint8_t byte);
    void look_may_change();
    int look() const;

    lcd2inch::Model model_;
    const Rules *rules_;
    int memory_width_, memory_height_;
    int pixel_bytes_;  // a pixel's bytes on the wire: 2, or 3 for 18 bits
    // Glass pixel (x, y) is memory cell origin + x * x_step + y * y_step,
    // each a column and a row.
    int origin_col_ = 0, origin_row_ = 0;
    int x_step_col_ = 1, x_step_row_ = 0, y_step_col_ = 0, y_step_row_ = 1;
    // The memory keeps what the module's wire carries: RGB565 for a module
    // of 16 bits, the 18 bits (red highest) for one of 18.
    std::vector<uint16_t> memory_;
    std::vector<uint32_t> memory666_;
    bool cs_ = true, dc_ = false, rst_ = true;
    bool held_in_reset_ = false;

    // The command in progress: null before any since reset.
    const CommandInfo *current_ = nullptr;
    int parameter_index_ = 0;
    uint16_t half_value_ = 0;   // CASET/RASET: the high byte of a pair
    bool misused_ = false;      // this command's stray data already counted

    // Memory write.
    bool can_store_ = false;
    bool format_reported_ = false;
    bool outside_reported_ = false;
    int partial_ = 0;           // bytes of the pixel under way
    uint8_t pixel_[3] = {};
    int c_ = 0, r_ = 0;         // the column and row counters

    bool asleep_ = true, display_on_ = false, inversion_on_ = false, partial_mode_ = false;
    uint64_t wake_left_ms_ = 0;
    uint8_t madctl_ = 0, colmod_ = COLMOD_RESET;
    double backlight_ = 1.0;
    Window window_{0, 0, 0, 0};
    std::array<std::vector<uint8_t>, 256> kept_;
    std::array<bool, 256> kept_set_{};

    std::array<uint64_t, MISUSE_KINDS> misuse_{};
    uint64_t received_ = 0, not_received_ = 0, refused_ = 0, pixels_stored_ = 0;
    uint64_t generation_ = 0;
    uint64_t frames_filled_ = 0;
    int look_ = 0;
    std::string label_ = "panel";
};

}  // namespace standin

#endif
