// Two panels on one board: a module behind each chip select, CE0 with the
// driver's own pins and CE1 with its own (chip select 11, data/command 2,
// reset 0, backlight 4, SPI channel 1), driven through wiringPi's calls as
// a program of two panels would. Each module's glass, pictures, frames and
// clock are its own; the record and the capture stay one for the board and
// name the chip selects.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board_io.h"
#include "standin/observer.h"
#include "standin/record_file.h"
#include "standin/report.h"
#include "standin/settings.h"
#include "standin/st7789.h"
#include "standin/standin.h"
#include "support/panel_wire.h"
#include "support/png_io.h"
#include "support/program.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using standin::Event;
using standin::Picture;
using standin::View;

// Each module's lines and SPI channel, written out here apart from
// src/lcd_pins.h, so that a slip in either shows.
struct Module {
    // The first four are wiringPi pin numbers, the last the SPI channel. The two constants below
    // are filled in this order, so the fields must not be rearranged alone.
    int cs, dc, rst, bl, channel;
};
constexpr Module CE0 = {10, 6, 3, 5, 0};
constexpr Module CE1 = {11, 2, 0, 4, 1};

// wiringPi set up, the module's pins outputs (at low, chip select too),
// its SPI channel at 4 MHz, the backlight at 80 % and reset released.
void wire_up(const Module &m)
{
    wiringPiSetup();
    // Chip select is made an output and left low, so a module is selected as soon as it is wired.
    // With both wired, both are selected, and a test that drives the lines itself must call
    // select_only before it sends.
    for (int pin : {m.cs, m.rst, m.dc, m.bl})
        pinMode(pin, BOARD_OUTPUT);
    wiringPiSPISetup(m.channel, 4000000);
    softPwmCreate(m.bl, 0, 100);
    softPwmWrite(m.bl, 80);
    digitalWrite(m.rst, 1);
}

// The bytes are taken by value because wiringPiSPIDataRW writes what it receives into the buffer
// it sends from. Without the copy, shared constants such as CE0_PIXELS could not be passed.
int send(const Module &m, bool dc, std::vector<uint8_t> bytes)
{
    // The data/command line is set before the transfer and holds for all its bytes, so a command
    // and its parameters need two calls.
    digitalWrite(m.dc, dc);
    return wiringPiSPIDataRW(m.channel, bytes.data(), int(bytes.size()));
}

void send(const Module &m, const WireSteps &steps)
{
    for (const WireStep &step : steps) {
        send(m, false, {step.command});
        // A command without parameters makes one transfer only. An empty second one would add a
        // call that carries nothing.
        if (!step.parameters.empty())
            send(m, true, step.parameters);
    }
}

// The program drives the chip selects: `m`'s low, the other's high.
void select_only(const Module &m)
{
    // The module is recognised by its address, so `m` must be CE0 or CE1 itself: with a copy, both
    // lines would go high and neither panel would listen. Going to CE0, both lines are low for a
    // moment, which does no harm as nothing is sent in between.
    digitalWrite(CE0.cs, &m != &CE0);
    digitalWrite(CE1.cs, &m != &CE1);
}

// Every command is one byte on the wire, so commands plus parameters gives the number of bytes a
// panel should have counted.
size_t byte_count(const WireSteps &steps) { return command_count(steps) + parameter_count(steps); }

// The glass in the panel's own portrait, black but for `pixels` (memory
// column, row, RGB565), widened to 8 bits by bit replication.
struct Pixel {
    int col, row;
    uint16_t colour;
};
Picture glass_with(const std::vector<Pixel> &pixels)
{
    Picture p{240, 320, std::vector<uint8_t>(240 * 320 * 3, 0)};
    for (const Pixel &px : pixels) {
        uint8_t *rgb = p.rgb.data() + (size_t(px.row) * 240 + size_t(px.col)) * 3;
        // The top bits of each channel are copied into its empty low bits, so full stays full:
        // green 63 gives 252 | 3 = 255. The dim grey 0x0841 splits into 1, 2 and 1, and each of
        // them becomes 8.
        const unsigned r = px.colour >> 11, g = (px.colour >> 5) & 0x3F, b = px.colour & 0x1F;
        rgb[0] = uint8_t(r << 3 | r >> 2);
        rgb[1] = uint8_t(g << 2 | g >> 4);
        rgb[2] = uint8_t(b << 3 | b >> 2);
    }
    return p;
}

