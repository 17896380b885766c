// The C++ face's panel on the stand-in board: one at a time, refusals with
// their reasons, pushes that reach the panel's memory.
#include <gtest/gtest.h>

#include <string>

#include "lcd2inch/lcd2inch.hpp"
#include "lcd_2inch.h"
#include "lcd_pins.h"
#include "lcd_lines.h"
#include "standin/st7789.h"
#include "standin/standin.h"
#include "support/canvas.h"

namespace {

using lcd2inch::Canvas;
using lcd2inch::Colour;
using lcd2inch::Fault;
using lcd2inch::Options;
using lcd2inch::Panel;
using lcd2inch::Rotation;

// The board model and the library's quiet setting are both global. The model is reset before each
// test, and the library's lines are turned back on after it, so that a quiet panel does not
// silence a later test.
class FacePanel : public ::testing::Test {
protected:
    void SetUp() override { standin::reset(); }
    void TearDown() override { Lcd_Set_Quiet(false); }
};

Options quiet()
{
    Options options;
    options.quiet = true;
    return options;
}

// Every native entry of the canvas against the panel model's memory.
void expect_panel_holds(const Canvas &canvas)
{
    int differing = 0;
    for (int row = 0; row < lcd2inch::native_height; ++row)
        for (int col = 0; col < lcd2inch::native_width; ++col) {
            // An entry is stored with its high byte first, so the colour is put together from
            // single bytes, whatever the byte order of the host. The bytes 0xF8 and 0x00, for
            // example, give 0xF800.
            const auto *bytes = reinterpret_cast<const unsigned char *>(
                canvas.data() + row * lcd2inch::native_width + col);
            const uint16_t colour = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
            // Differences are counted and checked once at the end, so a bad push gives one failure
            // and not up to 240 * 320 = 76800.
            differing += standin::panel().memory_pixel(col, row) != colour;
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(FacePanel, OnePanelAChipSelect)
{
    {
        auto first = Panel::open(quiet());
        ASSERT_TRUE(first.ok()) << first.error().reason;
        auto second = Panel::open(quiet());
        ASSERT_FALSE(second.ok());
        EXPECT_EQ(second.error().fault, Fault::board);
        EXPECT_EQ(second.error().reason, "chip select 0 has a panel open already: one panel a chip select");
        // Moving the panel keeps it the one open.
        Panel moved = std::move(first).value();
        EXPECT_FALSE(Panel::open(quiet()).ok());
        // The other chip select has a module of its own.
        Options ce1 = quiet();
        ce1.chip_select = 1;
        auto other = Panel::open(ce1);
        EXPECT_TRUE(other.ok()) << other.error().reason;
        ce1.chip_select = 2;
        auto none = Panel::open(ce1);
        ASSERT_FALSE(none.ok());
        EXPECT_EQ(none.error().reason, "the chip select is 0 (CE0) or 1 (CE1)");
    }
    auto again = Panel::open(quiet());
    EXPECT_TRUE(again.ok());
}

TEST_F(FacePanel, RefusesOptionsOutOfRangeBeforeTheBoard)
{
    const std::string unknown =
        "no panel model \"st7789-999x999\"; the models: " + lcd2inch::model_names();
    const struct {
        Options options;
        std::string reason;
    } refusals[] = {
        {{0, 101, false, true, 0, ""}, "the backlight is 0 to 100 %"},
        {{0, -1, false, true, 0, ""}, "the backlight is 0 to 100 %"},
        {{0x80000000u, 80, false, true, 0, ""}, "the SPI clock is at most 2147483647 Hz"},
        {{0, 80, false, true, 0, "st7789-999x999"}, unknown},
    };
    for (const auto &r : refusals) {
        auto panel = Panel::open(r.options);
        ASSERT_FALSE(panel.ok());
        EXPECT_EQ(panel.error().fault, Fault::argument);
        EXPECT_EQ(panel.error().reason, r.reason);
    }
    EXPECT_EQ(standin::spi_speed(0), 0);  // nothing was set up
}

TEST_F(FacePanel, ABoardThatFailsIsRefusedWithItsReason)
{
    // The failure stays switched on in the board model until it is switched off, so it has to be
    // cleared before the second attempt.
    standin::fail_setup(true);
    auto panel = Panel::open(quiet());
    ASSERT_FALSE(panel.ok());
    EXPECT_EQ(panel.error().fault, Fault::board);
    EXPECT_EQ(panel.error().reason, "the board's set-up or its SPI set-up failed");
    standin::fail_setup(false);
    EXPECT_TRUE(Panel::open(quiet()).ok());  // the refusal held no panel
}

TEST_F(FacePanel, ShowPushesTheCanvasInEveryRotation)
{
    auto panel = Panel::open(quiet());
    ASSERT_TRUE(panel.ok());
    for (const Rotation rotation :
         {Rotation::none, Rotation::quarter, Rotation::half, Rotation::three_quarters}) {
        auto canvas = Canvas::make(rotation);
        ASSERT_TRUE(canvas.ok());
        canvas->rectangle(10, 20, 190, 80, Colour::red, Canvas::Style().filled());
        canvas->bitmap_text(5, 150, "Face", Colour::blue);
        EXPECT_TRUE(panel->show(*canvas).ok());
        expect_panel_holds(*canvas);
    }
}

// The clock asked for, or the build's again for a panel that asks none.
// A push whose transfers the board reports as failed is refused with how
// many; the next whole push is not.
TEST_F(FacePanel, ShowReportsTheTransfersThatFailed)
{
    auto panel = Panel::open(quiet());
    ASSERT_TRUE(panel.ok());
    auto canvas = Canvas::make(Rotation::three_quarters);
    ASSERT_TRUE(canvas.ok());
    standin::fail_transfers(true);
    const auto failed = panel->show(*canvas);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().fault, Fault::board);
    // The window's three commands and their two sets of parameters, then
    // the 320 native rows a transfer each.
    EXPECT_EQ(failed.error().reason,
              "the board reported 325 transfers to the panel as failed: the glass may not show the frame");
    standin::fail_transfers(false);
    EXPECT_TRUE(panel->show(*canvas).ok());
}

// The clock asked for, or the build's again for a panel that asks none.
TEST_F(FacePanel, SetsTheSpiClock)
{
    // The order matters: each 0 follows a panel with a clock of its own, so a speed left over from
    // the previous panel would show up in place of LCD_SPI_SPEED.
    const struct {
        uint32_t asked;
        int set_up;
    } clocks[] = {{32000000, 32000000}, {0, LCD_SPI_SPEED}, {1, 1}, {0, LCD_SPI_SPEED}};
    for (const auto &clock : clocks) {
        // The panel of the previous round was closed at the end of the loop body, so the reset
        // does not pull the board from under an open one.
        standin::reset();
        Options options = quiet();
        options.spi_hz = clock.asked;
        auto panel = Panel::open(options);
        ASSERT_TRUE(panel.ok());
        EXPECT_EQ(standin::spi_speed(0), clock.set_up) << clock.asked;
    }
}

// Only what differs goes out, whether the first frame went whole by
// show() or by show_changes(), and the panel holds the canvas after each
// push; an unchanged canvas sends nothing.
TEST_F(FacePanel, ShowChangesSendsOnlyWhatDiffers)
{
    for (const bool first_by_show : {false, true}) {
        standin::reset();
        auto panel = Panel::open(quiet());
        auto canvas = Canvas::make(Rotation::three_quarters);
        ASSERT_TRUE(panel.ok() && canvas.ok());
        if (first_by_show)
            EXPECT_TRUE(panel->show(*canvas).ok());
        else
            EXPECT_GT(panel->show_changes(*canvas), 2u * lcd2inch::frame_entries);  // the first: whole
        const uint64_t before = standin::panel().bytes_received();
        canvas->rectangle(10, 10, 10, 10, Colour::red, Canvas::Style().filled());
        const uint32_t sent = panel->show_changes(*canvas);
        EXPECT_GT(sent, 0u) << first_by_show;
        EXPECT_LT(sent, uint32_t(lcd2inch::frame_entries)) << first_by_show;  // far less than a frame's bytes
        EXPECT_EQ(standin::panel().bytes_received() - before, sent);
        expect_panel_holds(*canvas);
        EXPECT_EQ(panel->show_changes(*canvas), 0u);
        EXPECT_EQ(standin::panel().bytes_received() - before, sent);
    }
}

TEST_F(FacePanel, BacklightIsRefusedOutsideItsRange)
{
    auto panel = Panel::open(quiet());
    ASSERT_TRUE(panel.ok());
    // The nearest values outside 0 to 100 and one far beyond; both ends of the range are accepted
    // below.
    for (const int percent : {-1, 101, 1000}) {
        const lcd2inch::Result<void> result = panel->set_backlight(percent);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().fault, Fault::argument);
        EXPECT_EQ(result.error().reason, "the backlight is 0 to 100 %");
    }
    EXPECT_TRUE(panel->set_backlight(0).ok());
    EXPECT_TRUE(panel->set_backlight(100).ok());
}

TEST_F(FacePanel, BacklightReachesTheSoftPwm)
{
    Options options = quiet();
    options.backlight = 35;
    auto panel = Panel::open(options);
    ASSERT_TRUE(panel.ok());
    // The percentage reaches the PWM unchanged, both from the options at opening and from later
    // calls.
    EXPECT_EQ(standin::pwm_value(LCD_BL), 35);
    ASSERT_TRUE(panel->set_backlight(0).ok());
    EXPECT_EQ(standin::pwm_value(LCD_BL), 0);
    ASSERT_TRUE(panel->set_backlight(100).ok());
    EXPECT_EQ(standin::pwm_value(LCD_BL), 100);
}

// At its end the panel sleeps, dark, unless it is to be kept on.
TEST_F(FacePanel, PowersThePanelDownAtItsEndUnlessKeptOn)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept on" : "powered down");
        standin::reset();
        Options options = quiet();
        options.keep_on_exit = keep;
        {
            // The panel's destructor does the powering down, so the state is read once while it
            // lives and again after this scope has closed.
            auto panel = Panel::open(options);
            ASSERT_TRUE(panel.ok());
            EXPECT_EQ(panel->keep_on_exit(), keep);
            EXPECT_FALSE(standin::panel().asleep());
            EXPECT_TRUE(standin::panel().display_on());
        }
        EXPECT_EQ(standin::panel().asleep(), !keep);
        EXPECT_EQ(standin::panel().display_on(), keep);
        // No backlight was set in the options, so 80 is their default, left burning when the panel
        // is kept on.
        EXPECT_EQ(standin::pwm_value(LCD_BL), keep ? 80 : 0);
    }
    // Asked for on the way: the last word counts.
    standin::reset();
    {
        auto panel = Panel::open(quiet());
        ASSERT_TRUE(panel.ok());
        // The options asked for power-down; the setting is read when the panel ends, not when it
        // opens.
        panel->set_keep_on_exit(true);
    }
    EXPECT_FALSE(standin::panel().asleep());
}

TEST_F(FacePanel, QuietTurnsTheLibrarysLinesOff)
{
    // The panel is opened and destroyed inside the capture, so its closing must be silent as well.
    const std::string lines = captured_stdout([] {
        auto panel = Panel::open(quiet());
        ASSERT_TRUE(panel.ok());
    });
    EXPECT_EQ(lines, "");
    // Opened after a quiet panel, so this also shows that quiet does not carry over to the next
    // one.
    const std::string spoken = captured_stdout([] {
        auto panel = Panel::open();
        ASSERT_TRUE(panel.ok());
    });
    EXPECT_EQ(spoken, "Init gpio for wiringpi\r\n");
}

TEST_F(FacePanel, WaitIsTheBoardsDelay)
{
    auto panel = Panel::open(quiet());
    ASSERT_TRUE(panel.ok());
    // Taken after opening, so that delays during the set-up do not count towards the wait.
    const uint64_t before = standin::elapsed_ms();
    panel->wait(1234);
    EXPECT_EQ(standin::elapsed_ms() - before, 1234u);
}

}  // namespace
