// wiringPi's calls on the host: pins, the SPI link to the panel model, the
// backlight's soft PWM and the clock, with a record of every call.
#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <thread>

#include "board_io.h"
#include "standin/board.h"
#include "standin/output_file.h"
#include "standin/picture.h"
#include "standin/record_file.h"
#include "standin/report.h"
#include "standin/st7789.h"
#include "standin/vcd.h"
#include "standin/window.h"

namespace standin {
namespace {

constexpr int OUTPUT = 1;
constexpr int SPI_CHANNELS = 2;

struct Pin {
    int mode = -1;
    int level = 0;
};

struct Pwm {
    int range = 0;  // 0: none on this pin
    int value = 0;
};

struct Board {
    std::array<Pin, PINS> pins{};
    std::array<Pwm, PINS> pwm{};
    std::array<int, SPI_CHANNELS> spi_speed{};
    std::unique_ptr<St7789> panel = std::make_unique<St7789>();

    Settings settings;
    uint64_t elapsed_ms = 0;
    uint64_t wire_ns = 0;
    std::chrono::steady_clock::time_point wire_free{};

    bool recording = false;
    std::size_t record_limit = 0;
    std::vector<Event> record;
    std::size_t record_dropped = 0;
    RecordWriter writer;
    std::vector<Observer *> observers;
    // What the settings ask to present (a window, a logic capture), owned
    // here and among the observers.
    std::vector<std::unique_ptr<Observer>> presenters;

    uint64_t frames = 0;
    uint64_t generation_at_pause = 0;
    bool said_where = false;
    bool said_no_png = false;
    bool folder_made = false;

    // For the bounds of LCDSIM_STOP_AFTER: whether the program has sent
    // anything yet (a transfer, even a failed one), and its pauses since
    // with no frame, or before it in all.
    bool sending = false;
    uint64_t frameless_pauses = 0;
    // The outputs that failed or were refused, by their setting's name.
    std::set<std::string> failed;

    Board()
    {
        // GPIO outputs start low: the reset line holds the controller in
        // reset until the program raises it.
        lines_changed();
        backlight_changed();
    }

    bool watching() const { return recording || writer.is_open() || !observers.empty(); }

    void note(const Event &e)
    {
        if (recording) {
            if (record.size() < record_limit)
                record.push_back(e);
            else
                ++record_dropped;
        }
        writer.write(e);
        for (Observer *o : observers)
            o->call(e);
    }

    int level(int pin) const { return pins[size_t(pin)].level; }

    void lines_changed() { panel->set_lines(level(CS_PIN), level(DC_PIN), level(RST_PIN)); }

    // The soft PWM when it runs on the backlight pin, else the pin's level.
    void backlight_changed()
    {
        const Pwm &p = pwm[BL_PIN];
        panel->set_backlight(p.range > 0 ? double(p.value) / p.range : double(level(BL_PIN)));
    }

    void close_presenters()
    {
        for (auto &p : presenters) {
            p->finish();
            observers.erase(std::remove(observers.begin(), observers.end(), p.get()), observers.end());
        }
        presenters.clear();
    }

    void open_presenters()
    {
        if (!settings.vcd.empty()) {
            presenters.push_back(make_vcd_capture(settings));
            if (!presenters.back())
                failed.insert("LCDSIM_VCD");
        }
        presenters.push_back(make_window(settings));
        presenters.erase(std::remove(presenters.begin(), presenters.end(), nullptr), presenters.end());
        for (auto &p : presenters)
            observers.push_back(p.get());
    }

    void finish()
    {
        for (Observer *o : observers)
            o->finish();
        writer.finish();
    }

    void pace(int bytes, int speed);
    // Every output that failed, whether it said so itself or not.
    std::set<std::string> failed_outputs() const
    {
        std::set<std::string> all = failed;
        if (writer.failed())
            all.insert("LCDSIM_RECORD");
        for (const Observer *o : observers)
            if (o->failed())
                all.insert("LCDSIM_VCD");
        return all;
    }

