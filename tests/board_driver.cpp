// The panel driver as the wire sees it: bytes, their data/command level and
// every chip-select edge, from the stand-in board's record.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "lcd_2inch.h"
#include "lcd_gui.h"
#include "lcd_lines.h"
#include "standin/st7789.h"
#include "standin/standin.h"
#include "support/canvas.h"
#include "support/panel_wire.h"

namespace {

using standin::Call;
using standin::Event;

std::string hex(uint8_t byte)
{
    // Room for two hex digits and the terminator: a byte prints as at most "FF".
    char text[3];
    snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// Pin writes and short transfers, in order: "cs0 dc1 D:F8 cs1". A byte is
// C: or D: by the data/command level the board saw during it.
std::string trace(const std::vector<Event> &events)
{
    std::ostringstream out;
    for (const Event &e : events) {
        if (e.call == Call::DigitalWrite) {
            // A write to some pin other than these three is shown as "pin?", so a stray one spoils
            // a comparison instead of vanishing.
            const char *name = e.pin == LCD_CS ? "cs" : e.pin == LCD_DC ? "dc" : e.pin == LCD_RST ? "rst" : "pin?";
            out << name << e.value << ' ';
        } else if (e.call == Call::Transfer) {
            for (uint8_t b : e.bytes)
                out << (e.dc ? "D:" : "C:") << hex(b) << ' ';
        } else if (e.call == Call::Delay) {
            // Calls of the remaining kinds, such as pin modes and PWM writes, add no text; tests
            // that care about them look at the events themselves.
            out << "wait" << e.value << ' ';
        }
    }
    std::string text = out.str();
    // Each token ends in a space, so the last one is dropped. The check matters because pop_back
    // on an empty string is undefined.
    if (!text.empty())
        text.pop_back();
    return text;
}

// Only the bytes: "C:2A D:00 ...".
std::string bytes_sent(const std::vector<Event> &events)
{
    std::vector<Event> transfers;
    for (const Event &e : events)
        if (e.call == Call::Transfer)
            transfers.push_back(e);
    return trace(transfers);
}

// The events are copied, so the result can be indexed and sliced independently of the record.
std::vector<Event> transfers_of(const std::vector<Event> &events)
{
    std::vector<Event> out;
    for (const Event &e : events)
        if (e.call == Call::Transfer)
            out.push_back(e);
    return out;
}

// Starts from a panel that is already powered up. Recording begins only after Lcd_Init, so the
// record holds just what the test itself calls.
class Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::reset();
        captured_stdout([] { Lcd_Init(); });
        standin::record_on();
    }
    void TearDown() override { standin::reset(); }
};

// One parameter byte in a selection of its own.
std::string param(uint8_t b) { return "cs0 dc1 D:" + hex(b) + " cs1"; }
// There is no closing cs1: the driver leaves chip select low after a command byte. A command and
// its first parameter thus read "cs0 dc0 C:2A cs0 dc1 D:00 cs1".
std::string command(uint8_t b) { return "cs0 dc0 C:" + hex(b); }

TEST_F(Driver, SetWindowSendsExclusiveEndsInSelectionsOfTheirOwn)
{
    // The ends are exclusive in the call and inclusive on the wire: columns 10 to 30 go out as
    // 0x0A and 0x1D (29), rows 20 to 40 as 0x14 and 0x27 (39).
    Set_Window(10, 20, 30, 40);
    EXPECT_EQ(trace(standin::record()),
              command(0x2A) + ' ' + param(0x00) + ' ' + param(0x0A) + ' ' + param(0x00) + ' ' +
                  param(0x1D) + ' ' + command(0x2B) + ' ' + param(0x00) + ' ' + param(0x14) + ' ' +
                  param(0x00) + ' ' + param(0x27) + ' ' + command(0x2C));
}

struct Window {
    const char *what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*send)();
    const char *bytes;
};

