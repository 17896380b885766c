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
// screen's readiness on the virtual clock.
int fake_poll(pollfd *fds, nfds_t count, int timeout_ms);
bool any_watched(const pollfd *fds, nfds_t count);
// Where CLOCK_MONOTONIC stood at the virtual clock's 0 (intercept.cpp):
// the events' timestamps are on the clock the program reads.
uint64_t monotonic_origin_ns();

}  // namespace fakekernel

#endif
