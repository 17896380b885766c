// The Linux board's calls one by one, through its real system calls
// against the fake kernel: what each returns, the one line it says on a
// failure, and what reached the devices.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "standin/standin.h"
#include "support/demo_run.h"
#include "support/fake_kernel.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// What one run of the program leaves behind, gathered after it has ended. It is held by value, so
// a test can keep two runs side by side and compare them.
struct Calls {
    std::string dir;
    ProgramRun run;
    KernelLog log;
    std::vector<standin::Event> transfers;  // what reached the panel
};

// Runs the program once in a fresh directory and collects its output, the kernel's log and the
// panel's record. The arguments are a flat list of calls, each followed by its operands, carried
// out in order within one process; state such as an opened chip lasts from call to call but not
// from run to run. The environment is taken by value because two settings are appended to it, and
// the shared case tables must not change.
Calls make_calls(const std::string &name, const std::vector<std::string> &args, Env env = {},
                 const char *program = LCD_LINUX_CALLS_PATH)
{
    Calls c;
    c.dir = fresh_directory("linux-" + name);
    env.emplace_back("LCDSIM_PNG", "off");
    env.emplace_back("LCDSIM_RECORD", "record.txt");
    c.run = run_on_fake_kernel(program, c.dir, args, env, LCD_FAKE_KERNEL_PATH, LCD_PRELOAD_FIRST);
    c.log = read_kernel_log(c.dir + "/kernel.log");
    // An empty record is not parsed. The transfers then stay empty, which is what the tests of
    // failing sends look for.
    if (!read_file(c.dir + "/record.txt").empty())
        for (const standin::Event &e : standin::read_record_file(c.dir + "/record.txt").events)
            if (e.call == standin::Call::Transfer)
                c.transfers.push_back(e);
    return c;
}

// One call in three words: set up channel 0 at 4 MHz. SETUP_CASES copies it during its own
// initialisation, so it must stay defined above that table: objects at namespace scope in one file
// are initialised in the order they are written.
const std::vector<std::string> SPI_UP = {"spi", "0", "4000000"};

// Joins two lists, of call arguments or of expected log lines. The left one is copied, so a shared
// constant such as SPI_UP is left as it was; SPI_UP + SPI_UP gives six words, which sets the same
// channel up twice in one run.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the calls print and the board says, for each way the set-up can go.
struct SetupCase {
    // Also names the run's directory, so two cases must not share it.
    const char *name;
    std::vector<std::string> args;
    Env env;
    std::string out;
    // The whole of stderr, compared exactly: an empty string demands that the board says nothing.
    std::string err;
};

// The part shared by two failures, which differ in the advice that follows: name another board's
// chip, or join the gpio group when a chip could not be opened.
const std::string NO_PI_CHIP =
    "linuxboard: no GPIO chip labelled pinctrl-bcm2835, pinctrl-bcm2711 or pinctrl-rp1 among /dev/gpiochip0 to "
    "/dev/gpiochip15";

