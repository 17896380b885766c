// What the stand-in leaves for a person or another program: the pictures,
// the record file, its settings, and stopping after N frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board_io.h"
#include "standin/observer.h"
#include "standin/picture.h"
#include "standin/record_file.h"
#include "standin/settings.h"
#include "standin/standin.h"
#include "support/board_wiring.h"
#include "support/png_io.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using standin::Call;
using standin::Event;
using standin::View;

using namespace panel_pins;

// The board set up and the panel lit, with a few known pixels: red at
// memory (0, 0), a dim grey at (239, 0), blue at (0, 319).
void light_a_few_pixels()
{
    wire_up_board();
    // Chip select is active low, so the line must go low before the first byte is sent. A byte
    // sent while it is high would pass the panel by.
    digitalWrite(CS, 0);
    panel_send(PANEL_AWAKE);
    const struct {
        int col, row;
        uint8_t high, low;
    } pixels[] = {{0, 0, 0xF8, 0x00}, {239, 0, 0x08, 0x41}, {0, 319, 0x00, 0x1F}};
    for (const auto &p : pixels) {
        // The window starts and ends on the same column and row, so the two bytes that follow,
        // high byte first, fill exactly that pixel and leave its neighbours black.
        panel_send(panel_window(p.col, p.col, p.row, p.row));
        panel_send(true, {p.high, p.low});
    }
}

// Rows lie one after another from the top, three bytes a pixel: in a picture 320 wide, (5, 5)
// starts at byte (5 * 320 + 5) * 3 = 4815. The coordinates are not checked, so a caller must keep
// them inside the picture.
std::vector<uint8_t> rgb_at(const RgbImage &image, int x, int y)
{
    const uint8_t *p = image.rgb.data() + (size_t(y) * image.width + x) * 3;
    return {p[0], p[1], p[2]};
}

class Files : public ::testing::Test {
protected:
    void SetUp() override { standin::reset(); }
    void TearDown() override { standin::reset(); }
};

TEST_F(Files, ThePictureReadBackEqualsTheGlassInEitherView)
{
    if (!png_available())
        GTEST_SKIP() << "the stand-in writes pictures only with libpng (Debian package libpng-dev)";
    for (View view : {View::Canvas, View::Native}) {
        SCOPED_TRACE(view == View::Canvas ? "canvas" : "native");
        const std::string folder = fresh_directory(view == View::Canvas ? "pictures_canvas" : "pictures_native");
        // The second pass needs a board that has shown nothing yet: it expects its first picture
        // to be frame-0001 and both announcements to be printed again.
        standin::reset();
        const std::string latest = folder + "/panel.png";
        standin::set_picture_output({latest, folder + "/frames", view});
        light_a_few_pixels();
        // The capture spans the delay alone. The pause is what turns the pixels sent so far into a
        // frame, so the pictures are written and announced inside that call.
        testing::internal::CaptureStderr();
        delay(3000);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "lcdsim: the panel's glass is shown in " + latest +
                           "\nlcdsim: every frame of the panel's glass is written to " + folder +
                           "/frames/frame-0001.png\n");
        EXPECT_FALSE(fs::exists(latest + ".tmp"));

        // The files are compared with the glass in the same view. The single pixels checked
        // further down guard against the glass and the file being wrong in the same way.
        const standin::Picture glass = standin::glass(view);
        for (const std::string &path : {latest, folder + "/frames/frame-0001.png"}) {
            RgbImage image;
            std::string error;
            ASSERT_TRUE(read_png(path, image, error)) << error;
            EXPECT_EQ(image.width, glass.width);
            EXPECT_EQ(image.height, glass.height);
            EXPECT_TRUE(image.rgb == glass.rgb) << path << " differs from the glass";
        }
        // Bit replication: 0xF800 is full red, 0x0841 an even 8 in each.
        RgbImage image;
        std::string error;
        ASSERT_TRUE(read_png(latest, image, error));
        const bool canvas = view == View::Canvas;
        EXPECT_EQ(image.width, canvas ? 320 : 240);
        // The canvas is the native picture turned by a quarter: memory (col, row) lands on canvas
        // (319 - row, col). So red from (0, 0) is found at (319, 0), grey from (239, 0) at (319,
        // 239) and blue from (0, 319) at (0, 0).
        EXPECT_EQ(rgb_at(image, canvas ? 319 : 0, 0), (std::vector<uint8_t>{255, 0, 0}));
        EXPECT_EQ(rgb_at(image, canvas ? 319 : 239, canvas ? 239 : 0), (std::vector<uint8_t>{8, 8, 8}));
        EXPECT_EQ(rgb_at(image, 0, canvas ? 0 : 319), (std::vector<uint8_t>{0, 0, 255}));
        EXPECT_EQ(rgb_at(image, 5, 5), (std::vector<uint8_t>{0, 0, 0}));
    }
}