TEST_F(Driver, AddressWindowsCarryTheirBytes)
{
    // The whole panel ends at 239 (00 EF) and 319 (01 3F), high byte first. Set_Cursor sends its
    // position as both start and end, a window of one pixel, and Draw_Point follows such a window
    // with the colour.
    const Window cases[] = {
        {"Set_Window(0, 0, 240, 320)", [] { Set_Window(0, 0, 240, 320); },
         "C:2A D:00 D:00 D:00 D:EF C:2B D:00 D:00 D:01 D:3F C:2C"},
        {"Set_Window(10, 20, 30, 40)", [] { Set_Window(10, 20, 30, 40); },
         "C:2A D:00 D:0A D:00 D:1D C:2B D:00 D:14 D:00 D:27 C:2C"},
        {"Set_Cursor(239, 319)", [] { Set_Cursor(239, 319); },
         "C:2A D:00 D:EF D:00 D:EF C:2B D:01 D:3F D:01 D:3F C:2C"},
        {"Spi_write_word(0xF800)", [] { Spi_write_word(0xF800); }, "D:F8 D:00"},
        {"Draw_Point(1, 2, 0x07E0)", [] { Draw_Point(1, 2, 0x07E0); },
         "C:2A D:00 D:01 D:00 D:01 C:2B D:00 D:02 D:00 D:02 C:2C D:07 D:E0"},
    };
    for (const Window &c : cases) {
        SCOPED_TRACE(c.what);
        standin::clear_record();
        c.send();
        EXPECT_EQ(bytes_sent(standin::record()), c.bytes);
        // The flattened text above hides how bytes were grouped and selected, so the transfers are
        // also checked one by one.
        for (const Event &e : transfers_of(standin::record())) {
            EXPECT_FALSE(e.cs) << "a byte went out with chip select high";
            EXPECT_EQ(e.bytes.size(), 1u);
        }
    }
}

TEST_F(Driver, AWordIsOneSelectionWithDataHigh)
{
    Spi_write_word(0xF800);
    EXPECT_EQ(trace(standin::record()), "cs0 dc1 D:F8 D:00 cs1");
}

TEST_F(Driver, DisplaySendsTheWindowThenEveryRowAndKeepsTheBuffer)
{
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    // Filled and compared as bytes in memory order, which keeps the test independent of the host's
    // byte order.
    uint8_t *b = reinterpret_cast<uint8_t *>(frame.data());
    // Bytes step by 7 along a row, and each row starts 33 further on than the one before (480 * 7
    // + 1, modulo 256), so shifted bytes or swapped neighbouring rows show up.
    for (uint32_t i = 0; i < FRAME_BYTES; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + i / 480);
    const std::vector<uint16_t> before = frame;

    Display(frame.data());

    std::vector<Event> sent = transfers_of(standin::record());
    // The window takes 11 one-byte transfers, 3 commands and 8 parameters; then comes one transfer
    // of 480 bytes for each of the 320 rows. It must be an ASSERT, since the code below indexes by
    // these counts.
    ASSERT_EQ(sent.size(), 11u + 320u);
    std::vector<Event> window(sent.begin(), sent.begin() + 11);
    EXPECT_EQ(bytes_sent(window), wire_text(PANEL_WHOLE_WINDOW));
    for (int y = 0; y < 320; ++y) {
        const Event &row = sent[11 + y];
        ASSERT_EQ(row.channel, 0);
        ASSERT_EQ(row.bytes, std::vector<uint8_t>(b + 480 * y, b + 480 * y + 480)) << "row " << y;
        ASSERT_FALSE(row.cs);
        ASSERT_TRUE(row.dc);
    }
    EXPECT_EQ(frame, before);
    // Display ends with the panel still selected and at data level; no closing edge follows the
    // last row.
    EXPECT_EQ(standin::pin_level(LCD_CS), 0);
    EXPECT_EQ(standin::pin_level(LCD_DC), 1);
}

TEST_F(Driver, ClearSendsTheColourInEveryTransfer)
{
    Lcd_Clear(0x001F);
    std::vector<Event> sent = transfers_of(standin::record());
    ASSERT_EQ(sent.size(), 11u + 320u);
    std::vector<uint8_t> row;
    // One row is 240 pixels of 0x001F, high byte first, which makes 480 bytes.
    for (int i = 0; i < 240; ++i) {
        row.push_back(0x00);
        row.push_back(0x1F);
    }
    for (int y = 0; y < 320; ++y)
        ASSERT_EQ(sent[11 + y].bytes, row) << "transfer " << y;
    EXPECT_EQ(standin::pin_level(LCD_CS), 0);
    EXPECT_EQ(standin::pin_level(LCD_DC), 1);
}

