#include "standin/vcd.h"
#include "lcd_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "standin/controller.h"
#include "standin/output_file.h"
#include "standin/report.h"

namespace standin {
namespace {

// CE0's module's lines and the bus come first, as a capture of one module
// has always had them; the second module's lines follow.
enum Line { CS, CLK, MOSI, MISO, DC, RST, BL, CS1, DC1, RST1, BL1, LINES };
constexpr int ONE_MODULE_LINES = BL + 1;

// The analyser's channels: their names with one module and with two, and
// their identifiers.
const struct {
    const char *one;
    const char *two;
    char id;
} CHANNELS[LINES] = {
    {"cs", "cs0", '!'}, {"clk", "clk", '"'}, {"mosi", "mosi", '#'}, {"miso", "miso", '$'},
    {"dc", "dc0", '%'}, {"rst", "rst0", '&'}, {"bl", "bl0", '\''},
    {nullptr, "cs1", ')'}, {nullptr, "dc1", '*'}, {nullptr, "rst1", '+'}, {nullptr, "bl1", ','},
};
// The order a viewer lists them in: with one module as they stand, with two
// the chip selects first, then the bus, then each line of both modules.
constexpr Line ONE_MODULE_ORDER[ONE_MODULE_LINES] = {CS, CLK, MOSI, MISO, DC, RST, BL};
constexpr Line TWO_MODULE_ORDER[LINES] = {CS, CS1, CLK, MOSI, MISO, DC, DC1, RST, RST1, BL, BL1};

// Each module's lines, and the channel of its backlight's level.
const struct {
    Line cs, dc, rst, bl;
    const char *level_one, *level_two;
    char level_id;
} MODULE_LINES[CHIP_SELECTS] = {
    {CS, DC, RST, BL, "bl_level", "bl0_level", '('},
    {CS1, DC1, RST1, BL1, nullptr, "bl1_level", '-'},
};
constexpr int BOTH = (1 << CHIP_SELECTS) - 1;

constexpr uint64_t NEVER = UINT64_MAX;
constexpr uint64_t NS_PER_MS = 1000000;
// Until the program sets up SPI, the unit is that of its 4 MHz.
constexpr int DEFAULT_SPEED = 4000000;
// wiringPi's soft PWM steps every 100 us: a period is the range's steps,
// high for the value's.
constexpr uint64_t PWM_STEP_NS = 100000;
// Room kept for the closing timestamp.
constexpr uint64_t END_RESERVE = 32;

int line_of_pin(int pin)
{
    const int cs = module_of_pin(pin);
    if (cs < 0)
        return -1;
    const ModulePins &p = MODULE_PINS[cs];
    const auto &lines = MODULE_LINES[cs];
    return pin == p.cs ? lines.cs : pin == p.dc ? lines.dc : pin == p.rst ? lines.rst : lines.bl;
}

class VcdCapture : public Observer {
public:
    VcdCapture(FILE *file, const std::string &path, const Settings &s)
        : file_(file), path_(path), span_(s.vcd_span), limit_(s.vcd_limit),
          start_(std::chrono::steady_clock::now())
    {
    }

    void call(const Event &e) override;
    void module_frame(int chip_select, uint64_t number, const Controller &) override;
    void module_attached(int chip_select) override;
    void finish() override
    {
        if (file_)
            end(activity_time(BOTH));
    }
    bool failed() const override { return failed_; }

private:
    // Time on the wire, in nanoseconds from the first board call.
    uint64_t real_ns() const
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start_).count());
    }
    uint64_t now() const
    {
        const bool virtual_time = current_settings().virtual_time;
        return virtual_time ? free_ns_ : std::max(free_ns_, real_ns());
    }
    uint64_t activity_time(int modules);
    void settle(int modules);
    uint64_t half_period_ns(int speed) const;

    void change(uint64_t ns, const std::string &text);
    void set(uint64_t ns, int line, int level);
    void set_backlight_level(int cs, uint64_t ns, double level);
    std::string header_text() const;
    void write_header(int speed);
    void widen();
    bool commit();

    void pin_changed(int pin, int level);
    void transfer(const Event &e);
    bool span_ends_before(uint8_t byte, const Event &e);
    void pwm_restart(int cs, uint64_t ns);
    void pwm_until(uint64_t ns);
    void end(uint64_t ns);
    void end_at_limit();
    void stop_on_error();
    void close_file();

    FILE *file_;
    bool failed_ = false;
    std::string path_;
    VcdSpan span_;
    uint64_t limit_;
    std::chrono::steady_clock::time_point start_;

    uint64_t unit_ns_ = 500000000 / DEFAULT_SPEED;
    bool header_ = false;
    bool two_ = false;               // the second module's lines are in the capture
    int header_speed_ = DEFAULT_SPEED;
    std::size_t header_size_ = 0;    // the header's bytes at the file's start
    struct Early {
        uint64_t ns;
        std::string text;
    };
    std::vector<Early> early_;  // changes before the unit was known
    std::string chunk_;         // changes not yet in the file
    uint64_t stamp_ = NEVER, committed_stamp_ = 0;
    uint64_t written_ = 0;

    int level_[LINES] = {};
    double backlight_level_[CHIP_SELECTS] = {};
    uint64_t free_ns_ = 0;        // the earliest moment of the bus's next activity
    // On virtual time, each module's own: the end of its last activity and
    // the waits of its program since.
    uint64_t clock_ns_[CHIP_SELECTS] = {};
    int speed_[2] = {DEFAULT_SPEED, DEFAULT_SPEED};

    bool memory_write_[CHIP_SELECTS] = {};  // the last command received was RAMWR or WRMEMC
    uint64_t bytes_ = 0;

    struct Pwm {
        int range = 0, value = 0;
        uint64_t edge_ns = NEVER;
        int edge_level = 0;
    };
    Pwm pwm_[CHIP_SELECTS];
};

