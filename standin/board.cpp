// wiringPi's calls on the host: pins, the SPI link to the panel models (one
// module behind each chip select), the backlights' soft PWM and the clock,
// with a record of every call.
//
// A program may drive each panel from a thread of its own, as it may with
// the real wiringPi: every call takes the board's lock, and a delay pauses
// only the modules its own thread talks to, so that each panel's frames are
// cut where its own program waits, whatever the other thread does.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "board_io.h"
#include "lcd_lines.h"
#include "standin/controller.h"
#include "standin/observer.h"
#include "standin/output_file.h"
#include "standin/picture.h"
#include "standin/record_file.h"
#include "standin/report.h"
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

// The board's lock. Every call takes it; the same thread takes it again
// when an observer calls back into the board, and lets go of it whole while
// it sleeps, so that the other thread's calls go on meanwhile.
class BoardLock {
public:
    void lock()
    {
        const std::thread::id me = std::this_thread::get_id();
        if (owner_.load() == me) {
            ++depth_;
            return;
        }
        mutex_.lock();
        owner_.store(me);
        depth_ = 1;
    }
    void unlock()
    {
        if (--depth_ == 0) {
            owner_.store(std::thread::id());
            mutex_.unlock();
        }
    }
    // Lets go for a sleep; returns how deep to take it again (0: this
    // thread did not hold it).
    unsigned release()
    {
        if (owner_.load() != std::this_thread::get_id())
            return 0;
        const unsigned depth = depth_;
        depth_ = 0;
        owner_.store(std::thread::id());
        mutex_.unlock();
        return depth;
    }
    void retake(unsigned depth)
    {
        if (!depth)
            return;
        mutex_.lock();
        owner_.store(std::this_thread::get_id());
        depth_ = depth;
    }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    unsigned depth_ = 0;
};

// Never destroyed: a thread may still call while the process exits.
BoardLock &board_lock()
{
    static BoardLock *lock = new BoardLock;
    return *lock;
}

struct Hold {
    Hold() { board_lock().lock(); }
    ~Hold() { board_lock().unlock(); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
};

void sleep_unlocked(std::chrono::steady_clock::time_point until)
{
    const unsigned depth = board_lock().release();
    std::this_thread::sleep_until(until);
    board_lock().retake(depth);
}

// What each thread has talked to, as chip select bits: a delay pauses
// those modules. Kept per board: reset() starts a new epoch, so that what
// a thread of an earlier test talked to is forgotten.
uint64_t board_epoch = 1;
struct Talk {
    uint64_t epoch = 0;
    int modules = 0;
};
thread_local Talk talk;

int &talked()
{
    if (talk.epoch != board_epoch)
        talk = {board_epoch, 0};
    return talk.modules;
}

// A thread that has talked to no module yet pauses CE0's, as a program of
// one panel always has.
int pausing() { return talked() ? talked() : ce_bit(0); }

// How a module's misuse reports name it. The demo's own module keeps the
// name it always had, so that its programs' messages stay as they were;
// any other names its row, so that a report says whose rules were broken.
std::string label_for(int cs, const lcd2inch::Model &model)
{
    const bool demo = model.name == lcd2inch::default_model().name;
    return (demo ? std::string("panel") : model.name) + (cs == 0 ? "" : " on CE1");
}

// Whether a controller of `a` is one of `b`: what the emulation reads of a
// row, so that settings applied again keep a module and its memory.
bool same_module(const lcd2inch::Model &a, const lcd2inch::Model &b)
{
    for (int r = 0; r < 4; ++r)
        if (a.offsets[r].x != b.offsets[r].x || a.offsets[r].y != b.offsets[r].y || a.madctl[r] != b.madctl[r])
            return false;
    return a.name == b.name && a.controller == b.controller && a.width == b.width && a.height == b.height &&
           a.memory_width == b.memory_width && a.memory_height == b.memory_height && a.mirrored == b.mirrored &&
           a.upside_down == b.upside_down && a.colour_order == b.colour_order && a.inverted == b.inverted &&
           a.round == b.round && a.wire == b.wire;
}

// A chip select's module: its panel, and its frames and clock, which only
// its own pauses move.
struct Module {
    std::unique_ptr<Controller> panel = std::make_unique<Controller>();
    bool attached = false;
    uint64_t frames = 0;
    uint64_t generation_at_pause = 0;
    // For the bounds of LCDSIM_STOP_AFTER: whether the program has sent
    // anything yet (a transfer, even a failed one), and its pauses since
    // with no frame, or before it in all.
    bool sending = false;
    uint64_t frameless_pauses = 0;
    uint64_t elapsed_ms = 0;
    bool said_where = false;
    bool said_frames_where = false;
    bool folder_made = false;
    // The glass's generation in the latest picture, and the whole frames
    // the controller had filled when it was written.
    uint64_t generation_in_picture = 0;
    uint64_t frames_filled_seen = 0;
    bool picture_written = false;
};

struct Board {
    std::array<Pin, PINS> pins{};
    std::array<Pwm, PINS> pwm{};
    std::array<int, SPI_CHANNELS> spi_speed{};
    std::array<Module, CHIP_SELECTS> modules;