// Rows that make the same failing call twice expect -1 twice but the message once. In
// FAKEKERNEL_CHIPS the position gives the chip's number, "-" leaves a number unused and "!" makes
// a chip refuse to open. The long settings test the quoting limit from both sides: 64 characters
// appear whole, 600 are cut. For the path, "/dev" and 298 times "/g" make 4 + 596 = 600
// characters, and the 64 kept are "/dev" and 30 times "/g", 4 + 60.
const SetupCase SETUP_CASES[] = {
    {"spi-ready", SPI_UP, {}, "wiringPiSPISetup fd\n", ""},
    {"spi-missing", SPI_UP + SPI_UP, {{"FAKEKERNEL_SPIDEV", "missing"}},
     "wiringPiSPISetup -1\nwiringPiSPISetup -1\n",
     "linuxboard: cannot open /dev/spidev0.0: No such file or directory; enable SPI: dtparam=spi=on in "
     "/boot/firmware/config.txt, then reboot\n"},
    {"spi-off", SPI_UP, {{"FAKEKERNEL_SPIDEV", "off"}}, "wiringPiSPISetup -1\n",
     "linuxboard: cannot open /dev/spidev0.0: No such file or directory; enable SPI: dtparam=spi=on in "
     "/boot/firmware/config.txt, then reboot\n"},
    {"spi-denied", SPI_UP, {{"FAKEKERNEL_SPIDEV", "denied"}}, "wiringPiSPISetup -1\n",
     "linuxboard: cannot open /dev/spidev0.0: Permission denied; add your user to the spi group (then log in "
     "again)\n"},
    {"spi-speed-0", {"spi", "0", "0"}, {}, "wiringPiSPISetup -1\n",
     "linuxboard: /dev/spidev0.0: cannot set the speed (0 Hz asked): Invalid argument\n"},
    {"spi-channel-2", {"spi", "2", "4000000"}, {}, "wiringPiSPISetup -1\n",
     "linuxboard: wiringPiSPISetup: there is no SPI channel 2 (only 0 and 1)\n"},
    {"pi-4", {"setup"}, {}, "wiringPiSetup 0\n", ""},
    {"pi-5-after-a-gap", {"setup"}, {{"FAKEKERNEL_CHIPS", "-,gpio-brcmstb@107d508500,pinctrl-rp1"}},
     "wiringPiSetup 0\n", ""},
    {"no-pi-chip", {"setup", "setup"}, {{"FAKEKERNEL_CHIPS", "brcmvirt-gpio,raspberrypi-exp-gpio"}},
     "wiringPiSetup -1\nwiringPiSetup -1\n", NO_PI_CHIP + "; on another board, name its chip in LCD_GPIO_CHIP\n"},
    {"chip-denied", {"setup"}, {{"FAKEKERNEL_CHIPS", "!pinctrl-bcm2711"}}, "wiringPiSetup -1\n",
     NO_PI_CHIP + "; some could not be opened: add your user to the gpio group\n"},
    {"chip-named", {"setup"}, {{"FAKEKERNEL_CHIPS", "pinctrl-bcm2711,gpio-sunxi"}, {"LCD_GPIO_CHIP", "gpio-sunxi"}},
     "wiringPiSetup 0\n", ""},
    {"chip-by-path", {"setup"}, {{"FAKEKERNEL_CHIPS", "a,b"}, {"LCD_GPIO_CHIP", "/dev/gpiochip1"}},
     "wiringPiSetup 0\n", ""},
    {"chip-named-missing", {"setup"}, {{"LCD_GPIO_CHIP", "gpio-sunxi"}}, "wiringPiSetup -1\n",
     "linuxboard: no GPIO chip labelled gpio-sunxi among /dev/gpiochip0 to /dev/gpiochip15\n"},
    // A long setting is quoted by its first 64 characters and its length.
    {"chip-named-64", {"setup"}, {{"LCD_GPIO_CHIP", std::string(64, 'g')}}, "wiringPiSetup -1\n",
     "linuxboard: no GPIO chip labelled " + std::string(64, 'g') + " among /dev/gpiochip0 to /dev/gpiochip15\n"},
    {"chip-named-600", {"setup"}, {{"LCD_GPIO_CHIP", std::string(600, 'g')}}, "wiringPiSetup -1\n",
     "linuxboard: no GPIO chip labelled " + std::string(64, 'g') +
         "... (600 characters) among /dev/gpiochip0 to /dev/gpiochip15\n"},
    {"chip-path-600", {"setup"}, {{"LCD_GPIO_CHIP", "/dev" + repeated("/g", 298)}}, "wiringPiSetup -1\n",
     "linuxboard: cannot open /dev" + repeated("/g", 30) + "... (600 characters) (LCD_GPIO_CHIP): No such file or "
     "directory\n"},
};

