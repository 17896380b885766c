/*
 * Plays a script of timed line changes against the open line requests and turns the changes that
 * outlast their debounce into queued edge events, which read() takes and poll() waits for. Nothing
 * runs in the background: reads, polls and new requests first call play(), which brings script,
 * levels and queues up to the virtual clock. One Events object holds that state, along with the
 * epoll sets that contain played descriptors. Each watched request's descriptor is an eventfd kept
 * readable while the request is, so the real poll() of such a set gives the right answer. When
 * nothing is ready, fake_poll() sleeps the clock to the next due change and looks again.
 */
#include "fakekernel/line_events.h"

#include <dlfcn.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>

#include "fakekernel/kernel.h"
#include "fakekernel/script.h"
#include "fakekernel/touch.h"

namespace fakekernel {
namespace {

constexpr uint64_t NS_PER_US = 1000, NS_PER_MS = 1000000;
// Later than any due time, so minimum searches need no separate case for "nothing due".
constexpr uint64_t NEVER = UINT64_MAX;
// poll() for ever with nothing left to come: the fake's clock moves this
// far and the call returns none, where the kernel would block.
constexpr uint64_t FOREVER_NS = 3600 * 1000 * NS_PER_MS;

// One script line. With unplug set, line and level carry nothing.
struct Change {
    uint64_t ns = 0;
    bool unplug = false;
    unsigned line = 0;
    int level = 0;
};

// A line of a request as the debounce sees it.
struct Watched_line {
    unsigned offset = 0;
    int level = 1;          // settled physical level (the pull-up's, at first)
    bool pending = false;   // a change to !level waiting out the debounce
    // Time of the line's latest scripted change; while pending, the change settles at since_ns
    // plus the debounce period.
    uint64_t since_ns = 0;
    uint32_t debounce_us = 0;
    uint32_t line_seqno = 0;
};

// One line request with edge flags. Its lines keep the order of the request's offsets, and the
// queue holds events not yet read, oldest first.
struct Watch {
    uint64_t flags = 0;
    std::vector<Watched_line> lines;
    std::deque<gpio_v2_line_event> ready;
    uint32_t seqno = 0;
    Ready_signal signal;
};

struct Events {
    std::map<int, Watch> watches;
    Script script{"FAKEKERNEL_EVENTS"};
    bool has_next = false;
    // Kept after it has been played: read_next() compares the following line's time with it.
    Change next;
    // Once true it stays so, and the rest of the script is no longer applied.
    bool unplugged = false;
    // The epoll sets that hold played descriptors, with those they hold.
    std::map<int, std::set<int>> sets;
};

Events &events()
{
    // Never deleted, so calls made while the process exits still find it.
    static Events *e = new Events;
    return *e;
}

[[noreturn]] void malformed(const Events &e, const std::string &why)
{
    e.script.malformed(why);
}

// Turns "12.5" into 12,500,000 ns: the fraction is padded to three digits, "500", and read as
// microseconds. The limit of 12 whole digits keeps the product below about 10^18, well inside 64
// bits. ns is left alone when the word is refused.
bool parse_ms(const std::string &word, uint64_t &ns)
{
    const std::size_t dot = word.find('.');
    const std::string whole = word.substr(0, dot), part = dot == std::string::npos ? "" : word.substr(dot + 1);
    const auto digits = [](const std::string &w) { return w.find_first_not_of("0123456789") == std::string::npos; };
    if (whole.empty() || whole.size() > 12 || !digits(whole) || !digits(part) || part.size() > 3 ||
        (dot != std::string::npos && part.empty()))
        return false;
    ns = std::stoull(whole) * NS_PER_MS + (part.empty() ? 0 : std::stoull((part + "00").substr(0, 3)) * NS_PER_US);
    return true;
}

// Loads one change ahead, or leaves has_next false at the script's end. A malformed line therefore
// ends the program only when play reaches the change before it.
void read_next(Events &e)
{
    e.has_next = false;
    std::vector<std::string> w;
    while (e.script.next_words(w)) {
        Change c;
        if (!parse_ms(w[0], c.ns))
            malformed(e, "\"" + w[0] + "\" is not a time in ms");
        if (w.size() == 2 && w[1] == "unplug") {
            c.unplug = true;
        } else if (w.size() == 4 && w[1] == "line" && (w[3] == "0" || w[3] == "1") && w[2].size() <= 3 &&
                   w[2].find_first_not_of("0123456789") == std::string::npos) {
            c.line = unsigned(std::stoul(w[2]));
            c.level = w[3] == "1";
        } else {
            malformed(e, "not \"TIME line OFFSET 0|1\" or \"TIME unplug\"");
        }
        // Equal times are accepted, and such changes apply in script order.
        if (c.ns < e.next.ns)
            malformed(e, "its time is before the line above's");
        e.next = c;
        e.has_next = true;
        return;
    }
}

void open_script(Events &e)
{
    if (e.script.open())
        read_next(e);
}

bool edge_wanted(const Watch &w, int level)
{
    // Rising and falling as the program sees the line: inverted when it
    // asked for active low.
    const bool active_low = w.flags & GPIO_V2_LINE_FLAG_ACTIVE_LOW;
    // With active low, a fall to physical 0 gives false != true, so the program sees a rising
    // edge.
    const bool rising = (level != 0) != active_low;
    return w.flags & (rising ? GPIO_V2_LINE_FLAG_EDGE_RISING : GPIO_V2_LINE_FLAG_EDGE_FALLING);
}

// Ends a line's debounce at time ns. The settled level flips even when the program did not ask for
// this edge, since the next edge is judged against it; only wanted edges take sequence numbers,
// which start at 1. The timestamp is the end of the debounce, not the moment of the change.
void settle(Watch &w, Watched_line &l, uint64_t ns)
{
    l.pending = false;
    l.level = !l.level;
    if (!edge_wanted(w, l.level))
        return;
    gpio_v2_line_event ev{};
    ev.timestamp_ns = monotonic_origin_ns() + ns;
    const bool active_low = w.flags & GPIO_V2_LINE_FLAG_ACTIVE_LOW;
    ev.id = (l.level != 0) != active_low ? GPIO_V2_LINE_EVENT_RISING_EDGE : GPIO_V2_LINE_EVENT_FALLING_EDGE;
    ev.offset = l.offset;
    ev.seqno = ++w.seqno;
    ev.line_seqno = ++l.line_seqno;
    w.ready.push_back(ev);
}

// The debounced changes due by `ns`, in the order of their times.
void settle_due(Events &e, uint64_t ns)
{
    // One change a round, the earliest due. A line changed at 10 ms with a 5 ms debounce settles
    // at 15, after one changed at 12 with 1 ms, which settles at 13; queueing in script order
    // would put their events the wrong way round.
    for (;;) {
        Watch *first_watch = nullptr;
        Watched_line *first = nullptr;
        uint64_t first_ns = NEVER;
        for (auto &[fd, w] : e.watches)
            for (Watched_line &l : w.lines) {
                const uint64_t due = l.since_ns + uint64_t(l.debounce_us) * NS_PER_US;
                if (l.pending && due <= ns && due < first_ns) {
                    first_watch = &w;
                    first = &l;
                    first_ns = due;
                }
            }
        if (!first)
            return;
        settle(*first_watch, *first, first_ns);
    }
}

void apply(Events &e, const Change &c)
{
    kernel().value[c.line] = c.level;
    for (auto &[fd, w] : e.watches)
        for (Watched_line &l : w.lines)
            if (l.offset == c.line) {
                // A bounce back cancels the change; each edge starts the
                // debounce period again (debounce_irq_handler()).
                l.pending = c.level != l.level;
                l.since_ns = c.ns;
            }
}

// The script played up to the main thread's clock.
void play(Events &e)
{
    open_script(e);
    const uint64_t now = thread_clock_ns();
    while (e.has_next && !e.unplugged && e.next.ns <= now) {
        // Settle before applying: with a 5 ms debounce, a change at 10 ms is complete at 15, and a
        // change back at exactly 15 must start a new edge, not cancel the first.
        settle_due(e, e.next.ns);
        if (e.next.unplug)
            e.unplugged = true;
        else
            apply(e, e.next);
        read_next(e);
    }
    settle_due(e, now);
}

uint64_t next_due(const Events &e)
{
    uint64_t next = e.has_next && !e.unplugged ? e.next.ns : NEVER;
    for (const auto &[fd, w] : e.watches)
        for (const Watched_line &l : w.lines)
            if (l.pending)
                next = std::min(next, l.since_ns + uint64_t(l.debounce_us) * NS_PER_US);
    return next;
}

short readiness(const Events &e, int fd)
{
    if (e.unplugged)
        return POLLIN | POLLERR | POLLHUP;
    const auto found = e.watches.find(fd);
    return found != e.watches.end() && !found->second.ready.empty() ? POLLIN : 0;
}

}  // namespace

bool line_attributes_valid(const gpio_v2_line_config &config)
{
    for (unsigned a = 0; a < config.num_attrs; ++a) {
        const uint32_t id = config.attrs[a].attr.id;
        if (id == GPIO_V2_LINE_ATTR_ID_DEBOUNCE && (config.flags & GPIO_V2_LINE_FLAG_OUTPUT))
            return false;
        if (id != GPIO_V2_LINE_ATTR_ID_FLAGS && id != GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES &&
            id != GPIO_V2_LINE_ATTR_ID_DEBOUNCE)
            return false;
    }
    return true;
}

void watch_line_request(Kernel &k, int fd, const gpio_v2_line_request &r)
{
    const uint64_t edges = GPIO_V2_LINE_FLAG_EDGE_RISING | GPIO_V2_LINE_FLAG_EDGE_FALLING;
    if (!(r.config.flags & edges))
        return;
    Events &e = events();
    // Played first, so that the levels taken below are current and changes already past give this
    // request no events.
    play(e);
    Watch w;
    w.flags = r.config.flags;
    std::ostringstream debounces;
    for (unsigned i = 0; i < r.num_lines; ++i) {
        Watched_line l;
        l.offset = r.offsets[i];
        const auto level = k.value.find(l.offset);
        // Unset lines rest at their bias.
        l.level = level != k.value.end() ? level->second : !(r.config.flags & GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN);
        // Bit i of the mask stands for the request's i-th line, not for chip offset i.
        for (unsigned a = 0; a < r.config.num_attrs; ++a)
            if (r.config.attrs[a].attr.id == GPIO_V2_LINE_ATTR_ID_DEBOUNCE && (r.config.attrs[a].mask >> i & 1))
                l.debounce_us = r.config.attrs[a].attr.debounce_period_us;
        debounces << (i ? "," : "") << l.debounce_us;
        w.lines.push_back(l);
    }
    e.watches[fd] = w;
    const char *edge = (r.config.flags & edges) == edges                       ? "both"
                       : (r.config.flags & GPIO_V2_LINE_FLAG_EDGE_RISING) ? "rising"
                                                                          : "falling";
    log_line(k, "line-edges chip0 %s%s debounce-us %s", edge,
             r.config.flags & GPIO_V2_LINE_FLAG_ACTIVE_LOW ? " active-low" : "", debounces.str().c_str());
}

bool watched(int fd) { return events().watches.count(fd) != 0; }

// The descriptor must be a watched one, as at() throws otherwise. A missing chip is reported
// before a short buffer or an empty queue, so events still queued at the unplug are not delivered.
long line_read(Kernel &k, int fd, void *buffer, unsigned long count)
{
    Events &e = events();
    play(e);
    Watch &w = e.watches.at(fd);
    if (e.unplugged) {
        log_line(k, "read line ENODEV");
        return fail(ENODEV);
    }
    // lr->event_buffer_size in gpiolib-cdev.c: whole records only.
    if (count < sizeof(gpio_v2_line_event))
        return fail(EINVAL);
    if (w.ready.empty())
        return fail(EAGAIN);
    auto *out = static_cast<gpio_v2_line_event *>(buffer);
    std::size_t n = 0;
    // With 48-byte records, a count of 100 takes two and returns 96; the rest stay queued and the
    // signal stays raised.
    while (!w.ready.empty() && (n + 1) * sizeof *out <= count) {
        std::memcpy(out + n, &w.ready.front(), sizeof *out);
        w.ready.pop_front();
        ++n;
    }
    w.signal.set(fd, readiness(e, fd) & POLLIN);
    return long(n * sizeof *out);
}

void line_request_closed(int fd) { events().watches.erase(fd); }

void Ready_signal::set(int fd, bool ready)
{
    eventfd_t count = 0;
    // raised_ follows the eventfd's count, so a repeated call neither adds to it nor reads an
    // empty one. It changes only when the call succeeds, and a failed one is tried again next
    // time.
    if (ready != raised_ && (ready ? eventfd_write(fd, 1) : eventfd_read(fd, &count)) == 0)
        raised_ = ready;
}

// Takes no lock itself; fake_poll() calls it with the kernel's mutex held.
void signal_readiness()
{
    Events &e = events();
    play(e);
    for (auto &[fd, w] : e.watches)
        w.signal.set(fd, readiness(e, fd) & POLLIN);
    signal_touch_readers();
}

// The descriptors whose readiness the fake's clock decides: the line
// requests with edges and the touch screen.
static bool played(int fd) { return watched(fd) || touch_fd(fd); }

void epoll_changed(int set, int op, int fd)
{
    Kernel &k = kernel();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    auto &sets = events().sets;
    // A set has an entry only while it holds a played descriptor, so any_watched() need only look
    // for the key. Operations other than add and delete change nothing here.
    if (op == EPOLL_CTL_ADD && played(fd))
        sets[set].insert(fd);
    else if (op == EPOLL_CTL_DEL && sets.count(set) && sets[set].erase(fd) && sets[set].empty())
        sets.erase(set);
}

void forget_descriptor(int fd)
{
    Kernel &k = kernel();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    auto &sets = events().sets;
    // The number may have been a set itself or a member of several, so both are cleared, and sets
    // left empty go too.
    sets.erase(fd);
    for (auto s = sets.begin(); s != sets.end();)
        s = s->second.erase(fd) && s->second.empty() ? sets.erase(s) : std::next(s);
}

bool any_watched(const pollfd *fds, nfds_t count)
{
    Kernel &k = kernel();
    std::lock_guard<std::recursive_mutex> lock(k.mutex);
    for (nfds_t i = 0; i < count; ++i)
        if (played(fds[i].fd) || events().sets.count(fds[i].fd))
            return true;
    return false;
}

int fake_poll(pollfd *fds, nfds_t count, int timeout_ms)
{
    using PollFn = int (*)(pollfd *, nfds_t, int);
    // The next definition of poll in the library search order, the real one rather than the
    // interception.
    static PollFn real = reinterpret_cast<PollFn>(dlsym(RTLD_NEXT, "poll"));
    Kernel &k = kernel();
    const uint64_t start = thread_clock_ns();
    const uint64_t deadline = timeout_ms < 0 ? start + FOREVER_NS : start + uint64_t(timeout_ms) * NS_PER_MS;
    for (;;) {
        int ready = 0;
        uint64_t due;
        {
            std::lock_guard<std::recursive_mutex> lock(k.mutex);
            Events &e = events();
            // Must come before the real poll() below, which sees an epoll set's readiness only
            // through these signals.
            signal_readiness();
            for (nfds_t i = 0; i < count; ++i) {
                fds[i].revents = 0;
                const short ready_now = watched(fds[i].fd)  ? readiness(e, fds[i].fd)
                                        : touch_fd(fds[i].fd) ? touch_readiness(fds[i].fd)
                                                              : 0;
                // Errors and hang-ups are reported whether asked for or not, as poll() does.
                fds[i].revents = ready_now & short(fds[i].events | POLLERR | POLLHUP);
            }
            due = std::min(next_due(e), touch_next_due());
        }
        // The others as the real kernel has them, at once: an epoll set of
        // played descriptors by their signals.
        for (nfds_t i = 0; i < count; ++i)
            if (!played(fds[i].fd) && fds[i].fd >= 0)
                real(&fds[i], 1, 0);
        for (nfds_t i = 0; i < count; ++i)
            ready += fds[i].revents != 0;
        const uint64_t now = thread_clock_ns();
        // Tested after a full look, so a timeout of 0 still reports what is ready and never
        // sleeps.
        if (ready || now >= deadline)
            return ready;
        // With a 100 ms timeout from 0 and a change at 30 ms debounced for 5, the sleeps end at
        // 30, where the change becomes pending, and at 35, where its event makes the call return.
        // The mutex is not held here.
        sleep_ns(std::min(deadline, due) - now);
    }
}

}  // namespace fakekernel
