// The Input: the board's sources and the touch device waited on together,
// their raw input turned into one stream of events in time order.
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>

#include "input/evdev.h"
#include "input/keys.h"
#include "lcd2inch/input.hpp"
#include "lcd2inch/input_source.hpp"

namespace lcd2inch {

using input::NEVER;
using input::NS_PER_MS;

namespace {

// The whole ms from `now` until `until`, rounded up, as poll() takes a
// timeout: -1 for NEVER.
int ms_until(uint64_t now, uint64_t until)
{
    if (until == NEVER)
        return -1;
    // A time already past gives 0 instead of wrapping round in unsigned arithmetic.
    const uint64_t left = until > now ? until - now : 0;
    // Rounding down would turn the last part of a millisecond into a timeout of 0 and make the
    // waiting loop spin; 1.5 ms left gives 2.
    return int(std::min<uint64_t>((left + NS_PER_MS - 1) / NS_PER_MS, INT32_MAX));
}

}  // namespace

// Sources fill `raw`, take() passes it to `keys` or `touch`, and both append to `ready`, from
// which next() hands out one event at a time. `gone` runs parallel to `sources` by index, so a
// failed source keeps its place.
struct Input::Impl {
    std::vector<std::unique_ptr<Input_source>> sources;
    std::vector<bool> gone;
    std::unique_ptr<Board_clock> clock;
    input::Key_events keys;
    input::Touch_events touch;
    std::deque<Event> ready;
    std::vector<Raw_input> raw;
    int epoll = -1;

    Impl(std::vector<std::string> names, input::Key_timing timing, const InputOptions &o)
        : keys(std::move(names), timing), touch(o.rotation, o.native_width, o.native_height, o.raw_touch)
    {
    }
    ~Impl()
    {
        if (epoll >= 0)
            close(epoll);
    }

    // Also true when there are no sources, so a wait with nothing to wait for returns at once.
    bool all_gone() const { return std::all_of(gone.begin(), gone.end(), [](bool g) { return g; }); }

    // What the sources hold, taken in and turned into events up to `now`.
    void gather(uint64_t now)
    {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (gone[i])
                continue;
            // Sources append to the buffer, so the previous one's input must go first.
            raw.clear();
            std::string reason;
            if (!sources[i]->read(raw, reason)) {
                gone[i] = true;
                std::fprintf(stderr, "lcd2inch: %s\n", reason.c_str());
                // A gone device stays readable for ever (its hang-up):
                // out of the set, or a program's own poll() of fd()
                // would never sleep again.
                if (sources[i]->fd() >= 0)
                    epoll_ctl(epoll, EPOLL_CTL_DEL, sources[i]->fd(), nullptr);
            }
            // Runs after a failed read as well, so input collected before the failure is not lost.
            for (const Raw_input &r : raw)
                take(r);
        }
        // Done once the sources have been read, so that an edge cancelling a bounce is known
        // before the keys are settled up to `now`.
        keys.advance(now, ready);
    }

    void take(const Raw_input &r)
    {
        if (r.kind == Raw_input::Kind::key) {
            // Key changes wait out their debounce in `keys`; a touch
            // is told at once, so the settled keys go first.
            keys.edge(r.key, r.pressed, r.time_ns);
            return;
        }
        keys.advance(r.time_ns, ready);
        touch.report(r.pressed, Point{r.x, r.y}, r.time_ns, ready);
    }

    uint64_t next_due() const
    {
        // The soonest of a key's debounce or repeat and whatever a live source has due itself;
        // NEVER when nothing is scheduled.
        uint64_t next = keys.next_ns();
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (!gone[i])
                next = std::min(next, sources[i]->due_ns());
        return next;
    }