// A line change or a transfer starts one unit after what went before on
// the bus, and after the wait its module's program asked for: with two
// threads on virtual time, one module's waits do not hold up the other's
// lines, but the bus stays one.
uint64_t VcdCapture::activity_time(int modules)
{
    uint64_t t = free_ns_;
    if (current_settings().virtual_time) {
        for (int cs = 0; cs < CHIP_SELECTS; ++cs)
            if (modules & ce_bit(cs))
                t = std::max(t, clock_ns_[cs]);
    } else {
        t = std::max(t, real_ns());
    }
    return (t + unit_ns_ - 1) / unit_ns_ * unit_ns_;
}

// The modules' activity has ended where the bus is free again.
void VcdCapture::settle(int modules)
{
    for (int cs = 0; cs < CHIP_SELECTS; ++cs)
        if (modules & ce_bit(cs))
            clock_ns_[cs] = free_ns_;
}

uint64_t VcdCapture::half_period_ns(int speed) const
{
    const uint64_t half = uint64_t(std::llround(500000000.0 / speed));
    const uint64_t units = std::max<uint64_t>(1, (half + unit_ns_ / 2) / unit_ns_);
    return units * unit_ns_;
}

void VcdCapture::change(uint64_t ns, const std::string &text)
{
    if (!header_) {
        early_.push_back({ns, text});
        return;
    }
    const uint64_t stamp = std::max(ns / unit_ns_, stamp_ == NEVER ? 0 : stamp_);
    if (stamp != stamp_)
        chunk_ += "#" + std::to_string(stamp) + "\n";
    stamp_ = stamp;
    chunk_ += text;
}

void VcdCapture::set(uint64_t ns, int line, int level)
{
    if (level_[line] == level)
        return;
    level_[line] = level;
    change(ns, std::string(1, char('0' + level)) + CHANNELS[line].id + "\n");
}

void VcdCapture::set_backlight_level(int cs, uint64_t ns, double level)
{
    if (level == backlight_level_[cs])
        return;
    backlight_level_[cs] = level;
    char text[40];
    std::snprintf(text, sizeof text, "r%.6g %c\n", level, MODULE_LINES[cs].level_id);
    change(ns, text);
}

std::string VcdCapture::header_text() const
{
    const auto pins = [](const char *suffix, const ModulePins &p) {
        const std::string s = suffix;
        return "cs" + s + " " + std::to_string(p.cs) + ", dc" + s + " " + std::to_string(p.dc) + ", rst" + s + " " +
               std::to_string(p.rst) + ", bl" + s + " " + std::to_string(p.bl);
    };
    std::string h = "$version lcdsim $end\n";
    if (two_)
        h += "$comment two modules on one SPI bus, in wiringPi's pins: CE0's " + pins("0", MODULE_PINS[0]) +
             "; CE1's " + pins("1", MODULE_PINS[1]);
    else
        h += "$comment the panel's header in wiringPi's pins: " + pins("", MODULE_PINS[0]);
    h += "; SPI at " + std::to_string(header_speed_) + " Hz, mode 0, MSB first; miso is never driven $end\n";
    h += "$timescale " + std::to_string(unit_ns_) + " ns $end\n";
    h += "$scope module lcd $end\n";
    const Line *order = two_ ? TWO_MODULE_ORDER : ONE_MODULE_ORDER;
    const int lines = two_ ? LINES : ONE_MODULE_LINES;
    const int modules = two_ ? CHIP_SELECTS : 1;
    for (int i = 0; i < lines; ++i) {
        const auto &c = CHANNELS[order[i]];
        h += std::string("$var wire 1 ") + c.id + " " + (two_ ? c.two : c.one) + " $end\n";
    }
    for (int cs = 0; cs < modules; ++cs) {
        const auto &m = MODULE_LINES[cs];
        h += std::string("$var real 64 ") + m.level_id + " " + (two_ ? m.level_two : m.level_one) + " $end\n";
    }
    h += "$upscope $end\n$enddefinitions $end\n#0\n";
    // Every line starts low, as the board's outputs do, but CE1's chip
    // select: no module listens there until the second one comes.
    for (int i = 0; i < lines; ++i)
        h += std::string(order[i] == CS1 ? "1" : "0") + CHANNELS[order[i]].id + "\n";
    for (int cs = 0; cs < modules; ++cs)
        h += std::string("r0 ") + MODULE_LINES[cs].level_id + "\n";
    return h;
}

