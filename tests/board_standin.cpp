// The stand-in board through wiringPi's own calls: pins, the SPI link to
// the panel, the backlight, the clock, faults, the record and the frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board_io.h"
#include "lcd_2inch.h"
#include "standin/observer.h"
#include "standin/st7789.h"
#include "standin/standin.h"
#include "support/board_wiring.h"
#include "support/program.h"

namespace {

using standin::Call;
using standin::Event;
using standin::St7789;

using namespace panel_pins;

class Board : public ::testing::Test {
protected:
    void SetUp() override { standin::reset(); }
    void TearDown() override { standin::reset(); }
};

TEST_F(Board, PinsStartAsInputsAtLowAndHoldWhatIsWritten)
{
    // Pins run from 0 to 63. A mode of -1 means that pinMode has not been called since the reset,
    // which is different from mode 0, an input.
    for (int pin = 0; pin < 64; ++pin) {
        EXPECT_EQ(standin::pin_mode(pin), -1);
        EXPECT_EQ(standin::pin_level(pin), 0);
    }
    // The panel reads its reset line from the pin level, and reset is active low. A pin at its
    // starting level of 0 therefore holds the panel in reset until the program drives it high.
    EXPECT_TRUE(standin::panel().in_reset()) << "reset starts low";
    pinMode(RST, BOARD_OUTPUT);
    digitalWrite(RST, 1);
    EXPECT_EQ(standin::pin_mode(RST), 1);
    EXPECT_EQ(standin::pin_level(RST), 1);
    EXPECT_FALSE(standin::panel().in_reset());
    digitalWrite(RST, 7);  // any non-zero value is high
    EXPECT_EQ(standin::pin_level(RST), 1);
}

TEST_F(Board, AWriteToAPinNeverMadeAnOutputIsReportedAndKept)
{
    // Pin 12 has had no pinMode call since the reset. That is only worth a report, so the level
    // still changes to 1, unlike the writes to pins that do not exist further down.
    testing::internal::CaptureStderr();
    digitalWrite(12, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "lcdsim: digitalWrite to pin 12, which was never made an output; its level is kept\n");
    EXPECT_EQ(standin::pin_level(12), 1);
    testing::internal::CaptureStderr();
    // 99 and -1 lie beyond the two ends of the range 0 to 63. These calls are reported and
    // dropped, as there is no pin whose level could be kept.
    digitalWrite(99, 1);
    pinMode(-1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lcdsim: digitalWrite: pin 99 is not a wiringPi pin (0 to 63); ignored\n"
              "lcdsim: pinMode: pin -1 is not a wiringPi pin (0 to 63); ignored\n");
}

TEST_F(Board, ATransferReachesThePanelAndComesBackAsZeros)
{
    wire_up_board();
    // 0x11 is sleep out and 0x29 is display on, so the two effects checked below show that both
    // bytes arrived, and as commands.
    std::vector<uint8_t> bytes = {0x11, 0x29};
    digitalWrite(CS, 0);
    EXPECT_EQ(wiringPiSPIDataRW(0, bytes.data(), 2), 2);
    // The transfer is full duplex and works in place: what comes back overwrites what was sent. A
    // caller that needs its bytes afterwards has to send a copy.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x00}));
    EXPECT_FALSE(standin::panel().asleep());
    EXPECT_TRUE(standin::panel().display_on());
    EXPECT_EQ(standin::spi_speed(0), 4000000);
}

// One way for a transfer to be refused. The prepare step is a plain function pointer, so its
// lambda cannot capture anything, and report is the exact text expected on stderr, empty where the
// failure was asked for.
struct RefusedTransfer {
    const char *what;
    void (*prepare)();
    int channel;
    const char *report;
};

TEST_F(Board, RefusedTransfersReturnMinusOneAndReachNothing)
{
    const RefusedTransfer cases[] = {
        {"channel not set up", [] {}, 0,
         "lcdsim: transfer on SPI channel 0, which was not set up; nothing sent\n"},
        {"another channel", [] { wiringPiSPISetup(0, 4000000); }, 1,
         "lcdsim: transfer on SPI channel 1, which was not set up; nothing sent\n"},
        {"no such channel", [] { wiringPiSPISetup(0, 4000000); }, 2,
         "lcdsim: transfer on SPI channel 2, which was not set up; nothing sent\n"},
        {"failing on demand", [] { wiringPiSPISetup(0, 4000000); standin::fail_transfers(true); }, 0, ""},
    };
    for (const RefusedTransfer &c : cases) {
        SCOPED_TRACE(c.what);
        // A reset for each case, because the preparation of the one before may have left channel 0
        // set up or the fault switched on.
        standin::reset();
        // Reset is released so that the panel is not being held in reset when the transfer is
        // refused.
        pinMode(RST, 1);
        digitalWrite(RST, 1);
        c.prepare();
        // Recording starts after the preparation, so its set-up calls stay out and the record must
        // hold exactly one event.
        standin::record_on();
        std::vector<uint8_t> bytes = {0x11};
        testing::internal::CaptureStderr();
        EXPECT_EQ(wiringPiSPIDataRW(c.channel, bytes.data(), 1), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
        // A successful transfer would have turned this byte into 0x00, so finding 0x11 shows that
        // the buffer was not touched.
        EXPECT_EQ(bytes[0], 0x11) << "nothing received either";
        // The panel counts bytes it took and bytes that passed it by separately. A sum of zero
        // means that nothing was clocked out at all, not merely that the panel ignored it.
        EXPECT_EQ(standin::panel().bytes_received() + standin::panel().bytes_not_received(), 0u);
        ASSERT_EQ(standin::record().size(), 1u);
        EXPECT_EQ(standin::record()[0].result, -1);
        // A refused transfer is still recorded, with the bytes the program tried to send and the
        // result it was given.
        EXPECT_EQ(standin::record()[0].bytes, std::vector<uint8_t>{0x11});
    }
}

TEST_F(Board, SetUpCallsReportWhatTheyRefuse)
{
    // The fault lasts until it is switched off, and the same call then succeeds, so a failed
    // set-up leaves nothing behind that blocks a later one.
    standin::fail_setup(true);
    EXPECT_EQ(wiringPiSetup(), -1);
    standin::fail_setup(false);
    EXPECT_EQ(wiringPiSetup(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(wiringPiSPISetup(3, 4000000), -1);
    EXPECT_EQ(wiringPiSPISetup(0, 0), -1);
    EXPECT_EQ(softPwmCreate(BL, 0, 0), -1);
    // No softPwmCreate call has succeeded on any pin here, and pin 7 was never tried, so the write
    // has no PWM to change and is ignored with a report.
    softPwmWrite(7, 10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lcdsim: wiringPiSPISetup: there is no SPI channel 3 (only 0 and 1)\n"
              "lcdsim: wiringPiSPISetup: speed 0 Hz on channel 0\n"
              "lcdsim: softPwmCreate on pin 5 with range 0; no PWM started\n"
              "lcdsim: softPwmWrite on pin 7, where no soft PWM runs; ignored\n");
    // Speed 0 stands for a channel that is not set up, and the refused call with 0 Hz must leave
    // it so.
    EXPECT_EQ(standin::spi_speed(0), 0);
}

TEST_F(Board, TheBacklightFollowsTheSoftPwm)
{
    EXPECT_EQ(standin::panel().backlight(), 0.0) << "the pin starts low";
    EXPECT_EQ(softPwmCreate(BL, 0, 100), 0);
    EXPECT_EQ(standin::pwm_range(BL), 100);
    EXPECT_EQ(standin::panel().backlight(), 0.0);
    // The backlight is the PWM value as a share of its range: 80 of 100 gives 0.8.
    softPwmWrite(BL, 80);
    EXPECT_EQ(standin::pwm_value(BL), 80);
    EXPECT_DOUBLE_EQ(standin::panel().backlight(), 0.8);
    softPwmWrite(BL, 150);  // wiringPi keeps the value within the range
    EXPECT_EQ(standin::pwm_value(BL), 100);
    softPwmWrite(BL, -3);
    EXPECT_EQ(standin::pwm_value(BL), 0);
    EXPECT_EQ(standin::panel().backlight(), 0.0);
}

TEST_F(Board, VirtualTimeAdvancesAtOnce)
{
    delay(100);
    delay(3000);
    // Both delays add up, 100 + 3000 = 3100 ms, although the test does not wait for them.
    EXPECT_EQ(standin::elapsed_ms(), 3100u);
}

// Off unless asked; on, each transfer that reaches the wire takes its bits
// at its own channel's clock, on the virtual clock here.
TEST_F(Board, APacedTransferTakesItsBitsAtItsChannelsClock)
{
    wire_up_board();  // channel 0 at 4 MHz
    std::vector<uint8_t> row(480);
    // Pacing is still off, so this transfer goes through without adding wire time.
    wiringPiSPIDataRW(0, row.data(), 480);
    EXPECT_EQ(standin::wire_ns(), 0u);

    standin::set_paced_wire(true);
    wiringPiSPIDataRW(0, row.data(), 480);
    // 480 bytes are 3840 bits, and at 4 MHz a bit takes 250 ns: 3840 * 250 = 960000 ns. The single
    // byte that follows adds 8 * 250 = 2000 ns.
    EXPECT_EQ(standin::wire_ns(), 960000u);
    wiringPiSPIDataRW(0, row.data(), 1);
    EXPECT_EQ(standin::wire_ns(), 962000u);

    // At 62.5 MHz a bit takes 16 ns, so 4096 * 8 * 16 = 524288 ns. The total is shared by both
    // channels, but each transfer is timed at the speed of its own channel.
    wiringPiSPISetup(1, 62500000);
    std::vector<uint8_t> block(4096);
    wiringPiSPIDataRW(1, block.data(), 4096);
    EXPECT_EQ(standin::wire_ns(), 962000u + 524288u);

    // Neither transfer below reaches the wire: the first fails on demand, and channel 2 does not
    // exist. The wire time must therefore stand still.
    standin::fail_transfers(true);
    wiringPiSPIDataRW(0, row.data(), 480);
    wiringPiSPIDataRW(2, row.data(), 480);
    EXPECT_EQ(standin::wire_ns(), 962000u + 524288u);
    // Wire time is kept apart from the time that delay adds up, which is still zero after all
    // these transfers.
    EXPECT_EQ(standin::elapsed_ms(), 0u);
}

// A whole push at the driver's clock: the window's 11 bytes and 320 rows.
TEST_F(Board, APacedPushTakesThreeHundredAndSevenMilliseconds)
{
    wire_up_board();
    standin::set_paced_wire(true);
    std::vector<uint16_t> frame(240 * 320);
    Display(frame.data());
    // The window takes 11 bytes: two commands with four data bytes each, and the memory write
    // command. The rows take 320 * 480 = 153600 bytes. At 2000 ns a byte that comes to 307222000
    // ns, about 307 ms.
    EXPECT_EQ(standin::wire_ns(), (11u + 153600u) * 2000u);
}

TEST_F(Board, TheRecordKeepsEveryCallInOrderAndIsBounded)
{
    // Six calls follow with room for four. The first four are kept and the later two are only
    // counted, so a full record shows how a run began, not how it ended.
    standin::record_on(4);
    wiringPiSetup();
    pinMode(CS, 1);
    digitalWrite(CS, 1);
    softPwmCreate(BL, 0, 100);
    softPwmWrite(BL, 80);
    delay(5);
    const std::vector<Event> &r = standin::record();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(standin::record_dropped(), 2u);
    EXPECT_EQ(r[0].call, Call::Setup);
    EXPECT_EQ(r[1].call, Call::PinMode);
    EXPECT_EQ(r[2].call, Call::DigitalWrite);
    EXPECT_EQ(r[2].value, 1);
    EXPECT_EQ(r[3].call, Call::PwmCreate);
    EXPECT_EQ(r[3].range, 100);
    // Clearing empties the list and also sets the count of dropped calls back to zero.
    standin::clear_record();
    EXPECT_TRUE(standin::record().empty());
    EXPECT_EQ(standin::record_dropped(), 0u);
    standin::record_off();
    delay(1);
    EXPECT_TRUE(standin::record().empty());
}

TEST_F(Board, TransfersAreRecordedWithTheirLinesAndBytes)
{
    wire_up_board();
    digitalWrite(CS, 0);
    open_panel_window(0, 0, 0, 0);
    standin::record_on();
    panel_send(true, {0xF8, 0x00});
    // The last event is the one checked, so pin writes made ahead of the transfer do not matter
    // here.
    const Event &t = standin::record().back();
    EXPECT_EQ(t.call, Call::Transfer);
    EXPECT_EQ(t.channel, 0);
    EXPECT_FALSE(t.cs);
    EXPECT_TRUE(t.dc);
    EXPECT_TRUE(t.rst);
    EXPECT_EQ(t.result, 2);
    // The record holds the bytes as they were sent, not the zeros that replaced them in the
    // caller's buffer.
    EXPECT_EQ(t.bytes, (std::vector<uint8_t>{0xF8, 0x00}));
}

// A frame is a pause after the glass changed, even to the same pixels.
TEST_F(Board, FramesArePausesAfterTheGlassChanged)
{
    wire_up_board();
    digitalWrite(CS, 0);
    delay(100);
    EXPECT_EQ(standin::frames(), 0u) << "asleep and dark: nothing to see yet";
    open_panel_window(0, 239, 0, 319);
    std::vector<uint8_t> row(480, 0xFF);
    // Each row is sent from a new copy, because a transfer fills its buffer with zeros. Sending
    // the same vector again would make every row after the first black.
    for (int y = 0; y < 320; ++y)
        wiringPiSPIDataRW(0, std::vector<uint8_t>(row).data(), 480);
    // Frames are counted when the program pauses, so the 320 transfers before this delay make one
    // frame together.
    delay(3000);
    EXPECT_EQ(standin::frames(), 1u);
    delay(3000);
    EXPECT_EQ(standin::frames(), 1u) << "nothing changed";
    open_panel_window(0, 239, 0, 319);
    for (int y = 0; y < 320; ++y)
        wiringPiSPIDataRW(0, std::vector<uint8_t>(row).data(), 480);
    delay(3000);
    EXPECT_EQ(standin::frames(), 2u) << "the same buffer pushed again";
    // Going from lit to dark changes what can be seen, so it counts as a frame although no pixel
    // was written.
    softPwmWrite(BL, 0);
    delay(10);
    EXPECT_EQ(standin::frames(), 3u) << "the backlight went off";
    open_panel_window(0, 0, 0, 0);
    softPwmWrite(BL, 0);
    delay(10);
    EXPECT_EQ(standin::frames(), 3u) << "pixels written in the dark";
}

// Through the wiringPi calls the driver uses, a whole frame lands in the
// memory and on the glass as the buffer holds it.
TEST_F(Board, AWholeFrameLandsOnTheGlass)
{
    wire_up_board();
    digitalWrite(CS, 0);
    open_panel_window(0, 239, 0, 319);
    std::vector<uint8_t> frame(480 * 320);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (uint8_t &b : frame)
        b = static_cast<uint8_t>(random());
    // The copy is the one overwritten by the transfers, while the frame itself stays whole for the
    // comparison below.
    std::vector<uint8_t> sent = frame;
    for (int y = 0; y < 320; ++y)
        ASSERT_EQ(wiringPiSPIDataRW(0, sent.data() + 480 * y, 480), 480);
    const St7789 &panel = standin::panel();
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x) {
            // The high byte of a pixel is sent first, and a row is 480 bytes. Pixel (1, 2) is at
            // bytes 962 and 963, and 0xF8 followed by 0x00 there reads as 0xF800.
            const uint16_t colour = uint16_t(frame[480 * y + 2 * x] << 8 | frame[480 * y + 2 * x + 1]);
            ASSERT_EQ(panel.memory_pixel(x, y), colour) << x << ", " << y;
            ASSERT_EQ(panel.glass_pixel(x, y), colour);
        }
    EXPECT_EQ(panel.misuse_total(), 0u);
    EXPECT_EQ(sent, std::vector<uint8_t>(sent.size(), 0x00)) << "MISO replaced every byte";
}

// Random transfers with random line levels through the board: every one
// returns what it should, and nothing crashes or runs undefined.
TEST_F(Board, RandomTransfersGetDefinedResults)
{
    wire_up_board();
    std::mt19937 random(11);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2000; ++i) {
        // Chip select is high about one time in eight and reset low about one time in fifty, so
        // most transfers reach a listening panel but some do not.
        digitalWrite(CS, random() % 8 == 0);
        digitalWrite(DC, random() % 2);
        digitalWrite(RST, random() % 50 != 0);
        // Lengths run from 0 to 63, so empty transfers occur too and must return 0.
        std::vector<uint8_t> bytes(random() % 64);
        for (uint8_t &b : bytes)
            b = static_cast<uint8_t>(random());
        const int channel = random() % 10 == 0 ? 1 : 0;
        const int result = wiringPiSPIDataRW(channel, bytes.data(), int(bytes.size()));
        // The result counts bytes clocked out, not bytes the panel took. A transfer with chip
        // select high or reset low still returns its full length, and only channel 1, which is not
        // set up, gives -1.
        ASSERT_EQ(result, channel == 0 ? int(bytes.size()) : -1);
        if (channel == 0) {
            ASSERT_EQ(bytes, std::vector<uint8_t>(bytes.size(), 0));
        }
    }
    testing::internal::GetCapturedStderr();
    const St7789 &p = standin::panel();
    // Both counts must have grown, or the random line levels would not have covered a listening
    // panel as well as a deaf one.
    EXPECT_GT(p.bytes_received(), 0u);
    EXPECT_GT(p.bytes_not_received(), 0u);
}

// The stand-in opens /dev/null on the standard descriptors found closed
// before main runs: this test's own binary, started again with all three
// closed, says what they are by the time its test runs.
TEST(StandardDescriptors, AreOpenOnDevNullBeforeMainWhenStartedClosed)
{
    const char *const CHILD = "LCD_TEST_DESCRIPTORS_CHILD";
    // This body runs in two processes. The variable marks the child, which writes down what it
    // sees and returns, so it does not start a further child.
    if (std::getenv(CHILD)) {
        // This file takes the lowest free descriptor. Had 0 been left closed, the file itself
        // would land there and the list would show its path instead of /dev/null.
        std::ofstream seen("seen");
        for (int fd = 0; fd <= 2; ++fd) {
            char target[64] = {};
            // readlink does not end its text with a zero, so one byte of the zeroed buffer is held
            // back for it.
            const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
            seen << fd << " " << (n > 0 ? target : "closed") << "\n";
        }
        return;
    }
    if (const char *emulator = std::getenv("LCD_TEST_EMULATOR"); emulator && *emulator)
        GTEST_SKIP() << "not under an emulator, whose own start may open descriptors";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string dir = fresh_directory("standard-descriptors");
    // The shell takes the path after the script as $0, closes descriptors 0 to 2 and then replaces
    // itself with this binary, which so starts with none of them open.
    const ProgramRun run = run_program(
        "/bin/sh", dir,
        {"-c", "exec \"$0\" --gtest_filter=StandardDescriptors.* <&- >&- 2>&-", self}, {{CHILD, "1"}}, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(read_file(dir + "/seen"), "0 /dev/null\n1 /dev/null\n2 /dev/null\n");
}

}  // namespace

// Chip select as the kernel's SPI controller drives it: low for each
// transfer on channel 0, high between, whatever the program writes.
TEST_F(Board, ChipSelectCanFollowEachTransfer)
{
    standin::Settings s = standin::current_settings();
    // The settings are read, changed in one field and applied again, so the others keep their
    // current values.
    s.cs_follows_transfer = true;
    standin::apply_settings(s);
    standin::record_on();
    pinMode(CS, BOARD_OUTPUT);
    pinMode(DC, BOARD_OUTPUT);
    pinMode(RST, BOARD_OUTPUT);
    digitalWrite(RST, 1);
    digitalWrite(CS, 0);
    EXPECT_EQ(standin::pin_level(CS), 1) << "the program's write is ignored";
    wiringPiSPISetup(0, 4000000);
    wiringPiSPISetup(1, 4000000);
    unsigned char nop = 0x00;
    // The pin is raised by the program, which would normally deselect the panel. The transfer on
    // channel 0 must reach it all the same.
    digitalWrite(CS, 1);
    wiringPiSPIDataRW(0, &nop, 1);   // received although the program raised the pin
    wiringPiSPIDataRW(1, &nop, 1);   // CE1: the panel is not selected
    EXPECT_EQ(standin::panel().bytes_received(), 1u);
    EXPECT_EQ(standin::panel().bytes_not_received(), 1u);
    std::vector<bool> cs;
    for (const Event &e : standin::record())
        if (e.call == Call::Transfer)
            cs.push_back(e.cs);
    // The recorded level is the one during each transfer: low for channel 0 and high for channel
    // 1.
    EXPECT_EQ(cs, (std::vector<bool>{false, true}));
    EXPECT_EQ(standin::pin_level(CS), 1);
}

// With WIRINGPI_CODES set, wiringPi returns -1 where it would end the
// program; the stand-in's spi-open fault does the same.
TEST_F(Board, SpiOpenFailureReturnsMinusOneWithWiringPiCodes)
{
    standin::Settings s = standin::current_settings();
    s.fail_spi_open = true;
    standin::apply_settings(s);
    setenv("WIRINGPI_CODES", "1", 1);
    testing::internal::CaptureStderr();
    const int result = wiringPiSPISetup(0, 4000000);
    const std::string err = testing::internal::GetCapturedStderr();
    // The variable belongs to the whole process, so it is removed before the checks and does not
    // reach later tests.
    unsetenv("WIRINGPI_CODES");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err, "lcdsim: Unable to open SPI device /dev/spidev0.0: No such file or directory (LCDSIM_FAIL=spi-open)\n");
    EXPECT_EQ(standin::spi_speed(0), 0);
}
