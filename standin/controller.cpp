#include "standin/controller.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "standin/report.h"

namespace standin {

// What a command does once its byte (and its parameters) arrived.
enum class Action {
    Nop, SoftwareReset, SleepIn, SleepOut, PartialOn, NormalOn, InversionOff, InversionOn,
    DisplayOff, DisplayOn, ColumnSet, RowSet, MemoryWrite, MemoryContinue, AccessControl,
    PixelFormat, Keep, NotModelled, Read,
};

constexpr int ANY = -1;  // a memory write (or a maker's command) takes any number of data bytes
constexpr int MAX_KEPT = 64;  // a maker's command's parameters kept

struct Controller::CommandInfo {
    uint8_t code;
    const char *name;
    int parameters;
    Action action;
};

namespace {

using C = Controller;
using Info = Controller::CommandInfo;

// The ST7789's commands, each with its count of parameters: the one
// controller known command by command, so that any other byte is reported.
const Info ST7789_COMMANDS[] = {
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

// What every MIPI DCS controller shares (the kernel's
// include/video/mipi_display.h names them). The rest of a controller's
// bytes are its maker's, whose tables we do not have: taken with whatever
// data follows and kept, never reported.
const Info DCS_COMMANDS[] = {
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
    {C::VSCSAD, "VSCSAD", 2, Action::Keep},
    {0x38, "IDMOFF", 0, Action::Keep},
    {0x39, "IDMON", 0, Action::Keep},
    {C::COLMOD, "COLMOD", 1, Action::PixelFormat},
    {C::WRMEMC, "RAMWRC", ANY, Action::MemoryContinue},
    {0x44, "TESCAN", 2, Action::Keep},
    {0x51, "WRDISBV", 1, Action::Keep},
    {0x53, "WRCTRLD", 1, Action::Keep},
    {0x55, "WRCACE", 1, Action::Keep},
    {0x5E, "WRCABCMB", 1, Action::Keep},
    {0x04, "RDDID", 0, Action::Read},
    {0x05, "RDNUMED", 0, Action::Read},
    {0x09, "RDDST", 0, Action::Read},
    {0x0A, "RDDPM", 0, Action::Read},
    {0x0B, "RDDMADCTL", 0, Action::Read},
    {0x0C, "RDDCOLMOD", 0, Action::Read},
    {0x0D, "RDDIM", 0, Action::Read},
    {0x0E, "RDDSM", 0, Action::Read},
    {0x0F, "RDDSDR", 0, Action::Read},
    {0x2E, "RAMRD", 0, Action::Read},
    {0x3E, "RAMRDC", 0, Action::Read},
    {0x45, "GSCAN", 0, Action::Read},
    {0x52, "RDDISBV", 0, Action::Read},
    {0x54, "RDCTRLD", 0, Action::Read},
    {0x56, "RDCABC", 0, Action::Read},
    {0x5F, "RDCABCMB", 0, Action::Read},
    {0xDA, "RDID1", 0, Action::Read},
    {0xDB, "RDID2", 0, Action::Read},
    {0xDC, "RDID3", 0, Action::Read},
};

// Any byte the ST7789's table does not name: its data go with it,
// unreported.
const Info UNKNOWN = {0, "unknown", ANY, Action::NotModelled};

using Index = std::array<const Info *, 256>;

Index index_of(const Info *first, const Info *last, const Info *otherwise)
{
    Index index;
    index.fill(otherwise);
    for (const Info *c = first; c != last; ++c)
        index[c->code] = c;
    return index;
}

// The maker's commands of a DCS controller, one entry for each byte so
// that a report names the byte's own command.
struct MakerCommands {
    std::array<Info, 256> info;
    std::array<char[8], 256> names;
    MakerCommands()
    {
        for (int code = 0; code < 256; ++code) {
            std::snprintf(names[size_t(code)], sizeof names[0], "0x%02X", code);
            info[size_t(code)] = {uint8_t(code), names[size_t(code)], ANY, Action::Keep};
        }
    }
};

const Index &st7789_index()
{
    static const Index index = index_of(std::begin(ST7789_COMMANDS), std::end(ST7789_COMMANDS), nullptr);
    return index;
}

const Index &dcs_index()
{
    static const MakerCommands maker;
    static const Index index = [] {
        Index i = index_of(std::begin(DCS_COMMANDS), std::end(DCS_COMMANDS), nullptr);
        for (int code = 0; code < 256; ++code)
            if (!i[size_t(code)])
                i[size_t(code)] = &maker.info[size_t(code)];
        return i;
    }();
    return index;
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
    "too soon after sleep out",
};

bool is_memory_write(const Info *c)
{
    return c && (c->action == Action::MemoryWrite || c->action == Action::MemoryContinue);
}

// The memory cell that counters (c, r) address under `madctl`: MV
// exchanges the counters, so that the column counter walks memory rows;
// then MX mirrors the memory's columns and MY its rows over the whole
// memory. That order is mipidsi's (its orientation.rs draws the memory
// mappings so), and it is what puts a 240 x 240 glass at row offset 80 of
// a 240 x 320 memory when turned half a turn (MX, MY), and at column
// offset 80 when turned three quarters (MV, MY), as the modules ask.
void cell_of(uint8_t madctl, int c, int r, int width, int height, int &col, int &row)
{
    col = madctl & C::MV ? r : c;
    row = madctl & C::MV ? c : r;
    if (madctl & C::MX)
        col = width - 1 - col;
    if (madctl & C::MY)
        row = height - 1 - row;
}

// The MADCTL under which rotation 0 addresses the glass: the row's, which
// holds the module's mounting.
uint8_t rotation_0_madctl(const lcd2inch::Model &m)
{
    return m.madctl[0];
}

int memory_width_of(const lcd2inch::Model &m) { return m.memory_width ? m.memory_width : m.width; }
int memory_height_of(const lcd2inch::Model &m) { return m.memory_height ? m.memory_height : m.height; }

// The colours a person sees, 8 bits a channel, of what the memory keeps:
// each channel widened by repeating its top bits, so that full scale stays
// full scale (0x1F -> 0xFF).
inline uint32_t rgb_of_565(uint32_t c)
{
    const uint32_t r = c >> 11, g = c >> 5 & 0x3F, b = c & 0x1F;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

inline uint32_t rgb_of_666(uint32_t c)
{
    const uint32_t r = c >> 12, g = c >> 6 & 0x3F, b = c & 0x3F;
    return (r << 2 | r >> 4) << 16 | (g << 2 | g >> 4) << 8 | (b << 2 | b >> 4);
}

// Three bytes of the wire as the 18 bits the memory keeps: each channel the
// top six bits of its byte.
inline uint32_t value_of_666(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red >> 2) << 12 | uint32_t(green >> 2) << 6 | uint32_t(blue >> 2);
}

}  // namespace

// Where the controllers differ.
struct Controller::Rules {
    const char *controller;  // as a row names it; null for every other
    const Index &(*commands)();
    // After SLPOUT the controller asks this long before the next command.
    unsigned sleep_out_wait_ms;
    // Whether a command inside that wait is misuse. The demo's own ST7789
    // module takes DISPON and a whole frame right after SLPOUT
    // (src/lcd_2inch.h), so on that controller it is not.
    bool wait_reported;
};

namespace {

// The 5 ms after SLPOUT are what the datasheets of the ST7789, the
// ILI9341 and the GC9A01 ask alike.
const Controller::Rules RULES[] = {
    {"ST7789", st7789_index, 5, false},
    {nullptr, dcs_index, 5, true},
};

const Controller::Rules *rules_for(const std::string &controller)
{
    for (const Controller::Rules &r : RULES)
        if (!r.controller || controller == r.controller)
            return &r;
    return &RULES[std::size(RULES) - 1];
}

}  // namespace

const char *misuse_name(Misuse kind) { return MISUSE_NAMES[static_cast<int>(kind)]; }

std::string module_problem(const lcd2inch::Model &m)
{
    const std::string name = m.name.empty() ? std::string("a module") : m.name;
    if (m.width == 0 || m.height == 0)
        return name + ": its glass has no size";
    const int width = memory_width_of(m), height = memory_height_of(m);
    const uint8_t bits = rotation_0_madctl(m);
    for (int corner = 0; corner < 4; ++corner) {
        const int x = corner & 1 ? m.width - 1 : 0, y = corner & 2 ? m.height - 1 : 0;
        int col, row;
        cell_of(bits, m.offsets[0].x + x, m.offsets[0].y + y, width, height, col, row);
        if (col < 0 || col >= width || row < 0 || row >= height) {
            char why[200];
            std::snprintf(why, sizeof why,
                          ": its %d x %d glass at column %d, row %d (MADCTL 0x%02X) does not lie inside its "
                          "%d x %d memory",
                          m.width, m.height, m.offsets[0].x, m.offsets[0].y, bits, width, height);
            return name + why;
        }
    }
    return "";
}

Controller::Controller() : Controller(lcd2inch::default_model()) {}

Controller::Controller(const lcd2inch::Model &model)
    : model_(model),
      rules_(rules_for(model.controller)),
      memory_width_(memory_width_of(model)),
      memory_height_(memory_height_of(model)),
      pixel_bytes_(model.wire == lcd2inch::Wire_pixels::rgb666 ? 3 : 2)
{
    const std::string problem = module_problem(model);
    if (!problem.empty())
        throw std::invalid_argument(problem);
    const size_t cells = size_t(memory_width_) * size_t(memory_height_);
    if (pixel_bytes_ == 2)
        memory_.assign(cells, 0);
    else
        memory666_.assign(cells, 0);
    // Glass pixel (x, y) is where rotation 0 sends canvas pixel (x, y):
    // the row's offset and MADCTL say where the glass lies and how it is
    // turned, mirrored or mounted, as a person holding it upright sees it.
    const uint8_t bits = rotation_0_madctl(model);
    const int ox = model.offsets[0].x, oy = model.offsets[0].y;
    int col, row;
    cell_of(bits, ox, oy, memory_width_, memory_height_, origin_col_, origin_row_);
    cell_of(bits, ox + 1, oy, memory_width_, memory_height_, col, row);
    x_step_col_ = col - origin_col_;
    x_step_row_ = row - origin_row_;
    cell_of(bits, ox, oy + 1, memory_width_, memory_height_, col, row);
    y_step_col_ = col - origin_col_;
    y_step_row_ = row - origin_row_;
    power_on_state(false);
}

void Controller::set_lines(bool cs, bool dc, bool rst)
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

uint8_t Controller::take(uint8_t byte, bool cs, bool dc, bool rst)
{
    take(&byte, 1, cs, dc, rst);
    return 0x00;
}

void Controller::take(const uint8_t *bytes, std::size_t count, bool cs, bool dc, bool rst)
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
        } else if (can_store_ && partial_ == 0 && count - i >= size_t(pixel_bytes_)) {
            std::size_t used = store_run(bytes + i, count - i);
            if (used == 0)
                data(bytes[i++]);
            i += used;
        } else {
            data(bytes[i++]);
        }
    }
}

