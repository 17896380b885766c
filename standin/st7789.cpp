#include "standin/st7789.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "standin/report.h"

namespace standin {

// What a command does once its byte (and its parameters) arrived.
enum class Action {
    Nop, SoftwareReset, SleepIn, SleepOut, PartialOn, NormalOn, InversionOff, InversionOn,
    DisplayOff, DisplayOn, ColumnSet, RowSet, MemoryWrite, MemoryContinue, AccessControl,
    PixelFormat, Keep, NotModelled, Read,
};

constexpr int ANY = -1;  // a memory write takes any number of data bytes

struct St7789::CommandInfo {
    uint8_t code;
    const char *name;
    int parameters;
    Action action;
};

namespace {

using C = St7789;

const St7789::CommandInfo COMMANDS[] = {
    {C::NOP, "NOP", 0, Action::Nop},
    {C::SWRESET, "SWRESET", 0, Action::SoftwareReset},
    {C::SLPIN, "SLPIN", 0, Action::SleepIn},
    {C::SLPOUT, "SLPOUT", 0, Action::SleepOut},
    {C::PTLON, "PTLON", 0, Action::PartialOn},
    {C::NORON, "NORON", 0, Action::NormalOn},
    {C::INVOFF, "INVOFF", 0, Action::InversionOff},
    {C::INVON, "INVON", 0, Action::InversionOn},
    {C::GAMSET, "GAMSET", 1, Action::Keep},
    {C::DISPOFF, "DISPOFF", 0, Action::DisplayOff},
    {C::DISPON, "DISPON", 0, Action::DisplayOn},
    {C::CASET, "CASET", 4, Action::ColumnSet},
    {C::RASET, "RASET", 4, Action::RowSet},
    {C::RAMWR, "RAMWR", ANY, Action::MemoryWrite},
    {C::PTLAR, "PTLAR", 4, Action::Keep},
    {C::VSCRDEF, "VSCRDEF", 6, Action::Keep},
    {C::TEOFF, "TEOFF", 0, Action::Keep},
    {C::TEON, "TEON", 1, Action::Keep},
    {C::MADCTL, "MADCTL", 1, Action::AccessControl},
    // Scrolling is kept as registers; the glass does not scroll.
    {C::VSCSAD, "VSCSAD", 2, Action::Keep},
    {C::COLMOD, "COLMOD", 1, Action::PixelFormat},
    {C::WRMEMC, "WRMEMC", ANY, Action::MemoryContinue},
    {C::PORCTRL, "PORCTRL", 5, Action::Keep},
    {C::GCTRL, "GCTRL", 1, Action::Keep},
    {C::VCOMS, "VCOMS", 1, Action::Keep},
    {C::LCMCTRL, "LCMCTRL", 1, Action::Keep},
    {C::VDVVRHEN, "VDVVRHEN", 2, Action::Keep},
    {C::VRHS, "VRHS", 1, Action::Keep},
    {C::VDVS, "VDVS", 1, Action::Keep},
    {C::FRCTRL2, "FRCTRL2", 1, Action::Keep},
    {C::PWCTRL1, "PWCTRL1", 2, Action::Keep},
    {C::PVGAMCTRL, "PVGAMCTRL", 14, Action::Keep},
    {C::NVGAMCTRL, "NVGAMCTRL", 14, Action::Keep},
    // Reads need the panel to drive a data line that this module's wiring
    // does not read back.
    {0x04, "RDDID", 0, Action::Read},
    {0x09, "RDDST", 0, Action::Read},
    {0x0A, "RDDPM", 0, Action::Read},
    {0x0B, "RDDMADCTL", 0, Action::Read},
    {0x0C, "RDDCOLMOD", 0, Action::Read},
    {0x0D, "RDDIM", 0, Action::Read},
    {0x0E, "RDDSM", 0, Action::Read},
    {0x0F, "RDDSDR", 0, Action::Read},
    {0x2E, "RAMRD", 0, Action::Read},
    {0xDA, "RDID1", 0, Action::Read},
    {0xDB, "RDID2", 0, Action::Read},
    {0xDC, "RDID3", 0, Action::Read},
};

// Any byte the table does not name: its data go with it, unreported.
const St7789::CommandInfo UNKNOWN = {0, "unknown", ANY, Action::NotModelled};

const St7789::CommandInfo *command_info(uint8_t code)
{
    static const auto index = [] {
        std::array<const St7789::CommandInfo *, 256> table{};
        for (const St7789::CommandInfo &c : COMMANDS)
            table[c.code] = &c;
        return table;
    }();
    return index[code];
}

const char *const MISUSE_NAMES[MISUSE_KINDS] = {
    "data with no command",
    "too many parameters",
    "pixel data outside a memory write",
    "half pixel left",
    "window start past end",
    "unknown command",
    "unsupported pixel format",
    "pixel outside memory",
    "read command",
    "not modelled",
};

bool is_memory_write(const St7789::CommandInfo *c)
{
    return c && (c->action == Action::MemoryWrite || c->action == Action::MemoryContinue);
}

// The interface format field of COLMOD: 0x5 is 16 bits a pixel.
bool sixteen_bits(uint8_t colmod) { return (colmod & 0x07) == 0x05; }

}  // namespace

const char *misuse_name(Misuse kind) { return MISUSE_NAMES[static_cast<int>(kind)]; }

St7789::St7789() : memory_(size_t(WIDTH) * HEIGHT, 0) { power_on_state(false); }

void St7789::set_lines(bool cs, bool dc, bool rst)
{
    cs_ = cs;
    dc_ = dc;
    if (rst != rst_) {
        rst_ = rst;
        if (!rst)
            hardware_reset();
        held_in_reset_ = !rst;
    }
}

uint8_t St7789::take(uint8_t byte, bool cs, bool dc, bool rst)
{
    take(&byte, 1, cs, dc, rst);
    return 0x00;
}

void St7789::take(const uint8_t *bytes, std::size_t count, bool cs, bool dc, bool rst)
{
    set_lines(cs, dc, rst);
    if (cs_ || held_in_reset_) {
        not_received_ += count;
        return;
    }
    received_ += count;
    std::size_t i = 0;
    while (i < count) {
        if (!dc_) {
            command(bytes[i++]);
        } else if (can_store_ && !half_pixel_ && count - i >= 2) {
            std::size_t used = store_run(bytes + i, count - i);
            if (used == 0)
                data(bytes[i++]);
            i += used;
        } else {
            data(bytes[i++]);
        }
    }
}

void St7789::set_backlight(double level)
{
    backlight_ = std::clamp(level, 0.0, 1.0);
    look_may_change();
}

uint16_t St7789::memory_pixel(int col, int row) const
{
    if (col < 0 || col >= WIDTH || row < 0 || row >= HEIGHT)
        return 0;
    return memory_[size_t(row) * WIDTH + size_t(col)];
}

bool St7789::glass_dark() const { return backlight_ <= 0.0 || asleep_ || !display_on_; }

uint16_t St7789::glass_pixel(int col, int row) const
{
    if (glass_dark())
        return 0x0000;
    uint16_t colour = memory_pixel(col, row);
    if (madctl_ & BGR)
        colour = static_cast<uint16_t>((colour & 0x07E0) | (colour >> 11) | ((colour & 0x1F) << 11));
    if (!inversion_on_)
        colour = static_cast<uint16_t>(~colour);
    return colour;
}

const std::vector<uint8_t> *St7789::kept(uint8_t command) const
{
    return kept_set_[command] ? &kept_[command] : nullptr;
}

uint64_t St7789::misuse_total() const
{
    uint64_t total = 0;
    for (uint64_t n : misuse_)
        total += n;
    return total;
}

// Hardware reset leaves the frame memory as it was (the datasheet's "no
// change"); only a power-up would leave it random, and ours starts black.
void St7789::hardware_reset() { power_on_state(false); }

void St7789::power_on_state(bool keep_format)
{
    const uint8_t madctl = madctl_, colmod = colmod_;
    asleep_ = true;
    display_on_ = false;
    inversion_on_ = false;
    partial_mode_ = false;
    madctl_ = keep_format ? madctl : 0x00;
    colmod_ = keep_format ? colmod : COLMOD_RESET;
    window_ = {0, WIDTH - 1, 0, HEIGHT - 1};
    for (int code = 0; code < 256; ++code) {
        if (keep_format && (code == MADCTL || code == COLMOD))
            continue;
        kept_set_[code] = false;
        kept_[code].clear();
    }
    current_ = nullptr;
    parameter_index_ = 0;
    misused_ = false;
    can_store_ = false;
    half_pixel_ = false;
    c_ = window_.xs;
    r_ = window_.ys;
    look_may_change();
}

void St7789::misuse(Misuse kind, const char *format, ...)
{
    ++misuse_[static_cast<int>(kind)];
    char detail[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    report(misuse_name(kind), "%s: %s: %s", label_, misuse_name(kind), detail);
}

// A data byte that goes nowhere: the first of the command counts as a
// misuse, the rest of the run only as refused bytes.
void St7789::refuse(Misuse kind, uint8_t byte)
{
    ++refused_;
    if (misused_)
        return;
    misused_ = true;
    const char *name = current_ ? current_->name : "none";
    switch (kind) {
    case Misuse::DataWithoutCommand:
        misuse(kind, "data byte 0x%02X before any command since reset; ignored", byte);
        break;
    case Misuse::TooManyParameters:
        misuse(kind, "%s takes %d, data byte 0x%02X ignored", name, current_->parameters, byte);
        break;
    default:
        misuse(kind, "data byte 0x%02X after %s, which takes no data; no memory write is open",
               byte, name);
        break;
    }
}

void St7789::command(uint8_t byte)
{
    if (is_memory_write(current_) && half_pixel_) {
        ++refused_;
        misuse(Misuse::HalfPixelLeft, "command 0x%02X ends %s after the first byte 0x%02X of a pixel",
               byte, current_->name, high_byte_);
    }
    half_pixel_ = false;
    can_store_ = false;
    misused_ = false;
    parameter_index_ = 0;
    const CommandInfo *info = command_info(byte);
    if (!info) {
        current_ = &UNKNOWN;
        misuse(Misuse::UnknownCommand, "command 0x%02X is not an ST7789 command; its data ignored", byte);
        return;
    }
    current_ = info;
    if (info->action != Action::MemoryWrite && info->action != Action::MemoryContinue &&
        info->action != Action::Read && info->action != Action::NotModelled) {
        kept_set_[byte] = true;
        // Positions not sent this time keep their values.
        if (kept_[byte].size() < size_t(info->parameters))
            kept_[byte].resize(size_t(info->parameters), 0);
    }
    switch (info->action) {
    case Action::SoftwareReset: power_on_state(true); current_ = info; break;
    case Action::SleepIn: asleep_ = true; break;
    case Action::SleepOut: asleep_ = false; break;
    case Action::PartialOn:
        partial_mode_ = true;
        misuse(Misuse::NotModelled, "PTLON: partial mode is not modelled; the whole glass stays lit");
        break;
    case Action::NormalOn: partial_mode_ = false; break;
    case Action::InversionOff: inversion_on_ = false; break;
    case Action::InversionOn: inversion_on_ = true; break;
    case Action::DisplayOff: display_on_ = false; break;
    case Action::DisplayOn: display_on_ = true; break;
    case Action::MemoryWrite: start_memory_write(true); break;
    case Action::MemoryContinue: start_memory_write(false); break;
    case Action::Read:
        misuse(Misuse::ReadCommand, "%s (0x%02X) reads from the panel, which this wiring does not; "
               "MISO stays 0x00", info->name, byte);
        break;
    default: break;
    }
    look_may_change();
}

void St7789::data(uint8_t byte)
{
    if (!current_) {
        refuse(Misuse::DataWithoutCommand, byte);
    } else if (is_memory_write(current_)) {
        pixel_byte(byte);
    } else if (current_ == &UNKNOWN || current_->action == Action::Read) {
        ++refused_;  // the command itself was reported
    } else if (parameter_index_ < current_->parameters) {
        parameter(byte);
    } else {
        refuse(current_->parameters == 0 ? Misuse::PixelDataOutsideMemoryWrite : Misuse::TooManyParameters,
               byte);
    }
}

// A controller applies each parameter as it arrives, so a command cut
// short has changed what it received and nothing more.
void St7789::parameter(uint8_t byte)
{
    const int index = parameter_index_++;
    kept_[current_->code][size_t(index)] = byte;
    const uint16_t pair = static_cast<uint16_t>(half_value_ << 8 | byte);
    half_value_ = byte;
    switch (current_->action) {
    case Action::ColumnSet:
        if (index == 1) window_.xs = pair;
        if (index == 3) window_.xe = pair;
        break;
    case Action::RowSet:
        if (index == 1) window_.ys = pair;
        if (index == 3) window_.ye = pair;
        break;
    case Action::AccessControl:
        madctl_ = byte;
        look_may_change();
        break;
    case Action::PixelFormat: colmod_ = byte; break;
    default: break;
    }
}

void St7789::start_memory_write(bool from_window_start)
{
    format_reported_ = false;
    outside_reported_ = false;
    const Window &w = window_;
    if (w.xs > w.xe || w.ys > w.ye) {
        misuse(Misuse::WindowStartPastEnd,
               "%s into columns %d..%d, rows %d..%d: a start lies past its end; nothing is stored",
               current_->name, w.xs, w.xe, w.ys, w.ye);
        return;
    }
    // WRMEMC goes on from where the counters stopped, unless they lie
    // outside the window that was set since (ours: then from its start).
    if (from_window_start || c_ < w.xs || c_ > w.xe || r_ < w.ys || r_ > w.ye) {
        c_ = w.xs;
        r_ = w.ys;
    }
    can_store_ = sixteen_bits(colmod_);
}

void St7789::pixel_byte(uint8_t byte)
{
    if (!can_store_) {
        ++refused_;
        const Window &w = window_;
        if (w.xs <= w.xe && w.ys <= w.ye && !format_reported_) {
            format_reported_ = true;
            misuse(Misuse::UnsupportedPixelFormat,
                   "COLMOD 0x%02X: only 16 bits a pixel (0x55 or 0x05) is modelled; pixel data ignored",
                   colmod_);
        }
        return;
    }
    if (!half_pixel_) {
        high_byte_ = byte;
        half_pixel_ = true;
        return;
    }
    half_pixel_ = false;
    store(static_cast<uint16_t>(high_byte_ << 8 | byte));
}

// Our rule for MADCTL's addressing bits, not checked against a panel: the
// counters walk the window; MX mirrors the column counter over its range
// and MY the row counter over its range; then MV exchanges them, so that
// the column counter addresses memory rows. Only 0x00 is what the program
// sends and what a datasheet confirms.
bool St7789::memory_address(int c, int r, int &col, int &row) const
{
    const bool exchange = madctl_ & MV;
    const int c_max = exchange ? HEIGHT - 1 : WIDTH - 1;
    const int r_max = exchange ? WIDTH - 1 : HEIGHT - 1;
    if (madctl_ & MX)
        c = c_max - c;
    if (madctl_ & MY)
        r = r_max - r;
    col = exchange ? r : c;
    row = exchange ? c : r;
    return col >= 0 && col < WIDTH && row >= 0 && row < HEIGHT;
}

void St7789::store(uint16_t colour)
{
    int col, row;
    if (memory_address(c_, r_, col, row)) {
        memory_[size_t(row) * WIDTH + size_t(col)] = colour;
        ++pixels_stored_;
        if (!glass_dark())
            ++generation_;
    } else {
        refused_ += 2;
        if (!outside_reported_) {
            outside_reported_ = true;
            misuse(Misuse::PixelOutsideMemory,
                   "pixel at counter column %d, row %d (MADCTL 0x%02X) lies outside the 240 x 320 memory; "
                   "not stored", c_, r_, madctl_);
        }
    }
    advance();
}

void St7789::advance()
{
    if (++c_ <= window_.xe)
        return;
    c_ = window_.xs;
    if (++r_ > window_.ye)
        r_ = window_.ys;
}

// The common case at speed: 16-bit pixels, straight addressing, a window
// inside the memory. Stores whole pixels up to the end of the window's
// row and returns the bytes used (0 when the case does not apply).
std::size_t St7789::store_run(const uint8_t *bytes, std::size_t count)
{
    const Window &w = window_;
    if ((madctl_ & (MX | MY | MV)) || w.xe >= WIDTH || w.ye >= HEIGHT)
        return 0;
    const std::size_t pixels = std::min(count / 2, std::size_t(w.xe - c_ + 1));
    uint16_t *to = &memory_[size_t(r_) * WIDTH + size_t(c_)];
    std::size_t k = 0;
    // Whole blocks of a fixed length, which the compiler turns into vector
    // loads, shifts and stores; the wire's pixels come high byte first.
    constexpr std::size_t BLOCK = 16;
    for (; k + BLOCK <= pixels; k += BLOCK) {
        uint16_t block[BLOCK];
        memcpy(block, bytes + 2 * k, sizeof block);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        for (uint16_t &pixel : block)
            pixel = static_cast<uint16_t>(pixel << 8 | pixel >> 8);
#endif
        memcpy(to + k, block, sizeof block);
    }
    for (; k < pixels; ++k)
        to[k] = static_cast<uint16_t>(bytes[2 * k] << 8 | bytes[2 * k + 1]);
    pixels_stored_ += pixels;
    if (!glass_dark())
        generation_ += pixels;
    c_ += int(pixels) - 1;
    advance();
    return 2 * pixels;
}

int St7789::look() const
{
    if (glass_dark())
        return 0;
    return 1 | (inversion_on_ ? 2 : 0) | ((madctl_ & BGR) ? 4 : 0);
}

void St7789::look_may_change()
{
    const int now = look();
    if (now != look_) {
        look_ = now;
        ++generation_;
    }
}

}  // namespace standin
