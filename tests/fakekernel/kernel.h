// The fake kernel's devices behind the intercepted libc calls: spidev, the
// GPIO character device and spidev's buffer size, with the panel wired to
// them. Each returns what the libc call would (-1 with errno set on
// failure). `handles` says whether a path or descriptor is the fake
// kernel's; everything else goes to the real libc.
#ifndef TESTS_FAKEKERNEL_KERNEL_H
#define TESTS_FAKEKERNEL_KERNEL_H

#include <cstdint>
#include <string>
#include <vector>

namespace fakekernel {

bool handles_path(const char *path);
int open_device(const char *path, int flags);
bool handles_fd(int fd);
int device_ioctl(int fd, unsigned long request, void *arg);
long device_read(int fd, void *buffer, unsigned long count);
void device_closed(int fd);
// A folder the fake kernel lists itself (/dev/input), and the names it
// holds now, without "." and "..".
bool handles_folder(const char *path);
std::vector<std::string> folder_names(const char *path);

// The calling thread's virtual clock, in nanoseconds from the process's
// start, and a sleep on it. The main thread's sleeps are the program's
// pauses: the panel shows its frame there.
uint64_t thread_clock_ns();
void sleep_ns(uint64_t ns);
// Whether a signal is to interrupt this relative sleep half-way
// (FAKEKERNEL_FAIL=interrupt: every other one of the main thread's).
bool interrupts_sleep();

}  // namespace fakekernel

#endif
