// The fake kernel's touch screen: /dev/input/event0, an evdev device as
// the ads7846 driver registers it ("ADS7846 Touchscreen": EV_KEY with
// BTN_TOUCH, EV_ABS with ABS_X and ABS_Y over 0 to 4095), answering the
// evdev ioctls libevdev makes and read() of struct input_event, played
// from the script of FAKEKERNEL_TOUCH, one report a line, times in ms on
// the main thread's clock, never going back:
//
//   TIME_MS X Y down|move|up     raw readings (beyond the range too)
//   TIME_MS unplug               the device is gone: reads fail with ENODEV
//
// A real kernel unplugging a device with the finger down sends the key's
// release first (input_disconnect_device() in drivers/input/input.c), but
// evdev_read() answers ENODEV as soon as the device is marked dead,
// events queued or not: a reader may or may not get the release. The
// fake gives ENODEV at once, one of the two.
//
// Without FAKEKERNEL_TOUCH there is no such device (ENOENT). The folder
// /dev/input lists the devices there are (opendir() and readdir(), as a
// program finds a device by its name): event0 while the touch screen is
// there, nothing without it or once it is unplugged.
#ifndef TESTS_FAKEKERNEL_TOUCH_H
#define TESTS_FAKEKERNEL_TOUCH_H

#include <cstdint>
#include <string>
#include <vector>

#include "fakekernel/state.h"

namespace fakekernel {

bool is_touch_path(const char *path);
bool is_input_folder(const char *path);
// The names /dev/input holds now, without "." and "..".
std::vector<std::string> input_folder_names();
int open_touch(Kernel &k, const char *path);
bool touch_fd(int fd);
int touch_ioctl(Kernel &k, int fd, unsigned long request, void *arg);
long touch_read(Kernel &k, int fd, void *buffer, unsigned long count);
void touch_closed(int fd);
// For poll(): what the device has for a reader now, and when its next
// report is due (UINT64_MAX: none).
short touch_readiness(int fd);
uint64_t touch_next_due();
// Each reader's Ready_signal (line_events.h) set as its readiness is.
void signal_touch_readers();

}  // namespace fakekernel

#endif
