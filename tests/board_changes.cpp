// Display_changes as the wire and the panel model see it: exactly the
// windows a change needs, nothing for no change, the whole frame whenever
// the driver cannot know the glass; and the SPI clock chosen at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "font24.h"
#include "lcd_2inch.h"
#include "lcd_gui.h"
#include "lcd_lines.h"
#include "standin/observer.h"
#include "standin/settings.h"
#include "standin/st7789.h"
#include "standin/standin.h"
#include "support/canvas.h"
#include "support/panel_wire.h"
#include "support/program.h"
#include "support/scratch.h"

namespace {

using standin::Call;
using standin::Event;

constexpr uint32_t WHOLE_PUSH = 11 + 153600;

std::string captured_stderr(const std::function<void()> &work)
{
    fflush(stderr);
    testing::internal::CaptureStderr();
    work();
    fflush(stderr);
    return testing::internal::GetCapturedStderr();
}

// A window as the wire carries it, columns and rows inclusive.
struct Rect {
    int xs, xe, ys, ye;
};

// The transfers a window of `frame` must take: CASET, RASET and RAMWR a
// byte each, then its pixels with data/command high, as many rows a
// transfer as make no more bytes than a whole push's transfer of
// LCD_TRANSFER_ROWS rows of 240 (at least one).
std::vector<std::vector<uint8_t>> expected_transfers(const std::vector<uint16_t> &frame,
                                                     const std::vector<Rect> &windows)
{
    std::vector<std::vector<uint8_t>> out;
    const auto *bytes = reinterpret_cast<const uint8_t *>(frame.data());
    for (const Rect &w : windows) {
        for (const WireStep &step : panel_window(w.xs, w.xe, w.ys, w.ye)) {
            out.push_back({step.command});
            for (uint8_t p : step.parameters)
                out.push_back({p});
        }
        const int columns = w.xe - w.xs + 1;
        const int at_once = std::max(1, LCD_TRANSFER_ROWS * 240 / columns);
        for (int y = w.ys; y <= w.ye; y += at_once) {
            std::vector<uint8_t> transfer;
            for (int row = y; row <= w.ye && row < y + at_once; ++row)
                transfer.insert(transfer.end(), bytes + (row * 240 + w.xs) * 2,
                                bytes + (row * 240 + w.xe + 1) * 2);
            out.push_back(transfer);
        }
    }
    return out;
}

using Transfers = std::vector<std::vector<uint8_t>>;

// "2A 00 1E ... [20 bytes 5A5A1BBC...]": a command or parameter as its
// byte, a run of pixels by its length and first bytes, so that a failure
// reads; the bytes themselves are compared whole beside it.
std::string described(const Transfers &transfers)
{
    std::string text;
    char hex[4];
    for (const std::vector<uint8_t> &t : transfers) {
        if (t.size() == 1) {
            snprintf(hex, sizeof hex, "%02X ", t[0]);
            text += hex;
            continue;
        }
        text += "[" + std::to_string(t.size()) + " bytes ";
        for (size_t i = 0; i < t.size() && i < 4; ++i) {
            snprintf(hex, sizeof hex, "%02X", t[i]);
            text += hex;
        }
        text += "...] ";
    }
    return text;
}

#define EXPECT_TRANSFERS(sent, expected)                      \
    do {                                                      \
        const Transfers sent_ = (sent), expected_ = (expected); \
        EXPECT_EQ(described(sent_), described(expected_));    \
        EXPECT_TRUE(sent_ == expected_) << "the pixels differ"; \
    } while (0)

std::vector<std::vector<uint8_t>> sent_transfers()
{
    std::vector<std::vector<uint8_t>> out;
    for (const Event &e : standin::record()) {
        if (e.call != Call::Transfer)
            continue;
        EXPECT_FALSE(e.cs) << "a byte went out with chip select high";
        if (e.bytes.size() > 1) {
            EXPECT_TRUE(e.dc) << "pixels went out as a command";
        }
        out.push_back(e.bytes);
    }
    return out;
}

// The panel's memory equals the frame, pixel for pixel, and so does the
// glass while it is lit; "" or the first difference.
std::string glass_difference(const std::vector<uint16_t> &frame)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(frame.data());
    const standin::St7789 &panel = standin::panel();
    for (int row = 0; row < 320; ++row)
        for (int col = 0; col < 240; ++col) {
            const uint8_t *pixel = bytes + (row * 240 + col) * 2;
            const uint16_t want = static_cast<uint16_t>(pixel[0] << 8 | pixel[1]);
            const uint16_t shown = panel.glass_dark() ? panel.memory_pixel(col, row)
                                                      : panel.glass_pixel(col, row);
            if (shown != want || panel.memory_pixel(col, row) != want) {
                char text[96];
                snprintf(text, sizeof text, "column %d row %d: the glass shows %04X, the frame %04X",
                         col, row, shown, want);
                return text;
            }
        }
    return "";
}

