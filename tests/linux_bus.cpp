// The Linux bus under a panel, through its real system calls against the
// fake kernel: every message a module gets, with its bytes and the levels
// of its data/command and reset lines, on either chip select; the options;
// each refusal's reason; two buses on two threads.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "standin/standin.h"
#include "support/fake_kernel.h"
#include "support/panel_wire.h"
#include "support/scratch.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

struct Buses {
    ProgramRun run;
    KernelLog log;
    std::vector<standin::Event> transfers;  // what reached the panels
};

Buses run_buses(const std::string &name, const std::vector<std::string> &args, Env env = {})
{
    const std::string dir = fresh_directory("linux-bus-" + name);
    env.emplace_back("LCDSIM_PNG", "off");
    env.emplace_back("LCDSIM_RECORD", "record.txt");
    Buses b;
    b.run = run_on_fake_kernel(LCD_LINUX_BUS_CALLS_PATH, dir, args, env, LCD_FAKE_KERNEL_PATH, LCD_PRELOAD_FIRST);
    b.log = read_kernel_log(dir + "/kernel.log");
    if (!read_file(dir + "/record.txt").empty())  // none when no panel was reached
        for (const standin::Event &e : standin::read_record_file(dir + "/record.txt").events)
            if (e.call == standin::Call::Transfer)
                b.transfers.push_back(e);
    return b;
}

// One SPI message as its module got it.
struct Message {
    int dc, rst;
    std::vector<uint8_t> bytes;
    bool operator==(const Message &o) const { return dc == o.dc && rst == o.rst && bytes == o.bytes; }
};

void PrintTo(const Message &m, std::ostream *out)
{
    *out << "{dc " << m.dc << " rst " << m.rst << ", " << m.bytes.size() << " bytes:";
    for (size_t i = 0; i < m.bytes.size() && i < 8; ++i)
        *out << ' ' << int(m.bytes[i]);
    *out << (m.bytes.size() > 8 ? " ...}" : "}");
}

// The messages of spidev0.<channel>: the levels from the fake kernel's log
// of each, the bytes from the panel's record of the same message.
std::vector<Message> messages_on(const Buses &b, int channel)
{
    std::vector<std::vector<uint8_t>> sent;
    for (const standin::Event &e : b.transfers)
        if (e.channel == channel)
            sent.push_back(e.bytes);
    std::vector<Message> messages;
    for (const std::string &line : b.log.starting("spi" + std::to_string(channel) + " message ")) {
        const std::vector<std::string> w = words_of(line);
        if (w.size() != 7)
            continue;  // refused: nothing reached the panel
        const size_t n = messages.size();
        const std::vector<uint8_t> bytes = n < sent.size() ? sent[n] : std::vector<uint8_t>{};
        EXPECT_EQ(std::stoul(w[2]), bytes.size()) << line;
        messages.push_back({std::stoi(w[4]), std::stoi(w[6]), bytes});
    }
    EXPECT_EQ(messages.size(), sent.size());
    return messages;
}

std::vector<std::vector<uint8_t>> bytes_of(const std::vector<Message> &messages)
{
    std::vector<std::vector<uint8_t>> bytes;
    for (const Message &m : messages)
        bytes.push_back(m.bytes);
    return bytes;
}

// Each command byte in a message of its own with data/command low, its
// parameters in one with it high; reset high all along.
std::vector<Message> wire_of(const WireSteps &steps)
{
    std::vector<Message> messages;
    for (const WireStep &s : steps) {
        messages.push_back({0, 1, {s.command}});
        if (!s.parameters.empty())
            messages.push_back({1, 1, s.parameters});
    }
    return messages;
}

// The pattern bus_calls pushes on chip select `cs`, a row a message.
std::vector<Message> frame_rows(int cs)
{
    std::vector<Message> rows;
    for (uint32_t y = 0; y < 320; ++y) {
        Message row{1, 1, {}};
        for (uint32_t x = 0; x < 240; ++x) {
            const uint16_t colour = uint16_t(x * 7 + y * 13 + 1000 * uint32_t(cs));
            row.bytes.push_back(uint8_t(colour >> 8));
            row.bytes.push_back(uint8_t(colour & 0xFF));
        }
        rows.push_back(row);
    }
    return rows;
}

template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Message> power_up_and_frame(int cs)
{
    return wire_of(PANEL_POWER_UP) + wire_of(PANEL_WHOLE_WINDOW) + frame_rows(cs);
}