// Colour number j of a picture's first 1024, apart in their RGB565 bits.
uint8_t spread(size_t j, int channel)
{
    // Red takes the low five bits of j and green the bits above them, each moved up to where
    // RGB565 keeps it. Number 33 gives red 8 and green 4, number 256 gives red 0 and green 32.
    // Blue stays 0, and no two numbers below 1024 share a colour.
    return uint8_t(channel == 0 ? (j & 31) << 3 : channel == 1 ? (j >> 5) << 2 : 0);
}

// Pictures of few colours are written with a palette, others as RGB; each
// must read back byte for byte.
TEST_F(Files, EveryPictureReadsBackExactlyWhateverItsColours)
{
    if (!png_available())
        GTEST_SKIP() << "the stand-in writes pictures only with libpng (Debian package libpng-dev)";
    const std::string folder = fresh_directory("any_colours");
    struct Case {
        const char *name;
        // A plain function pointer is enough because the lambdas in the table capture nothing. It
        // returns channel c (0 red, 1 green, 2 blue) of the pixel with the given index.
        uint8_t (*channel)(size_t pixel, int c);
        bool paletted;  // the file then holds about one byte a pixel
    };
    // The rows with 256 and 257 colours stand on either side of what a one-byte palette index can
    // number. "alike in RGB565" has just two colours, red 0 and red 1, which become equal once cut
    // to five bits. It is expected in the larger form, and the difference must survive the round
    // trip.
    const Case cases[] = {
        {"two colours", [](size_t i, int c) { return uint8_t(i % 7 == 0 ? 0xFF : c * 40); }, true},
        {"256 colours", [](size_t i, int c) { return spread(i % 256, c); }, true},
        {"257 colours", [](size_t i, int c) { return spread(i % 257, c); }, false},
        {"alike in RGB565", [](size_t i, int c) { return uint8_t(c == 0 ? i % 2 : 0); }, false},
        {"every RGB565 colour", [](size_t i, int c) { return uint8_t(i * (c + 3) >> c); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standin::Picture picture;
        picture.width = 320;
        picture.height = 240;
        picture.rgb.resize(320 * 240 * 3);
        for (size_t i = 0; i < 320 * 240; ++i)
            for (int k = 0; k < 3; ++k)
                picture.rgb[3 * i + size_t(k)] = c.channel(i, k);
        const std::string path = folder + "/picture.png";
        std::string error;
        ASSERT_TRUE(standin::write_png(path, picture, error)) << error;
        RgbImage image;
        ASSERT_TRUE(read_png(path, image, error)) << error;
        EXPECT_EQ(image.width, 320);
        EXPECT_EQ(image.height, 240);
        EXPECT_TRUE(image.rgb == picture.rgb);
        // The limit of 153600 bytes lies between one byte a pixel (76800) and three (230400), so
        // the file's size tells which form was written. This works only while the pixels are
        // stored nearly uncompressed: the two-colour RGB row would otherwise shrink below the
        // limit.
        EXPECT_EQ(fs::file_size(path) < 320 * 240 * 2, c.paletted) << fs::file_size(path);
    }
}

TEST_F(Files, EveryFrameIsNumberedInTheFolder)
{
    if (!png_available())
        GTEST_SKIP() << "the stand-in writes pictures only with libpng (Debian package libpng-dev)";
    const std::string folder = fresh_directory("frames");
    standin::set_picture_output({"", folder, View::Native});
    light_a_few_pixels();
    testing::internal::CaptureStderr();
    // The first pause shows the lit pixels as frame 1. The second finds the glass unchanged and
    // must not use up a number, so the change made after it becomes frame 2 and not frame 3.
    delay(1);
    delay(1);  // no change: no frame
    // Command 0x20 turns inversion off, which changes the whole glass without any pixel being
    // written. A pixel that was black, such as (5, 5), then reads as white in the second frame.
    panel_send(false, {0x20});
    delay(1);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(folder + "/frame-0001.png"));
    EXPECT_TRUE(fs::exists(folder + "/frame-0002.png"));
    EXPECT_FALSE(fs::exists(folder + "/frame-0003.png"));
    RgbImage inverted;
    std::string error;
    ASSERT_TRUE(read_png(folder + "/frame-0002.png", inverted, error)) << error;
    EXPECT_EQ(rgb_at(inverted, 5, 5), (std::vector<uint8_t>{255, 255, 255})) << "inversion off";
}

TEST_F(Files, TheRecordFileReadsBackAsTheCallsWereMade)
{
    const std::string path = fresh_directory("record") + "/calls.txt";
    // Starting from the current settings changes only the two record fields. The same copy is
    // applied again later to end the file.
    standin::Settings settings = standin::current_settings();
    settings.record = path;
    // The limit is set below the number of calls the test makes, so the file must keep the first
    // 40 and only count the rest.
    settings.record_limit = 40;
    standin::apply_settings(settings);
    // The record in memory is switched on as well. It is not cut at 40, which makes it the full
    // list that the file is checked against.
    standin::record_on();
    light_a_few_pixels();
    delay(100);
    softPwmWrite(BL, 0);
    const std::vector<Event> made = standin::record();
    // This must stop the test and not just fail it: with 40 calls or fewer the limit would go
    // untried, and the unsigned subtraction below could wrap round.
    ASSERT_GT(made.size(), 40u);
    // Applying other settings ends the file as an exit would.
    settings.record.clear();
    standin::apply_settings(settings);

    const standin::RecordFile file = standin::read_record_file(path);
    EXPECT_TRUE(file.complete);
    ASSERT_EQ(file.events.size(), 40u);
    EXPECT_EQ(file.dropped, made.size() - 40);
    // The calls are compared as text, so a failure prints both lines in the form the file uses.
    for (std::size_t i = 0; i < 40; ++i)
        EXPECT_EQ(standin::format_event(file.events[i]), standin::format_event(made[i])) << "call " << i;
    EXPECT_EQ(standin::read_record(path).size(), 40u);
}

// A blank event for the format tests, which then set only the fields their line shows. The values
// follow the order of Event's members, so a change to that order has to be carried over here.
Event event_of(Call call) { return Event{call, -1, 0, 0, -1, 0, false, false, false, {}}; }

TEST(RecordFormat, EachCallHasOneExactLine)
{
    // The chip select is left false on purpose, to show that a low line is written out as cs=0 and
    // not left out. The bytes are expected as upper-case hex pairs without gaps: 00, AB, FF become
    // 00ABFF.
    Event transfer = event_of(Call::Transfer);
    transfer.channel = 0;
    transfer.dc = true;
    transfer.rst = true;
    transfer.result = 3;
    transfer.bytes = {0x00, 0xAB, 0xFF};
    Event write = event_of(Call::DigitalWrite);
    write.pin = 10;
    write.value = 1;
    Event pwm = event_of(Call::PwmCreate);
    pwm.pin = 5;
    pwm.range = 100;
    const struct {
        Event event;
        const char *line;
    } cases[] = {
        {transfer, "transfer channel=0 cs=0 dc=1 rst=1 result=3 bytes=00ABFF"},
        {write, "write pin=10 level=1"},
        {pwm, "pwmcreate pin=5 value=0 range=100 result=0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(standin::format_event(c.event), c.line);
        // Parsing the line and formatting it again must give the same text, which shows that the
        // parser loses none of the fields that are written.
        EXPECT_EQ(standin::format_event(standin::parse_event(c.line)), c.line);
    }
}

TEST(RecordFormat, AnythingElseIsRefusedWithItsReason)
{
    // Each line breaks one rule of the format: upper-case hex, two digits to a byte, levels of 0
    // or 1 only, fields in fixed order, none missing, none extra, numbers made of digits and
    // within range, and a known call name.
    const char *bad[] = {
        "",
        "transfer channel=0 cs=0 dc=1 rst=1 result=3 bytes=00ab",
        "transfer channel=0 cs=0 dc=1 rst=1 result=3 bytes=0AB",
        "transfer channel=0 cs=2 dc=1 rst=1 result=3 bytes=00",
        "transfer channel=0 dc=1 cs=0 rst=1 result=3 bytes=00",
        "write pin=10",
        "write pin=10 level=1 extra=2",
        "write pin=ten level=1",
        "write pin=99999999999 level=1",
        "blink pin=10",
    };
    for (const char *line : bad)
        EXPECT_THROW(standin::parse_event(line), std::runtime_error) << line;

    const std::string path = fresh_directory("bad_record") + "/calls.txt";
    const struct {
        const char *text;
        const char *message;
    } files[] = {
        {"delay ms=1\n", "calls.txt:1: the first line is not \"lcdsim-record 1\""},
        {"lcdsim-record 1\ndelay ms=1\nend kept=2 dropped=0\n", "calls.txt:3: the end line counts 2 calls"},
        {"lcdsim-record 1\nend kept=0 dropped=0\ndelay ms=1\n", "calls.txt:3: a line after the end line"},
        {"lcdsim-record 1\ndelay ms=x\n", "calls.txt:2: not a number"},
    };
    for (const auto &f : files) {
        // The stream is a temporary, so it is closed, and its text written out, before the file is
        // read. Opening it also cuts the file to nothing, which lets every case reuse one path.
        std::ofstream(path) << f.text;
        try {
            standin::read_record_file(path);
            ADD_FAILURE() << f.text << " was read";
        } catch (const std::runtime_error &error) {
            // Only a part of the message is looked for, since the path before calls.txt depends on
            // where the scratch folder lies.
            EXPECT_NE(std::string(error.what()).find(f.message), std::string::npos) << error.what();
        }
    }
    // A file without its end line can still be read. It is only marked as not complete, unlike a
    // wrong end line, which is refused, or a missing file, which throws.
    std::ofstream(path) << "lcdsim-record 1\ndelay ms=1\n";
    EXPECT_FALSE(standin::read_record_file(path).complete) << "no end line: the program did not end normally";
    EXPECT_THROW(standin::read_record_file(path + ".none"), std::runtime_error);
}

// One row of the table: the environment as NAME=value strings, a check of the resulting settings,
// how many problems are expected, and whether the program must be stopped before it starts.
struct SettingCase {
    std::vector<std::string> environment;
    bool (*check)(const standin::Settings &);
    std::size_t problems;
    bool stops;  // a value not understood that is more than a look
};

TEST(Settings, EachIsReadFromItsVariable)
{
    using S = standin::Settings;
    // A value that is not understood leaves the default in place and adds a problem. It also stops
    // the program, except for the view and for unknown names: LCDSIM_VIEW=sideways gives one
    // problem and runs on. In a list the known words still count, so "transfer,spi" sets the
    // transfer failure and reports spi. Names without the LCDSIM_ or LCD_PANEL form, such as PATH,
    // are passed over. Rows whose check just returns true test only the problem count and the
    // stop.
    const SettingCase cases[] = {
        {{}, [](const S &s) { return s.png == "panel.png" && s.frames.empty() && s.view == View::Canvas &&
                                     !s.virtual_time && !s.paced_wire && s.stop_after == 0 && s.record.empty() &&
                                     s.record_limit == 100000 && !s.fail_setup && !s.fail_transfers; }, 0, false},
        {{"LCDSIM_PNG=off"}, [](const S &s) { return s.png.empty(); }, 0, false},
        {{"LCDSIM_PNG=a/b.png", "LCDSIM_FRAMES=shots"}, [](const S &s) { return s.png == "a/b.png" && s.frames == "shots"; }, 0, false},
        {{"LCDSIM_PNG="}, [](const S &s) { return s.png == "panel.png"; }, 1, true},
        {{"LCDSIM_VIEW=native"}, [](const S &s) { return s.view == View::Native; }, 0, false},
        {{"LCDSIM_VIEW=sideways"}, [](const S &s) { return s.view == View::Canvas; }, 1, false},
        {{"LCDSIM_VIRTUAL_TIME=1"}, [](const S &s) { return s.virtual_time; }, 0, false},
        {{"LCDSIM_VIRTUAL_TIME=yes"}, [](const S &s) { return !s.virtual_time; }, 1, true},
        {{"LCDSIM_PACE=1"}, [](const S &s) { return s.paced_wire; }, 0, false},
        {{"LCDSIM_PACE=on"}, [](const S &s) { return !s.paced_wire; }, 1, true},
        {{"LCDSIM_STOP_AFTER=3"}, [](const S &s) { return s.stop_after == 3; }, 0, false},
        {{"LCDSIM_STOP_AFTER=-3"}, [](const S &s) { return s.stop_after == 0; }, 1, true},
        {{"LCDSIM_RECORD=calls.txt", "LCDSIM_RECORD_LIMIT=7"}, [](const S &s) { return s.record == "calls.txt" && s.record_limit == 7; }, 0, false},
        {{"LCDSIM_RECORD_LIMIT=lots"}, [](const S &s) { return s.record_limit == 100000; }, 1, true},
        {{"LCDSIM_FAIL=setup,transfer"}, [](const S &s) { return s.fail_setup && s.fail_transfers; }, 0, false},
        {{"LCDSIM_FAIL=transfer,spi"}, [](const S &s) { return !s.fail_setup && s.fail_transfers; }, 1, true},
        {{"LCDSIM_FAIL=setup-exit,spi-open"}, [](const S &s) { return !s.fail_setup && s.fail_setup_exit && s.fail_spi_open; }, 0, false},
        {{"LCDSIM_CHIP_SELECT=transfer"}, [](const S &s) { return s.cs_follows_transfer; }, 0, false},
        {{"LCDSIM_CHIP_SELECT=kernel"}, [](const S &s) { return !s.cs_follows_transfer; }, 1, true},
        {{"LCDSIM_COLOUR=red", "PATH=/bin", "LCDSIM_VIEW"}, [](const S &s) { return s.view == View::Canvas; }, 2, false},
        {{"LCDSIM_MODULE=st7789-240x320", "LCDSIM_MODULE_CE1=st7789-240x320"}, [](const S &s) {
             return s.modules[0].name == "st7789-240x320" && s.modules[1].name == "st7789-240x320"; }, 0, false},
        {{"LCD_PANEL=st7789-240x320"}, [](const S &s) { return s.modules[1].name == "st7789-240x320"; }, 0, false},
        {{"LCD_PANEL="}, [](const S &s) { return s.modules[0].name == "st7789-240x320"; }, 0, false},
        {{"LCDSIM_MODULE=nope"}, [](const S &s) { return s.modules[0].name == "st7789-240x320"; }, 1, true},
        {{"LCD_PANEL=nope", "LCDSIM_MODULE=st7789-240x320"}, [](const S &) { return true; }, 1, true},
        {{"LCDSIM_MODULE_FILE=module.txt"}, [](const S &) { return true; }, 1, true},
        {{"LCDSIM_MODULE_FILE_CE1=module.txt"}, [](const S &) { return true; }, 1, true},
    };
    for (const SettingCase &c : cases) {
        SCOPED_TRACE(c.environment.empty() ? "defaults" : c.environment[0]);
        testing::internal::CaptureStderr();
        // The environment is handed in as a list, so the cases need not change the process's own
        // variables and cannot affect each other.
        const standin::Settings s = standin::parse_settings(c.environment);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(c.check(s));
        EXPECT_EQ(s.problems.size(), c.problems);
        EXPECT_EQ(s.stop_before_start, c.stops);
        // Problems are both kept in the settings and printed, each as a line of its own after
        // "lcdsim: ".
        for (const std::string &p : s.problems)
            EXPECT_NE(err.find("lcdsim: " + p + "\n"), std::string::npos) << err;
    }
}

TEST(Settings, UnknownNamesAndBadValuesAreNamed)
{
    testing::internal::CaptureStderr();
    const standin::Settings s = standin::parse_settings({"LCDSIM_COLOUR=red", "LCDSIM_STOP_AFTER=x"});
    testing::internal::GetCapturedStderr();
    // The size is asserted first because the next lines index both entries. They are expected in
    // the order of the environment.
    ASSERT_EQ(s.problems.size(), 2u);
    EXPECT_EQ(s.problems[0], "unknown setting LCDSIM_COLOUR, ignored");
    EXPECT_EQ(s.problems[1], "LCDSIM_STOP_AFTER=x is not understood: the program is stopped before it starts");
    EXPECT_TRUE(s.stop_before_start);
}

// Stopping ends the process from inside delay with status 0, after the
// frame's picture is written and with the record file ended.
TEST(StopAfter, ExitsWithStatusZeroAfterTheFramesPicture)
{
    // Under qemu-user the test program cannot run itself again.
    GTEST_FLAG_SET(death_test_style, std::getenv("LCD_TEST_EMULATOR") ? "fast" : "threadsafe");
    // In the threadsafe style the child process runs this test again from its beginning, so this
    // line runs there too. It has to give the same path in both processes, as the parent reads
    // what the child wrote.
    const std::string folder = fresh_directory("stop");
    // The block runs in a child process, so its settings and its exit do not touch this one. The
    // first delay shows frame 1, command 0x20 changes the glass, and the second delay shows frame
    // 2 and does not return.
    EXPECT_EXIT(
        {
            standin::reset();
            standin::Settings s = standin::current_settings();
            s.png = folder + "/panel.png";
            s.record = folder + "/calls.txt";
            s.stop_after = 2;
            standin::apply_settings(s);
            light_a_few_pixels();
            delay(10);
            panel_send(false, {0x20});
            delay(10);
        },
        testing::ExitedWithCode(0), "stopped after frame 2, as LCDSIM_STOP_AFTER asks");
    // The picture is there exactly when the build can write PNG files. Stopping and the record are
    // tested in either case.
    EXPECT_EQ(fs::exists(folder + "/panel.png"), png_available());
    const standin::RecordFile record = standin::read_record_file(folder + "/calls.txt");
    EXPECT_TRUE(record.complete);
    ASSERT_FALSE(record.events.empty());
    // The pause that ended the program must itself be in the record, as its last call.
    EXPECT_EQ(record.events.back().call, Call::Delay);
}

}  // namespace
