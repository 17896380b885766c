#include "standin/vcd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "standin/output_file.h"
#include "standin/report.h"
#include "standin/st7789.h"

namespace standin {
namespace {

enum Line { CS, CLK, MOSI, MISO, DC, RST, BL, LINES };

// The analyser's channels, in the order a viewer lists them.
const struct {
    const char *name;
    char id;
} CHANNELS[LINES] = {
    {"cs", '!'}, {"clk", '"'}, {"mosi", '#'}, {"miso", '$'}, {"dc", '%'}, {"rst", '&'}, {"bl", '\''},
};
constexpr char LEVEL_ID = '(';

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
    switch (pin) {
    case LCD_CS: return CS;
    case LCD_DC: return DC;
    case LCD_RST: return RST;
    case LCD_BL: return BL;
    default: return -1;
    }
}

class VcdCapture : public Observer {
public:
    VcdCapture(FILE *file, const std::string &path, const Settings &s)
        : file_(file), path_(path), span_(s.vcd_span), limit_(s.vcd_limit),
          start_(std::chrono::steady_clock::now())
    {
    }

    void call(const Event &e) override;
    void frame(uint64_t number, const St7789 &) override;
    void finish() override
    {
        if (file_)
            end(activity_time());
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
    uint64_t activity_time();
    uint64_t half_period_ns(int speed) const;

    void change(uint64_t ns, const std::string &text);
    void set(uint64_t ns, int line, int level);
    void set_backlight_level(uint64_t ns, double level);
    void write_header(int speed);
    bool commit();

    void pin_changed(int pin, int level);
    void transfer(const Event &e);
    bool span_ends_before(uint8_t byte, const Event &e);
    void pwm_restart(uint64_t ns);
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
    struct Early {
        uint64_t ns;
        std::string text;
    };
    std::vector<Early> early_;  // changes before the unit was known
    std::string chunk_;         // changes not yet in the file
    uint64_t stamp_ = NEVER, committed_stamp_ = 0;
    uint64_t written_ = 0;

    int level_[LINES] = {};
    double backlight_level_ = 0;
    uint64_t free_ns_ = 0;        // the earliest moment of the next activity
    uint64_t pending_delay_ns_ = 0;
    int speed_[2] = {DEFAULT_SPEED, DEFAULT_SPEED};

    bool memory_write_ = false;   // the last command received was RAMWR or WRMEMC
    uint64_t bytes_ = 0;

    int pwm_range_ = 0, pwm_value_ = 0;
    uint64_t pwm_edge_ns_ = NEVER;
    int pwm_edge_level_ = 0;
};

// A line change or a transfer starts one unit after what went before, and
// after the wait the program asked for.
uint64_t VcdCapture::activity_time()
{
    uint64_t t = free_ns_;
    if (current_settings().virtual_time)
        t += pending_delay_ns_;
    else
        t = std::max(t, real_ns());
    pending_delay_ns_ = 0;
    return (t + unit_ns_ - 1) / unit_ns_ * unit_ns_;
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

void VcdCapture::set_backlight_level(uint64_t ns, double level)
{
    if (level == backlight_level_)
        return;
    backlight_level_ = level;
    char text[40];
    std::snprintf(text, sizeof text, "r%.6g %c\n", level, LEVEL_ID);
    change(ns, text);
}

// The unit is half the clock period of the first SPI set-up, so that the
// header waits for it; what changed before is written after it.
void VcdCapture::write_header(int speed)
{
    unit_ns_ = std::max<uint64_t>(1, uint64_t(std::llround(500000000.0 / speed)));
    header_ = true;
    std::string h = "$version lcdsim $end\n";
    h += "$comment the panel's header in wiringPi's pins: cs 10, dc 6, rst 3, bl 5; SPI at " +
         std::to_string(speed) + " Hz, mode 0, MSB first; miso is never driven $end\n";
    h += "$timescale " + std::to_string(unit_ns_) + " ns $end\n";
    h += "$scope module lcd $end\n";
    for (const auto &c : CHANNELS)
        h += std::string("$var wire 1 ") + c.id + " " + c.name + " $end\n";
    h += std::string("$var real 64 ") + LEVEL_ID + " bl_level $end\n";
    h += "$upscope $end\n$enddefinitions $end\n#0\n";
    // Every line starts low, as the board's outputs do.
    for (const auto &c : CHANNELS)
        h += std::string("0") + c.id + "\n";
    h += std::string("r0 ") + LEVEL_ID + "\n";
    stamp_ = committed_stamp_ = 0;
    chunk_ = h;
    for (const Early &e : early_)
        change(e.ns, e.text);
    early_.clear();
    if (!commit())
        end_at_limit();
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
    case Call::DigitalWrite:
        if (e.pin == LCD_BL && pwm_range_ > 0)
            break;  // the soft PWM drives the pin
        if (line_of_pin(e.pin) >= 0)
            pin_changed(e.pin, e.value != 0);
        break;
    case Call::Transfer:
        if (e.result > 0)
            transfer(e);
        break;
    case Call::PwmCreate:
        if (e.result == 0 && e.pin == LCD_BL) {
            pwm_range_ = e.range;
            pwm_value_ = std::clamp(e.value, 0, e.range);
            pwm_restart(activity_time());
        }
        break;
    case Call::PwmWrite:
        if (e.pin == LCD_BL && pwm_range_ > 0) {
            pwm_value_ = std::clamp(e.value, 0, pwm_range_);
            pwm_restart(activity_time());
        }
        break;
    case Call::Delay:
        pending_delay_ns_ += uint64_t(e.value) * NS_PER_MS;
        if (std::fflush(file_) != 0)
            stop_on_error();
        break;
    default:
        break;
    }
}

void VcdCapture::frame(uint64_t number, const St7789 &)
{
    if (file_ && span_.kind == VcdSpan::Frames && number >= span_.count)
        end(now());
}

void VcdCapture::pin_changed(int pin, int level)
{
    const int line = line_of_pin(pin);
    if (level_[line] == level)
        return;
    const uint64_t t = activity_time();
    pwm_until(t);
    set(t, line, level);
    if (line == BL)
        set_backlight_level(t, level);
    free_ns_ = t + unit_ns_;
    if (header_ && !commit())
        end_at_limit();
}

// The default span stops where the first frame's pixels begin: at a data
// byte that the panel receives while a memory write is open. (A bytes:N
// span stops after the Nth byte, in transfer.)
bool VcdCapture::span_ends_before(uint8_t byte, const Event &e)
{
    const bool received = !e.cs && e.rst;
    if (span_.kind == VcdSpan::Setup && received && e.dc && memory_write_)
        return true;
    if (received && !e.dc)
        memory_write_ = byte == St7789::RAMWR || byte == St7789::WRMEMC;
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
    const uint64_t half = half_period_ns(speed_[e.channel == 1 ? 1 : 0]);
    const uint64_t start = activity_time();
    uint64_t t = start;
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
    free_ns_ = t + unit_ns_;
    if (span_over)
        end(free_ns_);
    else if (!commit())
        end_at_limit();
}

// A new value starts a new period at once (wiringPi's own thread takes it
// at its next period, at most range x 100 us later).
void VcdCapture::pwm_restart(uint64_t ns)
{
    pwm_until(ns);
    set(ns, BL, pwm_value_ > 0);
    set_backlight_level(ns, double(pwm_value_) / pwm_range_);
    pwm_edge_ns_ = NEVER;
    if (pwm_value_ > 0 && pwm_value_ < pwm_range_) {
        pwm_edge_ns_ = ns + uint64_t(pwm_value_) * PWM_STEP_NS;
        pwm_edge_level_ = 0;
    }
    free_ns_ = std::max(free_ns_, ns + unit_ns_);
    if (header_ && !commit())
        end_at_limit();
}

void VcdCapture::pwm_until(uint64_t ns)
{
    while (pwm_edge_ns_ <= ns) {
        set(pwm_edge_ns_, BL, pwm_edge_level_);
        const int steps = pwm_edge_level_ ? pwm_value_ : pwm_range_ - pwm_value_;
        pwm_edge_ns_ += uint64_t(steps) * PWM_STEP_NS;
        pwm_edge_level_ = !pwm_edge_level_;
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
        say("cannot finish the logic capture %s: %s", path_.c_str(), error.c_str());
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
    say("the logic capture %s reached LCDSIM_VCD_LIMIT (%" PRIu64 " bytes) and ends there", path_.c_str(),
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
    FILE *file = open_stream(settings.vcd, error);
    if (!file) {
        say("cannot write the logic capture: %s", error.c_str());
        return nullptr;
    }
    say("the panel's lines are captured in %s", settings.vcd.c_str());
    return std::make_unique<VcdCapture>(file, settings.vcd, settings);
}

}  // namespace standin