TEST(LinuxBus, PowersUpAPanelOnEitherChipSelectAndPushesAFrame)
{
    struct Module {
        int cs;
        std::string request, reset_line, backlight_line;
    };
    const Module modules[] = {{0, "line-request chip0 25,22,24 out consumer linux_bus_calls", "22", "24"},
                              {1, "line-request chip0 27,17,23 out consumer linux_bus_calls", "17", "23"}};
    for (const Module &m : modules) {
        SCOPED_TRACE(m.cs);
        const std::string cs = std::to_string(m.cs), spi = "spi" + cs;
        const Buses b = run_buses("ce" + cs, {"bus", "cs=" + cs, "up", "100", "devices", "frame"});
        EXPECT_EQ(b.run.exit_status, 0);
        // Its device and its request of lines kept, the chip closed.
        EXPECT_EQ(b.run.out, "bus 0: up\nbus 0: devices +2\nbus 0: frame sent\n");
        EXPECT_EQ(b.run.err, "");
        EXPECT_EQ(b.log.starting("line-request"), std::vector<std::string>{m.request});
        EXPECT_EQ(b.log.starting("open /dev/spidev"), std::vector<std::string>{"open /dev/spidev0." + cs});
        const std::vector<std::string> settings = b.log.starting(spi + " ");
        ASSERT_GE(settings.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(settings.begin(), settings.begin() + 3),
                  (std::vector<std::string>{spi + " mode 0", spi + " bits 8", spi + " speed 4000000"}));
        // Low from the request on, the pulse 100 ms after, then high.
        EXPECT_EQ(b.log.starting("line " + m.reset_line + " "),
                  (std::vector<std::string>{"line " + m.reset_line + " 0 main 0", "line " + m.reset_line +
                                            " 0 main 100000000", "line " + m.reset_line + " 1 main 200000000"}));
        // The backlight's PWM lit from the start at 100 %, the line held
        // high with no period run, whichever of the program and the PWM's
        // thread wrote it first.
        const std::string bl = "line " + m.backlight_line + " ";
        std::vector<std::string> programs, levels;
        for (const std::string &line : b.log.starting(bl)) {
            if (words_of(line)[3] == "main")
                programs.push_back(line);
            levels.push_back(words_of(line)[2]);
        }
        EXPECT_EQ(programs, (std::vector<std::string>{bl + "0 main 0", bl + "1 main 0"}));
        EXPECT_EQ(levels.back(), "1");
        EXPECT_EQ(b.log.count("sleep thread"), 0);
        EXPECT_EQ(messages_on(b, m.cs), power_up_and_frame(m.cs));
        EXPECT_TRUE(messages_on(b, 1 - m.cs).empty());
        for (const standin::Event &e : b.transfers)
            ASSERT_EQ(e.ce, m.cs == 1 ? standin::ce_bit(1) : -1);  // its own chip select alone low
    }
}

// The pixels of one send go out in messages that fit spidev's buffer: whole
// multiples of 128 bytes, in order, data/command high.
TEST(LinuxBus, SendsPixelsInPiecesThatFitSpidevsBuffer)
{
    const std::pair<const char *, std::vector<size_t>> cases[] = {
        {"4096", {4096, 904}}, {"1000", {896, 896, 896, 896, 896, 520}}, {"65536", {5000}}};
    for (const auto &[bufsiz, pieces] : cases) {
        SCOPED_TRACE(bufsiz);
        const Buses b = run_buses(std::string("pieces-") + bufsiz, {"bus", "-", "up", "0", "pixels", "5000"},
                                  {{"FAKEKERNEL_BUFSIZ", bufsiz}});
        EXPECT_EQ(b.run.out, "bus 0: up\nbus 0: pixels sent\n");
        std::vector<Message> wire = wire_of(PANEL_POWER_UP);
        size_t at = 0;
        for (size_t length : pieces) {
            Message piece{1, 1, {}};
            for (size_t i = 0; i < length; ++i, ++at)
                piece.bytes.push_back(uint8_t(at * 7));
            wire.push_back(piece);
        }
        EXPECT_EQ(messages_on(b, 0), wire);
    }
}