// The unit is half the clock period of the first SPI set-up, so that the
// header waits for it; what changed before is written after it.
void VcdCapture::write_header(int speed)
{
    unit_ns_ = std::max<uint64_t>(1, uint64_t(std::llround(500000000.0 / speed)));
    header_ = true;
    header_speed_ = speed;
    const std::string h = header_text();
    header_size_ = h.size();
    stamp_ = committed_stamp_ = 0;
    chunk_ = h;
    for (const Early &e : early_)
        change(e.ns, e.text);
    early_.clear();
    if (!commit())
        end_at_limit();
}

// The second module came after the header was written: the header is
// written again with its lines, and what followed it moved on to make
// room, from the end backwards so that nothing is overwritten before it
// moved. Its lines were low until now, as the new header says.
void VcdCapture::widen()
{
    if (!commit()) {
        end_at_limit();
        return;
    }
    if (!file_)
        return;
    const std::string h = header_text();
    const uint64_t room = h.size() - header_size_;
    if (written_ + room + END_RESERVE > limit_) {
        end_at_limit();
        return;
    }
    if (std::fflush(file_) != 0) {
        stop_on_error();
        return;
    }
    const int fd = fileno(file_);
    std::vector<char> block(1 << 20);
    uint64_t end = written_;
    while (end > header_size_) {
        const std::size_t n = std::size_t(std::min<uint64_t>(block.size(), end - header_size_));
        end -= n;
        if (pread(fd, block.data(), n, off_t(end)) != ssize_t(n) ||
            pwrite(fd, block.data(), n, off_t(end + room)) != ssize_t(n)) {
            stop_on_error();
            return;
        }
    }
    if (pwrite(fd, h.data(), h.size(), 0) != ssize_t(h.size()) || std::fseek(file_, 0, SEEK_END) != 0) {
        stop_on_error();
        return;
    }
    written_ += room;
    header_size_ = h.size();
}

bool VcdCapture::commit()
{
    if (!file_)
        return true;  // stopped by a failed write
    if (written_ + chunk_.size() + END_RESERVE > limit_)
        return false;
    if (std::fwrite(chunk_.data(), 1, chunk_.size(), file_) != chunk_.size()) {
        stop_on_error();
        return true;  // not the limit: the file is closed, and file_ null
    }
    written_ += chunk_.size();
    chunk_.clear();
    committed_stamp_ = stamp_;
    return true;
}

void VcdCapture::call(const Event &e)
{
    if (!file_)
        return;
    switch (e.call) {
    case Call::SpiSetup:
        if (e.result == 0 && e.channel >= 0 && e.channel < 2) {
            speed_[e.channel] = e.value;
            if (!header_)
                write_header(e.value);
        }
        break;
    case Call::DigitalWrite: {
        const int cs = module_of_pin(e.pin);
        if (cs < 0 || (cs > 0 && !two_))
            break;
        if (e.pin == MODULE_PINS[cs].bl && pwm_[cs].range > 0)
            break;  // the soft PWM drives the pin
        // With two modules and the controller driving the chip selects,
        // the program's writes to them do not reach the lines.
        if (two_ && e.pin == MODULE_PINS[cs].cs && current_settings().cs_follows_transfer)
            break;
        pin_changed(e.pin, e.value != 0);
        break;
    }
    case Call::Transfer:
        if (e.result > 0)
            transfer(e);
        break;
    case Call::PwmCreate: {
        const int cs = module_of_pin(e.pin);
        if (e.result == 0 && cs >= 0 && (cs == 0 || two_) && e.pin == MODULE_PINS[cs].bl) {
            pwm_[cs].range = e.range;
            pwm_[cs].value = std::clamp(e.value, 0, e.range);
            pwm_restart(cs, activity_time(ce_bit(cs)));
        }
        break;
    }
    case Call::PwmWrite: {
        const int cs = module_of_pin(e.pin);
        if (cs >= 0 && (cs == 0 || two_) && e.pin == MODULE_PINS[cs].bl && pwm_[cs].range > 0) {
            pwm_[cs].value = std::clamp(e.value, 0, pwm_[cs].range);
            pwm_restart(cs, activity_time(ce_bit(cs)));
        }
        break;
    }
    case Call::Delay:
        for (int cs = 0; cs < CHIP_SELECTS; ++cs)
            if ((e.ce >= 0 ? e.ce : ce_bit(0)) & ce_bit(cs))
                clock_ns_[cs] += uint64_t(e.value) * NS_PER_MS;
        if (std::fflush(file_) != 0)
            stop_on_error();
        break;
    default:
        break;
    }
}