// With true, the chip select goes low for the transfers on its channel by itself; with false, the
// levels the program writes decide. The other settings are kept as they are.
void use_chip_select(bool transfer)
{
    standin::Settings s = standin::current_settings();
    s.cs_follows_transfer = transfer;
    standin::apply_settings(s);
}

// Both modules belong to one board shared by the process, so it is cleared on both sides of each
// test. Otherwise a second module brought in by one test would still be attached in the next.
class TwoModules : public ::testing::Test {
protected:
    void SetUp() override { standin::reset(); }
    void TearDown() override { standin::reset(); }
};

// CE0's module gets red and green in its top left corner, CE1's blue and a
// dim grey at the bottom right, each after its own power-up: the glass of
// each shows its own pixels and nothing of the other's.
const WireSteps CE0_STEPS = PANEL_POWER_UP + panel_window(0, 1, 0, 0);
// Two pixels, high byte first: 0xF800 and 0x07E0 fill columns 0 and 1 of row 0, the whole of the
// window set above.
const std::vector<uint8_t> CE0_PIXELS = {0xF8, 0x00, 0x07, 0xE0};
const WireSteps CE1_STEPS = PANEL_POWER_UP + panel_window(239, 239, 318, 319);
// The window is one column wide and two rows high, so the pixels go downwards: blue 0x001F at row
// 318, grey 0x0841 at row 319.
const std::vector<uint8_t> CE1_PIXELS = {0x00, 0x1F, 0x08, 0x41};

// Wiring leaves both chip selects low, so when the program drives them, one module has to be
// picked before each half. When they follow the transfers the program leaves them alone.
void draw_both(bool transfer)
{
    wire_up(CE0);
    wire_up(CE1);
    if (!transfer)
        select_only(CE0);
    send(CE0, CE0_STEPS);
    send(CE0, true, CE0_PIXELS);
    if (!transfer)
        select_only(CE1);
    send(CE1, CE1_STEPS);
    send(CE1, true, CE1_PIXELS);
}