TEST(LinuxBus, TakesItsOptions)
{
    EXPECT_EQ(run_buses("defaults", {"defaults", "0", "defaults", "1", "defaults", "2"}).run.out,
              "defaults cs 0 device /dev/spidev0.0 chip \"\" dc 25 reset 22 backlight 24\n"
              "defaults cs 1 device /dev/spidev0.1 chip \"\" dc 27 reset 17 backlight 23\n"
              "defaults there is no chip select 2 (only 0 and 1)\n");

    struct Case {
        const char *name, *options;
        Env env;
        std::string in_force, chip;
        std::vector<std::string> lines;  // data/command, reset, backlight
        int channel;
    };
    const Env two_chips = {{"FAKEKERNEL_CHIPS", "pinctrl-bcm2711,gpio-sunxi"}};
    const Env setting = {two_chips[0], {"LCD_GPIO_CHIP", "gpio-sunxi"}};
    const std::vector<std::string> ce0_lines = {"25", "22", "24"};
    const Case cases[] = {
        {"device", "device=/dev/spidev0.1", {}, "cs 0 device /dev/spidev0.1 chip \"\" dc 25 reset 22 backlight 24",
         "chip0", ce0_lines, 1},
        {"chip-label", "chip=gpio-sunxi", two_chips,
         "cs 0 device /dev/spidev0.0 chip \"gpio-sunxi\" dc 25 reset 22 backlight 24", "chip1", ce0_lines, 0},
        {"chip-path", "chip=/dev/gpiochip1", two_chips,
         "cs 0 device /dev/spidev0.0 chip \"/dev/gpiochip1\" dc 25 reset 22 backlight 24", "chip1", ce0_lines, 0},
        {"chip-setting", "-", setting, "cs 0 device /dev/spidev0.0 chip \"\" dc 25 reset 22 backlight 24", "chip1",
         ce0_lines, 0},
        {"chip-over-setting", "chip=pinctrl-bcm2711", setting,
         "cs 0 device /dev/spidev0.0 chip \"pinctrl-bcm2711\" dc 25 reset 22 backlight 24", "chip0", ce0_lines, 0},
        {"lines", "dc=5,reset=6,backlight=13", {}, "cs 0 device /dev/spidev0.0 chip \"\" dc 5 reset 6 backlight 13",
         "chip0", {"5", "6", "13"}, 0},
        {"ce1-one-line", "cs=1,reset=5", {}, "cs 1 device /dev/spidev0.1 chip \"\" dc 27 reset 5 backlight 23",
         "chip0", {"27", "5", "23"}, 1},
    };
    int with_parameters = 0;
    for (const WireStep &step : PANEL_POWER_UP)
        with_parameters += !step.parameters.empty();
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        const Buses b = run_buses(t.name, {"bus", t.options, "options", "up", "100"}, t.env);
        EXPECT_EQ(b.run.out, "bus 0: " + t.in_force + "\nbus 0: up\n");
        EXPECT_EQ(b.run.err, "");
        EXPECT_EQ(b.log.starting("line-request"),
                  std::vector<std::string>{"line-request " + t.chip + " " + t.lines[0] + "," + t.lines[1] + "," +
                                           t.lines[2] + " out consumer linux_bus_calls"});
        // The lines given are the lines driven, and no other: data/command
        // rises for each command's parameters.
        std::set<std::string> driven;
        for (const std::string &line : b.log.starting("line "))
            driven.insert(words_of(line)[1]);
        EXPECT_EQ(driven, std::set<std::string>(t.lines.begin(), t.lines.end()));
        EXPECT_EQ(b.log.count("line " + t.lines[0] + " 1 main"), with_parameters);
        EXPECT_EQ(b.log.starting("open /dev/spidev"),
                  std::vector<std::string>{"open /dev/spidev0." + std::to_string(t.channel)});
        EXPECT_EQ(bytes_of(messages_on(b, t.channel)), bytes_of(wire_of(PANEL_POWER_UP)));
    }
}