TEST(LinuxBoard, SetsUpOrSaysWhatItLookedForAndTheFix)
{
    for (const SetupCase &t : SETUP_CASES) {
        SCOPED_TRACE(t.name);
        const Calls c = make_calls(t.name, t.args, t.env);
        // Holds for the failing rows too: the program prints a call's -1 and goes on, so the
        // result is read from its output and not from its status.
        EXPECT_EQ(c.run.exit_status, 0);
        EXPECT_EQ(c.run.out, t.out);
        EXPECT_EQ(c.run.err, t.err);
        // Every device opened on the way and not kept was closed again.
        int chips = 0;
        // A successful open is logged as two words, the call and the path; a refused one carries
        // more and has no descriptor to close.
        for (const std::string &open : c.log.starting("open /dev/gpiochip"))
            chips += words_of(open).size() == 2;  // opened, not refused
        const int closed = c.log.count("close /dev/gpiochip");
        // A successful set-up keeps one chip open for the later pin requests, so closes are one
        // fewer than opens: two chips opened in the search mean one close. After a failed set-up
        // the two counts must match.
        EXPECT_EQ(closed, c.run.out.find("wiringPiSetup 0") != std::string::npos ? chips - 1 : chips);
    }
}

TEST(LinuxBoard, SetsSpiModeBitsAndSpeedOnTheDevice)
{
    const Calls c = make_calls("spi-settings", SPI_UP);
    // The complete list is compared, so a setting made twice, left out or made in another order
    // fails as well.
    EXPECT_EQ(c.log.starting("spi0 "), (std::vector<std::string>{"spi0 mode 0", "spi0 bits 8", "spi0 speed 4000000"}));
    // The descriptor stays open for the transfers to come. The log is read after the program has
    // ended, so this covers its exit too.
    EXPECT_EQ(c.log.count("close /dev/spidev0.0"), 0);
}

TEST(LinuxBoard, RequestsEachPinAsAnOutputOfItsBcmLineInitiallyLow)
{
    const Calls c = make_calls("pins", {"setup", "mode", "6", "1", "mode", "3", "1", "write", "6", "1", "write", "3",
                                        "0", "write", "6", "0"});
    EXPECT_EQ(c.log.starting("line"),
              (std::vector<std::string>{"line-request chip0 25 out consumer linux_calls", "line 25 0 main 0",
                                        "line-request chip0 22 out consumer linux_calls", "line 22 0 main 0",
                                        "line 25 1 main 0", "line 22 0 main 0", "line 25 0 main 0"}));
    EXPECT_EQ(c.run.err, "");
}

// Each failure is said once for each pin: one line's failure hides no
// other line's.
TEST(LinuxBoard, SaysAFailureOnceForEachPin)
{
    const Calls c = make_calls("once-a-pin", {"hold", "25", "hold", "22", "setup", "mode", "6", "1", "mode", "3", "1",
                                              "mode", "6", "1", "mode", "3", "1", "write", "6", "1", "write", "3", "1",
                                              "write", "6", "0", "mode", "5", "0", "mode", "4", "0", "mode", "5", "0"});
    EXPECT_EQ(c.run.out, "request 25 ok\nrequest 22 ok\nwiringPiSetup 0\n");
    // Pins 6 and 3 appear twice each, once for the failed request and once for the ignored write:
    // a message already given silences only the same kind of failure on the same pin. The lines
    // come in the order in which each failure first happened.
    EXPECT_EQ(c.run.err,
              "linuxboard: cannot have GPIO 25 (pin 6) of /dev/gpiochip0 (pinctrl-bcm2711) as an output: Device or "
              "resource busy\n"
              "linuxboard: cannot have GPIO 22 (pin 3) of /dev/gpiochip0 (pinctrl-bcm2711) as an output: Device or "
              "resource busy\n"
              "linuxboard: digitalWrite to pin 6, which is not an output; ignored\n"
              "linuxboard: digitalWrite to pin 3, which is not an output; ignored\n"
              "linuxboard: pinMode(5, 0): only outputs (mode 1) are supported; ignored\n"
              "linuxboard: pinMode(4, 0): only outputs (mode 1) are supported; ignored\n");

    // The same rule when there is no chip at all: the second call for pin 6 adds nothing, while
    // pin 3 still gets its own line.
    const Calls unset = make_calls("once-a-pin-no-chip", {"mode", "6", "1", "mode", "3", "1", "mode", "6", "1"});
    EXPECT_EQ(unset.run.err, "linuxboard: pin 6: no GPIO chip (wiringPiSetup failed or was not called)\n"
                             "linuxboard: pin 3: no GPIO chip (wiringPiSetup failed or was not called)\n");
}