void VcdCapture::module_frame(int, uint64_t number, const Controller &)
{
    if (file_ && span_.kind == VcdSpan::Frames && number >= span_.count)
        end(now());
}

void VcdCapture::module_attached(int chip_select)
{
    if (chip_select != 1 || two_)
        return;
    two_ = true;
    level_[CS1] = 1;
    if (!file_)
        return;
    if (header_)
        widen();
    if (!file_)
        return;
    // From here CE1's chip select is its pin, low as every untouched pin,
    // or with the controller driving them both rest high, now that there
    // are two to tell apart.
    const uint64_t t = activity_time(BOTH);
    pwm_until(t);
    if (current_settings().cs_follows_transfer)
        set(t, CS, 1);
    else
        set(t, CS1, 0);
    free_ns_ = t + unit_ns_;
    settle(BOTH);
    if (header_ && !commit())
        end_at_limit();
}

void VcdCapture::pin_changed(int pin, int level)
{
    const int line = line_of_pin(pin);
    if (level_[line] == level)
        return;
    const int cs = module_of_pin(pin);
    const uint64_t t = activity_time(ce_bit(cs));
    pwm_until(t);
    set(t, line, level);
    if (line == MODULE_LINES[cs].bl)
        set_backlight_level(cs, t, level);
    free_ns_ = t + unit_ns_;
    settle(ce_bit(cs));
    if (header_ && !commit())
        end_at_limit();
}

// The default span stops where the first frame's pixels begin: at a data
// byte that a panel receives while a memory write is open. (A bytes:N
// span stops after the Nth byte, in transfer.) CE0's lines come with the
// transfer; CE1's data/command and reset are as the capture has them.
bool VcdCapture::span_ends_before(uint8_t byte, const Event &e)
{
    const int modules = two_ ? CHIP_SELECTS : 1;
    bool received[CHIP_SELECTS] = {}, dc[CHIP_SELECTS] = {};
    for (int cs = 0; cs < modules; ++cs) {
        const bool selected = two_ && e.ce >= 0 ? (e.ce & ce_bit(cs)) != 0 : cs == 0 && !e.cs;
        received[cs] = selected && (cs == 0 ? e.rst : level_[RST1] != 0);
        dc[cs] = cs == 0 ? e.dc : level_[DC1] != 0;
        if (span_.kind == VcdSpan::Setup && received[cs] && dc[cs] && memory_write_[cs])
            return true;
    }
    for (int cs = 0; cs < modules; ++cs)
        if (received[cs] && !dc[cs])
            memory_write_[cs] = byte == Controller::RAMWR || byte == Controller::WRMEMC;
    return false;
}

// Mode 0: the data changes as the clock falls, the panel samples as it
// rises; eight rises a byte, the most significant bit first.
void VcdCapture::transfer(const Event &e)
{
    if (!header_)
        write_header(DEFAULT_SPEED);
    if (!file_)
        return;
    const int channel = e.channel == 1 ? 1 : 0;
    const int modules = !two_ ? ce_bit(0) : e.ce > 0 ? e.ce : ce_bit(channel);
    const uint64_t half = half_period_ns(speed_[channel]);
    const uint64_t start = activity_time(modules);
    uint64_t t = start;
    // Driven by the controller, the channel's chip select falls a unit
    // before the first clock and rises a unit after the last.
    const bool controller = two_ && current_settings().cs_follows_transfer;
    const int select = MODULE_LINES[channel].cs;
    if (controller) {
        pwm_until(t);
        set(t, select, 0);
        t += unit_ns_;
    }
    bool span_over = false;
    for (uint8_t byte : e.bytes) {
        if (span_ends_before(byte, e)) {
            span_over = true;
            break;
        }
        for (int bit = 7; bit >= 0; --bit) {
            pwm_until(t);
            set(t, CLK, 0);
            set(t, MOSI, (byte >> bit) & 1);
            set(t + half, CLK, 1);
            t += 2 * half;
        }
        ++bytes_;
        if (!commit()) {
            end_at_limit();
            return;
        }
        if (!file_)
            return;
        if (span_.kind == VcdSpan::Bytes && bytes_ >= span_.count) {
            span_over = true;
            break;
        }
    }
    pwm_until(t);
    set(t, CLK, 0);
    if (controller) {
        t += unit_ns_;
        set(t, select, 1);
    }
    free_ns_ = t + unit_ns_;
    settle(modules);
    if (span_over)
        end(free_ns_);
    else if (!commit())
        end_at_limit();
}

