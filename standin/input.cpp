// The stand-in's part of the input component (lcd2inch/input_source.hpp):
// one source over the script and the window, on the board's clock.
#include "standin/input.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "board_io.h"
#include "lcd2inch/input_source.hpp"
#include "standin/observer.h"
#include "standin/report.h"
#include "standin/standin.h"

namespace standin {
namespace {

// Turns a timed script and the window's keys and touches into one stream of raw input for the
// program. Opening checks the whole script first, then builds a clock and a source that shares it.
// The source holds one script event ahead, and a read hands over what is due by the clock, then
// empties the queue that the window's thread fills under a mutex. After a read that succeeds, the
// timer descriptor is set again, so a caller can poll it to learn when to read next.
constexpr uint64_t NS_PER_MS = 1000000;
// A real-time wait with a window goes in slices, so that its keys and
// mouse are taken while the program waits.
constexpr uint64_t WINDOW_SLICE_NS = 10 * NS_PER_MS;
// Touch points beyond this are no point of any panel, only a typo.
constexpr long COORDINATE_LIMIT = 100000;

uint64_t monotonic_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

// The board's clock as the input sees it: the virtual one moves only
// with the program's delays; the real one from the input's opening.
class Standin_clock : public lcd2inch::Board_clock {
public:
    Standin_clock() : virtual_(current_settings().virtual_time), start_(monotonic_ns()) {}
    uint64_t now_ns() override { return virtual_ ? elapsed_ms() * NS_PER_MS : monotonic_ns() - start_; }
    bool is_virtual() const override { return virtual_; }
    // Always by the board's delay, so that the window is served and the
    // frames counted as in any pause.
    bool waits_itself() const override { return true; }
    // May return before `ns`: in real time one call asks for at most 10 ms, so the caller has to
    // look at the clock again. Part milliseconds round up: 2.3 ms left becomes delay(3), and a
    // time already past still becomes delay(1).
    void wait_until(uint64_t ns) override
    {
        const uint64_t now = now_ns();
        uint64_t left = ns > now ? ns - now : 0;
        if (!virtual_)
            left = std::min(left, WINDOW_SLICE_NS);
        // delay() counts whole ms: a wait for less still moves the clock.
        delay(unsigned(std::max<uint64_t>((left + NS_PER_MS - 1) / NS_PER_MS, 1)));
    }

private:
    bool virtual_;
    uint64_t start_;
};

bool parse_long(const std::string &word, long &out)
{
    // strtol alone would also take leading blanks and a plus sign, so the characters are checked
    // first. A minus may stand only in front: "5-3" fails here, while a lone "-" fails below
    // because strtol stops at its first character.
    if (word.empty() || word.find_first_not_of("-0123456789") != std::string::npos ||
        word.find('-', 1) != std::string::npos)
        return false;
    // strtol tells an overflow through errno and leaves it alone on success, so an old value would
    // look like a failure.
    errno = 0;
    char *end = nullptr;
    out = std::strtol(word.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// The window's input, kept until the source takes it.
struct Window_queue {
    std::mutex mutex;
    std::vector<Script_event> events;
};

Window_queue &window_queue()
{
    // Never deleted, so the window's thread can still push events while the process is running its
    // static destructors.
    static Window_queue *q = new Window_queue;
    return *q;
}

class Standin_input : public lcd2inch::Input_source {
public:
    // The clock is kept by reference and must outlive the source. The first event is loaded before
    // arm(), which needs its time; with an empty path the file stays closed and the window's
    // events are the whole input.
    Standin_input(const lcd2inch::Board_input_request &request, std::string script, lcd2inch::Board_clock &clock)
        : request_(request), path_(std::move(script)), clock_(clock)
    {
        fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (!path_.empty()) {
            in_.open(path_);
            advance_script();
        }
        arm();
    }
    ~Standin_input() override
    {
        if (fd_ >= 0)
            close(fd_);
    }

    int fd() const override { return fd_; }
    // UINT64_MAX stands for no event left. The product cannot overflow: parse_time_ms takes at
    // most 12 digits of ms, so the result stays below about 10^18 ns.
    uint64_t due_ns() const override { return has_next_ ? next_.time_us * 1000 : UINT64_MAX; }

    bool read(std::vector<lcd2inch::Raw_input> &out, std::string &reason) override
    {
        uint64_t expirations;
        // Reading the expirations makes the descriptor unreadable again; it is non-blocking, so
        // the loop ends once none are left.
        while (::read(fd_, &expirations, sizeof expirations) > 0) {
        }
        const uint64_t now = clock_.now_ns();
        while (has_next_ && next_.time_us * 1000 <= now) {
            // Events taken before the unplug stay in `out`. The script ends here, and the timer is
            // not set again.
            if (next_.kind == Script_event::Kind::unplug) {
                reason = "LCDSIM_INPUT " + path_ + ": the input was unplugged at " + std::to_string(next_.time_us / 1000) +
                         " ms (" + std::strerror(ENODEV) + ")";
                has_next_ = false;
                return false;
            }
            // Stamped with the script's own time rather than the time of reading, so a late read
            // does not distort the intervals between events.
            take(next_, next_.time_us * 1000, out);
            advance_script();
        }
        std::vector<Script_event> window;
        {
            Window_queue &q = window_queue();
            std::lock_guard<std::mutex> lock(q.mutex);
            // Swapping keeps the lock short: the window's thread can queue more while these are
            // handed on.
            window.swap(q.events);
        }
        // The window's events carry no time of their own, so they get this read's.
        for (const Script_event &e : window)
            take(e, now, out);
        arm();
        return true;
    }

private:
    void advance_script()
    {
        // Blank lines and comments leave `is_event` false and are passed over; at the file's end
        // it is still false, which marks the script as finished.
        has_next_ = false;
        std::string line;
        bool is_event = false;
        while (!is_event && std::getline(in_, line)) {
            ++line_number_;
            // Checked whole when the input opened.
            (void)parse_script_line(line, next_, is_event);
        }
        has_next_ = is_event;
    }

    void take(const Script_event &e, uint64_t time_ns, std::vector<lcd2inch::Raw_input> &out)
    {
        lcd2inch::Raw_input r;
        r.time_ns = time_ns;
        r.pressed = e.pressed;
        if (e.kind == Script_event::Kind::touch) {
            if (!request_.touch) {
                report_first("input-touch", "the input's touches are ignored: the program asked for no touch");
                return;
            }
            r.kind = lcd2inch::Raw_input::Kind::touch;
            r.x = e.x;
            r.y = e.y;
            r.calibrated = true;
            out.push_back(r);
            return;
        }
        for (std::size_t i = 0; i < request_.keys.size(); ++i)
            if (request_.keys[i].name == e.name) {
                // The program knows a key by its position in its request; with a name listed
                // twice, the first one gets the event.
                r.key = int(i);
                out.push_back(r);
                return;
            }
        report_first(("input-key-" + e.name).c_str(), "the input's key \"%s\" is none of the program's keys: ignored",
               e.name.c_str());
    }

    // The descriptor is readable while something is due: at the next
    // event's time on the real clock, at once on the virtual one.
    void arm()
    {
        itimerspec when{};
        const uint64_t now = clock_.now_ns();
        const uint64_t due = due_ns();
        bool queued;
        {
            Window_queue &q = window_queue();
            std::lock_guard<std::mutex> lock(q.mutex);
            queued = !q.events.empty();
        }
        uint64_t in = 0;
        // A timer set to zero is disarmed, so something already due asks for 1 ns instead. Zero
        // remains for nothing due, and for a later event on the virtual clock, which a real timer
        // cannot follow.
        if (queued || due <= now)
            in = 1;
        else if (due != UINT64_MAX && !clock_.is_virtual())
            in = due - now;
        when.it_value.tv_sec = time_t(in / 1000000000u);
        when.it_value.tv_nsec = long(in % 1000000000u);
        timerfd_settime(fd_, 0, &when, nullptr);
    }

    lcd2inch::Board_input_request request_;
    std::string path_;
    lcd2inch::Board_clock &clock_;
    std::ifstream in_;
    uint64_t line_number_ = 0;
    Script_event next_;
    bool has_next_ = false;
    int fd_ = -1;
};

// The script read through once, keeping nothing: empty, or the first
// malformed line with its number.
std::string check_script(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        return "LCDSIM_INPUT " + path + ": " + std::strerror(errno);
    std::string line;
    uint64_t number = 0, last_us = 0;
    while (std::getline(in, line)) {
        ++number;
        Script_event e;
        bool is_event = false;
        std::string why = parse_script_line(line, e, is_event);
        // Equal times are allowed. Order matters because read() stops at the first event not yet
        // due, and would hold back an earlier one behind it.
        if (why.empty() && is_event && e.time_us < last_us)
            why = "its time is before the line above's";
        if (!why.empty())
            return "LCDSIM_INPUT " + path + " line " + std::to_string(number) + ": " + why;
        if (is_event)
            last_us = e.time_us;
    }
    // Tells a failed read from the plain end of the file, which also ends the loop.
    if (in.bad())
        return "LCDSIM_INPUT " + path + ": " + std::strerror(errno);
    return "";
}

}  // namespace

// "12.5" splits into "12" and "5"; the fraction is padded to "500", giving 12500 µs. "12." and
// ".5" are refused, and `us` is left as it was.
bool parse_time_ms(const std::string &word, uint64_t &us)
{
    const std::size_t dot = word.find('.');
    const std::string whole = word.substr(0, dot);
    const std::string part = dot == std::string::npos ? "" : word.substr(dot + 1);
    const auto digits = [](const std::string &w) { return w.find_first_not_of("0123456789") == std::string::npos; };
    if (whole.empty() || whole.size() > 12 || !digits(whole) || !digits(part) || part.size() > 3 ||
        (dot != std::string::npos && part.empty()))
        return false;
    us = std::stoull(whole) * 1000 + (part.empty() ? 0 : std::stoull((part + "00").substr(0, 3)));
    return true;
}

// `event` is written only once the line has proved to be an event, so a refused or skipped line
// leaves the caller's old one. Word counts must match exactly: a remark after an event makes the
// line malformed.
std::string parse_script_line(const std::string &line, Script_event &event, bool &is_event)
{
    is_event = false;
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty() || words[0][0] == '#')
        return "";
    Script_event e;
    if (!parse_time_ms(words[0], e.time_us))
        return "\"" + words[0] + "\" is not a time in ms";
    const std::string what = words.size() > 1 ? words[1] : "";
    const std::string &last = words.back();
    if (what == "key" && words.size() == 4 && (last == "down" || last == "up")) {
        e.kind = Script_event::Kind::key;
        e.name = words[2];
        e.pressed = last == "down";
    } else if (what == "touch" && words.size() == 5 && (last == "down" || last == "move" || last == "up")) {
        long x = 0, y = 0;
        if (!parse_long(words[2], x) || !parse_long(words[3], y) || std::labs(x) > COORDINATE_LIMIT ||
            std::labs(y) > COORDINATE_LIMIT)
            return "\"" + words[2] + " " + words[3] + "\" is not a point";
        e.kind = Script_event::Kind::touch;
        e.x = int(x);
        e.y = int(y);
        e.pressed = last != "up";
    } else if (what == "unplug" && words.size() == 2) {
        e.kind = Script_event::Kind::unplug;
    } else {
        return "not \"TIME key NAME down|up\", \"TIME touch X Y down|move|up\" or \"TIME unplug\"";
    }
    event = e;
    is_event = true;
    return "";
}

// Only queues the event; whether the program has such a key is decided when the source takes it.
void window_key(const std::string &name, bool down)
{
    Window_queue &q = window_queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    Script_event e;
    e.kind = Script_event::Kind::key;
    e.name = name;
    e.pressed = down;
    q.events.push_back(e);
}

void window_touch(int native_x, int native_y, bool contact)
{
    Window_queue &q = window_queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    Script_event e;
    e.kind = Script_event::Kind::touch;
    e.x = native_x;
    e.y = native_y;
    e.pressed = contact;
    q.events.push_back(e);
}

}  // namespace standin

namespace lcd2inch {

Result<Board_inputs> open_board_inputs(const Board_input_request &request)
{
    const std::string script = standin::current_settings().input;
    if (!script.empty()) {
        const std::string why = standin::check_script(script);
        if (!why.empty())
            return Error{Fault::file, why};
    }
    Board_inputs inputs;
    // Made after the script's check, so the time spent reading it does not count on the real
    // clock. Moving the pointer below leaves the clock at the same address, which keeps the
    // source's reference good.
    auto clock = std::make_unique<standin::Standin_clock>();
    inputs.sources.push_back(std::make_unique<standin::Standin_input>(request, script, *clock));
    inputs.clock = std::move(clock);
    inputs.touch_served = true;
    return inputs;
}

}  // namespace lcd2inch