TEST(LinuxBoard, FindsThePi5ChipWhateverItsNumber)
{
    const Calls c = make_calls("pi-5", {"setup", "mode", "6", "1"},
                               {{"FAKEKERNEL_CHIPS", "-,gpio-brcmstb@107d508500,pinctrl-rp1"}});
    EXPECT_EQ(c.log.starting("line-request"), (std::vector<std::string>{"line-request chip2 25 out consumer linux_calls"}));
}

// CE0 and CE1 belong to the SPI controller while SPI is on, spidev bound
// or not: the kernel refuses them to anyone, the board never asks, and
// spidev lowers CE0 for each message's bytes.
TEST(LinuxBoard, LeavesChipSelectToTheKernel)
{
    const std::pair<const char *, const char *> states[] = {
        {"present", "request 8 Device or resource busy\nrequest 7 Device or resource busy\nrequest 17 ok\n"},
        {"missing", "request 8 Device or resource busy\nrequest 7 Device or resource busy\nrequest 17 ok\n"},
        {"off", "request 8 ok\nrequest 7 ok\nrequest 17 ok\n"},
    };
    for (const auto &[spidev, out] : states) {
        SCOPED_TRACE(spidev);
        const Calls refused = make_calls(std::string("ce-refused-") + spidev,
                                         {"request", "8", "request", "7", "request", "17"},
                                         {{"FAKEKERNEL_SPIDEV", spidev}});
        EXPECT_EQ(refused.run.out, out);
    }

    // Pin 10 is CE0. Its mode call comes before the SPI set-up, and its writes surround the first
    // transfer, so the board must accept all of them quietly without ever requesting the line.
    const std::vector<std::string> calls = {"setup", "mode", "10", "1", "write", "10", "0", "spi", "0", "4000000",
                                            "rw", "0", "3", "write", "10", "1", "spi", "1", "4000000", "rw", "1", "2"};
    const Calls c = make_calls("ce0", calls);
    EXPECT_EQ(c.run.out, "wiringPiSetup 0\nwiringPiSPISetup fd\nwiringPiSPIDataRW 3 rx zeros\n"
                         "wiringPiSPISetup fd\nwiringPiSPIDataRW 2 rx zeros\n");
    EXPECT_EQ(c.run.err, "");
    EXPECT_EQ(c.log.count("line-request"), 0);
    ASSERT_EQ(c.transfers.size(), 2u);
    // The flag is the level of the panel's chip select, so false means selected.
    EXPECT_FALSE(c.transfers[0].cs);  // CE0 lowered for the message
    // The program fills a transfer with multiples of 7, starting again from 0 for each call.
    EXPECT_EQ(c.transfers[0].bytes, (std::vector<uint8_t>{0, 7, 14}));
    EXPECT_TRUE(c.transfers[1].cs);  // spidev0.1 lowers CE1: the panel is not selected
}

