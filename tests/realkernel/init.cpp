// The guest's /init: mounts what the steps need, runs each step against the
// kernel's own drivers while ftrace records the GPIO lines, hands the trace
// pages and the steps' output to the host on the virtio disk /dev/vda
// (records.h), and powers off. Each step prints one "step NAME: ..." line
// on the console. A static program: the initramfs holds no shell.
#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "realkernel/records.h"
#include "realkernel/trace.h"

namespace {

using namespace realkernel;

const std::string TRACING = "/sys/kernel/tracing/";
const char CHIP_LABEL[] = "lcd2inch-sim";
// The demo's frame, 240 x 320 at two bytes a pixel.
constexpr std::size_t FRAME_BYTES = 240 * 320 * 2;
constexpr uint8_t RAMWR = 0x2C;
const char DEMO[] = "/demo/lcd_demo_linux";
const char MODESET[] = "/modeset/realkernel_modeset";
const char TABLE[] = "/table/realkernel_ioctl_table";
const char COMMAND[] = "/command/lcd2inch";
// NAME, the glass expected, the command's arguments: a line a run, its
// fields separated by tabs (tests/realkernel/command-steps.txt).
const char COMMAND_STEPS[] = "/command/steps.txt";
const char INPUT_EVENTS[] = "/input/input_events_linux";
const char INPUT_SESSION[] = "/input/session.txt";
// The touches, on the 64-bit guest alone (its events program has libevdev).
const char TOUCH_SESSION[] = "/input/touch.txt";
const char TOUCH_UNPLUG[] = "/input/touch-unplug.txt";
// The keys' arguments, NAME=LINE, as the stage gives them to both kernels.
const char INPUT_KEYS[] = "/input/keys.txt";
// Bounds for a hung program only, far above any wait's time.
constexpr int INPUT_WAIT_MS = 20000;

void say(const std::string &line) { std::fprintf(stderr, "init: %s\n", line.c_str()); }

// What a descriptor gives until its end.
std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    return text;
}

std::string read_text(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    const std::string text = read_all(fd);
    close(fd);
    return text;
}