    void make_frames_folder();
    void program_pauses(unsigned ms);
    void show_frame();
    void wait(unsigned ms);
    void stop_if_bounded(bool frame_came);
};

Board *instance = nullptr;

// "frame-" and 4 or more digits, ".png".
bool is_frame_name(const std::string &name)
{
    return name.size() >= 14 && name.compare(0, 6, "frame-") == 0 && name.compare(name.size() - 4, 4, ".png") == 0 &&
           name.find_first_not_of("0123456789", 6) == name.size() - 4;
}

std::string frame_path(const std::string &folder, uint64_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04llu.png", static_cast<unsigned long long>(number));
    return (std::filesystem::path(folder) / name).string();
}

// A call as the record keeps it.
Event call_event(Call call, int pin = -1, int value = 0, int range = 0, int result = 0)
{
    Event e{call, -1, 0, 0, -1, 0, false, false, false, {}};
    e.pin = pin;
    e.value = value;
    e.range = range;
    e.result = result;
    return e;
}

// Folders first, so that a picture may live in the frames folder; then the
// streams. Outputs that cannot be their own are off from the start.
void apply(Board &b, const Settings &s)
{
    b.writer.finish();
    b.writer = RecordWriter{};
    b.close_presenters();
    b.failed.clear();
    b.settings = s;
    if (s.cs_follows_transfer) {
        b.pins[CS_PIN].level = 1;  // the controller's chip select rests high
        b.lines_changed();
    }
    for (const std::string &name : refuse_unsafe_outputs(b.settings))
        b.failed.insert(name);
    b.said_where = b.said_no_png = b.folder_made = false;
    if (!b.settings.frames.empty())
        b.make_frames_folder();
    // Before the first picture: what killed runs left half-renamed.
    if (!b.settings.png.empty())
        sweep_stale_temporaries(b.settings.png);
    if (!b.settings.frames.empty())
        sweep_stale_temporaries(b.settings.frames, is_frame_name);
    if (!b.settings.record.empty())
        b.writer.open(b.settings.record, b.settings.record_limit);
    b.open_presenters();
}

Board &make_board()
{
    instance = new Board;  // never destroyed: calls may come during exit
    std::atexit([] { instance->finish(); });
    return *instance;
}

// The environment is read at the program's first board call, once. A
// setting not understood that bounds the run or chooses its outputs stops
// it there: a run meant to end, or to write its files, would not.
Board &board()
{
    if (!instance) {
        const Settings s = settings_from_environment();
        if (s.stop_before_start) {
            std::fflush(stdout);
            std::exit(EXIT_BAD_SETTING);
        }
        apply(make_board(), s);
    }
    return *instance;
}

bool pin_ok(int pin, const char *call)
{
    if (pin >= 0 && pin < PINS)
        return true;
    report("pins", "%s: pin %d is not a wiringPi pin (0 to %d); ignored", call, pin, PINS - 1);
    return false;
}

// Where a person finds a picture, whatever directory the program runs in.
std::string absolute_path(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

void Board::show_frame()
{
    const Settings &s = settings;
    if (s.png.empty() && s.frames.empty())
        return;
    if (!png_available()) {
        if (!said_no_png)
            say("built without libpng: no pictures of the panel are written");
        said_no_png = true;
        return;
    }
    if (!said_where) {
        said_where = true;
        if (!s.png.empty())
            say("the panel's glass is shown in %s", absolute_path(s.png).c_str());
        if (!s.frames.empty())
            say("every frame of the panel's glass is written to %s",
                absolute_path(frame_path(s.frames, 1)).c_str());
    }
    if (!s.frames.empty() && !folder_made)
        make_frames_folder();
    const Picture picture = glass_of(*panel, s.view);
    std::string error;
    if (!s.png.empty() && !write_png(s.png, picture, error)) {
        report("pictures", "cannot write the picture %s", error.c_str());
        failed.insert("LCDSIM_PNG");
    }
    if (!s.frames.empty() && !write_png(frame_path(s.frames, frames), picture, error)) {
        report("pictures", "cannot write the frame %s", error.c_str());
        failed.insert("LCDSIM_FRAMES");
    }
}

// Numbered frames of an earlier run in the folder would mix with this
// run's: said once, with how many.
void Board::make_frames_folder()
{
    folder_made = true;
    std::error_code error;
    std::filesystem::create_directories(settings.frames, error);
    if (error) {
        say("cannot make the frames folder %s: %s; no frames are written", settings.frames.c_str(),
            error.message().c_str());
        failed.insert("LCDSIM_FRAMES");
        settings.frames.clear();
        return;
    }
    uint64_t earlier = 0;
    for (const auto &entry : std::filesystem::directory_iterator(settings.frames, error)) {
        if (is_frame_name(entry.path().filename().string()))
            ++earlier;
    }
    if (earlier)
        say("the frames folder %s already holds %llu numbered frame%s: this run's replace them from "
            "frame-0001.png on, and the others stay",
            settings.frames.c_str(), static_cast<unsigned long long>(earlier), earlier == 1 ? "" : "s");
}

void Board::wait(unsigned ms)
{
    for (Observer *o : observers)
        if (o->pause(ms, settings.virtual_time)) {
            elapsed_ms += ms;
            return;
        }
    if (!settings.virtual_time)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    elapsed_ms += ms;
}

// A transfer holds the caller until its last bit is out, as a real link
// does. Transfers that follow one another closely go on from where the
// last ended, so that late wake-ups do not add up over a frame.
void Board::pace(int bytes, int speed)
{
    const uint64_t ns = uint64_t(bytes) * 8 * 1000000000ull / uint64_t(speed);
    wire_ns += ns;
    if (settings.virtual_time)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (wire_free < now - std::chrono::milliseconds(1))
        wire_free = now;
    wire_free += std::chrono::nanoseconds(ns);
    std::this_thread::sleep_until(wire_free);
}

// LCDSIM_STOP_AFTER=N ends every run: at its Nth frame, or when frames do
// not come, at the Nth pause in a row without one once the program sends
// (a reset pulse's pauses come before), or at its PAUSES_BEFORE_SENDING-th
// pause if it never sends.
void Board::stop_if_bounded(bool frame_came)
{
    const uint64_t n = settings.stop_after;
    frameless_pauses = frame_came ? 0 : frameless_pauses + 1;
    if (!n)
        return;
    const auto count = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    if (frame_came && frames >= n) {
        say("stopped after frame %llu, as LCDSIM_STOP_AFTER asks", count(frames));
        end_program(EXIT_STOPPED);
    }
    if (sending && frameless_pauses >= n) {
        say("stopped after %llu pause%s in a row with no frame (%llu in all), as LCDSIM_STOP_AFTER=%llu "
            "bounds the run",
            count(frameless_pauses), frameless_pauses == 1 ? "" : "s", count(frames), count(n));
        end_program(EXIT_NO_FRAMES);
    }
    if (!sending && frameless_pauses >= std::max(n, PAUSES_BEFORE_SENDING)) {
        say("stopped after %llu pauses with nothing sent to the panel, as LCDSIM_STOP_AFTER=%llu bounds the run",
            count(frameless_pauses), count(n));
        end_program(EXIT_NO_FRAMES);
    }
}

// The one place where the program pauses: what a person would look at now
// is the glass, so a changed glass makes a frame, shown before the wait.
void Board::program_pauses(unsigned ms)
{
    const uint64_t generation = panel->glass_generation();
    const bool changed = generation != generation_at_pause;
    generation_at_pause = generation;
    if (changed) {
        ++frames;
        show_frame();
        for (Observer *o : observers)
            o->frame(frames, *panel);
    }
    writer.flush();
    stop_if_bounded(changed);
    wait(ms);
}

// wiringPi's default when a set-up fails (WIRINGPI_CODES not set): its
// own line, then the end of the program with exit status 1.
bool wiringpi_codes() { return std::getenv("WIRINGPI_CODES") != nullptr; }

[[noreturn]] void exit_as_wiringpi()
{
    std::cout.flush();
    std::fflush(stdout);
    std::exit(EXIT_WIRINGPI);
}

Settings test_settings()
{
    Settings s;
    s.png.clear();
    s.virtual_time = true;
    return s;
}

}  // namespace

void reset()
{
    if (!instance) {
        make_board();
    } else {
        instance->writer.finish();
        instance->close_presenters();
        *instance = Board{};
    }
    reset_reports();
    apply(*instance, test_settings());
}

void record_on(std::size_t max_events)
{
    Board &b = board();
    b.recording = true;
    b.record_limit = max_events;
}

void record_off() { board().recording = false; }

const std::vector<Event> &record() { return board().record; }

std::size_t record_dropped() { return board().record_dropped; }

void clear_record()
{
    Board &b = board();
    b.record.clear();
    b.record_dropped = 0;
}

int pin_mode(int pin) { return pin >= 0 && pin < PINS ? board().pins[size_t(pin)].mode : -1; }

int pin_level(int pin) { return pin >= 0 && pin < PINS ? board().level(pin) : 0; }

int pwm_range(int pin) { return pin >= 0 && pin < PINS ? board().pwm[size_t(pin)].range : 0; }

int pwm_value(int pin) { return pin >= 0 && pin < PINS ? board().pwm[size_t(pin)].value : 0; }

int spi_speed(int channel) { return channel >= 0 && channel < SPI_CHANNELS ? board().spi_speed[size_t(channel)] : 0; }

void set_virtual_time(bool on) { board().settings.virtual_time = on; }

uint64_t elapsed_ms() { return board().elapsed_ms; }

void set_paced_wire(bool on) { board().settings.paced_wire = on; }

uint64_t wire_ns() { return board().wire_ns; }

void fail_setup(bool on) { board().settings.fail_setup = on; }

void fail_transfers(bool on) { board().settings.fail_transfers = on; }

const St7789 &panel() { return *board().panel; }

Picture glass(View view) { return glass_of(*board().panel, view); }

uint64_t frames() { return board().frames; }

void set_picture_output(const PictureOutput &output)
{
    Board &b = board();
    b.settings.png = output.latest;
    b.settings.frames = output.folder;
    b.settings.view = output.view;
    b.said_where = b.folder_made = false;
}

void add_observer(Observer *observer) { board().observers.push_back(observer); }

void remove_observer(Observer *observer)
{
    auto &list = board().observers;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

const Settings &current_settings() { return board().settings; }

void apply_settings(const Settings &settings) { apply(board(), settings); }

void end_program(int status)
{
    std::cout.flush();
    std::fflush(stdout);
    // The record's end line and the capture's end come first: their
    // failures count too.
    Board &b = board();
    b.finish();
    const std::set<std::string> failed = b.failed_outputs();
    if (!failed.empty()) {
        std::string names;
        for (const std::string &name : failed)
            names += (names.empty() ? "" : ", ") + name;
        say("ends with status %d: %s failed or refused", EXIT_OUTPUT_FAILED, names.c_str());
        status = EXIT_OUTPUT_FAILED;
    }
    std::exit(status);
}

}  // namespace standin

using standin::board;
using standin::Call;
using standin::Event;

extern "C" {

int wiringPiSetup(void)
{
    auto &b = board();
    const bool exits = b.settings.fail_setup_exit && !standin::wiringpi_codes();
    const int result = b.settings.fail_setup || b.settings.fail_setup_exit ? -1 : 0;
    if (b.watching())
        b.note(standin::call_event(Call::Setup, -1, 0, 0, result));
    if (exits) {
        standin::say("wiringPiSetup: no access to the GPIO; the program ends with status 1, as wiringPi's does "
                     "unless WIRINGPI_CODES is set (LCDSIM_FAIL=setup-exit)");
        standin::exit_as_wiringpi();
    }
    return result;
}

void pinMode(int pin, int mode)
{
    auto &b = board();
    if (standin::pin_ok(pin, "pinMode"))
        b.pins[size_t(pin)].mode = mode;
    if (b.watching())
        b.note(standin::call_event(Call::PinMode, pin, mode));
}

void digitalWrite(int pin, int value)
{
    auto &b = board();
    if (standin::pin_ok(pin, "digitalWrite")) {
        standin::Pin &p = b.pins[size_t(pin)];
        if (p.mode != standin::OUTPUT)
            standin::report("pins", "digitalWrite to pin %d, which was never made an output; its level is kept", pin);
        // With chip select following the transfers, the controller holds
        // the pin and the program's writes do not reach it.
        if (pin != standin::CS_PIN || !b.settings.cs_follows_transfer)
            p.level = value != 0;
        if (pin == standin::CS_PIN || pin == standin::DC_PIN || pin == standin::RST_PIN)
            b.lines_changed();
        if (pin == standin::BL_PIN)
            b.backlight_changed();
    }
    if (b.watching())
        b.note(standin::call_event(Call::DigitalWrite, pin, value));
}

int wiringPiSPISetup(int channel, int speed)
{
    auto &b = board();
    int result = 0;
    if (channel < 0 || channel >= standin::SPI_CHANNELS) {
        standin::report("spi", "wiringPiSPISetup: there is no SPI channel %d (only 0 and 1)", channel);
        result = -1;
    } else if (b.settings.fail_spi_open) {
        standin::say("Unable to open SPI device /dev/spidev0.%d: No such file or directory%s (LCDSIM_FAIL=spi-open)",
                     channel, standin::wiringpi_codes() ? "" : "; the program ends with status 1, as wiringPi's does "
                                                               "unless WIRINGPI_CODES is set");
        result = -1;
    } else if (speed <= 0) {
        standin::report("spi", "wiringPiSPISetup: speed %d Hz on channel %d", speed, channel);
        result = -1;
    } else {
        b.spi_speed[size_t(channel)] = speed;
    }
    if (b.watching()) {
        Event e = standin::call_event(Call::SpiSetup, -1, speed, 0, result);
        e.channel = channel;
        b.note(e);
    }
    if (b.settings.fail_spi_open && !standin::wiringpi_codes())
        standin::exit_as_wiringpi();
    return result;
}

// Both channels share the clock and data lines; the panel listens whenever
// its own chip select (a plain output here) is low, whichever channel the
// bytes go out on.
int wiringPiSPIDataRW(int channel, unsigned char *data, int len)
{
    auto &b = board();
    const bool set_up = channel >= 0 && channel < standin::SPI_CHANNELS && b.spi_speed[size_t(channel)] > 0;
    // Following the transfers, chip select (CE0) is low for channel 0's bytes.
    const bool controller_cs = b.settings.cs_follows_transfer;
    const bool cs = controller_cs ? channel != 0 : b.level(standin::CS_PIN);
    const bool dc = b.level(standin::DC_PIN), rst = b.level(standin::RST_PIN);
    if (!b.sending) {
        b.sending = true;
        b.frameless_pauses = 0;  // from here on they count in a row
    }
    Event e = standin::call_event(Call::Transfer);
    if (b.watching() && data && len > 0)
        e.bytes.assign(data, data + len);
    int result = len;
    if (!set_up) {
        standin::report("spi", "transfer on SPI channel %d, which was not set up; nothing sent", channel);
        result = -1;
    } else if (len < 0 || (len > 0 && !data)) {
        standin::report("spi", "transfer of %d bytes from %p; nothing sent", len, static_cast<void *>(data));
        result = -1;
    } else if (b.settings.fail_transfers) {
        result = -1;
    } else if (len > 0) {
        if (controller_cs)
            b.panel->set_lines(cs, dc, rst);
        b.panel->take(data, size_t(len), cs, dc, rst);
        if (controller_cs)
            b.panel->set_lines(true, dc, rst);
        // What came back on MISO: this panel never drives it.
        std::memset(data, 0x00, size_t(len));
        if (b.settings.paced_wire)
            b.pace(len, b.spi_speed[size_t(channel)]);
    }
    if (b.watching()) {
        e.channel = channel;
        e.cs = cs;
        e.dc = dc;
        e.rst = rst;
        e.result = result;
        b.note(e);
    }
    return result;
}

int softPwmCreate(int pin, int initialValue, int pwmRange)
{
    auto &b = board();
    int result = -1;
    if (!standin::pin_ok(pin, "softPwmCreate")) {
    } else if (pwmRange <= 0) {
        standin::report("pwm", "softPwmCreate on pin %d with range %d; no PWM started", pin, pwmRange);
    } else if (b.pwm[size_t(pin)].range > 0) {
        standin::report("pwm", "softPwmCreate: a soft PWM already runs on pin %d", pin);
    } else {
        b.pins[size_t(pin)].mode = standin::OUTPUT;
        b.pwm[size_t(pin)] = {pwmRange, std::clamp(initialValue, 0, pwmRange)};
        if (pin == standin::BL_PIN)
            b.backlight_changed();
        result = 0;
    }
    if (b.watching())
        b.note(standin::call_event(Call::PwmCreate, pin, initialValue, pwmRange, result));
    return result;
}

void softPwmWrite(int pin, int value)
{
    auto &b = board();
    if (standin::pin_ok(pin, "softPwmWrite")) {
        standin::Pwm &p = b.pwm[size_t(pin)];
        if (p.range == 0) {
            standin::report("pwm", "softPwmWrite on pin %d, where no soft PWM runs; ignored", pin);
        } else {
            p.value = std::clamp(value, 0, p.range);
            if (pin == standin::BL_PIN)
                b.backlight_changed();
        }
    }
    if (b.watching())
        b.note(standin::call_event(Call::PwmWrite, pin, value));
}

void delay(unsigned int howLong)
{
    auto &b = board();
    if (b.watching())
        b.note(standin::call_event(Call::Delay, -1, int(std::min(howLong, unsigned(INT_MAX)))));
    b.program_pauses(howLong);
}

}  // extern "C"
