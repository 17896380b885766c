// The libc names through which a program reaches the devices, the
// folder that lists them and the clock, as glibc 2.36 routes them (a
// 64-bit-time armhf build adds the *_time64 names). Everything not the
// fake kernel's goes on to the real libc, found with dlsym(RTLD_NEXT).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "fakekernel/kernel.h"
#include "fakekernel/line_events.h"

namespace {

// RTLD_NEXT looks past this library, so the result is libc's own function; calling the plain name
// would come straight back here. The result is null where libc lacks the name, which is why the
// 64-bit variants below have a fallback.
template <typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char *, int, ...);
using OpenAtFn = int (*)(int, const char *, int, ...);
using IoctlFn = int (*)(int, unsigned long, ...);

// O_TMPFILE contains the O_DIRECTORY bit, so the whole pattern is compared; a simple bit test
// would take a plain directory open for one that carries a mode.
bool needs_mode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

// The mode is fetched only when the flags promise one, because reading a variable argument that
// was not passed is undefined.
int mode_of(int flags, va_list args) { return needs_mode(flags) ? va_arg(args, int) : 0; }

// `name` is the entry point the program called. Its fifth character is '6' only for "open64",
// which picks the matching libc function.
int open_via(const char *name, const char *path, int flags, int mode)
{
    if (path && fakekernel::handles_path(path))
        return fakekernel::open_device(path, flags);
    static OpenFn real_open = next<OpenFn>("open");
    static OpenFn real_open64 = next<OpenFn>("open64");
    OpenFn real = name[4] == '6' && real_open64 ? real_open64 : real_open;
    return real(path, flags, mode);
}

int openat_via(const char *name, int dirfd, const char *path, int flags, int mode)
{
    // Device paths are matched as absolute text. An absolute path makes dirfd irrelevant, and a
    // path relative to some other directory goes to libc unexamined.
    if (path && (path[0] == '/' || dirfd == AT_FDCWD) && fakekernel::handles_path(path))
        return fakekernel::open_device(path, flags);
    static OpenAtFn real_openat = next<OpenAtFn>("openat");
    static OpenAtFn real_openat64 = next<OpenAtFn>("openat64");
    OpenAtFn real = name[6] == '6' && real_openat64 ? real_openat64 : real_openat;
    return real(dirfd, path, flags, mode);
}

int ioctl_via(const char *name, int fd, unsigned long request, void *arg)
{
    if (fakekernel::handles_fd(fd))
        return fakekernel::device_ioctl(fd, request, arg);
    static IoctlFn real_ioctl = next<IoctlFn>("ioctl");
    static IoctlFn real_time64 = next<IoctlFn>("__ioctl_time64");
    IoctlFn real = name[0] == '_' && real_time64 ? real_time64 : real_ioctl;
    return real(fd, request, arg);
}

constexpr uint64_t NS = 1000000000ull;

// Other clocks, such as the process's CPU time, stay real, so measurements of CPU cost still mean
// something under the fake clock.
bool virtual_clock(clockid_t clock)
{
    return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW || clock == CLOCK_MONOTONIC_COARSE ||
           clock == CLOCK_BOOTTIME || clock == CLOCK_REALTIME;
}

// The virtual clocks start where the real ones stood when the process
// began, so that programs see plausible times.
uint64_t start_of(clockid_t clock)
{
    static uint64_t starts[16];
    static bool read[16];
    const unsigned i = unsigned(clock) & 15;
    // Each clock is read once, when first asked for, and that value stays its base. It must come
    // from the real function, since the one defined in this library would call start_of() again
    // without end.
    if (!read[i]) {
        using ClockFn = int (*)(clockid_t, timespec *);
        static ClockFn real = next<ClockFn>("clock_gettime");
        timespec t{};
        real(clock, &t);
        starts[i] = uint64_t(t.tv_sec) * NS + uint64_t(t.tv_nsec);
        read[i] = true;
    }
    return starts[i];
}

// The thread's clock moves only when that thread sleeps, so time stands still while it computes,
// and two threads may read different times.
uint64_t virtual_now(clockid_t clock) { return start_of(clock) + fakekernel::thread_clock_ns(); }

// A sleep of `ns` nanoseconds of the thread's clock, or until `ns` when
// absolute. Returns 0 or an error number, as clock_nanosleep does.
// When a signal interrupts a relative sleep, `left` is what remains.
int sleep_on(clockid_t clock, bool absolute, int64_t sec, long nsec, uint64_t &left)
{
    left = 0;
    if (nsec < 0 || nsec >= long(NS) || sec < 0)
        return EINVAL;
    const uint64_t t = uint64_t(sec) * NS + uint64_t(nsec);
    uint64_t ns = t;
    // A deadline becomes the distance from the thread's own time: with the clock at 5 s, a
    // deadline of 5.002 s sleeps 2000000 ns, and one already past sleeps 0.
    if (absolute) {
        const uint64_t now = virtual_now(clock);
        ns = t > now ? t - now : 0;
    } else if (ns >= 2 && fakekernel::interrupts_sleep()) {
        // At least 2 ns are needed for both halves to be non-zero. The first half really passes on
        // the clock and the rest is reported: 7 ns sleeps 3 and leaves 4.
        fakekernel::sleep_ns(ns / 2);
        left = ns - ns / 2;
        return EINTR;
    }
    fakekernel::sleep_ns(ns);
    return 0;
}