    // Until `until` (NEVER: no limit) or a source's descriptor is
    // readable, on the board's clock.
    void pause(uint64_t now, uint64_t until)
    {
        // Such a clock does the waiting itself, and the descriptors are not polled.
        if (clock->waits_itself()) {
            clock->wait_until(until);
            return;
        }
        // Sources that are gone are left out, as their hung-up descriptors would end the poll at
        // once. What poll() returns does not matter: next() reads the clock and the sources again
        // after any wake-up.
        std::vector<pollfd> fds;
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (!gone[i])
                fds.push_back(pollfd{sources[i]->fd(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), ms_until(now, until));
    }

    std::optional<Event> next(int timeout_ms)
    {
        const uint64_t start = clock->now_ns();
        // A negative timeout waits without limit. The deadline is counted on the board's clock,
        // which may be a virtual one.
        const uint64_t deadline = timeout_ms < 0 ? NEVER : start + uint64_t(timeout_ms) * NS_PER_MS;
        for (uint64_t now = start;; now = clock->now_ns()) {
            // Queued events go out before new input is read, which keeps their order.
            if (ready.empty())
                gather(now);
            if (!ready.empty()) {
                Event e = ready.front();
                ready.pop_front();
                return e;
            }
            const uint64_t due = next_due();
            // Tested after gathering, so a timeout of 0 still takes in what is there and then
            // returns without sleeping. Lost sources do not end the wait while a key event is
            // still due.
            if (now >= deadline || (all_gone() && due == NEVER))
                return std::nullopt;
            if (clock->is_virtual() && due == NEVER && deadline == NEVER)
                return std::nullopt;  // nothing will ever come on this clock
            pause(now, std::min(deadline, due));
        }
    }
};

// These members are defined here because destroying the unique_ptr needs Impl as a complete type.
Input::Input(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Input::Input(Input &&) noexcept = default;
Input &Input::operator=(Input &&) noexcept = default;
Input::~Input() = default;

namespace {

Result<void> check_options(const InputOptions &options)
{
    if (options.rotation < 0 || options.rotation > 3)
        return Error{Fault::argument, "a rotation is 0 to 3, not " + std::to_string(options.rotation)};
    // Clamping a touch to 0 to size - 1 needs a size of at least 1.
    if (options.native_width < 1 || options.native_height < 1)
        return Error{Fault::argument, "the panel's native size must be at least 1 x 1"};
    for (const auto &key : options.keys)
        if (key.first.empty())
            return Error{Fault::argument, "a key needs a name"};
    return {};
}

}  // namespace

Result<Input> Input::open(const InputOptions &options)
{
    // Checked before the board is asked for anything; the other overload checks again, since it
    // can be called directly.
    const auto checked = check_options(options);
    if (!checked)
        return checked.error();
    Board_input_request request;
    for (const auto &[name, line] : options.keys)
        request.keys.push_back(Board_key{name, line});
    request.active_low = options.active_low;
    request.debounce_us = options.debounce_ms * 1000;
    request.touch = options.touch.has_value();
    auto board = open_board_inputs(request);
    if (!board)
        return board.error();
    return open(options, std::move(*board));
}

Result<Input> Input::open(const InputOptions &options, Board_inputs board_inputs)
{
    const auto checked = check_options(options);
    if (!checked)
        return checked.error();
    if (!board_inputs.clock)
        return Error{Fault::argument, "the board's inputs come with its clock"};
    // Names are taken in the same order as the keys of the board request, because a raw key event
    // carries just an index into this list.
    std::vector<std::string> names;
    for (const auto &key : options.keys)
        names.push_back(key.first);
    std::optional<Calibration> calibration;
    if (!options.calibration.empty()) {
        auto read = Calibration::read(options.calibration);
        if (!read)
            return read.error();
        calibration = *read;
    }

    Board_inputs *board = &board_inputs;
    // The debounce here is switched off only if there are board sources and each reports itself
    // debounced; otherwise a settled edge would be held back a second time. The evdev touch is
    // added later and has no say in this.
    bool debounced = !board->sources.empty();
    for (const auto &s : board->sources)
        debounced = debounced && s->debounced();
    input::Key_timing timing;
    timing.debounce_ns = debounced ? 0 : uint64_t(options.debounce_ms) * NS_PER_MS;
    timing.repeat_delay_ns = uint64_t(options.repeat_delay_ms) * NS_PER_MS;
    timing.repeat_interval_ns = uint64_t(options.repeat_interval_ms) * NS_PER_MS;
    auto impl = std::make_unique<Impl>(std::move(names), timing, options);
    impl->sources = std::move(board->sources);
    impl->clock = std::move(board->clock);
    // The evdev device is opened only when the board does not serve the touch itself.
    if (options.touch && !board->touch_served) {
        input::Touch_setup setup{*options.touch, calibration, options.native_width, options.native_height,
                                 options.raw_touch};
        auto touch = input::open_evdev_touch(setup);
        if (!touch)
            return touch.error();
        impl->sources.push_back(std::move(*touch));
    }
    // Sized after the touch source has been added, so that the indexes match.
    impl->gone.assign(impl->sources.size(), false);
    impl->epoll = epoll_create1(EPOLL_CLOEXEC);
    // One descriptor stands for the sources that have one, so a program can put fd() in its own
    // poll loop. No data is attached to the entries, because gather() asks the live sources in
    // turn whichever woke it.
    for (const auto &s : impl->sources) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        if (s->fd() >= 0)
            epoll_ctl(impl->epoll, EPOLL_CTL_ADD, s->fd(), &ev);
    }
    return Input(std::move(impl));
}

std::optional<Event> Input::wait(int timeout_ms) { return impl_->next(timeout_ms); }

std::optional<Event> Input::poll() { return impl_->next(0); }

int Input::fd() const { return impl_->epoll; }

// For a program that sleeps on fd() by itself: 0 when an event is already queued, -1 when nothing
// is scheduled. Without this timeout it would miss debounces and repeats, which make no descriptor
// readable.
int Input::timeout_ms() const
{
    if (!impl_->ready.empty())
        return 0;
    return ms_until(impl_->clock->now_ns(), impl_->next_due());
}

uint64_t Input::now_ms() const { return impl_->clock->now_ns() / NS_PER_MS; }

// A key still settling or repeating counts as input to come, even after the sources are gone.
bool Input::ended() const { return impl_->all_gone() && impl_->ready.empty() && impl_->keys.next_ns() == NEVER; }

}  // namespace lcd2inch