// The soft PWM's value is the percent, at most 100, and nothing else goes
// out.
TEST_F(Driver, BacklightPercentIsThePwmValueUpToAHundred)
{
    const struct {
        uint8_t percent;
        int value;
    } cases[] = {{0, 0}, {1, 1}, {55, 55}, {100, 100}, {101, 100}, {255, 100}};
    for (const auto &c : cases) {
        // The cast makes the trace print a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(int(c.percent));
        standin::clear_record();
        Lcd_Set_Backlight(c.percent);
        const std::vector<Event> &events = standin::record();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].call, Call::PwmWrite);
        EXPECT_EQ(events[0].pin, LCD_BL);
        EXPECT_EQ(events[0].value, c.value);
        EXPECT_EQ(standin::pwm_value(LCD_BL), c.value);
        EXPECT_EQ(standin::pwm_range(LCD_BL), 100);
    }
}

TEST_F(Driver, SleepTurnsTheDisplayOffThenSleepsThenDarkensTheBacklight)
{
    std::vector<uint16_t> frame(FRAME_ENTRIES, Gui_buffer_entry(0x07E0));
    Display(frame.data());
    // The glass has to be lit beforehand, or finding it dark at the end would say nothing about
    // Lcd_Sleep.
    ASSERT_FALSE(standin::panel().glass_dark());
    standin::clear_record();

    Lcd_Sleep();

    const std::vector<Event> &events = standin::record();
    ASSERT_FALSE(events.empty());
    const Event &last = events.back();
    EXPECT_EQ(last.call, Call::PwmWrite);
    EXPECT_EQ(last.pin, LCD_BL);
    EXPECT_EQ(last.value, 0);
    // The final event, the backlight write, is cut off; what precedes it must be just display off
    // (0x28) and then sleep in (0x10), with no delay between them.
    EXPECT_EQ(trace(std::vector<Event>(events.begin(), events.end() - 1)),
              command(0x28) + ' ' + command(0x10));
    EXPECT_TRUE(standin::panel().asleep());
    EXPECT_FALSE(standin::panel().display_on());
    EXPECT_TRUE(standin::panel().glass_dark());
    EXPECT_EQ(standin::panel().memory_pixel(239, 319), 0x07E0) << "memory kept";
}

const std::string POWER_UP = wire_text(PANEL_POWER_UP);

// Unlike Driver, this fixture records from before Lcd_Init, so the set-up calls are in the record
// and a test can arrange failures first.
class PowerUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::reset();
        standin::record_on();
    }
    void TearDown() override { standin::reset(); }
};