// The module on either chip select, through the calls the wiring bus
// makes: its chip select (wiringPi 10 or 11) never requested, its own
// data/command and reset lines, its own spidev device lowering its own
// chip select for each message and no other.
TEST(LinuxBoard, DrivesTheModuleOnEitherChipSelect)
{
    struct Module {
        const char *cs, *dc, *rst, *channel;
        std::vector<std::string> requests;
    };
    const Module modules[] = {
        {"10", "6", "3", "0",
         {"line-request chip0 25 out consumer linux_calls", "line-request chip0 22 out consumer linux_calls"}},
        {"11", "2", "0", "1",
         {"line-request chip0 27 out consumer linux_calls", "line-request chip0 17 out consumer linux_calls"}},
    };
    for (const Module &m : modules) {
        SCOPED_TRACE(m.cs);
        // A std::string copy, because the expected lines below are built with +, which cannot join
        // a literal to a char pointer.
        const std::string channel = m.channel;
        // Reset goes high before the first transfer. Data/command is not written until after it
        // and is still low from its request, so the one-byte message goes out with dc 0 and the
        // three-byte one with dc 1.
        const Calls c = make_calls(std::string("module-ce") + m.channel,
                                   {"setup", "mode", m.cs, "1", "mode", m.dc, "1", "mode", m.rst, "1", "write", m.rst,
                                    "1", "spi", m.channel, "4000000", "write", m.cs, "0", "rw", m.channel, "1",
                                    "write", m.dc, "1", "rw", m.channel, "3", "write", m.cs, "1"});
        EXPECT_EQ(c.run.out, "wiringPiSetup 0\nwiringPiSPISetup fd\nwiringPiSPIDataRW 1 rx zeros\n"
                             "wiringPiSPIDataRW 3 rx zeros\n");
        // Only the board's own messages are ruled out; other text on stderr does not fail the
        // test.
        EXPECT_EQ(c.run.err.find("linuxboard:"), std::string::npos) << c.run.err;
        EXPECT_EQ(c.log.starting("line-request"), m.requests);
        // A list of exactly one open also shows that the other channel's device was left alone.
        EXPECT_EQ(c.log.starting("open /dev/spidev"), (std::vector<std::string>{"open /dev/spidev0." + channel}));
        EXPECT_EQ(c.log.starting("spi" + channel + " message"),
                  (std::vector<std::string>{"spi" + channel + " message 1 dc 0 rst 1",
                                            "spi" + channel + " message 3 dc 1 rst 1"}));
        ASSERT_EQ(c.transfers.size(), 2u);
        for (const standin::Event &e : c.transfers) {
            EXPECT_EQ(e.channel, std::stoi(channel));
            // Only the device's own chip select low (CE1's module on the
            // board names them; CE0's alone does not).
            EXPECT_EQ(e.ce, channel == "1" ? standin::ce_bit(1) : -1);
            // The panel listens on CE0, so a transfer on channel 1 finds its chip select still
            // high.
            EXPECT_EQ(e.cs, channel == "1");
        }
        EXPECT_EQ(c.transfers[1].bytes, (std::vector<uint8_t>{0, 7, 14}));
    }
}

// spidev's own check, as the fake kernel makes it: each transfer's length
// rounded up to 128, in the transmit and the receive buffer apart, against
// bufsiz.
TEST(LinuxBoard, TheFakeKernelChecksEachBufferAsSpidevDoes)
{
    // "t" and "r" name the buffers a transfer uses, and a comma separates the transfers of one
    // message. With 4096 bytes of room, 4097 rounds up to 4224 and is refused. 2560t,2560r passes,
    // because each buffer holds only 2560, and returns the total, 5120. 2048t,2049t needs 2048 +
    // 2176 = 4224 in one buffer. 3969r,100r needs 4096 + 128, also 4224, though the plain lengths
    // add up to only 4069.
    const std::vector<std::pair<std::string, std::string>> messages = {
        {"4096tr", "message 4096"},        {"4097t", "message Message too long"},
        {"2560t,2560r", "message 5120"},   {"2048t,2049t", "message Message too long"},
        {"4000r,96t", "message 4096"},     {"3969r,100r", "message Message too long"},
    };
    std::vector<std::string> args;
    std::string out;
    // Arguments and expected output are built together, so one run checks every message and the
    // two lists cannot fall out of step.
    for (const auto &[spec, result] : messages) {
        args.insert(args.end(), {"message", spec});
        out += result + "\n";
    }
    EXPECT_EQ(make_calls("spidev-check", args).run.out, out);

    // A limit that is not a multiple of 128: 5000 bytes round up to 5120 and do not fit in a
    // buffer of exactly 5000, while 4992, which is 39 times 128, does. The last message makes the
    // same check on the receive side alone.
    const Calls c = make_calls("spidev-check-5000", {"message", "5000tr", "message", "4992tr", "message", "4993r"},
                               {{"FAKEKERNEL_BUFSIZ", "5000"}});
    EXPECT_EQ(c.run.out, "message Message too long\nmessage 4992\nmessage Message too long\n");
}