bool write_text(const std::string &path, const std::string &text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        say("cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (!ok)
        say("cannot write '" + text + "' to " + path + ": " + std::strerror(errno));
    close(fd);
    return ok;
}

// The records on /dev/vda, written one after another.
class Disk {
public:
    Disk() : fd_(open("/dev/vda", O_RDWR | O_CLOEXEC)) {}
    bool ok() const { return fd_ >= 0; }

    void begin(const std::string &name)
    {
        name_ = name;
        start_ = at_;
        length_ = 0;
    }
    void append(const void *data, std::size_t count)
    {
        if (pwrite(fd_, data, count, off_t(start_ + RECORD_HEADER + length_)) != ssize_t(count))
            say("cannot write the record " + name_ + ": " + std::strerror(errno));
        length_ += count;
    }
    void end()
    {
        uint8_t header[RECORD_HEADER];
        record_header(header, name_, length_);
        if (pwrite(fd_, header, sizeof header, off_t(start_)) != ssize_t(sizeof header))
            say("cannot write the record " + name_ + "'s header");
        at_ = start_ + record_aligned(RECORD_HEADER + length_);
    }
    void record(const std::string &name, const std::string &text)
    {
        begin(name);
        append(text.data(), text.size());
        end();
    }
    void close_all()
    {
        begin("end");
        end();
        fsync(fd_);
    }

private:
    int fd_;
    std::string name_;
    std::size_t start_ = 0, at_ = 0, length_ = 0;
};

void pin_to(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Tracing set up, off: the gpio_value event, writes only and only the
// clock's rising edges, the buffer never overwriting what is unread.
bool trace_setup(long base, const Wire_lines &lines)
{
    const std::string filter = "get == 0 && (gpio != " + std::to_string(base + lines.sclk) + " || value == 1)";
    return write_text(TRACING + "tracing_on", "0") && write_text(TRACING + "options/overwrite", "0") &&
           write_text(TRACING + "buffer_size_kb", "65536") && write_text(TRACING + "buffer_percent", "0") &&
           write_text(TRACING + "events/gpio/gpio_value/filter", filter) &&
           write_text(TRACING + "events/gpio/gpio_value/enable", "1") && write_text(TRACING + "trace", "");
}

unsigned long cpu_entries(int cpu)
{
    const std::string stats = read_text(TRACING + "per_cpu/cpu" + std::to_string(cpu) + "/stats");
    const std::size_t at = stats.find("entries: ");
    return at == std::string::npos ? 0 : std::strtoul(stats.c_str() + at + 9, nullptr, 10);
}

// CPU 0's trace pages, each copied into the disk's open record as it is
// read and decoded at once.
struct Reader {
    int fd;
    std::size_t page;
    Layout layout;
    Wire_decoder decoder;
    std::vector<Wire_item> items;
    std::string error;

    // One page read and decoded; false when none was there.
    bool read_page(Disk &disk)
    {
        std::vector<uint8_t> buffer(page);
        const ssize_t n = read(fd, buffer.data(), page);
        if (n <= 0)
            return false;
        disk.append(buffer.data(), page);
        std::vector<Gpio_event> events;
        if (!page_events(buffer.data(), page, layout, events, error) && error.empty())
            error = "unreadable page";
        for (const Gpio_event &e : events)
            decoder.take(e, items);
        return true;
    }
    void drain(Disk &disk)
    {
        for (int empty = 0; empty < 3;) {
            if (read_page(disk))
                empty = 0;
            else {
                ++empty;
                usleep(10000);
            }
        }
    }
};

// A program run on CPU 0 while CPU 0's trace pages stream into the record
// NAME-trace: until `enough` says the wire holds what the step needs (the
// program then killed), or until the program ends. Its standard output
// and error go to NAME-output, the step's verdict to NAME-status.
template <typename Enough>
void traced_step(Disk &disk, long base, const Layout &layout, const std::string &name,
                 std::vector<std::string> arguments, const std::vector<std::string> &environment, Enough enough)
{
    const Wire_lines lines;
    if (!trace_setup(base, lines)) {
        disk.record(name + "-status", "tracing could not be set up");
        return;
    }
    Reader reader{open((TRACING + "per_cpu/cpu0/trace_pipe_raw").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC),
                  std::size_t(sysconf(_SC_PAGESIZE)), layout, Wire_decoder(unsigned(base), lines), {}, ""};
    int out[2];
    if (reader.fd < 0 || pipe(out) != 0) {
        disk.record(name + "-status", "cannot open trace_pipe_raw");
        return;
    }
    write_text(TRACING + "tracing_on", "1");
    const pid_t child = fork();
    if (child == 0) {
        pin_to(0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        const std::string &path = arguments[0];
        if (chdir(path.substr(0, path.rfind('/')).c_str()) != 0)
            _exit(126);
        for (const std::string &setting : environment)
            putenv(const_cast<char *>(setting.c_str()));
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    disk.begin(name + "-trace");
    std::string status;
    int wstatus = 0;
    bool ended = false;
    while (status.empty()) {
        if (reader.read_page(disk)) {
            if (!reader.error.empty())
                status = reader.error;
            else
                status = enough(reader.items);
            continue;
        }
        if (waitpid(child, &wstatus, WNOHANG) == child) {
            ended = true;
            status = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0
                         ? "ended"
                         : "ended with status " + std::to_string(wstatus);
            break;
        }
        usleep(2000);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &wstatus, 0);
    }
    write_text(TRACING + "tracing_on", "0");
    reader.drain(disk);
    disk.end();
    close(reader.fd);
    const unsigned long elsewhere = cpu_entries(1);
    if (elsewhere)
        status += "; " + std::to_string(elsewhere) + " events on CPU 1, not read";
    disk.record(name + "-status", status);
    disk.record(name + "-output", read_all(out[0]));
    close(out[0]);
    say("step " + name + ": " + status);
}

// The demo until the trace holds its second frame's last byte: power-up
// and two pushes, the stop counted on the wire.
void demo_step(Disk &disk, long base, const Layout &layout)
{
    std::size_t pushes = 0, after_last_push = 0, seen = 0;
    traced_step(disk, base, layout, "demo", {DEMO}, {std::string("LCD_GPIO_CHIP=") + CHIP_LABEL},
                [&](const std::vector<Wire_item> &items) -> std::string {
                    for (; seen < items.size(); ++seen) {
                        const Wire_item &item = items[seen];
                        if (item.kind != Wire_item::Byte || item.chip_select != 0)
                            continue;
                        if (!item.dc) {
                            pushes += item.byte == RAMWR;
                            after_last_push = 0;
                        } else if (pushes == 2 && ++after_last_push == FRAME_BYTES) {
                            return "stopped after frame 2";
                        }
                    }
                    return "";
                });
}

// panel-mipi-dbi on CE1: one modeset, the program ending the trace itself.
void firmware_step(Disk &disk, long base, const Layout &layout)
{
    traced_step(disk, base, layout, "firmware", {MODESET}, {},
                [](const std::vector<Wire_item> &) { return std::string(); });
}

// A program's standard output, whole, into the record `name`.
void table_step(Disk &disk, const char *path, const char *name)
{
    int out[2];
    if (pipe(out) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        pin_to(0);
        dup2(out[1], 1);
        execl(path, path, CHIP_LABEL, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    const std::string text = read_all(out[0]);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    disk.record(name, text);
    say(std::string("step ") + name + ": " + std::to_string(std::count(text.begin(), text.end(), '\n')) + " cases");
}

// The simulated bank's chip, found by its label: its number N for
// /dev/gpiochipN and /sys/bus/gpio/devices/gpiochipN, or -1.
int sim_chip_number()
{
    for (int n = 0; n < 16; ++n) {
        const int fd = open(("/dev/gpiochip" + std::to_string(n)).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        gpiochip_info info{};
        const bool ours = ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info) == 0 && std::string(info.label) == CHIP_LABEL;
        close(fd);
        if (ours)
            return n;
    }
    return -1;
}

// Whether some program holds the chip's line now.
bool line_used(int chip_number, unsigned line)
{
    const int fd = open(("/dev/gpiochip" + std::to_string(chip_number)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    gpio_v2_line_info info{};
    info.offset = line;
    const bool used = ioctl(fd, GPIO_V2_GET_LINEINFO_IOCTL, &info) == 0 && (info.flags & GPIO_V2_LINE_FLAG_USED);
    close(fd);
    return used;
}

// The next whole line of the program's output into `text`, waiting at
// most INPUT_WAIT_MS; false at its end or the bound.
bool read_line(int fd, std::string &text, std::string &pending)
{
    for (;;) {
        const std::size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            text += pending.substr(0, newline + 1);
            pending.erase(0, newline + 1);
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, INPUT_WAIT_MS) <= 0)
            return false;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending.append(buffer, std::size_t(n));
    }
}

struct Level_change {
    unsigned line;
    bool level;
};

// The words of a text, split by hand: /init keeps to the C library's
// plain calls, without iostreams.
std::vector<std::string> words_of(const std::string &text, const char *separators = " \t\n")
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(separators, at)) != std::string::npos) {
        const std::size_t end = text.find_first_of(separators, at);
        words.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    return words;
}

// A session file's lines of `fields` words, comments left out.
std::vector<std::vector<std::string>> session_lines(const std::string &text, std::size_t fields)
{
    std::vector<std::vector<std::string>> lines;
    for (const std::string &line : words_of(text, "\n")) {
        std::vector<std::string> words = words_of(line);
        if (words.size() == fields && words[0][0] != '#')
            lines.push_back(std::move(words));
    }
    return lines;
}

// The session's changes in their order ("TIME line OFFSET LEVEL"); the
// times are the fake kernel's, the guest keeps only the order.
std::vector<Level_change> read_session(const std::string &text)
{
    std::vector<Level_change> changes;
    for (const std::vector<std::string> &w : session_lines(text, 4))
        if (w[1] == "line")
            changes.push_back({unsigned(std::strtoul(w[2].c_str(), nullptr, 10)), w[3] == "1"});
    return changes;
}

// What an events program printed, its errors and how it ended.
struct Events_run {
    std::string status, output, errors;
};

// The events program with `arguments` after its own: once `ready` says it
// holds its device, each of the session's `changes` made by `change(i)`
// ("" or why it failed) once the program has printed the change before, so
// that the order alone is the guest's and no wait depends on the
// emulator's speed; then its "quiet" after its timeout.
template <typename Ready, typename Change>
Events_run run_events(const std::vector<std::string> &arguments, std::size_t changes, Ready ready, Change change)
{
    std::vector<std::string> words = {INPUT_EVENTS, "--flush", "--timeout", "2000"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    Events_run run;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        run.status = "no pipe";
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        pin_to(0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        putenv(const_cast<char *>("LCD_GPIO_CHIP=lcd2inch-sim"));
        execv(INPUT_EVENTS, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    std::string pending;
    for (int waited = 0; !ready(child); waited += 10) {
        if (waited > INPUT_WAIT_MS || waitpid(child, nullptr, WNOHANG) == child) {
            run.status = "the program never took its device";
            break;
        }
        usleep(10000);
    }
    for (std::size_t i = 0; i < changes && run.status.empty(); ++i) {
        run.status = change(i);
        if (run.status.empty() && !read_line(out[0], run.output, pending))
            run.status = "no event for the session's change " + std::to_string(i + 1);
    }
    while (read_line(out[0], run.output, pending))
        ;
    run.output += pending;
    if (!run.status.empty())
        kill(child, SIGKILL);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    if (run.status.empty())
        run.status = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 ? "ended"
                                                                      : "ended with status " + std::to_string(wstatus);
    run.errors = read_all(err[0]);
    close(out[0]);
    close(err[0]);
    return run;
}

void record_run(Disk &disk, const std::string &name, const Events_run &run)
{
    disk.record(name + "-output", run.output);
    disk.record(name + "-errors", run.errors);
    disk.record(name + "-status", run.status);
    say("step " + name + ": " + run.status);
}

// The command's runs, in the order of its steps file, each one traced
// step "command-NAME" that ends with the command: every run powers the
// panel up and pushes, over the frame the run before kept.
void command_step(Disk &disk, long base, const Layout &layout)
{
    for (const std::string &line : words_of(read_text(COMMAND_STEPS), "\n")) {
        if (line[0] == '#')
            continue;
        std::vector<std::string> fields = words_of(line, "\t");
        if (fields.size() < 3)
            continue;
        std::vector<std::string> arguments = {COMMAND};
        arguments.insert(arguments.end(), fields.begin() + 2, fields.end());
        traced_step(disk, base, layout, "command-" + fields[0], arguments,
                    {std::string("LCD_GPIO_CHIP=") + CHIP_LABEL},
                    [](const std::vector<Wire_item> &) { return std::string(); });
    }
}

// The input component's keys on gpio-sim's lines, the session played
// through the lines' pull attributes.
void keys_step(Disk &disk)
{
    const std::vector<Level_change> session = read_session(read_text(INPUT_SESSION));
    const int chip = sim_chip_number();
    if (session.empty() || chip < 0) {
        disk.record("input-status", session.empty() ? "no session" : "no simulated chip");
        return;
    }
    const std::string lines = "/sys/bus/gpio/devices/gpiochip" + std::to_string(chip) + "/sim_gpio";
    const Events_run run = run_events(
        words_of(read_text(INPUT_KEYS)), session.size(), [&](pid_t) { return line_used(chip, session[0].line); },
        [&](std::size_t i) -> std::string {
            const std::string pull = lines + std::to_string(session[i].line) + "/pull";
            return write_text(pull, session[i].level ? "pull-up" : "pull-down") ? "" : "cannot set " + pull;
        });
    record_run(disk, "input", run);
}

struct Touch_report {
    int x, y;
    std::string phase;  // down, move or up
};

// "TIME X Y down|move|up" in order; the times are the fake kernel's.
std::vector<Touch_report> read_touches(const std::string &text)
{
    std::vector<Touch_report> reports;
    for (const std::vector<std::string> &w : session_lines(text, 4))
        reports.push_back({std::atoi(w[1].c_str()), std::atoi(w[2].c_str()), w[3]});
    return reports;
}

// A touch screen of uinput's as the ads7846 driver registers one: its
// name, BTN_TOUCH, ABS_X and ABS_Y over 0 to 4095. The descriptor, or -1.
int make_touch_screen(std::string &event_path)
{
    const int fd = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    uinput_setup setup{};
    setup.id.bustype = BUS_SPI;
    std::snprintf(setup.name, sizeof setup.name, "ADS7846 Touchscreen");
    bool ok = ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd, UI_SET_EVBIT, EV_ABS) == 0 &&
              ioctl(fd, UI_SET_EVBIT, EV_SYN) == 0 && ioctl(fd, UI_SET_KEYBIT, BTN_TOUCH) == 0;
    for (const int axis : {ABS_X, ABS_Y}) {
        uinput_abs_setup abs{};
        abs.code = uint16_t(axis);
        abs.absinfo.maximum = 4095;
        ok = ok && ioctl(fd, UI_SET_ABSBIT, axis) == 0 && ioctl(fd, UI_ABS_SETUP, &abs) == 0;
    }
    char name[64] = {};
    ok = ok && ioctl(fd, UI_DEV_SETUP, &setup) == 0 && ioctl(fd, UI_DEV_CREATE) == 0 &&
         ioctl(fd, UI_GET_SYSNAME(sizeof name), name) >= 0;
    if (!ok) {
        close(fd);
        return -1;
    }
    // Its evdev node: the one event* folder under the input device.
    const std::string folder = std::string("/sys/devices/virtual/input/") + name;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (std::strncmp(entry->d_name, "event", 5) == 0)
                event_path = std::string("/dev/input/") + entry->d_name;
        closedir(dir);
    }
    return fd;
}

bool emit(int fd, int type, int code, int value)
{
    input_event ev{};
    ev.type = uint16_t(type);
    ev.code = uint16_t(code);
    ev.value = value;
    return write(fd, &ev, sizeof ev) == ssize_t(sizeof ev);
}

// Whether the program holds `path` open.
bool holds_open(pid_t pid, const std::string &path)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR *dir = opendir(folder.c_str());
    bool found = false;
    while (const dirent *entry = dir ? readdir(dir) : nullptr) {
        char target[256];
        const ssize_t n = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        found = found || (n > 0 && std::string(target, std::size_t(n)) == path);
    }
    if (dir)
        closedir(dir);
    return found;
}

// The input component's touch over evdev: the touches played on a uinput
// device, each report as the fake kernel's touch screen gives it.
void touch_step(Disk &disk)
{
    const std::vector<Touch_report> touches = read_touches(read_text(TOUCH_SESSION));
    std::string path;
    const int fd = make_touch_screen(path);
    if (touches.empty() || fd < 0 || path.empty()) {
        disk.record("touch-rotation-0-status", touches.empty() ? "no touches" : "no uinput touch screen");
        return;
    }
    const auto send = [&](const Touch_report &r) -> std::string {
        bool ok = true;
        if (r.phase != "up")
            ok = emit(fd, EV_ABS, ABS_X, r.x) && emit(fd, EV_ABS, ABS_Y, r.y);
        if (r.phase != "move")
            ok = ok && emit(fd, EV_KEY, BTN_TOUCH, r.phase == "down");
        ok = ok && emit(fd, EV_SYN, SYN_REPORT, 0);
        return ok ? "" : std::string("cannot write to /dev/uinput: ") + std::strerror(errno);
    };
    const auto report = [&](std::size_t i) { return send(touches[i]); };
    // The same reports once for each rotation of the canvas: the program
    // turns the screen's points, the kernel passes them as they are. At
    // rotation 0 the finger comes down once the program holds the device;
    // at the others it is down before the program starts, which must then
    // tell the touch down from the device's state.
    for (int rotation = 0; rotation < 4; ++rotation) {
        const bool down_before = rotation > 0;
        const std::string before = down_before ? report(0) : "";
        const Events_run run = run_events(
            {"--touch", path, "--rotation", std::to_string(rotation)}, touches.size(),
            [&](pid_t child) { return holds_open(child, path); },
            [&](std::size_t i) { return i == 0 && down_before ? before : report(i); });
        record_run(disk, "touch-rotation-" + std::to_string(rotation), run);
    }
    // Unplugged while the program reads it: the unplug session's reports,
    // then the device destroyed; the program says so once and ends.
    const std::vector<Touch_report> before_unplug = read_touches(read_text(TOUCH_UNPLUG));
    bool destroyed = false;
    const Events_run unplugged = run_events(
        {"--touch", path}, before_unplug.size() + 1, [&](pid_t child) { return holds_open(child, path); },
        [&](std::size_t i) -> std::string {
            if (i < before_unplug.size())
                return send(before_unplug[i]);
            destroyed = ioctl(fd, UI_DEV_DESTROY) == 0;
            return destroyed ? "" : std::string("cannot destroy the uinput device: ") + std::strerror(errno);
        });
    record_run(disk, "touch-unplug", unplugged);
    if (!destroyed)
        ioctl(fd, UI_DEV_DESTROY);
    close(fd);
}

void mount_all()
{
    mount("proc", "/proc", "proc", 0, nullptr);
    mount("sysfs", "/sys", "sysfs", 0, nullptr);
    mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr);
    const int console = open("/dev/console", O_RDWR);
    if (console >= 0) {
        for (int fd = 0; fd < 3; ++fd)
            dup2(console, fd);
        if (console > 2)
            close(console);
    }
    mount("tracefs", "/sys/kernel/tracing", "tracefs", 0, nullptr);
    mount("debugfs", "/sys/kernel/debug", "debugfs", 0, nullptr);
}

}  // namespace

int main()
{
    mount_all();
    pin_to(1);
    Disk disk;
    if (!disk.ok()) {
        say(std::string("no /dev/vda: ") + std::strerror(errno));
    } else {
        const std::string header_page = read_text(TRACING + "events/header_page");
        const std::string format = read_text(TRACING + "events/gpio/gpio_value/format");
        disk.record("header_page", header_page);
        disk.record("format", format);
        disk.record("gpio", read_text("/sys/kernel/debug/gpio"));
        Layout layout;
        const std::string problem = read_layout(header_page, format, layout);
        const long base = chip_base(read_text("/sys/kernel/debug/gpio"), CHIP_LABEL);
        if (!problem.empty())
            say(problem);
        else if (base < 0)
            say(std::string("no GPIO chip labelled ") + CHIP_LABEL);
        if (problem.empty() && base >= 0 && access(DEMO, X_OK) == 0)
            demo_step(disk, base, layout);
        if (problem.empty() && base >= 0 && access(MODESET, X_OK) == 0)
            firmware_step(disk, base, layout);
        if (problem.empty() && base >= 0 && access(COMMAND, X_OK) == 0)
            command_step(disk, base, layout);
        if (access(TABLE, X_OK) == 0)
            table_step(disk, TABLE, "table");
        if (access(INPUT_EVENTS, X_OK) == 0)
            keys_step(disk);
        if (access(INPUT_EVENTS, X_OK) == 0 && access(TOUCH_SESSION, R_OK) == 0)
            touch_step(disk);
        disk.close_all();
    }
    sync();
    reboot(RB_POWER_OFF);
    return 0;
}
