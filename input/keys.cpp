/*
 * Turns key edges and touch reports into events appended to the caller's queue. Key edges are only
 * noted; advance() must be called with the current time to settle them and to make repeats, and
 * next_ns() tells when that is next worth doing. Touch reports become events at once, compared
 * with the last contact and point. Time comes in as an argument throughout, so the code runs on
 * any clock.
 */
#include "input/keys.h"

#include <algorithm>
#include <cstdio>

namespace lcd2inch::input {

Key_events::Key_events(std::vector<std::string> names, Key_timing timing) : timing_(timing)
{
    for (std::string &name : names) {
        Key_state key;
        key.name = std::move(name);
        keys_.push_back(std::move(key));
    }
}

void Key_events::edge(int index, bool pressed, uint64_t time_ns)
{
    // An unknown index is ignored.
    if (index < 0 || std::size_t(index) >= keys_.size())
        return;
    Key_state &key = keys_[std::size_t(index)];
    // A bounce back to the settled level cancels the change; each new
    // edge toward it starts the debounce again.
    key.pending = pressed != key.down;
    key.pending_ns = time_ns;
}

void Key_events::settle(Key_state &key, uint64_t time_ns, std::deque<Event> &out)
{
    key.pending = false;
    // Flipping is right because a change is pending only while the level differs from the settled
    // one.
    key.down = !key.down;
    Event e;
    e.kind = key.down ? Event::Kind::key_down : Event::Kind::key_up;
    e.name = key.name;
    e.time_ms = time_ns / NS_PER_MS;
    out.push_back(e);
    // A repeat delay of 0 turns repeats off, and a release ends them.
    key.repeat_ns = key.down && timing_.repeat_delay_ns ? time_ns + timing_.repeat_delay_ns : NEVER;
}

void Key_events::advance(uint64_t now_ns, std::deque<Event> &out)
{
    // The earliest due first, so that two keys' events keep their order.
    for (;;) {
        // Each pass handles one event. With a 10 ms debounce, edges at 100 and 103 ms settle at
        // 110 and 113, in that order even if advance() is first called at 200. On a tie the key
        // listed first goes first.
        Key_state *first = nullptr;
        uint64_t first_ns = NEVER;
        bool is_repeat = false;
        for (Key_state &key : keys_) {
            const uint64_t settles_ns = key.pending_ns + timing_.debounce_ns;
            if (key.pending && settles_ns < first_ns && settles_ns <= now_ns) {
                first = &key;
                first_ns = settles_ns;
                is_repeat = false;
            }
            // A key with an unsettled change does not repeat meanwhile.
            if (!key.pending && key.repeat_ns < first_ns && key.repeat_ns <= now_ns) {
                first = &key;
                first_ns = key.repeat_ns;
                is_repeat = true;
            }
        }
        if (!first)
            return;
        if (!is_repeat) {
            // Stamped when the level has held, as the kernel's debounce
            // stamps it (debounce_work_func() in gpiolib-cdev.c).
            settle(*first, first_ns, out);
            continue;
        }
        Event e;
        e.kind = Event::Kind::key_repeat;
        e.name = first->name;
        e.time_ms = first_ns / NS_PER_MS;
        out.push_back(e);
        // Counted from the due time, not from now, so a late call does not shift the rhythm and
        // makes up the missed repeats. The minimum of 1 keeps the loop moving when the interval is
        // 0.
        first->repeat_ns += std::max<uint64_t>(timing_.repeat_interval_ns, 1);
    }
}

uint64_t Key_events::next_ns() const
{
    uint64_t next = NEVER;
    for (const Key_state &key : keys_) {
        if (key.pending)
            next = std::min(next, key.pending_ns + timing_.debounce_ns);
        else
            next = std::min(next, key.repeat_ns);
    }
    return next;
}

Touch_events::Touch_events(int rotation, int native_width, int native_height, bool raw)
    : rotation_(rotation), width_(native_width), height_(native_height), raw_(raw)
{
}

Point Touch_events::clamped(Point p)
{
    const Point c{std::clamp(p.x, 0, width_ - 1), std::clamp(p.y, 0, height_ - 1)};
    // Reported once per object, so a badly calibrated screen does not flood the error output.
    if (!(c == p) && !said_clamped_) {
        said_clamped_ = true;
        std::fprintf(stderr, "lcd2inch: a touch at (%d, %d) lies outside the panel's %d x %d: clamped to its edge\n",
                     p.x, p.y, width_, height_);
    }
    return c;
}

void Touch_events::report(bool contact, Point native, uint64_t time_ns, std::deque<Event> &out)
{
    Event e;
    e.time_ms = time_ns / NS_PER_MS;
    if (!contact) {
        // A release without a known contact is dropped, so a touch_up always follows a touch_down.
        if (!contact_)
            return;
        contact_ = false;
        e.kind = Event::Kind::touch_up;
    } else {
        const Point p = raw_ ? native : canvas_point(clamped(native), rotation_, width_, height_);
        // Reports that leave the canvas point unchanged make no event.
        if (contact_ && p == last_)
            return;
        e.kind = contact_ ? Event::Kind::touch_move : Event::Kind::touch_down;
        contact_ = true;
        last_ = p;
    }
    // A release carries the last contact's position; the point in its own report is not used.
    e.x = last_.x;
    e.y = last_.y;
    out.push_back(e);
}

}  // namespace lcd2inch::input