// A transfer longer than spidev's buffer goes out as consecutive messages
// of whole 128-byte multiples, in order, and returns the whole length.
struct SplitCase {
    const char *name;
    Env env;
    std::vector<std::string> messages;
};

// Turns piece lengths into the log lines expected for them. Both dc and rst are 0 because the
// split runs never set up a pin.
std::vector<std::string> messages_of(std::vector<int> lengths)
{
    std::vector<std::string> lines;
    for (int n : lengths)
        lines.push_back("spi0 message " + std::to_string(n) + " dc 0 rst 0");
    return lines;
}

TEST(LinuxBoard, SplitsATransferAtTheSpidevBuffer)
{
    // Each transfer is 5000 bytes, and a piece is the buffer size rounded down to a multiple of
    // 128. A buffer of 5000 gives 4992 and leaves 8; one of 1000 gives 896, five of which make
    // 4480 and leave 520; one of 128 gives 39 pieces and leaves 8. When the size cannot be read,
    // the pieces are those of a 4096-byte buffer.
    const SplitCase cases[] = {
        {"split-4096", {}, messages_of({4096, 904})},
        {"split-unreadable", {{"FAKEKERNEL_BUFSIZ", "missing"}}, messages_of({4096, 904})},
        {"split-65536", {{"FAKEKERNEL_BUFSIZ", "65536"}}, messages_of({5000})},
        {"split-5000", {{"FAKEKERNEL_BUFSIZ", "5000"}}, messages_of({4992, 8})},
        {"split-1000", {{"FAKEKERNEL_BUFSIZ", "1000"}}, messages_of({896, 896, 896, 896, 896, 520})},
        {"split-128", {{"FAKEKERNEL_BUFSIZ", "128"}}, messages_of(std::vector<int>(39, 128)) + messages_of({8})},
    };
    for (const SplitCase &t : cases) {
        SCOPED_TRACE(t.name);
        const Calls c = make_calls(t.name, SPI_UP + std::vector<std::string>{"rw", "0", "5000"}, t.env);
        EXPECT_EQ(c.run.out, "wiringPiSPISetup fd\nwiringPiSPIDataRW 5000 rx zeros\n");
        EXPECT_EQ(c.log.starting("spi0 message"), t.messages);
        // The pieces are joined in the order they reached the panel, so what follows checks the
        // transfer as a whole.
        std::vector<uint8_t> sent;
        for (const standin::Event &e : c.transfers)
            sent.insert(sent.end(), e.bytes.begin(), e.bytes.end());
        // Stops the test here if bytes were lost or sent twice, before the loop compares them one
        // by one.
        ASSERT_EQ(sent.size(), 5000u);
        // The pattern repeats every 256 bytes, so a piece of 128 or 896 bytes starts half a period
        // away from the one before it, and neighbours that changed places would show. ASSERT stops
        // at the first wrong byte instead of reporting thousands.
        for (size_t i = 0; i < sent.size(); ++i)
            ASSERT_EQ(sent[i], uint8_t(i * 7)) << "byte " << i;
    }
}

// Below 128 bytes not even one aligned piece fits: said once at set-up,
// and nothing is sent.
TEST(LinuxBoard, ABufferTooSmallForAnyPieceIsSaidAtSetUpAndSendsNothing)
{
    const Calls c = make_calls("bufsiz-100", SPI_UP + std::vector<std::string>{"rw", "0", "10", "rw", "0", "1"},
                               {{"FAKEKERNEL_BUFSIZ", "100"}});
    // Set-up still succeeds, and only the transfers fail. Even a single byte counts as 128 in
    // spidev's check, so the short lengths used here do not help.
    EXPECT_EQ(c.run.out, "wiringPiSPISetup fd\nwiringPiSPIDataRW -1\nwiringPiSPIDataRW -1\n");
    EXPECT_EQ(c.run.err,
              "linuxboard: spidev's buffer is 100 bytes (/sys/module/spidev/parameters/bufsiz), less than the 128 a "
              "transfer needs; nothing will be sent: add spidev.bufsiz=4096 to /boot/firmware/cmdline.txt, then "
              "reboot\n");
    EXPECT_EQ(c.log.count("spi0 message"), 0);
    EXPECT_TRUE(c.transfers.empty());
}