class Changes : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::reset();
        Lcd_Set_Copy_Allocator(nullptr);
        captured_stdout([] { Lcd_Init(); });
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = Gui_buffer_entry(static_cast<uint16_t>(i * 2654435761u >> 9));
        standin::record_on();
    }
    void TearDown() override
    {
        Lcd_Set_Copy_Allocator(nullptr);
        standin::reset();
    }

    // Display_changes, and the bytes it returned checked against those the
    // panel received.
    uint32_t push()
    {
        const uint64_t before = standin::panel().bytes_received();
        const uint32_t bytes = Display_changes(frame.data());
        EXPECT_EQ(bytes, standin::panel().bytes_received() - before);
        return bytes;
    }

    void change(int x, int y) { frame[y * 240 + x] ^= 0x5A5A; }

    std::vector<uint16_t> frame = std::vector<uint16_t>(FRAME_ENTRIES);
};

TEST_F(Changes, TheFirstPushIsTheWholeFrameAsDisplaySendsIt)
{
    EXPECT_EQ(push(), WHOLE_PUSH);
    EXPECT_TRANSFERS(sent_transfers(), expected_transfers(frame, {{0, 239, 0, 319}}));
    EXPECT_EQ(glass_difference(frame), "");
    EXPECT_EQ(standin::pin_level(LCD_CS), 0);
    EXPECT_EQ(standin::pin_level(LCD_DC), 1);
}

TEST_F(Changes, NothingChangedSendsNothingAtAll)
{
    push();
    standin::clear_record();
    EXPECT_EQ(push(), 0u);
    EXPECT_TRUE(standin::record().empty()) << standin::record().size() << " board calls";
}

struct Case {
    const char *what;
    std::vector<std::pair<int, int>> changed;  // native (x, y)
    uint32_t bytes;
    std::vector<Rect> windows;
};

// Each case starts from a glass that holds the frame.
TEST_F(Changes, EachChangeGoesOutInTheWindowsItNeeds)
{
    const auto block = [](int xs, int xe, int ys, int ye) {
        std::vector<std::pair<int, int>> points;
        for (int y = ys; y <= ye; ++y)
            for (int x = xs; x <= xe; ++x)
                points.push_back({x, y});
        return points;
    };
    // Two blocks far apart side by side in the same rows, and a third
    // below the right one, close enough to share its window.
    std::vector<std::pair<int, int>> three = block(0, 9, 100, 109);
    for (const auto &point : block(200, 219, 100, 109))
        three.push_back(point);
    for (const auto &point : block(205, 214, 111, 112))
        three.push_back(point);
    const std::vector<Case> cases = {
        {"top left corner", {{0, 0}}, 13, {{0, 0, 0, 0}}},
        {"top right corner", {{239, 0}}, 13, {{239, 239, 0, 0}}},
        {"bottom left corner", {{0, 319}}, 13, {{0, 0, 319, 319}}},
        {"bottom right corner", {{239, 319}}, 13, {{239, 239, 319, 319}}},
        {"all four corners",
         {{0, 0}, {239, 0}, {0, 319}, {239, 319}},
         52,
         {{0, 0, 0, 0}, {239, 239, 0, 0}, {0, 0, 319, 319}, {239, 239, 319, 319}}},
        {"two far apart in one row", {{10, 100}, {200, 100}}, 26, {{10, 10, 100, 100}, {200, 200, 100, 100}}},
        {"two near in one row", {{10, 5}, {30, 5}}, 11 + 21 * 2, {{10, 30, 5, 5}}},
        {"two near in neighbouring rows", {{5, 50}, {7, 51}}, 11 + 6 * 2, {{5, 7, 50, 51}}},
        {"two near with an unchanged row between", {{5, 50}, {7, 52}}, 11 + 9 * 2, {{5, 7, 50, 52}}},
        {"a block", block(30, 49, 60, 69), 11 + 200 * 2, {{30, 49, 60, 69}}},
        {"two blocks side by side and one below", three, 11 + 100 * 2 + 11 + 20 * 13 * 2,
         {{0, 9, 100, 109}, {200, 219, 100, 112}}},
        {"a row's far ends", {{0, 150}, {239, 150}}, 26, {{0, 0, 150, 150}, {239, 239, 150, 150}}},
        {"far apart in two rows", {{0, 10}, {239, 300}}, 26, {{0, 0, 10, 10}, {239, 239, 300, 300}}},
        {"everything", block(0, 239, 0, 319), WHOLE_PUSH, {{0, 239, 0, 319}}},
    };
    push();  // the copy made
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Display(frame.data());
        standin::clear_record();
        for (const auto &point : c.changed)
            change(point.first, point.second);
        EXPECT_EQ(push(), c.bytes);
        EXPECT_LE(c.bytes, WHOLE_PUSH) << "more than Display sends";
        EXPECT_TRANSFERS(sent_transfers(), expected_transfers(frame, c.windows));
        EXPECT_EQ(glass_difference(frame), "");
    }
    EXPECT_EQ(standin::panel().misuse_total(), 0u);
}