void Controller::set_backlight(double level)
{
    backlight_ = std::clamp(level, 0.0, 1.0);
    look_may_change();
}

void Controller::pass_time(uint64_t ms) { wake_left_ms_ -= std::min(ms, wake_left_ms_); }

uint16_t Controller::memory_pixel(int col, int row) const
{
    if (col < 0 || col >= memory_width_ || row < 0 || row >= memory_height_)
        return 0;
    const size_t at = size_t(row) * size_t(memory_width_) + size_t(col);
    if (pixel_bytes_ == 2)
        return memory_[at];
    const uint32_t c = memory666_[at];
    return static_cast<uint16_t>((c >> 13) << 11 | (c >> 6 & 0x3F) << 5 | (c & 0x3F) >> 1);
}

uint32_t Controller::memory_rgb666(int col, int row) const
{
    if (col < 0 || col >= memory_width_ || row < 0 || row >= memory_height_)
        return 0;
    const size_t at = size_t(row) * size_t(memory_width_) + size_t(col);
    if (pixel_bytes_ == 3)
        return memory666_[at];
    const uint32_t c = memory_[at], r = c >> 11, g = c >> 5 & 0x3F, b = c & 0x1F;
    return (r << 1 | r >> 4) << 12 | g << 6 | (b << 1 | b >> 4);
}

