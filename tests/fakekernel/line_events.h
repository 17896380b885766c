// The fake kernel's edge events on line requests: what a program reads
// from a request made with GPIO_V2_LINE_FLAG_EDGE_* (struct
// gpio_v2_line_event records, the kernel's software debounce applied),
// and poll() on such a request, on the virtual clock. The lines' levels
// come from the script of FAKEKERNEL_EVENTS, one change a line, times in
// ms on the main thread's clock (to the µs, "12.345"), never going back:
//
//   TIME_MS line OFFSET 0|1      the physical level of a line of chip 0
//   TIME_MS unplug               the chip is gone: reads fail with ENODEV
//
// Read as it plays, so that a script of any length takes the same
// memory; a malformed line ends the program with its number.
#ifndef TESTS_FAKEKERNEL_LINE_EVENTS_H
#define TESTS_FAKEKERNEL_LINE_EVENTS_H

#include <linux/gpio.h>
#include <poll.h>

#include <cstdint>

#include "fakekernel/state.h"

namespace fakekernel {

// A request's configuration checked as the kernel checks its attributes:
// EINVAL for an unknown attribute or a debounce on an output.
bool line_attributes_valid(const gpio_v2_line_config &config);
// A request made with edge flags starts to see the script's changes.
void watch_line_request(Kernel &k, int fd, const gpio_v2_line_request &request);
bool watched(int fd);
long line_read(Kernel &k, int fd, void *buffer, unsigned long count);
void line_request_closed(int fd);
// poll() over any descriptors, the watched requests' and the touch
// screen's readiness on the virtual clock, and an epoll set's that holds
// one of them (a program's own poll() of the Input's descriptor).
int fake_poll(pollfd *fds, nfds_t count, int timeout_ms);
bool any_watched(const pollfd *fds, nfds_t count);

// A played descriptor's eventfd holds 1 while poll() finds the descriptor
// readable, 0 else, set as the fake's poll() and read() play the scripts:
// an epoll set that holds it becomes readable with it, for poll() (not
// epoll_wait(), which the fake does not play).
class Ready_signal {
public:
    void set(int fd, bool ready);

private:
    bool raised_ = false;
};
// Every played descriptor's signal set as the scripts stand on the
// calling thread's clock.
void signal_readiness();
// After a real epoll_ctl() that succeeded: the sets that hold a played
// descriptor are the fake's to poll.
void epoll_changed(int set, int op, int fd);
// A descriptor closed: no longer a set, nor in one.
void forget_descriptor(int fd);
// Where CLOCK_MONOTONIC stood at the virtual clock's 0 (intercept.cpp):
// the events' timestamps are on the clock the program reads.
uint64_t monotonic_origin_ns();

}  // namespace fakekernel

#endif