TEST_F(TwoModules, EachGlassShowsWhatItsOwnChipSelectReceived)
{
    for (bool transfer : {false, true}) {
        SCOPED_TRACE(transfer ? "chip select following the transfers" : "chip select driven by the program");
        standin::reset();
        use_chip_select(transfer);
        // Nothing may be printed: correct use of two panels must not be taken for misuse in either
        // chip select mode.
        testing::internal::CaptureStderr();
        draw_both(transfer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(standin::attached(1));

        // The glass is read without a delay before it, so this tests what the panels received and
        // not how frames are cut.
        EXPECT_TRUE(standin::glass(View::Native, 0).rgb == glass_with({{0, 0, 0xF800}, {1, 0, 0x07E0}}).rgb);
        EXPECT_TRUE(standin::glass(View::Native, 1).rgb == glass_with({{239, 318, 0x001F}, {239, 319, 0x0841}}).rgb);
        // The two sides send different pixels through different windows, and the totals are worked
        // out from the very steps sent, so they stay right if the power-up sequence changes.
        const size_t ce0_bytes = byte_count(CE0_STEPS) + CE0_PIXELS.size();
        const size_t ce1_bytes = byte_count(CE1_STEPS) + CE1_PIXELS.size();
        // Each saw the other's bytes go by with its chip select high.
        for (int cs : {0, 1}) {
            const standin::St7789 &p = standin::panel(cs);
            EXPECT_EQ(p.bytes_received(), cs == 0 ? ce0_bytes : ce1_bytes) << "CE" << cs;
            // What one panel counts as not received must be exactly what the other received: both
            // hang on the same bus, and no byte may be lost or taken twice.
            EXPECT_EQ(p.bytes_not_received(), cs == 0 ? ce1_bytes : ce0_bytes) << "CE" << cs;
            EXPECT_EQ(p.misuse_total(), 0u) << "CE" << cs;
        }
        EXPECT_EQ(standin::glass(View::Canvas, 1).width, 320) << "turned like CE0's";
    }
}

TEST_F(TwoModules, TheSecondModuleIsThereOnlyOnceItsPinsOrChannelAreTouched)
{
    // Each entry makes a single call on one of CE1's lines or on its channel, which shows that any
    // one of them is enough to bring the module.
    const struct {
        const char *what;
        void (*touch)();
    } cases[] = {
        {"its chip select", [] { pinMode(11, BOARD_OUTPUT); }},
        {"its data/command line", [] { digitalWrite(2, 0); }},
        {"its reset line", [] { pinMode(0, BOARD_OUTPUT); }},
        {"its backlight", [] { softPwmCreate(4, 0, 100); }},
        {"SPI channel 1", [] { wiringPiSPISetup(1, 4000000); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        standin::reset();
        testing::internal::CaptureStderr();
        wire_up(CE0);
        // Pin 12 is none of CE1's lines, so together with the full wiring of CE0 it shows that
        // other pins do not bring the second module.
        pinMode(12, BOARD_OUTPUT);
        EXPECT_FALSE(standin::attached(1));
        c.touch();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(standin::attached(1));
    }
    // Chip selects are numbered 0 and 1; a number beyond that throws and does not index past the
    // two panels.
    EXPECT_THROW(standin::panel(2), std::out_of_range);
}

TEST_F(TwoModules, CE1sPicturesGoBesideCE0s)
{
    if (!png_available())
        GTEST_SKIP() << "the stand-in writes pictures only with libpng (Debian package libpng-dev)";
    const std::string dir = fresh_directory("beside");
    standin::set_picture_output({dir + "/glass.png", dir + "/F", View::Native});
    testing::internal::CaptureStderr();
    // The messages are already being captured here because drawing attaches CE1's module. The
    // frames folder of that module must exist before the pause that writes the first picture.
    draw_both(false);
    EXPECT_TRUE(fs::is_directory(dir + "/F-ce1")) << "made as the module came, as CE0's is at start";
    delay(5);
    // The whole text is compared, so the order counts too: CE0's two lines come before CE1's two,
    // and nothing else is said.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lcdsim: the panel's glass is shown in " + dir + "/glass.png\n"
              "lcdsim: every frame of the panel's glass is written to " + dir + "/F/frame-0001.png\n"
              "lcdsim: the glass of the panel on CE1 is shown in " + dir + "/glass-ce1.png\n"
              "lcdsim: every frame of the glass of the panel on CE1 is written to " + dir +
                  "/F-ce1/frame-0001.png\n");
    EXPECT_EQ(standin::frames(0), 1u);
    EXPECT_EQ(standin::frames(1), 1u);
    const struct {
        std::string path;
        int cs;
    } pictures[] = {
        {dir + "/glass.png", 0}, {dir + "/F/frame-0001.png", 0},
        {dir + "/glass-ce1.png", 1}, {dir + "/F-ce1/frame-0001.png", 1},
    };
    for (const auto &p : pictures) {
        RgbImage image;
        std::string error;
        ASSERT_TRUE(read_png(p.path, image, error)) << error;
        EXPECT_EQ(image.width, 240);
        EXPECT_TRUE(image.rgb == standin::glass(View::Native, p.cs).rgb) << p.path;
    }
    // The two glasses have to differ, or the comparisons above would also pass if one panel's
    // picture had been written to all four files.
    EXPECT_FALSE(standin::glass(View::Native, 0).rgb == standin::glass(View::Native, 1).rgb);
    EXPECT_FALSE(fs::exists(dir + "/F-ce1/frame-0002.png"));
}

TEST(SecondModulePaths, GoBesideTheFirstsWithCe1InTheirName)
{
    // For a file, "-ce1" goes before the last extension of the name: a.b/c.d.png becomes
    // a.b/c.d-ce1.png. Dots in the folder's name do not count, nor does a dot that starts the file
    // name. For a folder it goes at the end, after a closing slash is dropped, and dots are left
    // alone.
    const struct {
        const char *path;
        bool folder;
        const char *beside;
    } cases[] = {
        {"glass.png", false, "glass-ce1.png"},
        {"out/glass", false, "out/glass-ce1"},
        {"a.b/glass", false, "a.b/glass-ce1"},
        {"a.b/c.d.png", false, "a.b/c.d-ce1.png"},
        {"out/.glass", false, "out/.glass-ce1"},
        {"F", true, "F-ce1"},
        {"shots.d/F/", true, "shots.d/F-ce1"},
        {"", false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(standin::second_module_path(c.path, c.folder), c.beside) << c.path;
}

// A record begun with CE0's module alone reads as it always did; from the
// call that brings CE1's, transfers and delays name their chip selects.
TEST_F(TwoModules, TheRecordNamesTheChipSelectsOnceThereAreTwo)
{
    const std::string path = fresh_directory("record") + "/calls.txt";
    standin::Settings s = standin::current_settings();
    s.record = path;
    standin::apply_settings(s);
    // This sends without touching a data/command line, unlike send, so no extra "write" lines get
    // into the record that is compared word for word below.
    auto transfer = [](int channel, std::vector<uint8_t> bytes) {
        wiringPiSPIDataRW(channel, bytes.data(), int(bytes.size()));
    };
    testing::internal::CaptureStderr();
    wiringPiSetup();
    pinMode(10, BOARD_OUTPUT);
    wiringPiSPISetup(0, 4000000);
    transfer(0, {0x11});
    delay(1);
    EXPECT_FALSE(standin::attached(1));
    // This first touch of pin 11 brings the second module. The line is then raised at once, so
    // that the next transfer reaches CE0 alone and is recorded with ce=0.
    pinMode(11, BOARD_OUTPUT);
    digitalWrite(11, 1);
    transfer(0, {0x29});
    digitalWrite(10, 1);
    digitalWrite(11, 0);
    wiringPiSPISetup(1, 8000000);
    // Now pin 10 is high and pin 11 low, so the line reads ce=1 together with cs=1: in this record
    // cs keeps following pin 10, while ce tells which panels were listening.
    transfer(1, {0x2C, 0xF8});
    digitalWrite(11, 1);
    // With both lines high no panel listens. The transfer is still made and recorded, as ce=none.
    transfer(1, {0x00});
    delay(2);
    testing::internal::GetCapturedStderr();
    s.record.clear();
    standin::apply_settings(s);  // ends the file as an exit would

    const std::vector<std::string> lines = {
        "setup result=0",
        "pinmode pin=10 mode=1",
        "spisetup channel=0 speed=4000000 result=0",
        "transfer channel=0 cs=0 dc=0 rst=0 result=1 bytes=11",
        "delay ms=1",
        "pinmode pin=11 mode=1",
        "write pin=11 level=1",
        "transfer channel=0 ce=0 cs=0 dc=0 rst=0 result=1 bytes=29",
        "write pin=10 level=1",
        "write pin=11 level=0",
        "spisetup channel=1 speed=8000000 result=0",
        "transfer channel=1 ce=1 cs=1 dc=0 rst=0 result=2 bytes=2CF8",
        "write pin=11 level=1",
        "transfer channel=1 ce=none cs=1 dc=0 rst=0 result=1 bytes=00",
        "delay ms=2 ce=0,1",
    };
    std::string text = "lcdsim-record 1\n";
    for (const std::string &line : lines)
        text += line + "\n";
    // The file is compared as a whole, header and end line included. The end line counts the 15
    // calls listed above and none dropped.
    EXPECT_EQ(read_file(path), text + "end kept=15 dropped=0\n");

    const standin::RecordFile file = standin::read_record_file(path);
    ASSERT_EQ(file.events.size(), lines.size());
    std::vector<int> named;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(standin::format_event(file.events[i]), lines[i]);
        if (file.events[i].call == standin::Call::Transfer || file.events[i].call == standin::Call::Delay)
            named.push_back(file.events[i].ce);
    }
    // In an event the chip selects are bits: 1 for CE0, 2 for CE1, 3 for both and 0 for none. The
    // value -1 means that the line had no ce field, as in the first transfer and delay, made
    // before the second module came.
    EXPECT_EQ(named, (std::vector<int>{-1, -1, 1, 2, 0, 3}));
}

TEST(RecordFormat, ChipSelectsAreReadOnlyWhereTheyStand)
{
    // In a transfer the field stands right after the channel, in a delay at the end. These lines
    // must come back unchanged.
    for (const char *line : {"transfer channel=1 ce=1 cs=1 dc=1 rst=1 result=2 bytes=F800",
                             "transfer channel=0 ce=0,1 cs=0 dc=0 rst=1 result=1 bytes=00", "delay ms=7 ce=1"})
        EXPECT_EQ(standin::format_event(standin::parse_event(line)), line);
    // Refused are a chip select that does not exist, a list out of order, the field in another
    // place, an empty field, and the field on a call that has none. Each thus has a single
    // spelling.
    for (const char *line : {"transfer channel=1 ce=2 cs=1 dc=1 rst=1 result=2 bytes=F800",
                             "transfer channel=1 ce=1,0 cs=1 dc=1 rst=1 result=2 bytes=F800",
                             "transfer channel=1 cs=1 ce=1 dc=1 rst=1 result=2 bytes=F800", "delay ms=7 ce=",
                             "delay ce=1 ms=7", "write pin=11 level=1 ce=1"})
        EXPECT_THROW(standin::parse_event(line), std::runtime_error) << line;
}

// Both chip selects low while the program sends: the bytes reach both
// panels, as on the wire, and the misuse is said once.
TEST_F(TwoModules, BothChipSelectsLowIsSaidOnceAndReachesBoth)
{
    wire_up(CE0);
    wire_up(CE1);  // every output starts low: both selected
    testing::internal::CaptureStderr();
    send(CE0, false, {0x11});
    send(CE1, false, {0x29});
    // Raising CE1's line ends the overlap. The last byte goes to CE0 alone, which makes three
    // bytes received there and two on CE1.
    digitalWrite(CE1.cs, 1);
    send(CE0, false, {0x01});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lcdsim: transfer on SPI channel 0 with both chip selects low (pins 10 and 11): its bytes reach both "
              "panels\n");
    // Both transfers made with the two lines low are counted, although the message was printed for
    // the first one only.
    EXPECT_EQ(standin::reports_of("both chip selects low"), 2u);
    EXPECT_EQ(standin::panel(0).bytes_received(), 3u);
    EXPECT_EQ(standin::panel(1).bytes_received(), 2u);
    EXPECT_TRUE(standin::panel(1).display_on()) << "CE0's DISPON reached it";

    // The second panel's own misuse is said as its own.
    standin::reset();
    // Only CE1 is wired here, and CE0's chip select is raised before anything is sent. The data
    // byte therefore comes to CE1 alone, and the message must name that panel.
    wire_up(CE1);
    pinMode(CE0.cs, BOARD_OUTPUT);
    digitalWrite(CE0.cs, 1);
    testing::internal::CaptureStderr();
    send(CE1, true, {0x55});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lcdsim: panel on CE1: data with no command: data byte 0x55 before any command since reset; ignored\n");
    // Adding the two counters checks in one step that both are zero: CE0's panel neither received
    // the byte nor was blamed for it.
    EXPECT_EQ(standin::panel(0).bytes_received() + standin::panel(0).misuse_total(), 0u);
}

// Each module's frames are cut where its own program pauses, and its clock
// is its own program's waits.
TEST_F(TwoModules, OneThreadCutsTheFramesOfEveryModuleItTalksTo)
{
    draw_both(false);
    // Both panels were drawn by this thread, so its one pause cuts a frame for each of them.
    delay(10);
    EXPECT_EQ(standin::frames(0), 1u);
    EXPECT_EQ(standin::frames(1), 1u);
    select_only(CE1);
    send(CE1, panel_window(0, 0, 0, 0));
    send(CE1, true, {0xFF, 0xFF});
    delay(20);
    EXPECT_EQ(standin::frames(0), 1u) << "CE0's glass did not change";
    EXPECT_EQ(standin::frames(1), 2u);
    // Waiting time counts for both modules even when only one was drawn: 10 + 20 = 30 ms on each
    // clock, although CE0 got no new frame in the second pause.
    EXPECT_EQ(standin::elapsed_ms(0), 30u);
    EXPECT_EQ(standin::elapsed_ms(1), 30u);
}

// LCDSIM_STOP_AFTER=N waits for both panels' Nth frame.
TEST(TwoModulesStopAfter, EndsOnceBothPanelsShowedTheirFrames)
{
    GTEST_FLAG_SET(death_test_style, std::getenv("LCD_TEST_EMULATOR") ? "fast" : "threadsafe");
    const std::string record = fresh_directory("stop") + "/calls.txt";
    EXPECT_EXIT(
        {
            standin::reset();
            standin::Settings s = standin::current_settings();
            s.stop_after = 2;
            s.record = record;
            standin::apply_settings(s);
            wire_up(CE0);
            wire_up(CE1);
            for (int round = 0; round < 2; ++round)
                for (const Module *m : {&CE0, &CE1}) {
                    // The panels take turns, with a pause after each. CE0 shows its second frame
                    // at the third pause and CE1 at the fourth, so stopping at the third would
                    // mean that only one panel had been waited for.
                    select_only(*m);
                    // The power-up is sent in the first round only; an empty list sends nothing.
                    // The window moves with the round, column 0 and then column 1, so that each
                    // pause finds a changed glass and makes a new frame.
                    send(*m, round == 0 ? PANEL_POWER_UP : WireSteps{});
                    send(*m, panel_window(round, round, 0, 0));
                    send(*m, true, {0xF8, 0x00});
                    delay(10);
                }
            std::fprintf(stderr, "not stopped\n");
            std::exit(9);
        },
        testing::ExitedWithCode(0), "stopped once both panels showed frame 2, as LCDSIM_STOP_AFTER asks");
    const standin::RecordFile file = standin::read_record_file(record);
    EXPECT_TRUE(file.complete);
    std::vector<int> pauses;
    for (const Event &e : file.events)
        if (e.call == standin::Call::Delay)
            pauses.push_back(e.ce);
    // Four pauses, each with value 3 for both chip selects, since both modules were wired by this
    // thread before the first one.
    EXPECT_EQ(pauses, (std::vector<int>(4, 3))) << "CE1's second frame came at the fourth pause";
}

// Two threads, each driving its own module on its own channel (chip select
// following the transfers, as the kernel's controller drives it): whatever
// the order their calls come in, each panel's frames are cut by its own
// thread's pauses alone, so every run gives the same frames.
constexpr int FRAMES = 6;

// Every frame of either panel gets a colour of its own: CE0 starts at 0x1234, then 0x1A75, and CE1
// starts at 0x2468. A frame shown on the wrong panel, or one out of turn, is seen by its colour.
uint16_t colour_of(int cs, int frame) { return uint16_t(0x1234 * (cs + 1) + 0x0841 * frame); }

void draw_frames(const Module &m, int cs, std::atomic<int> &ready)
{
    wire_up(m);  // its own pins first: this thread's pauses are its module's
    send(m, PANEL_POWER_UP);
    // Each thread waits here until both have wired and powered up their modules, so neither pauses
    // while the other is still setting up. The count must reach 2: run alone, this function would
    // never get past the loop.
    ++ready;
    while (ready.load() < 2)
        std::this_thread::yield();
    for (int f = 0; f < FRAMES; ++f) {
        // The window is set again for each frame, so writing starts at the top left corner once
        // more.
        send(m, panel_window(0, 239, 0, 319));
        digitalWrite(m.dc, 1);
        const uint16_t colour = colour_of(cs, f);
        for (int row = 0; row < 320; ++row) {
            // One row is 240 pixels of two bytes, 480 bytes, sent as one transfer. The 320
            // transfers of a frame can thus mix with those of the other thread, and a pause of
            // that thread may fall in the middle of this frame.
            std::vector<uint8_t> bytes(480);
            for (size_t i = 0; i < bytes.size(); i += 2) {
                bytes[i] = uint8_t(colour >> 8);
                bytes[i + 1] = uint8_t(colour);
            }
            wiringPiSPIDataRW(m.channel, bytes.data(), int(bytes.size()));
        }
        // Only here is this module's frame whole, so this pause is the one that may cut it.
        delay(10);
    }
}

TEST_F(TwoModules, TwoThreadsGiveTheSameFramesInEveryRun)
{
    if (!png_available())
        GTEST_SKIP() << "the stand-in writes pictures only with libpng (Debian package libpng-dev)";
    std::vector<std::string> first;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string dir = fresh_directory("run" + std::to_string(run));
        standin::reset();
        // The threads do not agree on who may hold a chip select low, and wiring leaves both low.
        // Letting the lines follow the transfers is what keeps each thread's bytes to its own
        // panel.
        use_chip_select(true);
        standin::set_picture_output({"", dir + "/F", View::Native});
        testing::internal::CaptureStderr();
        std::atomic<int> ready{0};
        // std::thread copies its arguments, so cref and ref are needed to hand over the module
        // and, above all, the one counter that both threads must share.
        std::thread a(draw_frames, std::cref(CE0), 0, std::ref(ready));
        std::thread b(draw_frames, std::cref(CE1), 1, std::ref(ready));
        a.join();
        b.join();
        const std::string err = testing::internal::GetCapturedStderr();
        // The messages of two threads can come in either order, so each is looked for on its own
        // and the text is not compared as a whole.
        EXPECT_NE(err.find("to " + dir + "/F/frame-0001.png\n"), std::string::npos) << err;
        EXPECT_NE(err.find("to " + dir + "/F-ce1/frame-0001.png\n"), std::string::npos) << err;

        std::vector<std::string> files;
        for (int cs : {0, 1}) {
            EXPECT_EQ(standin::frames(cs), uint64_t(FRAMES)) << "CE" << cs;
            EXPECT_EQ(standin::elapsed_ms(cs), uint64_t(FRAMES) * 10) << "CE" << cs;
            EXPECT_EQ(standin::panel(cs).misuse_total(), 0u);
            // The loop goes one past the last frame to make sure that no seventh file exists. Such
            // a file would mean that a pause of the other thread had cut a frame here.
            for (int f = 1; f <= FRAMES + 1; ++f) {
                const std::string path = standin::frame_path(dir + (cs ? "/F-ce1" : "/F"), uint64_t(f));
                if (f > FRAMES) {
                    EXPECT_FALSE(fs::exists(path)) << path;
                    continue;
                }
                RgbImage image;
                std::string error;
                ASSERT_TRUE(read_png(path, image, error)) << error;
                std::vector<Pixel> all;
                // File numbers start at 1 and the drawn frames at 0, hence f - 1. Since every
                // pixel must have that one colour, a frame cut half way would show rows of the
                // colour before it.
                for (int row = 0; row < 320; ++row)
                    for (int col = 0; col < 240; ++col)
                        all.push_back({col, row, colour_of(cs, f - 1)});
                EXPECT_TRUE(image.rgb == glass_with(all).rgb) << path << " is not frame " << f << " whole";
                // The raw bytes of the files are kept in a fixed order, CE0's six and then CE1's
                // six, so that whole runs can be compared.
                files.push_back(read_file(path));
            }
        }
        if (run == 0)
            first = files;
        EXPECT_TRUE(files == first) << "the frames differ from the first run's";
    }
}

// The capture keeps one bus with both modules' lines: CE0's bytes decode
// on cs0 with dc0, CE1's on cs1 with dc1, whether CE1's module came before
// the capture's header was written or after it, and whoever drives the
// chip selects.
std::vector<std::string> decode(const std::string &vcd, int cs)
{
    // The decoder is run twice, with the data/command line given to it as the miso input. The
    // first pass yields the bytes sent and the second the level of that line during each byte: 00
    // for a command, FF for data.
    std::vector<std::string> rows[2];
    const char *annotations[2] = {"mosi-data", "miso-data"};
    for (int i = 0; i < 2; ++i) {
        std::string out;
        // Error output is joined to the normal output, so a complaint from the tool ends up among
        // the rows and is shown in the failure below.
        const std::string command = "sigrok-cli -I vcd -i '" + vcd + "' -P spi:cs=cs" + std::to_string(cs) +
                                    ":clk=clk:mosi=mosi:miso=dc" + std::to_string(cs) +
                                    ":cs_polarity=active-low -A spi=" + annotations[i] + " 2>&1";
        if (FILE *p = popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
                out.append(buffer, n);
            pclose(p);
        }
        rows[i] = lines_of(out);
    }
    EXPECT_EQ(rows[0].size(), rows[1].size());
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i < rows[0].size() && i < rows[1].size(); ++i) {
        char byte[8] = "", line[8] = "";
        // Rows that do not have the decoder's form end the loop with a failure. The width of 7
        // leaves room in the 8-byte buffers for the closing zero.
        if (std::sscanf(rows[0][i].c_str(), "spi-1: %7s", byte) != 1 ||
            std::sscanf(rows[1][i].c_str(), "spi-1: %7s", line) != 1) {
            ADD_FAILURE() << "sigrok-cli said: " << rows[0][i] << " / " << rows[1][i];
            break;
        }
        // Byte and line level are joined, so that data byte 0x55 reads "55 FF" and command 0x11
        // reads "11 00".
        pairs.push_back(std::string(byte) + " " + line);
    }
    return pairs;
}

