// Drives panels over Linux buses as its arguments say, and prints what
// each bus did on standard output, bus by bus:
//   [threads] [hold LINE CONSUMER]... [defaults CS]... (bus OPTIONS ACTION...)...
// threads: each bus runs its actions on a thread of its own, all at once;
// else one bus after the other. hold: a line of /dev/gpiochip0 requested
// as another program would, under CONSUMER, kept to the end. defaults:
// linux_defaults(CS). OPTIONS: "-", or key=value,... of cs, device, chip
// (gpio_chip), dc, reset, backlight (the Linux options), rows (a panel's
// rows a transfer) and clock (Hz, 4000000 unless given). ACTION: up
// PERCENT (power_up), frame (the pattern pushed whole: colour
// x * 7 + y * 13 + 1000 * CS at column x, row y), pixels LENGTH (one send
// of bytes 0, 7, 14, ... mod 256), options (those in force), devices (how
// many more of the fake kernel's the process holds than when the bus was
// made).
#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lcd2inch/linux_bus.hpp"
#include "lcd2inch/model.hpp"
#include "lcd2inch/panel_driver.hpp"

namespace {

struct Action {
    std::string verb;
    std::string argument;
};

struct Bus_run {
    lcd2inch::Linux_options options;
    int rows = 1;
    uint32_t clock = 4000000;
    std::vector<Action> actions;
    std::string out;
};

const char *fault_name(lcd2inch::Fault fault)
{
    switch (fault) {
    case lcd2inch::Fault::argument: return "argument";
    case lcd2inch::Fault::file: return "file";
    default: return "board";
    }
}

std::string options_text(const lcd2inch::Linux_options &o)
{
    return "cs " + std::to_string(o.chip_select) + " device " + o.device + " chip \"" + o.gpio_chip + "\" dc " +
           std::to_string(o.data_command) + " reset " + std::to_string(o.reset) + " backlight " +
           std::to_string(o.backlight);
}

void read_options(const std::string &text, Bus_run &run)
{
    for (size_t at = 0; text != "-" && at < text.size();) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(at, end - at);
        at = end + 1;
        const size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals), value = pair.substr(equals + 1);
        if (key == "cs")
            run.options.chip_select = std::atoi(value.c_str());
        else if (key == "device")
            run.options.device = value;
        else if (key == "chip")
            run.options.gpio_chip = value;
        else if (key == "dc")
            run.options.data_command = std::atoi(value.c_str());
        else if (key == "reset")
            run.options.reset = std::atoi(value.c_str());
        else if (key == "backlight")
            run.options.backlight = std::atoi(value.c_str());
        else if (key == "rows")
            run.rows = std::atoi(value.c_str());
        else if (key == "clock")
            run.clock = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
    }
}

// The fake kernel's devices the process holds open: a device is a memfd
// and a line request an eventfd there. (The log and the record, which
// the fake kernel opens when it first needs them, are neither.)
int devices_open()
{
    int n = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (dirent *e = readdir(dir)) {
            char target[256] = {};
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            if (e->d_name[0] == '.' || readlink(link.c_str(), target, sizeof target - 1) < 0)
                continue;
            const std::string to = target;
            n += to.rfind("/memfd:fakekernel", 0) == 0 || to == "anon_inode:[eventfd]";
        }
        closedir(dir);
    }
    return n;
}

void drive(Bus_run &run)
{
    const int devices = devices_open();
    lcd2inch::Linux_bus bus{run.options};
    lcd2inch::Panel_driver panel{bus, lcd2inch::default_model(), run.clock, run.rows};
    const uint16_t width = panel.model().width, height = panel.model().height;
    for (const Action &a : run.actions) {
        if (a.verb == "up") {
            const lcd2inch::Result<void> up = panel.power_up(std::atoi(a.argument.c_str()));
            run.out += up ? std::string("up\n")
                          : std::string("refused (") + fault_name(up.error().fault) + "): " + up.error().reason + "\n";
        } else if (a.verb == "frame") {
            std::vector<uint16_t> memory(size_t(width) * height);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    memory[y * width + x] = lcd2inch::wire_entry(
                        uint16_t(x * 7 + y * 13 + 1000 * uint32_t(run.options.chip_select)));
            lcd2inch::Surface canvas;
            canvas.buffer = memory.data();
            canvas.stride = width;
            canvas.native_width = canvas.width = width;
            canvas.native_height = canvas.height = height;
            run.out += panel.show(canvas) ? "frame sent\n" : "frame failed\n";
        } else if (a.verb == "pixels") {
            std::vector<uint8_t> bytes(std::strtoul(a.argument.c_str(), nullptr, 10));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(i * 7);
            bus.begin_pixels();
            const bool sent = bus.send_pixels(bytes.data(), bytes.size());
            bus.end_pixels();
            run.out += sent ? "pixels sent\n" : "pixels failed\n";
        } else if (a.verb == "options") {
            run.out += options_text(bus.options()) + "\n";
        } else if (a.verb == "devices") {
            const int more = devices_open() - devices;
            run.out += "devices " + std::string(more >= 0 ? "+" : "") + std::to_string(more) + "\n";
        }
    }
}

void hold(unsigned line, const std::string &consumer)
{
    const int chip = open("/dev/gpiochip0", O_RDWR | O_CLOEXEC);
    gpio_v2_line_request request{};
    request.offsets[0] = line;
    request.num_lines = 1;
    std::snprintf(request.consumer, sizeof request.consumer, "%s", consumer.c_str());
    request.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
    if (ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &request) != 0)
        std::printf("hold %u failed\n", line);
}

}  // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool threads = false;
    std::vector<Bus_run> runs;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool more = i + 1 < argc;
        if (word == "threads") {
            threads = true;
        } else if (word == "hold" && i + 2 < argc) {
            hold(unsigned(std::atoi(argv[i + 1])), argv[i + 2]);
            i += 2;
        } else if (word == "defaults" && more) {
            const lcd2inch::Result<lcd2inch::Linux_options> d = lcd2inch::linux_defaults(std::atoi(argv[++i]));
            std::printf("defaults %s\n", d ? options_text(*d).c_str() : d.error().reason.c_str());
        } else if (word == "bus" && more) {
            runs.emplace_back();
            read_options(argv[++i], runs.back());
        } else if (!runs.empty() && (word == "frame" || word == "options" || word == "devices")) {
            runs.back().actions.push_back({word, ""});
        } else if (!runs.empty() && (word == "up" || word == "pixels") && more) {
            runs.back().actions.push_back({word, argv[++i]});
        } else {
            std::fprintf(stderr, "linux_bus_calls: what is \"%s\"?\n", argv[i]);
            return 2;
        }
    }
    if (threads) {
        std::vector<std::thread> running;
        for (Bus_run &run : runs)
            running.emplace_back(drive, std::ref(run));
        for (std::thread &t : running)
            t.join();
    } else {
        for (Bus_run &run : runs)
            drive(run);
    }
    for (size_t n = 0; n < runs.size(); ++n) {
        size_t at = 0;
        for (size_t end; (end = runs[n].out.find('\n', at)) != std::string::npos; at = end + 1)
            std::printf("bus %zu: %s\n", n, runs[n].out.substr(at, end - at).c_str());
    }
    return 0;
}