// A new value starts a new period at once (wiringPi's own thread takes it
// at its next period, at most range x 100 us later).
void VcdCapture::pwm_restart(int cs, uint64_t ns)
{
    pwm_until(ns);
    Pwm &p = pwm_[cs];
    set(ns, MODULE_LINES[cs].bl, p.value > 0);
    set_backlight_level(cs, ns, double(p.value) / p.range);
    p.edge_ns = NEVER;
    if (p.value > 0 && p.value < p.range) {
        p.edge_ns = ns + uint64_t(p.value) * PWM_STEP_NS;
        p.edge_level = 0;
    }
    free_ns_ = std::max(free_ns_, ns + unit_ns_);
    settle(ce_bit(cs));
    if (header_ && !commit())
        end_at_limit();
}

// Both modules' PWM edges up to `ns`, in the order they come.
void VcdCapture::pwm_until(uint64_t ns)
{
    for (;;) {
        int next = -1;
        for (int cs = 0; cs < CHIP_SELECTS; ++cs)
            if (pwm_[cs].edge_ns <= ns && (next < 0 || pwm_[cs].edge_ns < pwm_[next].edge_ns))
                next = cs;
        if (next < 0)
            return;
        Pwm &p = pwm_[next];
        set(p.edge_ns, MODULE_LINES[next].bl, p.edge_level);
        const int steps = p.edge_level ? p.value : p.range - p.value;
        p.edge_ns += uint64_t(steps) * PWM_STEP_NS;
        p.edge_level = !p.edge_level;
    }
}

// The last changes stay visible for two units after them.
void VcdCapture::end(uint64_t ns)
{
    if (!header_)
        write_header(DEFAULT_SPEED);
    if (!file_)
        return;
    pwm_until(ns);
    if (!commit()) {
        end_at_limit();
        return;
    }
    if (!file_)
        return;
    const uint64_t last = std::max(ns / unit_ns_, stamp_) + 2;
    if (std::fprintf(file_, "#%" PRIu64 "\n", last) < 0) {
        stop_on_error();
        return;
    }
    close_file();
}

void VcdCapture::close_file()
{
    std::string error;
    if (!close_stream(file_, error)) {
        failed_ = true;
        say("cannot finish the logic capture %s: %s", Lcd_printed_name(path_).c_str(), error.c_str());
    }
    file_ = nullptr;
}

// A failed write is not the size limit: said once with its cause; the file
// stops there, without its closing timestamp.
void VcdCapture::stop_on_error()
{
    failed_ = true;
    abandon_stream(file_, "the logic capture", path_, "; it stops here");
}

void VcdCapture::end_at_limit()
{
    chunk_.clear();
    stamp_ = committed_stamp_;
    say("the logic capture %s reached LCDSIM_VCD_LIMIT (%" PRIu64 " bytes) and ends there", Lcd_printed_name(path_).c_str(),
        limit_);
    // The clock goes back to idle after the last whole byte.
    if (std::fprintf(file_, "#%" PRIu64 "\n0%c\n#%" PRIu64 "\n", committed_stamp_ + 1, CHANNELS[CLK].id,
                     committed_stamp_ + 2) < 0) {
        stop_on_error();
        return;
    }
    close_file();
}

}  // namespace

std::unique_ptr<Observer> make_vcd_capture(const Settings &settings)
{
    std::string error;
    FILE *file = open_stream(settings.vcd, error, true);
    if (!file) {
        say("cannot write the logic capture: %s", error.c_str());
        return nullptr;
    }
    say("the panel's lines are captured in %s", Lcd_printed_name(settings.vcd).c_str());
    return std::make_unique<VcdCapture>(file, settings.vcd, settings);
}

}  // namespace standin