TEST_F(TwoModules, TheCaptureHasBothChipSelects)
{
    if (!on_path("sigrok-cli"))
        GTEST_SKIP() << "sigrok-cli (Debian package sigrok-cli) is not installed";
    const struct {
        const char *what;
        bool transfer;
        bool ce1_first;  // CE1's module is there before the header is written
    } cases[] = {
        {"CE1 from the start", false, true},
        {"CE1 after the header", false, false},
        {"CE1 after the header, chip select following the transfers", true, false},
        {"CE1 from the start, chip select following the transfers", true, true},
    };
    // The two modules get different commands, so a byte decoded on the wrong chip select would
    // stand out.
    const WireSteps ce0 = {{0x3A, {0x55}}, {0x11, {}}};
    const WireSteps ce1 = {{0x36, {0x00}}, {0x29, {}}, {0x2C, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        standin::reset();
        const std::string vcd = fresh_directory("capture") + "/wire.vcd";
        standin::Settings s = standin::parse_settings({"LCDSIM_VCD_SPAN=all"});
        s.png.clear();
        s.virtual_time = true;
        s.vcd = vcd;
        s.cs_follows_transfer = c.transfer;
        testing::internal::CaptureStderr();
        standin::apply_settings(s);
        // Setting up CE1's pins before anything is sent brings its module before the capture's
        // header is written. In the other cases it comes only with wire_up(CE1), after CE0's bytes
        // and a pause.
        if (c.ce1_first)
            for (int pin : {CE1.cs, CE1.dc, CE1.rst, CE1.bl})
                pinMode(pin, BOARD_OUTPUT);
        wire_up(CE0);
        // When CE1 is to come later, select_only must not be called here: it writes to pin 11,
        // which would bring the second module too early.
        if (!c.transfer && c.ce1_first)
            select_only(CE0);
        send(CE0, ce0);
        delay(5);
        wire_up(CE1);
        if (!c.transfer)
            select_only(CE1);
        send(CE1, ce1);
        send(CE1, true, {0xF8, 0x00});
        delay(5);
        standin::reset();  // ends the capture
        testing::internal::GetCapturedStderr();

        const std::string text = read_file(vcd);
        // Both chip selects are declared side by side in the header in every case, including those
        // where CE1's module came after the header was written.
        EXPECT_NE(text.find("$var wire 1 ! cs0 $end\n$var wire 1 ) cs1 $end\n"), std::string::npos) << text;
        EXPECT_EQ(decode(vcd, 0), (std::vector<std::string>{"3A 00", "55 FF", "11 00"}));
        // CE1's list must hold none of CE0's bytes. It also shows why the line level is needed:
        // parameter 00 of command 0x36 is known as data only by its FF.
        EXPECT_EQ(decode(vcd, 1), (std::vector<std::string>{"36 00", "00 FF", "29 00", "2C 00", "F8 FF", "00 FF"}));
    }
}

}  // namespace
