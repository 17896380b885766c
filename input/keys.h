// The keys' and the touch's raw input turned into events: the component's
// debounce where the board has none, the repeat of a held key, a touch's
// down, moves and up at canvas points. Apart from the sources, so that the
// tests drive them with times of their own.
#ifndef INPUT_KEYS_H
#define INPUT_KEYS_H

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "lcd2inch/input.hpp"
#include "lcd2inch/input_source.hpp"

namespace lcd2inch::input {

constexpr uint64_t NS_PER_MS = 1000000;
constexpr uint64_t NEVER = UINT64_MAX;

struct Key_timing {
    uint64_t debounce_ns = 0;  // 0: the board debounces, or none wanted
    uint64_t repeat_delay_ns = 0;  // 0: no repeat
    uint64_t repeat_interval_ns = 0;
};

// One key: its settled level, a change waiting out the debounce, and when
// it repeats next.
struct Key_state {
    std::string name;
    bool down = false;
    bool pending = false;  // a change to !down since `pending_ns`
    uint64_t pending_ns = 0;
    uint64_t repeat_ns = NEVER;
};

class Key_events {
public:
    Key_events(std::vector<std::string> names, Key_timing timing);
    // A level seen on key `index` at `time_ns`.
    void edge(int index, bool pressed, uint64_t time_ns);
    // The changes settled and the repeats due by `now_ns`, in time order,
    // onto `out`.
    void advance(uint64_t now_ns, std::deque<Event> &out);
    // When advance() next has something to give (NEVER: nothing pending).
    uint64_t next_ns() const;
    std::size_t size() const { return keys_.size(); }

private:
    void settle(Key_state &key, uint64_t time_ns, std::deque<Event> &out);
    std::vector<Key_state> keys_;
    Key_timing timing_;
};

// A touch's contact as canvas points: down, a move for each new point,
// up at the last point. Native points outside the panel are clamped to
// its edge, said once.
class Touch_events {
public:
    Touch_events(int rotation, int native_width, int native_height, bool raw = false);
    void report(bool contact, Point native, uint64_t time_ns, std::deque<Event> &out);

private:
    Point clamped(Point p);
    int rotation_, width_, height_;
    bool raw_;
    bool contact_ = false;
    Point last_{};
    bool said_clamped_ = false;
};

}  // namespace lcd2inch::input

#endif
