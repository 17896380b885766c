// The fake kernel's state, shared by its devices: the configuration, the
// open descriptors, the lines and the panel behind them. Every device call
// runs with `Kernel::mutex` held.
#ifndef TESTS_FAKEKERNEL_STATE_H
#define TESTS_FAKEKERNEL_STATE_H

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fakekernel {

// The panels' wiring by BCM line, a module on each chip select (the
// stand-in's pins are its MODULE_PINS): CE0's module, the demo's, and
// CE1's, on the board once a program reaches for spidev0.1 or its lines.
struct Module_lines {
    unsigned dc, rst, bl;
};
constexpr Module_lines MODULE_LINES[2] = {{25, 22, 24}, {27, 17, 23}};
constexpr unsigned DC_LINE = MODULE_LINES[0].dc, RST_LINE = MODULE_LINES[0].rst, BL_LINE = MODULE_LINES[0].bl;
constexpr uint32_t DEFAULT_SPEED = 125000000;

// The SPI controller behind spidev, as the kernel's driver declares it:
// the mode bits it takes (spi_setup() in drivers/spi/spi.c refuses any
// other, SPI_CS_HIGH always allowed with GPIO chip selects) and the word
// sizes, bit n - 1 for n bits.
struct Controller {
    const char *name;
    unsigned mode_bits;
    uint32_t word_sizes;
};

struct Chip {
    std::string label;
    unsigned lines = 0;
    bool present = false;
    bool denied = false;
};

struct Config {
    std::string log;
    std::string spidev = "present";
    std::vector<Chip> chips;
    std::string bufsiz = "4096";
    bool fail_transfers = false;
    bool interrupt_sleeps = false;
    bool spi_turns = false;
    const Controller *controller = nullptr;
    // What a released output keeps: its level (Raspberry Pi OS's
    // pinctrl-bcm2835 and pinctrl-rp1, persist_gpio_outputs), or none, the
    // line an input again at its pull's level (mainline kernels, and
    // dtparam=strict_gpiod).
    bool released_keep_level = true;
    // What spidev rounds each transfer up to in its buffers: 128 on 64-bit
    // Pi kernels (ARCH_DMA_MINALIGN), L1_CACHE_BYTES on 32-bit ones (64
    // on ARMv7, 32 on the ARMv6 of the Pi 1 and Zero).
    unsigned long spidev_align = 128;
};

enum class Kind { Spi, Chip, Line, Bufsiz };

struct Device {
    Kind kind;
    std::string path;
    int index = 0;                  // Spi: the channel; Chip, Line: the chip
    std::vector<unsigned> offsets;  // Line: the lines it holds
    bool output = false;            // Line
};

struct Spi {
    uint8_t mode = 0;
    uint8_t bits = 8;
    uint32_t speed = DEFAULT_SPEED;
};

// The backlight line as the panel sees it: the share of the soft PWM's
// last whole period that the line was high, timed on the clock of the
// thread that drives it; before a whole period, lit when it has been high
// since the program last set it.
struct Backlight {
    int level = 0;
    bool high_since_set = false;
    bool rose = false, fell = false;
    uint64_t rise_ns = 0, fall_ns = 0;
    double duty = -1;

    void set_by_program(int value)
    {
        level = value;
        high_since_set = value != 0;
        rose = fell = false;
        duty = -1;
    }
    void set_by_thread(int value, uint64_t now)
    {
        if (value && (!level || !rose)) {
            if (rose && fell && fall_ns > rise_ns && now > rise_ns)
                duty = double(fall_ns - rise_ns) / double(now - rise_ns);
            rose = true;
            fell = false;
            rise_ns = now;
        } else if (!value && level) {
            fell = true;
            fall_ns = now;
        }
        level = value;
        high_since_set = high_since_set || value;
    }
    int percent() const
    {
        if (duty >= 0)
            return int(std::lround(duty * 100));
        return level || high_since_set ? 100 : 0;
    }
};

// From the environment (see kernel.cpp).
Config read_config();
// Whether SPI is enabled at all: with it off there is no spidev either.
inline bool spi_controller_on(const Config &c) { return c.spidev != "off"; }

struct Kernel {
    // Recursive: what the panel does inside a call (a window's own reads)
    // may come back through the intercepted calls on the same thread.
    std::recursive_mutex mutex;
    Config config = read_config();
    int log_fd = -1;
    std::map<int, Device> devices;
    Spi spi[2];
    // Requested lines of each chip with their consumers, and the lines'
    // values.
    std::map<int, std::map<unsigned, std::string>> requested;
    std::map<unsigned, int> value;
    // Lines of each chip last requested as outputs, held or not.
    std::map<int, std::set<unsigned>> once_output;
    // By chip select.
    Backlight backlight[2];
    int backlight_shown[2] = {-1, -1};
    bool panel_ready[2] = {false, false};
    uint64_t pending_ns = 0;  // the main thread's sleep not yet a whole ms
};

Kernel &kernel();

// One line of the log (FAKEKERNEL_LOG), written whole.
void log_line(Kernel &k, const char *format, ...) __attribute__((format(printf, 2, 3)));
// -1 with errno set, as a failing libc call returns.
int fail(int error);
bool on_main_thread();
// "main" or "thread", as the log names the caller.
const char *thread_name();

// A real descriptor for a device or line request, kept among the devices.
int add_device(Kernel &k, Device d);
// The panel of a chip select set up behind the devices, once.
void panel_ready(Kernel &k, int chip_select = 0);
// The stand-in's pin for a line of a panel (data/command, reset), or -1;
// `chip_select` says whose it is.
int panel_pin(unsigned line, int *chip_select = nullptr);
// A GPIO line takes a value: to the panel when it is one of its lines.
void line_set(Kernel &k, unsigned line, int v);

int open_spidev(Kernel &k, const char *path, int channel);
bool is_spi_message(unsigned long request);
// spidev0.<channel> opened (+1) or closed (-1), for the messages' turns.
void spidev_counted(int channel, int change);
int spi_ioctl(Kernel &k, Device &d, unsigned long request, void *arg);
int open_chip(Kernel &k, const char *path, int number);
int chip_ioctl(Kernel &k, Device &d, unsigned long request, void *arg);
int line_ioctl(Kernel &k, Device &d, unsigned long request, void *arg);
void line_released(Kernel &k, const Device &d);

}  // namespace fakekernel

#endif