bool Controller::glass_dark() const { return backlight_ <= 0.0 || asleep_ || !display_on_; }

void Controller::glass_cell(int x, int y, int &col, int &row) const
{
    col = origin_col_ + x * x_step_col_ + y * y_step_col_;
    row = origin_row_ + x * x_step_row_ + y * y_step_row_;
}

uint32_t Controller::glass_rgb(int x, int y) const
{
    const int w = model_.width, h = model_.height;
    if (x < 0 || x >= w || y < 0 || y >= h)
        return 0;
    if (model_.round) {
        // Inside the ellipse through the glass's edges, measured from the
        // pixels' centres.
        const int64_t dx = 2 * x + 1 - w, dy = 2 * y + 1 - h;
        if (dx * dx * h * h + dy * dy * w * w > int64_t(w) * w * h * h)
            return BEZEL;
    }
    if (glass_dark())
        return 0;
    int col, row;
    glass_cell(x, y, col, row);
    const size_t at = size_t(row) * size_t(memory_width_) + size_t(col);
    uint32_t colour = pixel_bytes_ == 2 ? rgb_of_565(memory_[at]) : rgb_of_666(memory666_[at]);
    if (bool(madctl_ & BGR) != (model_.colour_order == lcd2inch::Colour_order::bgr))
        colour = (colour & 0x00FF00) | colour >> 16 | (colour & 0xFF) << 16;
    if (inversion_on_ != model_.inverted)
        colour ^= 0xFFFFFF;
    return colour;
}

