// A model of the ST7789 controller behind the 240 x 320 glass, fed one
// byte at a time (or a transfer's bytes at once) together with the levels
// of chip select, data/command and reset.
//
// It is a state machine driven by a table of commands: a command byte
// starts a command, the data bytes after it are its parameters or, for a
// memory write, the pixel stream. Whatever it does not understand it
// counts and reports on standard error, and never drops silently.
#ifndef STANDIN_ST7789_H
#define STANDIN_ST7789_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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
    UnsupportedPixelFormat,       // pixel data in a format other than 16 bits
    PixelOutsideMemory,           // a pixel addressed past column 239 or row 319
    ReadCommand,                  // a read: the module's wiring does not read
    NotModelled,                  // a known command the model does not carry out
};
constexpr int MISUSE_KINDS = 10;

// "data with no command", ... as the reports on standard error name it.
const char *misuse_name(Misuse kind);

class St7789 {
public:
    static constexpr int WIDTH = 240;   // memory columns
    static constexpr int HEIGHT = 320;  // memory rows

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

    struct Window {
        int xs, xe, ys, ye;  // inclusive, as CASET and RASET give them
    };

    // Powered, out of reset and in the state a hardware reset leaves; the
    // frame memory black.
    St7789();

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

    // How its misuse reports name it: "panel", or for the second module
    // on a board "panel on CE1". Not copied: a string that lives on.
    void set_label(const char *label) { label_ = label; }

    // The stored colour (RGB565) at memory column `col`, row `row`; 0 outside.
    uint16_t memory_pixel(int col, int row) const;
    // The colour a person sees there: black when the backlight is off, the
    // controller asleep or the display off; red and blue swapped by BGR;
    // inverted when inversion is off (this IPS glass shows true colours
    // with inversion on).
    uint16_t glass_pixel(int col, int row) const;
    bool glass_dark() const;

    bool in_reset() const { return held_in_reset_; }
    bool asleep() const { return asleep_; }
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

    struct CommandInfo;

private:
    void hardware_reset();
    void power_on_state(bool keep_format);
    void command(uint8_t byte);
    void data(uint8_t byte);
    void parameter(uint8_t byte);
    void start_memory_write(bool from_window_start);
    void pixel_byte(uint8_t byte);
    void store(uint16_t colour);
    void advance();
    std::size_t store_run(const uint8_t *bytes, std::size_t count);
    bool memory_address(int c, int r, int &col, int &row) const;
    void misuse(Misuse kind, const char *format, ...) __attribute__((format(printf, 3, 4)));
    void refuse(Misuse kind, uint8_t byte);
    void look_may_change();
    int look() const;

    std::vector<uint16_t> memory_;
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
    bool half_pixel_ = false;
    uint8_t high_byte_ = 0;
    int c_ = 0, r_ = 0;         // the column and row counters

    bool asleep_ = true, display_on_ = false, inversion_on_ = false, partial_mode_ = false;
    uint8_t madctl_ = 0, colmod_ = COLMOD_RESET;
    double backlight_ = 1.0;
    Window window_{0, WIDTH - 1, 0, HEIGHT - 1};
    std::array<std::vector<uint8_t>, 256> kept_;
    std::array<bool, 256> kept_set_{};

    std::array<uint64_t, MISUSE_KINDS> misuse_{};
    uint64_t received_ = 0, not_received_ = 0, refused_ = 0, pixels_stored_ = 0;
    uint64_t generation_ = 0;
    int look_ = 0;
    const char *label_ = "panel";
};

}  // namespace standin

#endif