// The clock calls, once for glibc's timespec and once for the 64-bit
// time one of a 32-bit target: `real_name` is the libc name that serves a
// clock the fake kernel does not play.
template <typename Time>
Time time_of(uint64_t ns)
{
    Time t{};
    // The casts follow the target struct, whose fields differ in width between the two time
    // layouts.
    t.tv_sec = decltype(t.tv_sec)(ns / NS);
    t.tv_nsec = decltype(t.tv_nsec)(ns % NS);
    return t;
}

template <typename Time>
int gettime_as(const char *real_name, clockid_t clock, Time *t)
{
    if (!virtual_clock(clock) || !t) {
        using ClockFn = int (*)(clockid_t, Time *);
        // This static exists once for each Time type and keeps the first name it was given. That
        // holds because each type is always used with the same real_name.
        static ClockFn real = next<ClockFn>(real_name);
        return real(clock, t);
    }
    *t = time_of<Time>(virtual_now(clock));
    return 0;
}

// Returns the error number itself and leaves errno alone, as clock_nanosleep does; nanosleep_as()
// turns it into errno and -1.
template <typename Time>
int clock_nanosleep_as(clockid_t clock, int flags, const Time *request, Time *remain)
{
    if (!request)
        return EFAULT;
    if (!virtual_clock(clock))
        return EINVAL;
    uint64_t left = 0;
    // The request's fields are read here, before `remain` is written, so a caller may pass one
    // struct for both and simply retry with it after EINTR.
    const int error = sleep_on(clock, flags & TIMER_ABSTIME, request->tv_sec, request->tv_nsec, left);
    if (remain && !(flags & TIMER_ABSTIME))  // (may be the request itself)
        *remain = time_of<Time>(left);
    return error;
}

template <typename Time>
int nanosleep_as(const Time *request, Time *remain)
{
    // The sleep is relative, so the clock named here has no effect on its length.
    const int error = request ? clock_nanosleep_as(CLOCK_MONOTONIC, 0, request, remain) : EFAULT;
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

// A folder the fake kernel lists (/dev/input): its names taken when it is
// opened, as the kernel's readdir() sees the folder at each call but a
// program reads it through at once. The DIR handed out is one of these,
// told apart from libc's own by its address; opendir(), readdir() and
// closedir() know it, the calls a program lists a folder with, and
// dirfd() (which a sanitizer's closedir() asks) finds a real descriptor
// where glibc's DIR keeps its own, so that descriptor counts stay true.
struct Listing {
    int fd = -1;
    std::size_t next = 0;
    std::vector<std::string> names;
    dirent entry{};
    dirent64 entry64{};
};
static_assert(std::is_standard_layout<Listing>::value && offsetof(Listing, fd) == 0,
              "dirfd() reads a DIR's descriptor at its start");

struct Listings {
    std::mutex mutex;
    std::set<const void *> open;
};

Listings &listings()
{
    static Listings *l = new Listings;  // never destroyed: calls come during exit
    return *l;
}

Listing *listing_of(DIR *dir)
{
    Listings &l = listings();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.open.count(dir) ? reinterpret_cast<Listing *>(dir) : nullptr;
}

DIR *open_listing(const char *path)
{
    auto *listing = new Listing;
    listing->fd = int(memfd_create("fakekernel", MFD_CLOEXEC));
    listing->names = {".", ".."};
    for (const std::string &name : fakekernel::folder_names(path))
        listing->names.push_back(name);
    Listings &l = listings();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.open.insert(listing);
    return reinterpret_cast<DIR *>(listing);
}

// The listing's next entry in `entry` (a dirent or a dirent64), or null at
// its end.
template <typename Entry>
Entry *next_entry(Listing &listing, Entry &entry)
{
    if (listing.next >= listing.names.size())
        return nullptr;
    const std::string &name = listing.names[listing.next++];
    entry = Entry{};
    entry.d_ino = decltype(entry.d_ino)(listing.next);
    entry.d_off = decltype(entry.d_off)(listing.next);
    entry.d_reclen = sizeof entry;
    entry.d_type = name[0] == '.' ? DT_DIR : DT_CHR;
    std::strncpy(entry.d_name, name.c_str(), sizeof entry.d_name - 1);
    return &entry;
}

template <typename Entry>
Entry *readdir_as(const char *real_name, DIR *dir, Entry Listing::*entry)
{
    if (Listing *listing = listing_of(dir))
        return next_entry(*listing, listing->*entry);
    using ReaddirFn = Entry *(*)(DIR *);
    static ReaddirFn real = next<ReaddirFn>(real_name);
    return real(dir);
}

int poll_via(pollfd *fds, nfds_t count, int timeout_ms)
{
    if (fakekernel::any_watched(fds, count))
        return fakekernel::fake_poll(fds, count, timeout_ms);
    using PollFn = int (*)(pollfd *, nfds_t, int);
    static PollFn real = next<PollFn>("poll");
    return real(fds, count, timeout_ms);
}

}  // namespace