uint16_t Controller::glass_pixel(int x, int y) const
{
    const uint32_t c = glass_rgb(x, y);
    return static_cast<uint16_t>((c >> 19 & 0x1F) << 11 | (c >> 10 & 0x3F) << 5 | (c >> 3 & 0x1F));
}

const std::vector<uint8_t> *Controller::kept(uint8_t command) const
{
    return kept_set_[command] ? &kept_[command] : nullptr;
}

uint64_t Controller::misuse_total() const
{
    uint64_t total = 0;
    for (uint64_t n : misuse_)
        total += n;
    return total;
}

// Hardware reset leaves the frame memory as it was (the datasheet's "no
// change"); only a power-up would leave it random, and ours starts black.
void Controller::hardware_reset() { power_on_state(false); }

void Controller::power_on_state(bool keep_format)
{
    const uint8_t madctl = madctl_, colmod = colmod_;
    asleep_ = true;
    wake_left_ms_ = 0;
    display_on_ = false;
    inversion_on_ = false;
    partial_mode_ = false;
    madctl_ = keep_format ? madctl : 0x00;
    colmod_ = keep_format ? colmod : COLMOD_RESET;
    window_ = {0, memory_width_ - 1, 0, memory_height_ - 1};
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
    partial_ = 0;
    c_ = window_.xs;
    r_ = window_.ys;
    look_may_change();
}