struct Action {
    const char *what;
    void (*act)(const std::vector<uint16_t> &frame);
    uint32_t next_push;  // the bytes of the next Display_changes of the same frame
};

// What the program sends by the driver's other calls: the copy follows
// Display and Lcd_Clear, and is lost by everything else.
TEST_F(Changes, TheDriversOtherCallsKeepOrLoseTheGlass)
{
    const Action actions[] = {
        {"Display", [](const std::vector<uint16_t> &f) { Display(f.data()); }, 0},
        {"Display_changes", [](const std::vector<uint16_t> &f) { Display_changes(f.data()); }, 0},
        {"Lcd_Init", [](const std::vector<uint16_t> &) { captured_stdout([] { Lcd_Init(); }); }, WHOLE_PUSH},
        {"Lcd_Init_status", [](const std::vector<uint16_t> &) { captured_stdout([] { Lcd_Init_status(); }); }, WHOLE_PUSH},
        {"Lcd_Sleep", [](const std::vector<uint16_t> &) { Lcd_Sleep(); }, WHOLE_PUSH},
        {"Draw_Point", [](const std::vector<uint16_t> &f) { Draw_Point(3, 4, f[4 * 240 + 3]); }, WHOLE_PUSH},
        {"Set_Cursor", [](const std::vector<uint16_t> &) { Set_Cursor(3, 4); }, WHOLE_PUSH},
        {"Spi_write_word", [](const std::vector<uint16_t> &) { Spi_write_word(0x1234); }, WHOLE_PUSH},
        {"Set_Window", [](const std::vector<uint16_t> &) { Set_Window(0, 0, 240, 320); }, WHOLE_PUSH},
        {"Lcd_Set_Backlight", [](const std::vector<uint16_t> &) { Lcd_Set_Backlight(30); }, 0},
    };
    for (const Action &a : actions) {
        SCOPED_TRACE(a.what);
        push();
        a.act(frame);
        EXPECT_EQ(push(), a.next_push);
        EXPECT_EQ(glass_difference(frame), "");
    }
}

TEST_F(Changes, AClearIsKnownAsTheColourItSent)
{
    push();
    Lcd_Clear(0x001F);
    std::vector<uint16_t> blue(FRAME_ENTRIES, Gui_buffer_entry(0x001F));
    EXPECT_EQ(Display_changes(blue.data()), 0u);
    blue[0] = Gui_buffer_entry(RED);
    EXPECT_EQ(Display_changes(blue.data()), 13u);
    EXPECT_EQ(glass_difference(blue), "");
}

int allocations = 0;
void *counted_malloc(std::size_t bytes)
{
    ++allocations;
    return std::malloc(bytes);
}
void *no_memory(std::size_t) { return nullptr; }

// A program that only calls Display never has the copy made: the demo's
// pushes cost what they cost before.
TEST_F(Changes, TheCopyIsMadeAtTheFirstDisplayChangesOnly)
{
    Lcd_Set_Copy_Allocator(counted_malloc);
    allocations = 0;
    Display(frame.data());
    Lcd_Clear(0);
    Display(frame.data());
    EXPECT_EQ(allocations, 0);
    push();
    push();
    EXPECT_EQ(allocations, 1);
}