uint64_t fakekernel::monotonic_origin_ns() { return start_of(CLOCK_MONOTONIC); }

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = mode_of(flags, args);
    va_end(args);
    return open_via("open", path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = mode_of(flags, args);
    va_end(args);
    return open_via("open64", path, flags, mode);
}

// Fortified glibc headers call this when open has no mode argument, so there is none to pass on
// and 0 stands in.
int __open_2(const char *path, int flags) { return open_via("open", path, flags, 0); }

int __open64_2(const char *path, int flags) { return open_via("open64", path, flags, 0); }

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = mode_of(flags, args);
    va_end(args);
    return openat_via("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = mode_of(flags, args);
    va_end(args);
    return openat_via("openat64", dirfd, path, flags, mode);
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    return ioctl_via("ioctl", fd, request, arg);
}

#if __SIZEOF_LONG__ == 4
// 32-bit programs built with 64-bit time reach ioctl by this name. It keeps its own name so that
// requests for other descriptors go to the matching libc function.
int __ioctl_time64(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    return ioctl_via("__ioctl_time64", fd, request, arg);
}
#endif

ssize_t read(int fd, void *buffer, size_t count)
{
    if (fakekernel::handles_fd(fd))
        return fakekernel::device_read(fd, buffer, count);
    using ReadFn = ssize_t (*)(int, void *, size_t);
    static ReadFn real = next<ReadFn>("read");
    return real(fd, buffer, count);
}

int close(int fd)
{
    if (fakekernel::handles_fd(fd))
        fakekernel::device_closed(fd);
    fakekernel::forget_descriptor(fd);
    using CloseFn = int (*)(int);
    static CloseFn real = next<CloseFn>("close");
    return real(fd);
}

DIR *opendir(const char *path)
{
    if (fakekernel::handles_folder(path))  // (declared nonnull)
        return open_listing(path);
    using OpendirFn = DIR *(*)(const char *);
    static OpendirFn real = next<OpendirFn>("opendir");
    return real(path);
}

dirent *readdir(DIR *dir) { return readdir_as("readdir", dir, &Listing::entry); }

dirent64 *readdir64(DIR *dir) { return readdir_as("readdir64", dir, &Listing::entry64); }

int closedir(DIR *dir)
{
    if (Listing *listing = listing_of(dir)) {
        {
            Listings &l = listings();
            std::lock_guard<std::mutex> lock(l.mutex);
            l.open.erase(listing);
        }
        if (listing->fd >= 0) {
            using CloseFn = int (*)(int);
            static CloseFn real_close = next<CloseFn>("close");
            real_close(listing->fd);
        }
        delete listing;
        return 0;
    }
    using ClosedirFn = int (*)(DIR *);
    static ClosedirFn real = next<ClosedirFn>("closedir");
    return real(dir);
}

// An epoll set that takes a played descriptor becomes the fake's to poll.
int epoll_ctl(int set, int op, int fd, epoll_event *event)
{
    using EpollCtlFn = int (*)(int, int, int, epoll_event *);
    static EpollCtlFn real = next<EpollCtlFn>("epoll_ctl");
    const int result = real(set, op, fd, event);
    if (result == 0)
        fakekernel::epoll_changed(set, op, fd);
    return result;
}

// poll() on the line requests that report edges, the touch screen and an
// epoll set that holds them: on the virtual clock.
int poll(pollfd *fds, nfds_t count, int timeout_ms) { return poll_via(fds, count, timeout_ms); }

int __poll_chk(pollfd *fds, nfds_t count, int timeout_ms, size_t) { return poll_via(fds, count, timeout_ms); }

int clock_gettime(clockid_t clock, timespec *t) { return gettime_as("clock_gettime", clock, t); }

int clock_nanosleep(clockid_t clock, int flags, const timespec *request, timespec *remain)
{
    return clock_nanosleep_as(clock, flags, request, remain);
}

int nanosleep(const timespec *request, timespec *remain) { return nanosleep_as(request, remain); }

#if __SIZEOF_LONG__ == 4
// glibc's struct __timespec64 on a 32-bit little-endian target.
struct timespec64 {
    int64_t tv_sec;
    int32_t tv_nsec;
    // Fills the struct up to 16 bytes; time_of() leaves it zero.
    int32_t padding;
};

int __clock_gettime64(clockid_t clock, timespec64 *t) { return gettime_as("__clock_gettime64", clock, t); }

int __clock_nanosleep_time64(clockid_t clock, int flags, const timespec64 *request, timespec64 *remain)
{
    return clock_nanosleep_as(clock, flags, request, remain);
}

int __nanosleep64(const timespec64 *request, timespec64 *remain) { return nanosleep_as(request, remain); }
#endif

}  // extern "C"