    Settings settings;
    // CE1's picture and frames folder, beside the settings' own (CE0's).
    std::string ce1_png, ce1_frames;
    uint64_t wire_ns = 0;
    std::chrono::steady_clock::time_point wire_free{};
    // micros()'s clock: on virtual time every delay and the paced wire's
    // time, else the steady clock from the board's start.
    uint64_t waited_ms = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    bool recording = false;
    std::size_t record_limit = 0;
    std::vector<Event> record;
    std::size_t record_dropped = 0;
    RecordWriter writer;
    std::vector<Observer *> observers;
    // What the settings ask to present (a window, a logic capture), owned
    // here and among the observers.
    std::vector<std::unique_ptr<Observer>> presenters;

    bool said_no_png = false;
    // The outputs that failed or were refused, by their setting's name.
    std::set<std::string> failed;

    Board()
    {
        modules[0].attached = true;
        // GPIO outputs start low: the reset line holds the controller in
        // reset until the program raises it.
        for (int cs = 0; cs < CHIP_SELECTS; ++cs) {
            modules[size_t(cs)].panel->set_label(label_for(cs, modules[size_t(cs)].panel->model()));
            lines_changed(cs);
            backlight_changed(cs);
        }
    }

    // A fresh controller of `model` in place of the module's, on the
    // board's lines as they are.
    void put_module(int cs, const lcd2inch::Model &model)
    {
        Module &m = modules[size_t(cs)];
        m.panel = std::make_unique<Controller>(model);
        m.frames_filled_seen = 0;
        m.picture_written = false;
        m.panel->set_label(label_for(cs, model));
        lines_changed(cs);
        backlight_changed(cs);
        m.generation_at_pause = m.panel->glass_generation();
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

    void lines_changed(int cs)
    {
        const ModulePins &p = MODULE_PINS[cs];
        modules[size_t(cs)].panel->set_lines(level(p.cs), level(p.dc), level(p.rst));
    }

    // The soft PWM when it runs on the backlight pin, else the pin's level.
    void backlight_changed(int cs)
    {
        const int pin = MODULE_PINS[cs].bl;
        const Pwm &p = pwm[size_t(pin)];
        modules[size_t(cs)].panel->set_backlight(p.range > 0 ? double(p.value) / p.range : double(level(pin)));
    }

    std::string &picture_path(int cs) { return cs == 0 ? settings.png : ce1_png; }
    std::string &frames_path(int cs) { return cs == 0 ? settings.frames : ce1_frames; }

    void touch(int cs);
    void attach(int cs);
    void place_ce1_outputs(bool make);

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

    void make_frames_folder(int cs);
    void program_pauses(unsigned ms, int pausing);
    void show_frame(int cs);
    bool write_latest(int cs, const Picture &picture);
    bool show_frame_possible(int cs);
    bool picture_after_transfer(int cs);
    void pictures_at_exit();
    void wait(unsigned ms, int pausing);
    void stop_if_bounded(int pausing, const bool *frame_came);
};

Board *instance = nullptr;

// A call as the record keeps it.
Event call_event(Call call, int pin = -1, int value = 0, int range = 0, int result = 0)
{
    Event e{call, -1, 0, 0, -1, 0, false, false, false, {}, -1};
    e.pin = pin;
    e.value = value;
    e.range = range;
    e.result = result;
    return e;
}

// Before main, so that neither the program nor the stand-in ever writes
// into an output that took the place of a closed standard descriptor.
__attribute__((constructor)) void standard_descriptors_at_start() { open_standard_descriptors(); }

// Folders first, so that a picture may live in the frames folder; then the
// streams. Outputs that cannot be their own are off from the start.
void apply(Board &b, const Settings &s)
{
    b.writer.finish();
    b.writer = RecordWriter{};
    b.close_presenters();
    b.failed.clear();
    b.settings = s;
    for (int cs = 0; cs < CHIP_SELECTS; ++cs)
        if (!same_module(b.modules[size_t(cs)].panel->model(), s.modules[size_t(cs)]))
            b.put_module(cs, s.modules[size_t(cs)]);
    if (s.cs_follows_transfer) {
        for (int cs = 0; cs < CHIP_SELECTS; ++cs) {
            b.pins[size_t(MODULE_PINS[cs].cs)].level = 1;  // the controller's chip selects rest high
            b.lines_changed(cs);
        }
    }
    open_standard_descriptors();  // again: the program may have closed one since
    for (const std::string &name : refuse_unsafe_outputs(b.settings))
        b.failed.insert(name);
    b.said_no_png = false;
    for (Module &m : b.modules)
        m.said_where = m.said_frames_where = m.folder_made = false;
    if (!b.settings.frames.empty())
        b.make_frames_folder(0);
    // Before the first picture: what killed runs left half-renamed.
    if (!b.settings.png.empty())
        sweep_stale_temporaries(b.settings.png);
    if (!b.settings.frames.empty())
        sweep_stale_temporaries(b.settings.frames, is_frame_name);
    if (b.modules[1].attached)
        b.place_ce1_outputs(true);
    if (!b.settings.record.empty())
        b.writer.open(b.settings.record, b.settings.record_limit);
    b.open_presenters();
    if (b.modules[1].attached)
        for (auto &p : b.presenters)
            p->module_attached(1);
}

Board &make_board()
{
    instance = new Board;  // never destroyed: calls may come during exit
    std::atexit([] {
        Hold hold;
        instance->pictures_at_exit();
        instance->finish();
    });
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

// The first call that touches CE1's pins or its SPI channel puts its
// module on the board: until then a program of one panel sees the board it
// always did, its record and capture included.
void Board::attach(int cs)
{
    modules[size_t(cs)].attached = true;
    lines_changed(cs);
    backlight_changed(cs);
    place_ce1_outputs(true);
    for (Observer *o : observers)
        o->module_attached(cs);
}

void Board::touch(int cs)
{
    if (cs < 0)
        return;
    if (!modules[size_t(cs)].attached)
        attach(cs);
    talked() |= ce_bit(cs);
}

// CE1's pictures go beside CE0's; checked as the settings' own outputs are
// at start, and, when `make`, its frames folder made and its stale
// temporaries swept as theirs are.
void Board::place_ce1_outputs(bool make)
{
    const SecondModuleOutputs out = second_module_outputs(settings);
    ce1_png = out.png;
    ce1_frames = out.frames;
    for (const std::string &name : out.refused)
        failed.insert(name);
    modules[1].said_where = modules[1].said_frames_where = modules[1].folder_made = false;
    if (!make)
        return;
    if (!ce1_frames.empty())
        make_frames_folder(1);
    if (!ce1_png.empty())
        sweep_stale_temporaries(ce1_png);
    if (!ce1_frames.empty())
        sweep_stale_temporaries(ce1_frames, is_frame_name);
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

const char *glass_name(int cs)
{
    return cs == 0 ? "the panel's glass" : "the glass of the panel on CE1";
}

// The latest picture of the glass (LCDSIM_PNG, or CE1's beside it), its
// place said once it is there; false when it could not be written.
bool Board::write_latest(int cs, const Picture &picture)
{
    Module &m = modules[size_t(cs)];
    const std::string &png = picture_path(cs);
    m.generation_in_picture = m.panel->glass_generation();
    m.picture_written = true;
    if (png.empty())
        return true;
    std::string error;
    if (!write_png(png, picture, error)) {
        report("pictures", "cannot write the picture %s", error.c_str());
        failed.insert("LCDSIM_PNG");
        return false;
    }
    if (!m.said_where) {
        m.said_where = true;
        say("%s is shown in %s", glass_name(cs), Lcd_printed_name(absolute_path(png)).c_str());
    }
    return true;
}

bool Board::show_frame_possible(int cs)
{
    if (picture_path(cs).empty() && frames_path(cs).empty())
        return false;
    if (!png_available()) {
        if (!said_no_png)
            say("built without libpng: no pictures of the panel are written");
        said_no_png = true;
        return false;
    }
    return true;
}

// A pause: the latest picture where the glass changed since it was
// written, and the frame's numbered picture.
void Board::show_frame(int cs)
{
    Module &m = modules[size_t(cs)];
    const std::string &folder = frames_path(cs);
    if (!show_frame_possible(cs))
        return;
    if (!folder.empty() && !m.folder_made)
        make_frames_folder(cs);
    const Picture picture = glass_of(*m.panel, settings.view);
    if (!m.picture_written || m.generation_in_picture != m.panel->glass_generation())
        (void)write_latest(cs, picture);
    std::string error;
    if (!folder.empty()) {
        if (!write_png(frame_path(folder, m.frames), picture, error)) {
            report("pictures", "cannot write the frame %s", error.c_str());
            failed.insert("LCDSIM_FRAMES");
        } else if (!m.said_frames_where) {
            m.said_frames_where = true;
            say("every frame of %s is written to %s", glass_name(cs),
                Lcd_printed_name(absolute_path(frame_path(folder, 1))).c_str());
        }
    }
}

// A transfer that completed a whole frame in the controller's memory: the
// latest picture then, so that a program that pushes and ends without a
// pause leaves it; false when it could not be written, which the transfer
// reports as failed. Numbered frames stay the pauses'.
bool Board::picture_after_transfer(int cs)
{
    Module &m = modules[size_t(cs)];
    const uint64_t filled = m.panel->frames_filled();
    if (filled == m.frames_filled_seen)
        return true;
    m.frames_filled_seen = filled;
    if (picture_path(cs).empty() || !show_frame_possible(cs))
        return true;
    if (m.picture_written && m.generation_in_picture == m.panel->glass_generation())
        return true;
    return write_latest(cs, glass_of(*m.panel, settings.view));
}

// At exit, what the glass shows if the latest picture is not it.
void Board::pictures_at_exit()
{
    for (int cs = 0; cs < CHIP_SELECTS; ++cs) {
        Module &m = modules[size_t(cs)];
        if (!m.attached || picture_path(cs).empty() || !m.sending)
            continue;
        if (m.picture_written && m.generation_in_picture == m.panel->glass_generation())
            continue;
        if (show_frame_possible(cs))
            (void)write_latest(cs, glass_of(*m.panel, settings.view));
    }
}

// Numbered frames of an earlier run in the folder would mix with this
// run's: said once, with how many.
void Board::make_frames_folder(int cs)
{
    modules[size_t(cs)].folder_made = true;
    std::string &folder = frames_path(cs);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        say("cannot make the frames folder %s: %s; no frames are written", Lcd_printed_name(folder).c_str(),
            error.message().c_str());
        failed.insert("LCDSIM_FRAMES");
        folder.clear();
        return;
    }
    uint64_t earlier = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        if (is_frame_name(entry.path().filename().string()))
            ++earlier;
    }
    if (earlier)
        say("the frames folder %s already holds %llu numbered frame%s: this run's replace them from "
            "frame-0001.png on, and the others stay",
            Lcd_printed_name(folder).c_str(), static_cast<unsigned long long>(earlier), earlier == 1 ? "" : "s");
}

// Each module's clock is the time its own program waited: the delays of
// the threads that talk to it, never another thread's. With real time the
// caller sleeps with the board let go, so that the other thread goes on.
void Board::wait(unsigned ms, int pausing)
{
    bool waited = false;
    for (Observer *o : observers)
        if (o->pause(ms, settings.virtual_time)) {
            waited = true;
            break;
        }
    if (!waited && !settings.virtual_time)
        sleep_unlocked(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
    waited_ms += ms;
    for (int cs = 0; cs < CHIP_SELECTS; ++cs)
        if (pausing & ce_bit(cs)) {
            modules[size_t(cs)].elapsed_ms += ms;
            modules[size_t(cs)].panel->pass_time(ms);
        }
}

// A transfer holds the caller until its last bit is out, as a real link
// does. Transfers that follow one another closely go on from where the
// last ended, so that late wake-ups do not add up over a frame. The two
// channels share one link, so a transfer on either waits for the other's.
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
    sleep_unlocked(wire_free);
}

// LCDSIM_STOP_AFTER=N ends every run: at its Nth frame, or when frames do
// not come, at the Nth pause in a row without one once the program sends
// (a reset pulse's pauses come before), or at its PAUSES_BEFORE_SENDING-th
// pause if it never sends. With two modules it ends once both have shown
// N frames, or when one short of them has its pauses without one.
void Board::stop_if_bounded(int pausing, const bool *frame_came)
{
    const uint64_t n = settings.stop_after;
    // A pause that shows a frame of any of its modules is one with a frame:
    // a program of two panels often draws one while the other holds.
    bool any_frame = false;
    for (int cs = 0; cs < CHIP_SELECTS; ++cs)
        any_frame = any_frame || ((pausing & ce_bit(cs)) && frame_came[cs]);
    for (int cs = 0; cs < CHIP_SELECTS; ++cs)
        if (pausing & ce_bit(cs)) {
            Module &m = modules[size_t(cs)];
            m.frameless_pauses = any_frame ? 0 : m.frameless_pauses + 1;
        }
    if (!n)
        return;
    const bool two = modules[1].attached;
    const auto count = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    if (any_frame && std::all_of(modules.begin(), modules.end(),
                                 [n](const Module &m) { return !m.attached || m.frames >= n; })) {
        if (two)
            say("stopped once both panels showed frame %llu, as LCDSIM_STOP_AFTER asks", count(n));
        else
            say("stopped after frame %llu, as LCDSIM_STOP_AFTER asks", count(modules[0].frames));
        end_program(EXIT_STOPPED);
    }
    for (int cs = 0; cs < CHIP_SELECTS; ++cs) {
        const Module &m = modules[size_t(cs)];
        // A module with its N frames waits for the other's.
        if (!(pausing & ce_bit(cs)) || (two && m.frames >= n))
            continue;
        const char *on = !two ? "" : cs == 0 ? " on CE0" : " on CE1";
        if (m.sending && m.frameless_pauses >= n) {
            say("stopped after %llu pause%s in a row with no frame%s (%llu in all), as LCDSIM_STOP_AFTER=%llu "
                "bounds the run",
                count(m.frameless_pauses), m.frameless_pauses == 1 ? "" : "s", on, count(m.frames), count(n));
            end_program(EXIT_NO_FRAMES);
        }
        if (!m.sending && m.frameless_pauses >= std::max(n, PAUSES_BEFORE_SENDING)) {
            say("stopped after %llu pauses with nothing sent to the panel%s, as LCDSIM_STOP_AFTER=%llu bounds the "
                "run",
                count(m.frameless_pauses), on, count(n));
            end_program(EXIT_NO_FRAMES);
        }
    }
}

// The one place where the program pauses: what a person would look at now
// is the glass, so a changed glass makes a frame, shown before the wait.
// Only the modules the calling thread talks to are paused: another
// thread's panel may be half drawn.
void Board::program_pauses(unsigned ms, int pausing)
{
    bool changed[CHIP_SELECTS] = {};
    for (int cs = 0; cs < CHIP_SELECTS; ++cs) {
        Module &m = modules[size_t(cs)];
        if (!(pausing & ce_bit(cs)) || !m.attached)
            continue;
        const uint64_t generation = m.panel->glass_generation();
        changed[cs] = generation != m.generation_at_pause;
        m.generation_at_pause = generation;
        if (changed[cs]) {
            ++m.frames;
            show_frame(cs);
            for (Observer *o : observers)
                o->module_frame(cs, m.frames, *m.panel);
        }
    }
    writer.flush();
    stop_if_bounded(pausing, changed);
    wait(ms, pausing);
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

Module &module(int chip_select)
{
    if (chip_select < 0 || chip_select >= CHIP_SELECTS)
        throw std::out_of_range("there is no chip select " + std::to_string(chip_select) + " (only 0 and 1)");
    return board().modules[size_t(chip_select)];
}

}  // namespace

void reset()
{
    Hold hold;
    ++board_epoch;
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
    Hold hold;
    Board &b = board();
    b.recording = true;
    b.record_limit = max_events;
}

void record_off()
{
    Hold hold;
    board().recording = false;
}

const std::vector<Event> &record()
{
    Hold hold;
    return board().record;
}

std::size_t record_dropped()
{
    Hold hold;
    return board().record_dropped;
}

void clear_record()
{
    Hold hold;
    Board &b = board();
    b.record.clear();
    b.record_dropped = 0;
}

int pin_mode(int pin)
{
    Hold hold;
    return pin >= 0 && pin < PINS ? board().pins[size_t(pin)].mode : -1;
}

int pin_level(int pin)
{
    Hold hold;
    return pin >= 0 && pin < PINS ? board().level(pin) : 0;
}

int pwm_range(int pin)
{
    Hold hold;
    return pin >= 0 && pin < PINS ? board().pwm[size_t(pin)].range : 0;
}

int pwm_value(int pin)
{
    Hold hold;
    return pin >= 0 && pin < PINS ? board().pwm[size_t(pin)].value : 0;
}

int spi_speed(int channel)
{
    Hold hold;
    return channel >= 0 && channel < SPI_CHANNELS ? board().spi_speed[size_t(channel)] : 0;
}

void set_virtual_time(bool on)
{
    Hold hold;
    board().settings.virtual_time = on;
}

uint64_t elapsed_ms(int chip_select)
{
    Hold hold;
    return module(chip_select).elapsed_ms;
}

void set_paced_wire(bool on)
{
    Hold hold;
    board().settings.paced_wire = on;
}

uint64_t wire_ns()
{
    Hold hold;
    return board().wire_ns;
}

void fail_setup(bool on)
{
    Hold hold;
    board().settings.fail_setup = on;
}

void fail_transfers(bool on)
{
    Hold hold;
    board().settings.fail_transfers = on;
}

const Controller &panel(int chip_select)
{
    Hold hold;
    return *module(chip_select).panel;
}

void attach(const lcd2inch::Model &model, int chip_select)
{
    Hold hold;
    Module &m = module(chip_select);
    const std::string problem = module_problem(model);
    if (!problem.empty())
        throw std::invalid_argument(problem);
    Board &b = board();
    b.settings.modules[size_t(chip_select)] = model;
    b.put_module(chip_select, model);
    if (!m.attached)
        b.attach(chip_select);
}

bool attached(int chip_select)
{
    Hold hold;
    return module(chip_select).attached;
}

Picture glass(View view, int chip_select)
{
    Hold hold;
    return glass_of(*module(chip_select).panel, view);
}

uint64_t frames(int chip_select)
{
    Hold hold;
    return module(chip_select).frames;
}

void set_picture_output(const PictureOutput &output)
{
    Hold hold;
    Board &b = board();
    b.settings.png = output.latest;
    b.settings.frames = output.folder;
    b.settings.view = output.view;
    b.modules[0].said_where = b.modules[0].said_frames_where = b.modules[0].folder_made = false;
    if (b.modules[1].attached)
        b.place_ce1_outputs(false);
}

void add_observer(Observer *observer)
{
    Hold hold;
    board().observers.push_back(observer);
}

void remove_observer(Observer *observer)
{
    Hold hold;
    auto &list = board().observers;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void wait_unlocked(unsigned ms)
{
    sleep_unlocked(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

const Settings &current_settings()
{
    Hold hold;
    return board().settings;
}

void apply_settings(const Settings &settings)
{
    Hold hold;
    apply(board(), settings);
}

void end_program(int status)
{
    // Held to the end: the other thread's calls wait while the process ends.
    board_lock().lock();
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
using standin::Hold;
using standin::MODULE_PINS;

extern "C" {

int wiringPiSetup(void)
{
    Hold hold;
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
    Hold hold;
    auto &b = board();
    if (standin::pin_ok(pin, "pinMode")) {
        b.touch(standin::module_of_pin(pin));
        b.pins[size_t(pin)].mode = mode;
    }
    if (b.watching())
        b.note(standin::call_event(Call::PinMode, pin, mode));
}

void digitalWrite(int pin, int value)
{
    Hold hold;
    auto &b = board();
    if (standin::pin_ok(pin, "digitalWrite")) {
        const int cs = standin::module_of_pin(pin);
        b.touch(cs);
        standin::Pin &p = b.pins[size_t(pin)];
        if (p.mode != standin::OUTPUT)
            standin::report("pins", "digitalWrite to pin %d, which was never made an output; its level is kept", pin);
        // With chip select following the transfers, the controller holds
        // the pins and the program's writes do not reach them.
        const bool chip_select = cs >= 0 && pin == MODULE_PINS[cs].cs;
        if (!chip_select || !b.settings.cs_follows_transfer)
            p.level = value != 0;
        if (cs >= 0 && pin != MODULE_PINS[cs].bl)
            b.lines_changed(cs);
        if (cs >= 0 && pin == MODULE_PINS[cs].bl)
            b.backlight_changed(cs);
    }
    if (b.watching())
        b.note(standin::call_event(Call::DigitalWrite, pin, value));
}

int wiringPiSPISetup(int channel, int speed)
{
    Hold hold;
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
        // Channel k is the SPI device of chip select k: setting it up puts
        // that module on the board.
        b.touch(channel);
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

// Both channels share the clock and data lines: every module on the board
// listens whenever its own chip select is low, whichever channel the bytes
// go out on. The program drives the chip selects (plain outputs here), or
// with LCDSIM_CHIP_SELECT=transfer the controller lowers channel k's, CEk,
// for the bytes of each transfer.
int wiringPiSPIDataRW(int channel, unsigned char *data, int len)
{
    Hold hold;
    auto &b = board();
    const bool set_up = channel >= 0 && channel < standin::SPI_CHANNELS && b.spi_speed[size_t(channel)] > 0;
    if (set_up)
        b.touch(channel);
    const bool controller_cs = b.settings.cs_follows_transfer;
    bool cs_high[standin::CHIP_SELECTS];
    int selected = 0;
    for (int k = 0; k < standin::CHIP_SELECTS; ++k) {
        // A chip select the program never made an output rests high: the
        // Pi pulls GPIO 7 and 8 (CE1, CE0) up from reset, so a module
        // whose lines nobody set up yet does not listen.
        const int pin = MODULE_PINS[k].cs;
        cs_high[k] = controller_cs ? channel != k
                                   : b.pins[size_t(pin)].mode != standin::OUTPUT || b.level(pin);
        if (b.modules[size_t(k)].attached && !cs_high[k])
            selected |= standin::ce_bit(k);
    }
    const bool cs = cs_high[0], dc = b.level(LCD_DC), rst = b.level(LCD_RST);
    const int sending = standin::pausing() | selected;
    for (int k = 0; k < standin::CHIP_SELECTS; ++k) {
        standin::Module &m = b.modules[size_t(k)];
        if ((sending & standin::ce_bit(k)) && !m.sending) {
            m.sending = true;
            m.frameless_pauses = 0;  // from here on they count in a row
        }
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
        if (selected == (standin::ce_bit(0) | standin::ce_bit(1)))
            standin::report_first("both chip selects low",
                                  "transfer on SPI channel %d with both chip selects low (pins %d and %d): its bytes "
                                  "reach both panels",
                                  channel, LCD_CS, LCD_CE1_CS);
        for (int k = 0; k < standin::CHIP_SELECTS; ++k) {
            standin::Module &m = b.modules[size_t(k)];
            if (!m.attached)
                continue;
            const bool line_dc = b.level(MODULE_PINS[k].dc), line_rst = b.level(MODULE_PINS[k].rst);
            if (controller_cs)
                m.panel->set_lines(cs_high[k], line_dc, line_rst);
            m.panel->take(data, size_t(len), cs_high[k], line_dc, line_rst);
            if (controller_cs)
                m.panel->set_lines(true, line_dc, line_rst);
            if (!cs_high[k])
                b.touch(k);
            if (!b.picture_after_transfer(k))
                result = -1;
        }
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
        if (b.modules[1].attached)
            e.ce = selected;
        b.note(e);
    }
    return result;
}

int softPwmCreate(int pin, int initialValue, int pwmRange)
{
    Hold hold;
    auto &b = board();
    int result = -1;
    const bool pin_ok = standin::pin_ok(pin, "softPwmCreate");
    if (pin_ok)
        b.touch(standin::module_of_pin(pin));
    if (!pin_ok) {
    } else if (pwmRange <= 0) {
        standin::report("pwm", "softPwmCreate on pin %d with range %d; no PWM started", pin, pwmRange);
    } else if (b.pwm[size_t(pin)].range > 0) {
        standin::report("pwm", "softPwmCreate: a soft PWM already runs on pin %d", pin);
    } else {
        b.pins[size_t(pin)].mode = standin::OUTPUT;
        b.pwm[size_t(pin)] = {pwmRange, std::clamp(initialValue, 0, pwmRange)};
        const int cs = standin::module_of_pin(pin);
        if (cs >= 0 && pin == MODULE_PINS[cs].bl)
            b.backlight_changed(cs);
        result = 0;
    }
    if (b.watching())
        b.note(standin::call_event(Call::PwmCreate, pin, initialValue, pwmRange, result));
    return result;
}

void softPwmWrite(int pin, int value)
{
    Hold hold;
    auto &b = board();
    if (standin::pin_ok(pin, "softPwmWrite")) {
        const int cs = standin::module_of_pin(pin);
        b.touch(cs);
        standin::Pwm &p = b.pwm[size_t(pin)];
        if (p.range == 0) {
            standin::report("pwm", "softPwmWrite on pin %d, where no soft PWM runs; ignored", pin);
        } else {
            p.value = std::clamp(value, 0, p.range);
            if (cs >= 0 && pin == MODULE_PINS[cs].bl)
                b.backlight_changed(cs);
        }
    }
    if (b.watching())
        b.note(standin::call_event(Call::PwmWrite, pin, value));
}

// wiringPi's microseconds since the set-up, wrapping at 2^32; not one of
// the program's board calls, but a clock the C++ face's frame clock takes
// where a board has it.
unsigned int micros(void)
{
    Hold hold;
    const auto &b = board();
    if (b.settings.virtual_time)
        return static_cast<unsigned int>(b.waited_ms * 1000 + b.wire_ns / 1000);
    return static_cast<unsigned int>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - b.started).count());
}

void delay(unsigned int howLong)
{
    Hold hold;
    auto &b = board();
    const int pausing = standin::pausing();
    if (b.watching()) {
        Event e = standin::call_event(Call::Delay, -1, int(std::min(howLong, unsigned(INT_MAX))));
        if (b.modules[1].attached)
            e.ce = pausing;
        b.note(e);
    }
    b.program_pauses(howLong, pausing);
}

// Whether the stand-in's clock is virtual: a program's delays then take
// no time. A program that waits in slices to act on signals between them
// (the Python module's wait) asks, weakly linked, and waits whole here,
// since each delay is a pause to the stand-in (a frame cut, a pause
// LCDSIM_STOP_AFTER counts).
int lcdsim_virtual_time(void)
{
    Hold hold;
    return board().settings.virtual_time ? 1 : 0;
}

}  // extern "C"