TEST_F(Changes, WithoutMemoryForTheCopyEveryPushIsWholeAndSaidOnce)
{
    Lcd_Set_Copy_Allocator(no_memory);
    uint32_t first = 0, second = 0;
    const std::string said = captured_stderr([&] {
        first = push();
        change(7, 7);
        second = push();
    });
    EXPECT_EQ(said, "Display_changes: no memory for the 153600-byte copy of the glass; sending whole "
                    "frames\n");
    EXPECT_EQ(first, WHOLE_PUSH);
    EXPECT_EQ(second, WHOLE_PUSH);
    EXPECT_EQ(glass_difference(frame), "");

    // Memory back: the next push makes the copy and sends the whole frame
    // once more, then only changes.
    Lcd_Set_Copy_Allocator(nullptr);
    EXPECT_EQ(push(), WHOLE_PUSH);
    change(8, 8);
    EXPECT_EQ(push(), 13u);
}

// The seeds are fixed, so that a failure comes back on every run; each is
// named in its failures.
TEST(ChangesProperty, TheGlassIsTheFrameAfterEveryPushOfRandomDrawings)
{
    const unsigned seeds[] = {1, 2, 3, 7, 42, 1234, 2026, 65535, 99991, 314159, 2718281, 4000000007u};
    const std::string picture = LCD_SOURCE_DIR "/pictures/fruits8.bmp";
    for (unsigned seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto pick = [&](int below) { return int(random() % unsigned(below)); };
        standin::reset();
        Lcd_Set_Copy_Allocator(nullptr);
        std::vector<uint16_t> frame(FRAME_ENTRIES);
        // Coordinates at the canvas's edges more often than elsewhere.
        const auto coordinate = [&](int extent) {
            const int choice = pick(6);
            return uint16_t(choice == 0 ? 0 : choice == 1 ? extent - 1 : pick(extent));
        };
        const auto colour = [&] { return uint16_t(random()); };
        captured_stdout([&] {
            Lcd_Init();
            Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
            for (int step = 0; step < 40; ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                const uint16_t w = Image.width, h = Image.height;
                switch (pick(8)) {
                case 0:
                    Gui_draw_point(coordinate(w), coordinate(h), colour(), uint16_t(1 + pick(5)));
                    break;
                case 1:
                    Gui_draw_line(coordinate(w), coordinate(h), coordinate(w), coordinate(h), colour(),
                                  uint16_t(1 + pick(3)), pick(2));
                    break;
                case 2:
                    Gui_draw_rectangle(coordinate(w), coordinate(h), coordinate(w), coordinate(h),
                                       colour(), 1, pick(2));
                    break;
                case 3:
                    Gui_draw_str(coordinate(w), coordinate(h), "Changes 0123", &Font24, colour(),
                                 colour());
                    break;
                case 4:
                    Gui_show_bmp(picture.c_str());
                    break;
                case 5:
                    Gui_Clear(colour());
                    break;
                case 6:
                    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, uint16_t(pick(4)), 0);
                    break;
                default:
                    frame[pick(int(FRAME_ENTRIES))] = colour();
                    break;
                }
                // Mostly Display_changes; now and then the calls that keep or
                // lose the copy.
                const int way = pick(10);
                if (way == 0) {
                    Display(frame.data());
                } else if (way == 1) {
                    Lcd_Clear(colour());
                } else if (way == 2) {
                    Draw_Point(coordinate(240), coordinate(320), colour());
                }
                const uint64_t before = standin::panel().bytes_received();
                const uint32_t bytes = Display_changes(frame.data());
                ASSERT_EQ(bytes, standin::panel().bytes_received() - before);
                if (way == 2) {
                    ASSERT_EQ(bytes, WHOLE_PUSH) << "after the program's own Draw_Point";
                }
                ASSERT_EQ(glass_difference(frame), "");
            }
        });
        EXPECT_EQ(standin::panel().misuse_total(), 0u);
    }
    Lcd_Set_Copy_Allocator(nullptr);
    standin::reset();
}

// The clock Lcd_Init asks of the board, and what is refused or said.
struct Speed {
    uint32_t hz;
    int taken;         // the clock of the next Lcd_Init
    const char *line;  // on standard error
};