TEST(LinuxBoard, AFailingOrUnsetChannelReturnsMinusOneAndSaysSoOnce)
{
    const Calls eio = make_calls("eio", SPI_UP + std::vector<std::string>{"rw", "0", "480", "rw", "0", "1"},
                                 {{"FAKEKERNEL_FAIL", "transfer"}});
    EXPECT_EQ(eio.run.out, "wiringPiSPISetup fd\nwiringPiSPIDataRW -1\nwiringPiSPIDataRW -1\n");
    // Both transfers fail, but the message comes once.
    EXPECT_EQ(eio.run.err, "linuxboard: transfer on /dev/spidev0.0 failed: Input/output error\n");
    EXPECT_TRUE(eio.transfers.empty());

    const Calls unset = make_calls("unset", {"rw", "0", "1", "rw", "1", "1"});
    EXPECT_EQ(unset.run.out, "wiringPiSPIDataRW -1\nwiringPiSPIDataRW -1\n");
    // The call on channel 1 returns -1 as well but adds no line: unlike the messages about pins,
    // this one is given once for the run and names the first channel that met it.
    EXPECT_EQ(unset.run.err, "linuxboard: transfer on SPI channel 0, which is not set up; nothing sent\n");
    EXPECT_EQ(unset.log.count("spi"), 0);
}

TEST(LinuxBoard, DelaySleepsTheWholeTimeResumingAfterSignals)
{
    const Calls c = make_calls("delay", {"delay", "3000", "delay", "1"});
    // The argument is in milliseconds and the log in nanoseconds, so 3000 becomes 3000000000, in
    // one sleep when nothing interrupts it.
    EXPECT_EQ(c.log.starting("sleep"), (std::vector<std::string>{"sleep main 3000000000", "sleep main 1000000"}));

    const Calls interrupted = make_calls("delay-interrupted", {"delay", "3000", "delay", "1"},
                                         {{"FAKEKERNEL_FAIL", "interrupt"}});
    // Each sleep is cut short halfway and followed by one for the time left: 1.5 s and 1.5 s make
    // the 3 s asked for. Starting again with the full time would log a longer second sleep.
    EXPECT_EQ(interrupted.log.starting("sleep"),
              (std::vector<std::string>{"sleep main 1500000000", "sleep main 1500000000", "sleep main 500000",
                                        "sleep main 500000"}));
}

#ifdef LCD_LINUX_CALLS_TIME64_PATH
// Built with 64-bit time on a 32-bit target, the board's calls go through
// __ioctl_time64, __clock_nanosleep_time64 and open64: the fake kernel
// takes them all the same.
TEST(LinuxBoard, WorksTheSameBuiltWith64BitTime)
{
    const Calls c = make_calls("time64", {"setup", "mode", "6", "1", "write", "6", "1", "spi", "0", "4000000", "rw",
                                          "0", "5000", "pwm", "5", "0", "100", "pwmw", "5", "80", "wait", "30",
                                          "delay", "3000"},
                               {}, LCD_LINUX_CALLS_TIME64_PATH);
    EXPECT_EQ(c.run.exit_status, 0);
    EXPECT_EQ(c.run.out, "wiringPiSetup 0\nwiringPiSPISetup fd\nwiringPiSPIDataRW 5000 rx zeros\nsoftPwmCreate 0\n");
    EXPECT_EQ(c.run.err, "");
    // Pin 6 was raised before the transfer, hence dc 1. The reset pin was never requested and
    // reads 0. The 5000 bytes split at the default buffer as 4096 + 904.
    EXPECT_EQ(c.log.starting("spi0 message"),
              (std::vector<std::string>{"spi0 message 4096 dc 1 rst 0", "spi0 message 904 dc 1 rst 0"}));
    EXPECT_EQ(c.log.count("line 25 1 main"), 1);
    EXPECT_EQ(c.log.count("sleep main 3000000000"), 1);
    // A value of 80 in 100 keeps the line high for 8 ms of each 10 ms period. The number of
    // periods that fit in the wait is not fixed, so one is enough.
    EXPECT_GE(c.log.count("sleep thread 8000000"), 1);
}
#endif