void Controller::misuse(Misuse kind, const char *format, ...)
{
    ++misuse_[static_cast<int>(kind)];
    char detail[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    report(misuse_name(kind), "%s: %s: %s", label_.c_str(), misuse_name(kind), detail);
}

// A data byte that goes nowhere: the first of the command counts as a
// misuse, the rest of the run only as refused bytes.
void Controller::refuse(Misuse kind, uint8_t byte)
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

void Controller::command(uint8_t byte)
{
    if (is_memory_write(current_) && partial_ > 0) {
        refused_ += uint64_t(partial_);
        if (pixel_bytes_ == 2)
            misuse(Misuse::HalfPixelLeft, "command 0x%02X ends %s after the first byte 0x%02X of a pixel", byte,
                   current_->name, pixel_[0]);
        else
            misuse(Misuse::HalfPixelLeft, "command 0x%02X ends %s after %d of a pixel's 3 bytes", byte,
                   current_->name, partial_);
    }
    partial_ = 0;
    can_store_ = false;
    misused_ = false;
    parameter_index_ = 0;
    if (waking() && rules_->wait_reported)
        misuse(Misuse::TooSoonAfterSleepOut,
               "command 0x%02X inside the %u ms the %s asks after SLPOUT before the next; carried out", byte,
               rules_->sleep_out_wait_ms, model_.controller.c_str());
    const CommandInfo *info = rules_->commands()[byte];
    if (!info) {
        current_ = &UNKNOWN;
        misuse(Misuse::UnknownCommand, "command 0x%02X is not an %s command; its data ignored", byte,
               model_.controller.c_str());
        return;
    }
    current_ = info;
    if (info->action != Action::MemoryWrite && info->action != Action::MemoryContinue &&
        info->action != Action::Read && info->action != Action::NotModelled) {
        kept_set_[byte] = true;
        // Positions not sent this time keep their values.
        if (info->parameters != ANY && kept_[byte].size() < size_t(info->parameters))
            kept_[byte].resize(size_t(info->parameters), 0);
    }
    switch (info->action) {
    case Action::SoftwareReset: power_on_state(true); current_ = info; break;
    case Action::SleepIn: asleep_ = true; wake_left_ms_ = 0; break;
    case Action::SleepOut:
        if (asleep_)
            wake_left_ms_ = rules_->sleep_out_wait_ms;
        asleep_ = false;
        break;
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

void Controller::data(uint8_t byte)
{
    if (!current_) {
        refuse(Misuse::DataWithoutCommand, byte);
    } else if (is_memory_write(current_)) {
        pixel_byte(byte);
    } else if (current_ == &UNKNOWN || current_->action == Action::Read) {
        ++refused_;  // the command itself was reported
    } else if (current_->parameters == ANY || parameter_index_ < current_->parameters) {
        parameter(byte);
    } else {
        refuse(current_->parameters == 0 ? Misuse::PixelDataOutsideMemoryWrite : Misuse::TooManyParameters,
               byte);
    }
}

// A controller applies each parameter as it arrives, so a command cut
// short has changed what it received and nothing more.
void Controller::parameter(uint8_t byte)
{
    const int index = parameter_index_++;
    std::vector<uint8_t> &kept = kept_[current_->code];
    // A maker's command takes a few parameters; a stream of data after one
    // is a program's slip, taken but not hoarded.
    if (kept.size() <= size_t(index) && index < MAX_KEPT)
        kept.resize(size_t(index) + 1, 0);
    if (index < int(kept.size()))
        kept[size_t(index)] = byte;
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

void Controller::start_memory_write(bool from_window_start)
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
    // COLMOD's low field is the serial interface's format: 5 for 16 bits,
    // 6 for 18.
    can_store_ = (colmod_ & 0x07) == (pixel_bytes_ == 3 ? 0x06 : 0x05);
}

void Controller::pixel_byte(uint8_t byte)
{
    if (!can_store_) {
        ++refused_;
        const Window &w = window_;
        if (w.xs <= w.xe && w.ys <= w.ye && !format_reported_) {
            format_reported_ = true;
            if (pixel_bytes_ == 2)
                misuse(Misuse::UnsupportedPixelFormat,
                       "COLMOD 0x%02X: only 16 bits a pixel (0x55 or 0x05) is modelled; pixel data ignored",
                       colmod_);
            else
                misuse(Misuse::UnsupportedPixelFormat,
                       "COLMOD 0x%02X: this module takes only 18 bits a pixel (0x66 or 0x06); pixel data "
                       "ignored",
                       colmod_);
        }
        return;
    }
    pixel_[partial_++] = byte;
    if (partial_ < pixel_bytes_)
        return;
    partial_ = 0;
    store(pixel_bytes_ == 2 ? uint32_t(pixel_[0]) << 8 | pixel_[1] : value_of_666(pixel_[0], pixel_[1], pixel_[2]));
}

bool Controller::memory_address(int c, int r, int &col, int &row) const
{
    cell_of(madctl_, c, r, memory_width_, memory_height_, col, row);
    return col >= 0 && col < memory_width_ && row >= 0 && row < memory_height_;
}

void Controller::store(uint32_t value)
{
    int col, row;
    if (memory_address(c_, r_, col, row)) {
        const size_t at = size_t(row) * size_t(memory_width_) + size_t(col);
        if (pixel_bytes_ == 2)
            memory_[at] = static_cast<uint16_t>(value);
        else
            memory666_[at] = value;
        ++pixels_stored_;
        if (!glass_dark())
            ++generation_;
    } else {
        refused_ += uint64_t(pixel_bytes_);
        if (!outside_reported_) {
            outside_reported_ = true;
            misuse(Misuse::PixelOutsideMemory,
                   "pixel at counter column %d, row %d (MADCTL 0x%02X) lies outside the %d x %d memory; "
                   "not stored", c_, r_, madctl_, memory_width_, memory_height_);
        }
    }
    advance();
}

void Controller::advance()
{
    if (++c_ <= window_.xe)
        return;
    c_ = window_.xs;
    if (++r_ <= window_.ye)
        return;
    r_ = window_.ys;
    const int64_t area = int64_t(window_.xe - window_.xs + 1) * int64_t(window_.ye - window_.ys + 1);
    if (area >= int64_t(model_.width) * int64_t(model_.height))
        ++frames_filled_;
}

// The common case at speed: whole pixels up to the end of the window's
// row, when that stretch lies in the memory, under any MADCTL. Returns the
// bytes used (0 when the case does not apply).
std::size_t Controller::store_run(const uint8_t *bytes, std::size_t count)
{
    const std::size_t pixels = std::min(count / size_t(pixel_bytes_), std::size_t(window_.xe - c_ + 1));
    int col, row, last_col, last_row;
    if (pixels == 0 || !memory_address(c_, r_, col, row) ||
        !memory_address(c_ + int(pixels) - 1, r_, last_col, last_row))
        return 0;
    // Along a window row the column counter moves one memory column, or
    // with MV one memory row, the way MX or MY turn it: the step from one
    // pixel's cell to the next's.
    int next_col, next_row;
    cell_of(madctl_, c_ + 1, r_, memory_width_, memory_height_, next_col, next_row);
    const std::ptrdiff_t step = std::ptrdiff_t(next_row - row) * memory_width_ + (next_col - col);
    const size_t at = size_t(row) * size_t(memory_width_) + size_t(col);
    std::size_t k = 0;
    if (pixel_bytes_ == 3) {
        uint32_t *to = &memory666_[at];
        for (; k < pixels; ++k)
            to[std::ptrdiff_t(k) * step] = value_of_666(bytes[3 * k], bytes[3 * k + 1], bytes[3 * k + 2]);
    } else {
        uint16_t *to = &memory_[at];
        if (step == 1) {
            // Whole blocks of a fixed length, which the compiler turns into
            // vector loads, shifts and stores; the wire's pixels come high
            // byte first.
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
        }
        for (; k < pixels; ++k)
            to[std::ptrdiff_t(k) * step] = static_cast<uint16_t>(bytes[2 * k] << 8 | bytes[2 * k + 1]);
    }
    pixels_stored_ += pixels;
    if (!glass_dark())
        generation_ += pixels;
    c_ += int(pixels) - 1;
    advance();
    return size_t(pixel_bytes_) * pixels;
}

int Controller::look() const
{
    if (glass_dark())
        return 0;
    return 1 | (inversion_on_ ? 2 : 0) | ((madctl_ & BGR) ? 4 : 0);
}

void Controller::look_may_change()
{
    const int now = look();
    if (now != look_) {
        look_ = now;
        ++generation_;
    }
}

}  // namespace standin