// Each refusal comes back as the error, said on no line of its own, with
// nothing sent and nothing the bus opened kept open.
TEST(LinuxBus, RefusesWithTheReasonAndTheFix)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;
        Env env;
        const char *fault;
        std::string reason;
    };
    const std::string busy = "cannot have GPIO ";
    const Case cases[] = {
        {"no-device", {"bus", "device=/dev/spidev1.0"}, {}, "board",
         "cannot open /dev/spidev1.0: No such file or directory; enable SPI: dtparam=spi=on in "
         "/boot/firmware/config.txt, then reboot"},
        {"spi-denied", {"bus", "-"}, {{"FAKEKERNEL_SPIDEV", "denied"}}, "board",
         "cannot open /dev/spidev0.0: Permission denied; add your user to the spi group (then log in again)"},
        {"speed-0", {"bus", "clock=0"}, {}, "board",
         "/dev/spidev0.0: cannot set the speed (0 Hz asked): Invalid argument"},
        {"small-buffer", {"bus", "-"}, {{"FAKEKERNEL_BUFSIZ", "100"}}, "board",
         "spidev's buffer is 100 bytes (/sys/module/spidev/parameters/bufsiz), less than the 128 a transfer "
         "needs: add spidev.bufsiz=4096 to /boot/firmware/cmdline.txt, then reboot"},
        {"held", {"hold", "25", "other-program", "bus", "-"}, {}, "board",
         busy + "25 (data/command) of /dev/gpiochip0 (pinctrl-bcm2711): Device or resource busy; "
                "\"other-program\" holds it"},
        {"held-unnamed", {"hold", "17", "", "bus", "cs=1"}, {}, "board",
         busy + "17 (reset) of /dev/gpiochip0 (pinctrl-bcm2711): Device or resource busy; \"?\" holds it"},
        {"chip-select-line", {"bus", "backlight=8"}, {}, "board",
         busy + "8 (backlight) of /dev/gpiochip0 (pinctrl-bcm2711): Device or resource busy; \"spi0 CS0\" holds it"},
        {"past-the-chip", {"bus", "dc=60"}, {}, "board",
         busy + "60, 22 and 24 of /dev/gpiochip0 (pinctrl-bcm2711) as outputs: Invalid argument"},
        {"no-chip-label", {"bus", "chip=gpio-sunxi"}, {}, "board",
         "no GPIO chip labelled gpio-sunxi among /dev/gpiochip0 to /dev/gpiochip15"},
        {"no-chip-path", {"bus", "chip=/dev/gpiochip3"}, {}, "board",
         "cannot open /dev/gpiochip3 (gpio_chip): No such file or directory"},
        {"no-chip-setting", {"bus", "-"}, {{"LCD_GPIO_CHIP", "/dev/gpiochip3"}}, "board",
         "cannot open /dev/gpiochip3 (LCD_GPIO_CHIP): No such file or directory"},
        {"no-pi-chip", {"bus", "-"}, {{"FAKEKERNEL_CHIPS", "brcmvirt-gpio"}}, "board",
         "no GPIO chip labelled pinctrl-bcm2835, pinctrl-bcm2711 or pinctrl-rp1 among /dev/gpiochip0 to "
         "/dev/gpiochip15; on another board, name its chip in LCD_GPIO_CHIP"},
        {"chip-select-2", {"bus", "cs=2"}, {}, "argument", "there is no chip select 2 (only 0 and 1)"},
        {"a-line-twice", {"bus", "dc=24"}, {}, "argument",
         "the data/command, reset and backlight lines must be three (24, 22 and 24 given)"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        std::vector<std::string> args = t.args;
        args.insert(args.end(), {"up", "100", "devices"});
        const Buses b = run_buses(t.name, args, t.env);
        EXPECT_EQ(b.run.exit_status, 0);
        EXPECT_EQ(b.run.out, "bus 0: refused (" + std::string(t.fault) + "): " + t.reason + "\nbus 0: devices +0\n");
        EXPECT_EQ(b.run.err, "");
        EXPECT_EQ(b.log.count("spi0 message") + b.log.count("spi1 message"), 0);
    }
}

// Two buses, CE0's and CE1's, each on its own thread at once, their
// messages made to take turns one by one: each module gets exactly what
// it gets when its bus runs alone.
TEST(LinuxBus, TwoBusesOnTwoThreadsEachSendWhatItSendsAlone)
{
    const std::vector<std::string> ce0 = {"bus", "cs=0", "up", "100", "frame"};
    const std::vector<std::string> ce1 = {"bus", "cs=1", "up", "100", "frame"};
    const Buses alone0 = run_buses("alone-ce0", ce0), alone1 = run_buses("alone-ce1", ce1);
    const Buses both = run_buses("threads", std::vector<std::string>{"threads"} + ce0 + ce1,
                                 {{"FAKEKERNEL_TURNS", "spi"}});
    EXPECT_EQ(both.run.exit_status, 0);
    EXPECT_EQ(both.run.out, "bus 0: up\nbus 0: frame sent\nbus 1: up\nbus 1: frame sent\n");
    EXPECT_EQ(both.run.err, "");
    EXPECT_EQ(both.log.count("line-request"), 2);
    EXPECT_EQ(both.log.count("open /dev/spidev0.0"), 1);
    EXPECT_EQ(both.log.count("open /dev/spidev0.1"), 1);
    // One of each in turn, all the way: as many messages each.
    std::vector<std::string> order;
    for (const std::string &line : both.log.lines)
        if (line.rfind("spi0 message ", 0) == 0 || line.rfind("spi1 message ", 0) == 0)
            order.push_back(line.substr(0, 4));
    for (size_t i = 1; i < order.size(); ++i)
        ASSERT_NE(order[i], order[i - 1]) << "message " << i;
    EXPECT_EQ(messages_on(both, 0), messages_on(alone0, 0));
    EXPECT_EQ(messages_on(both, 1), messages_on(alone1, 1));
    EXPECT_EQ(messages_on(both, 0), power_up_and_frame(0));
    EXPECT_EQ(messages_on(both, 1), power_up_and_frame(1));
    // Each message reached its own module alone.
    for (const standin::Event &e : both.transfers)
        ASSERT_EQ(e.ce, standin::ce_bit(e.channel));
}

}  // namespace