// The backlight's soft PWM, measured from the line's values and the
// thread's sleeps on its own clock.
struct Edge {
    int value;
    // The thread's own clock at the moment of the write, the last field of a "line" entry.
    uint64_t ns;
};

// The thread's writes from its first period on: before the program's
// new value reaches it, the thread may still hold the start value.
std::vector<Edge> thread_edges(const KernelLog &log, const std::string &line)
{
    std::vector<Edge> edges;
    for (const std::string &l : log.starting("line " + line + " ")) {
        const std::vector<std::string> w = words_of(l);
        // Skips the main thread's writes and any lows before the thread's first high, then keeps
        // everything. Thread writes of 0, 1, 0 give the edges 1, 0, so a list that is not empty
        // begins with a high.
        if (w.size() == 5 && w[3] == "thread" && (!edges.empty() || w[2] == "1"))
            edges.push_back({std::stoi(w[2]), std::stoull(w[4])});
    }
    return edges;
}

Calls run_pwm(const std::string &name, const std::string &value)
{
    return make_calls(name, {"setup", "pwm", "5", "0", "100", "pwmw", "5", value, "wait", "120"});
}

TEST(LinuxBoard, SoftPwmAt80Of100IsHigh8msOfEvery10ms)
{
    const Calls c = run_pwm("pwm-80", "80");
    EXPECT_EQ(c.run.exit_status, 0);  // the thread ended cleanly at exit
    EXPECT_EQ(c.run.out, "wiringPiSetup 0\nsoftPwmCreate 0\n");
    EXPECT_EQ(c.run.err, "");
    const std::vector<Edge> edges = thread_edges(c.log, "24");
    // Seven edges bound six intervals, which is three full periods.
    ASSERT_GE(edges.size(), 7u);
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(edges[i].value, int(i % 2 == 0));
        // Exact equality is possible because the times come from the clock that the thread's
        // sleeps move on, not from real time.
        EXPECT_EQ(edges[i + 1].ns - edges[i].ns, i % 2 == 0 ? 8000000u : 2000000u);
    }
    // Two sleeps for each period and no other length: a thread that stepped through the range in
    // small ticks could give the same edges but would fail here.
    for (const std::string &sleep : c.log.starting("sleep thread"))
        EXPECT_TRUE(sleep == "sleep thread 8000000" || sleep == "sleep thread 2000000") << sleep;
}

TEST(LinuxBoard, SoftPwmAt0And100HoldsTheLineWithoutWaking)
{
    // The first pair spells out its type because the loop deduces the list's element type from it;
    // the second, in bare braces, is converted to that type.
    for (const auto &[value, level] : {std::pair<std::string, int>{"0", 0}, {"100", 1}}) {
        SCOPED_TRACE(value);
        const Calls c = run_pwm("pwm-" + value, value);
        EXPECT_EQ(c.run.exit_status, 0);
        // At either end of the range there is no edge to time, so the thread must not wake
        // periodically at all.
        EXPECT_EQ(c.log.count("sleep thread"), 0);
        const std::vector<std::string> writes = c.log.starting("line 24 ");
        ASSERT_FALSE(writes.empty());
        // The last write decides the level the line is left at, whichever thread made it.
        EXPECT_EQ(words_of(writes.back())[2], std::to_string(level));
        // A period would show at least a high and a low. One edge is allowed, since the thread may
        // raise the line once for a value of 100; for 0, its lows are not counted.
        EXPECT_LE(thread_edges(c.log, "24").size(), 1u) << "no period ran";
    }
}

}  // namespace