TEST_F(PowerUp, SetsUpTheBoardResetsAndSendsTheSequence)
{
    EXPECT_EQ(captured_stdout([] { Lcd_Init(); }), "Init gpio for wiringpi\r\n");

    const std::vector<Event> &events = standin::record();
    // Indexes 0 to 7 are the set-up calls checked below, and the ninth event ensures that
    // something follows them.
    ASSERT_GE(events.size(), 9u);
    EXPECT_EQ(events[0].call, Call::Setup);
    const int pins[] = {LCD_CS, LCD_RST, LCD_DC, LCD_BL};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[1 + i].call, Call::PinMode);
        EXPECT_EQ(events[1 + i].pin, pins[i]);
        // 1 is wiringPi's OUTPUT mode.
        EXPECT_EQ(events[1 + i].value, 1);
    }
    EXPECT_EQ(events[5].call, Call::SpiSetup);
    EXPECT_EQ(events[5].channel, 0);
    EXPECT_EQ(events[5].value, 4000000);
    EXPECT_EQ(events[6].call, Call::PwmCreate);
    EXPECT_EQ(events[6].pin, LCD_BL);
    // The PWM is created dark with a range of 100, which is what lets a percentage be written
    // unchanged; the next call raises it to 80.
    EXPECT_EQ(events[6].value, 0);
    EXPECT_EQ(events[6].range, 100);
    EXPECT_EQ(events[7].call, Call::PwmWrite);
    EXPECT_EQ(events[7].pin, LCD_BL);
    EXPECT_EQ(events[7].value, 80);

    // The reset pulse, and no wait anywhere in the sequence after it.
    std::vector<Event> rest(events.begin() + 8, events.end());
    std::string wire = trace(rest);
    const std::string pulse = "cs1 wait100 rst0 wait100 rst1 wait100 ";
    ASSERT_EQ(wire.substr(0, pulse.size()), pulse);
    // The search starts past the pulse, whose own three waits would otherwise be found.
    EXPECT_EQ(wire.find("wait", pulse.size()), std::string::npos);
    EXPECT_EQ(bytes_sent(rest), POWER_UP);

    int commands = 0, parameters = 0;
    // The conditional picks which counter to increment: a high data level means a parameter, a low
    // one a command.
    for (const Event &e : transfers_of(rest))
        (e.dc ? parameters : commands) += 1;
    EXPECT_EQ(commands, 19);
    EXPECT_EQ(parameters, 52);
    EXPECT_EQ(size_t(commands), command_count(PANEL_POWER_UP));
    EXPECT_EQ(size_t(parameters), parameter_count(PANEL_POWER_UP));

    // The sequence ends on a command byte, which leaves both chip select and data/command low.
    EXPECT_EQ(standin::pin_level(LCD_CS), 0);
    EXPECT_EQ(standin::pin_level(LCD_DC), 0);
    EXPECT_EQ(standin::pin_level(LCD_RST), 1);
    EXPECT_EQ(standin::pwm_range(LCD_BL), 100);
    EXPECT_EQ(standin::pwm_value(LCD_BL), 80);
}

TEST_F(PowerUp, AFailedLibrarySetUpIsReportedAndTheSequenceStillSent)
{
    standin::fail_setup(true);
    EXPECT_EQ(captured_stdout([] { Lcd_Init(); }),
              "Init gpio for wiringpi\r\nwiringPi lib init failed! \r\n");
    EXPECT_EQ(bytes_sent(standin::record()), POWER_UP);
}

TEST_F(PowerUp, TheStatusFormSaysWhetherTheBoardAnswered)
{
    // Starts at a value that is neither of the expected results, 0 and -1.
    int status = 1;
    EXPECT_EQ(captured_stdout([&] { status = Lcd_Init_status(); }), "Init gpio for wiringpi\r\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bytes_sent(standin::record()), POWER_UP);

    // Repeats the fixture's preparation so that the first run's bytes do not count in the second.
    standin::reset();
    standin::record_on();
    standin::fail_setup(true);
    EXPECT_EQ(captured_stdout([&] { status = Lcd_Init_status(); }),
              "Init gpio for wiringpi\r\nwiringPi lib init failed! \r\n");
    EXPECT_EQ(status, -1);
    // Here the status form differs from Lcd_Init: after a failed set-up it sends nothing, where
    // Lcd_Init still sends the power-up.
    EXPECT_TRUE(transfers_of(standin::record()).empty());
}

TEST_F(PowerUp, QuietLinesPrintNothingAndSendTheSameBytes)
{
    // Set-up is made to fail so that both messages, the greeting and the error, are due and have
    // to be silenced.
    standin::fail_setup(true);
    Lcd_Set_Quiet(true);
    const std::string printed = captured_stdout([] { Lcd_Init(); });
    // Restored before the checks, so that later tests in the same process still get the printed
    // lines.
    Lcd_Set_Quiet(false);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(bytes_sent(standin::record()), POWER_UP);
}

TEST_F(PowerUp, FailingTransfersDoNotStopTheDriver)
{
    standin::fail_transfers(true);
    captured_stdout([] { Lcd_Init(); });
    std::vector<uint16_t> frame(FRAME_ENTRIES, 0xFFFF);
    Display(frame.data());
    std::vector<Event> sent = transfers_of(standin::record());
    // 71 is the power-up's 19 commands and 52 parameters, then come the 11 window bytes and 320
    // rows: the same count as when transfers succeed, so nothing is skipped or retried.
    EXPECT_EQ(sent.size(), 71u + 11u + 320u);
    for (const Event &e : sent)
        ASSERT_EQ(e.result, -1);
}

}  // namespace