TEST(Speed, TheClockOfTheNextLcdInitAndTheLinesAboutIt)
{
    const Speed speeds[] = {
        {1, 1, ""},
        {32000000, 32000000, ""},
        {62500000, 62500000, ""},
        {62500001, 62500001,
         "Lcd_Set_Speed: 62500001 Hz taken, above the 62500000 Hz of the controller's 16 ns write "
         "cycle\n"},
        {2147483647, 2147483647,
         "Lcd_Set_Speed: 2147483647 Hz taken, above the 62500000 Hz of the controller's 16 ns "
         "write cycle\n"},
        {0, 16000000,
         "Lcd_Set_Speed: 0 Hz refused: the SPI clock is 1 to 2147483647 Hz; it stays 16000000 Hz\n"},
        {2147483648u, 16000000,
         "Lcd_Set_Speed: 2147483648 Hz refused: the SPI clock is 1 to 2147483647 Hz; it stays "
         "16000000 Hz\n"},
        {4294967295u, 16000000,
         "Lcd_Set_Speed: 4294967295 Hz refused: the SPI clock is 1 to 2147483647 Hz; it stays "
         "16000000 Hz\n"},
    };
    for (const Speed &s : speeds) {
        SCOPED_TRACE(s.hz);
        standin::reset();
        Lcd_Set_Speed(16000000);
        EXPECT_EQ(captured_stderr([&] { Lcd_Set_Speed(s.hz); }), s.line);
        captured_stdout([] { Lcd_Init(); });
        EXPECT_EQ(standin::spi_speed(0), s.taken);
    }
    // After Lcd_Init a new clock waits for the next one.
    Lcd_Set_Speed(8000000);
    EXPECT_EQ(standin::spi_speed(0), 16000000);
    standin::reset();
    captured_stdout([] { Lcd_Init(); });
    EXPECT_EQ(standin::spi_speed(0), 8000000);
    Lcd_Set_Speed(LCD_SPI_SPEED);
    standin::reset();
}

// On the paced wire a whole push at 32 MHz takes its 153,611 bytes' time,
// and one changed pixel its 13 bytes'.
TEST(Speed, APushAt32MHzTakesItsTimeOnThePacedWire)
{
    standin::reset();
    standin::set_paced_wire(true);
    Lcd_Set_Speed(32000000);
    Lcd_Set_Copy_Allocator(nullptr);
    captured_stdout([] { Lcd_Init(); });
    std::vector<uint16_t> frame(FRAME_ENTRIES, Gui_buffer_entry(GREEN));

    uint64_t before = standin::wire_ns();
    EXPECT_EQ(Display_changes(frame.data()), WHOLE_PUSH);
    EXPECT_EQ(standin::wire_ns() - before, 38402750u);  // 153,611 x 8 / 32 MHz
    frame[100] = Gui_buffer_entry(RED);
    before = standin::wire_ns();
    EXPECT_EQ(Display_changes(frame.data()), 13u);
    EXPECT_EQ(standin::wire_ns() - before, 3250u);
    before = standin::wire_ns();
    Display(frame.data());
    EXPECT_EQ(standin::wire_ns() - before, 38402750u) << "Display's own push";

    Lcd_Set_Speed(LCD_SPI_SPEED);
    standin::reset();
}

// The logic capture takes its time unit from the clock the driver asked
// for: half a clock period, to the nanosecond (15.625 ns at 32 MHz).
TEST(Speed, TheCaptureRunsAtTheClockAskedFor)
{
    const std::string vcd = scratch_folder() + "/wire.vcd";
    standin::reset();
    standin::Settings settings = standin::parse_settings({});
    settings.png.clear();
    settings.virtual_time = true;
    settings.vcd = vcd;
    standin::apply_settings(settings);
    Lcd_Set_Speed(32000000);
    captured_stdout([] { Lcd_Init(); });
    std::vector<uint16_t> frame(FRAME_ENTRIES, Gui_buffer_entry(GREEN));
    Display(frame.data());
    standin::reset();  // ends the capture
    Lcd_Set_Speed(LCD_SPI_SPEED);

    const std::string text = read_file(vcd);
    EXPECT_NE(text.find("SPI at 32000000 Hz"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("$timescale 16 ns $end"), std::string::npos) << text.substr(0, 400);
}

}  // namespace
