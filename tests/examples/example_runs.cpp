// The examples, each run as a separate program on the stand-in with virtual
// time: their frames against their golden ones (examples/*/golden), the
// lines they print, and what they refuse.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/golden.h"
#include "support/png_io.h"
#include "support/peak_memory.h"
#include "support/program.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

const std::string EXAMPLES = LCD_SOURCE_DIR "/examples";

std::string program(const std::string &example)
{
    return std::string(LCD_EXAMPLE_PROGRAMS) + "/example_" + example;
}

ProgramRun run_example(const std::string &example, const std::string &folder, int frames,
                       const std::vector<std::string> &args,
                       const std::vector<std::pair<std::string, std::string>> &more_env = {})
{
    std::vector<std::pair<std::string, std::string>> env = {{"LCDSIM_VIRTUAL_TIME", "1"},
                                                            {"LCDSIM_STOP_AFTER", std::to_string(frames)},
                                                            {"LCDSIM_PNG", "off"},
                                                            {"LCDSIM_FRAMES", "frames"}};
    env.insert(env.end(), more_env.begin(), more_env.end());
    return run_program(program(example), folder, env, args);
}

std::string frame_name(int number)
{
    char name[32];
    snprintf(name, sizeof name, "frame-%04d.png", number);
    return name;
}

// Its lines as its golden output has them, and exactly its golden frames.
void expect_golden_run(const std::string &example, const std::string &folder, int frames,
                       const ProgramRun &run)
{
    const std::string golden = EXAMPLES + "/" + example + "/golden/";
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, read_file(golden + "output.txt"));
    if (!png_available())
        return;  // a build without libpng writes no frames
    for (int number = 1; number <= frames; ++number) {
        SCOPED_TRACE(frame_name(number));
        RgbImage actual, expected;
        std::string error;
        ASSERT_TRUE(read_png(folder + "/frames/" + frame_name(number), actual, error)) << error;
        ASSERT_TRUE(read_png(golden + frame_name(number), expected, error)) << error;
        EXPECT_EQ(picture_difference(actual, expected, golden + frame_name(number), folder,
                                     example + "-" + std::to_string(number)),
                  "");
    }
    EXPECT_FALSE(fs::exists(folder + "/frames/" + frame_name(frames + 1)));
}

TEST(Examples, HelloShowsItsGreeting)
{
    const std::string folder = scratch_folder();
    expect_golden_run("hello", folder, 1, run_example("hello", folder, 1, {}));
}

// The menu moved by the keys and chosen by the press and by a tap, as
// its scripted session plays them on the stand-in; the Python menu's
// frames are held against the same golden ones.
TEST(Examples, MenuFollowsItsScriptedSession)
{
    if (!LCD_EXAMPLES_TEXT)
        GTEST_SKIP() << "this build has no text in installed fonts (Debian packages libfreetype-dev "
                        "libharfbuzz-dev libfontconfig-dev)";
    const std::string folder = scratch_folder();
    expect_golden_run("menu", folder, 6,
                      run_example("menu", folder, 6, {}, {{"LCDSIM_INPUT", EXAMPLES + "/menu/session.txt"}}));
}

// The C++ face's example; the Python one's frames are held against the
// same golden ones (python/tests/test_examples.py).
TEST(Examples, FaceCppShowsItsGreetingAndItsBand)
{
    if (!LCD_EXAMPLES_TEXT)
        GTEST_SKIP() << "this build has no text in installed fonts (Debian packages libfreetype-dev "
                        "libharfbuzz-dev libfontconfig-dev)";
    const std::string folder = scratch_folder();
    expect_golden_run("face_cpp", folder, 2, run_example("face_cpp", folder, 2, {}));
}

// A clock on chip select 0 and a meter on chip select 1 from two threads:
// each module's first frames are its golden ones in every run, whichever
// thread runs first. The clock may push a frame or two more before the
// board stops the program for the meter's third.
TEST(Examples, TwoPanelsShowTheirGoldenFramesFromTwoThreads)
{
    if (!png_available())
        GTEST_SKIP() << "no libpng in this build (Debian package libpng-dev): no frames";
    const std::string folder = scratch_folder();
    const ProgramRun run = run_example("two_panels", folder, 3, {"2026-12-31T23:59:58"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string golden = EXAMPLES + "/two_panels/golden/";
    EXPECT_EQ(run.out, read_file(golden + "output.txt"));
    const struct {
        const char *frames, *golden;
    } modules[] = {{"/frames/", ""}, {"/frames-ce1/", "ce1/"}};
    for (const auto &m : modules)
        for (int number = 1; number <= 3; ++number) {
            SCOPED_TRACE(std::string(m.frames) + frame_name(number));
            RgbImage actual, expected;
            std::string error;
            ASSERT_TRUE(read_png(folder + m.frames + frame_name(number), actual, error)) << error;
            const std::string want = golden + m.golden + frame_name(number);
            ASSERT_TRUE(read_png(want, expected, error)) << error;
            EXPECT_EQ(picture_difference(actual, expected, want, folder, "two-panels"), "");
        }
}

// From the last second of a year: the seconds ring starts again, and the
// weekday and the date turn with the year.
TEST(Examples, ClockCountsOnFromTheGivenTime)
{
    const std::string folder = scratch_folder();
    expect_golden_run("clock", folder, 3,
                      run_example("clock", folder, 3, {"2026-12-31T23:59:59"}));
}

const std::string METER_PROC = EXAMPLES + "/meter/proc";
const std::vector<std::string> METER_RUN = {"--proc", METER_PROC, "--start", "2026-12-31T23:59:59"};

std::vector<std::string> meter_args(const std::vector<std::string> &more)
{
    std::vector<std::string> args = METER_RUN;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Twelve ticks of four cores, from the last second of a year: the time
// turns at tick 11, the graph takes its first second at tick 10. Tick 3
// reads as tick 2 did, changes nothing, sends nothing and makes no frame:
// eleven frames.
TEST(Examples, MeterShowsItsTicksAndNoFrameForATickThatChangedNothing)
{
    const std::string folder = scratch_folder();
    expect_golden_run("meter", folder, 11, run_example("meter", folder, 11, METER_RUN));
}

// LCDSIM_STOP_AFTER counts the frames that were sent: the third is tick 4's
// with Display_changes, tick 3's (tick 2's glass again) when every tick is
// pushed whole.
TEST(Examples, MeterFramesCountOnlyThePushesThatSentPixels)
{
    if (!png_available())
        GTEST_SKIP() << "no libpng in this build (Debian package libpng-dev): no frames";
    const std::string golden = EXAMPLES + "/meter/golden/";
    const struct {
        std::vector<std::string> more;
        const char *third;  // the golden frame the third frame shows
    } runs[] = {{{}, "frame-0003.png"}, {{"--whole"}, "frame-0002.png"}};
    for (const auto &r : runs) {
        const std::string folder = scratch_folder();
        SCOPED_TRACE(r.more.empty() ? "Display_changes" : "--whole");
        const ProgramRun run = run_example("meter", folder, 3, meter_args(r.more));
        ASSERT_EQ(run.exit_status, 0) << run.err;
        RgbImage actual, expected;
        std::string error;
        ASSERT_TRUE(read_png(folder + "/frames/frame-0003.png", actual, error)) << error;
        ASSERT_TRUE(read_png(golden + r.third, expected, error)) << error;
        EXPECT_EQ(picture_difference(actual, expected, golden + r.third, folder, "meter-third"), "");
        EXPECT_FALSE(fs::exists(folder + "/frames/frame-0004.png"));
    }
}

// Once a second, on standard error, the frames a second and the mean bytes
// a frame of that second; the clock it asks for reaches the board. The
// frames a second depend on the machine's speed: only their form is held.
TEST(Examples, MeterSaysItsRateOnceASecondAtTheClockAskedFor)
{
    const struct {
        std::vector<std::string> more;
        const char *bytes;
        long speed;
    } runs[] = {{{}, "35169", 4000000}, {{"--whole", "--speed", "32000000"}, "153611", 32000000}};
    for (const auto &r : runs) {
        const std::string folder = scratch_folder();
        SCOPED_TRACE(r.bytes);
        const ProgramRun run = run_program(program("meter"), folder,
                                           {{"LCDSIM_VIRTUAL_TIME", "1"},
                                            {"LCDSIM_PNG", "off"},
                                            {"LCDSIM_RECORD", "record.txt"}},
                                           meter_args(r.more));
        ASSERT_EQ(run.exit_status, 0) << run.err;
        std::vector<std::string> said;
        for (const std::string &line : lines_of(run.err))
            if (line.compare(0, 7, "meter: ") == 0)
                said.push_back(line);
        ASSERT_EQ(said.size(), 1u) << run.err;
        // "meter: 9.8 frames a second, ..." with one decimal.
        unsigned whole = 0, tenth = 0;
        int end = 0;
        const std::string rest = " frames a second, " + std::string(r.bytes) + " bytes a frame";
        ASSERT_EQ(sscanf(said[0].c_str(), "meter: %u.%1u%n", &whole, &tenth, &end), 2) << said[0];
        EXPECT_EQ(said[0].substr(size_t(end)), rest) << said[0];
        const std::string setup = "spisetup channel=0 speed=" + std::to_string(r.speed) + " result=0\n";
        EXPECT_NE(read_file(folder + "/record.txt").find(setup), std::string::npos) << setup;
    }
}

// The folder in name order: two pictures, one cut short and one too large
// (both skipped, each under the loader's reason), a file that is no BMP
// (passed over), then round again.
TEST(Examples, SlideshowShowsEveryPictureItCanAndSkipsTheRest)
{
    const std::string folder = scratch_folder();
    const std::string pictures = folder + "/pictures";
    fs::copy(EXAMPLES + "/slideshow/pictures", pictures);
    const std::string picture = read_file(LCD_SOURCE_DIR "/pictures/fruits8.bmp");
    ASSERT_GT(picture.size(), 3000u);
    fs::copy_file(LCD_SOURCE_DIR "/pictures/fruits8.bmp", pictures + "/a-fruits.bmp");
    FILE *cut = fopen((pictures + "/c-cut-short.bmp").c_str(), "wb");
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(fwrite(picture.data(), 1, 3000, cut), 3000u);
    fclose(cut);
    expect_golden_run("slideshow", folder, 3, run_example("slideshow", folder, 3, {"pictures"}));
}

struct Refusal {
    const char *example;
    std::vector<std::string> args;
    int status;
    std::string err;  // the whole of standard error
};

const std::string USAGE_CLOCK = "usage: clock [YYYY-MM-DDTHH:MM:SS]   (a real date of the years 1970 to 9999)\n";
const std::string USAGE_SLIDESHOW = "usage: slideshow FOLDER [SECONDS]   (SECONDS from 1 to 86400)\n";
const std::string USAGE_METER =
    "usage: meter [--proc DIR] [--start YYYY-MM-DDTHH:MM:SS] [--speed HZ] [--whole]\n";

TEST(Examples, RefuseWhatTheyCannotShowWithTheirStatusAndLine)
{
    const std::vector<Refusal> refusals = {
        {"meter", {"--proc"}, 2, USAGE_METER},
        {"meter", {"--start", "2026-02-30T00:00:00"}, 2, USAGE_METER},
        {"meter", {"--start", "1969-12-31T23:59:59"}, 2, USAGE_METER},
        {"meter", {"--start", "2026-12-31T23:59:59Z"}, 2, USAGE_METER},
        {"meter", {"--speed", "0"}, 2, USAGE_METER},
        {"meter", {"--speed", "2147483648"}, 2, USAGE_METER},
        {"meter", {"--speed", "4MHz"}, 2, USAGE_METER},
        {"meter", {"--speed", "-1"}, 2, USAGE_METER},
        {"meter", {"extra"}, 2, USAGE_METER},
        {"meter", {"--proc", "missing"}, 1, "meter: cannot read missing/stat.1: No such file or directory\n"},
        {"meter", {"--proc", "empty"}, 1, "meter: cannot read empty/stat.1: No such file or directory\n"},
        {"meter", {"--proc", "two\nlines"}, 1, "meter: cannot read two\\nlines/stat.1: No such file or directory\n"},
        {"meter", {"--proc", "device"}, 1, "meter: cannot read device/stat.1: not a regular file\n"},
        {"meter", {"--proc", "fifo"}, 1, "meter: cannot read fifo/stat.1: not a regular file\n"},
        // Exactly YYYY-MM-DDTHH:MM:SS, digits where the form has them.
        {"clock", {" 2026-1-1T0:0:0"}, 2, USAGE_CLOCK},
        {"clock", {"-999-01-01T00:00:00"}, 2, USAGE_CLOCK},
        {"clock", {"+026-12-31T23:59:59"}, 2, USAGE_CLOCK},
        {"clock", {"2026-1-01T00:00:00"}, 2, USAGE_CLOCK},
        {"clock", {"2026-01-01T00:00:0"}, 2, USAGE_CLOCK},
        {"clock", {"2026-01-01T00:00:000"}, 2, USAGE_CLOCK},
        {"clock", {"2026-12-31 23:59:59"}, 2, USAGE_CLOCK},
        {"clock", {"2026-12-31T23:59:59Z"}, 2, USAGE_CLOCK},
        {"clock", {"2026-12-31T23:59: 9"}, 2, USAGE_CLOCK},
        {"clock", {""}, 2, USAGE_CLOCK},
        {"clock", {"2026-12-31T23:59:59", "more"}, 2, USAGE_CLOCK},
        // A real date of the years 1970 to 9999, a real time of day.
        {"clock", {"1969-12-31T23:59:59"}, 2, USAGE_CLOCK},
        {"clock", {"0000-01-01T00:00:00"}, 2, USAGE_CLOCK},
        {"clock", {"2026-02-29T12:00:00"}, 2, USAGE_CLOCK},
        {"clock", {"2100-02-29T00:00:00"}, 2, USAGE_CLOCK},
        {"clock", {"2026-04-31T00:00:00"}, 2, USAGE_CLOCK},
        {"clock", {"2026-04-00T00:00:00"}, 2, USAGE_CLOCK},
        {"clock", {"2026-13-01T00:00:00"}, 2, USAGE_CLOCK},
        {"clock", {"2026-00-10T00:00:00"}, 2, USAGE_CLOCK},
        {"clock", {"2026-12-31T24:00:00"}, 2, USAGE_CLOCK},
        {"clock", {"2026-12-31T23:60:00"}, 2, USAGE_CLOCK},
        {"clock", {"2026-12-31T23:59:60"}, 2, USAGE_CLOCK},
        // Seconds in decimal digits alone, 1 to 86400.
        {"slideshow", {}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", " 5"}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", "+5"}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", "5 "}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", "-1"}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", "0"}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", "000"}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", "86401"}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", "18446744073709551621"}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", "3s"}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", "0x10"}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", ""}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty", "5", "more"}, 2, USAGE_SLIDESHOW},
        {"slideshow", {"empty"}, 1, "slideshow: no picture in empty that the loader shows\n"},
        {"slideshow", {"missing"}, 1, "slideshow: cannot read missing: No such file or directory\n"},
    };
    const std::string folder = scratch_folder();
    fs::create_directories(folder + "/empty");
    // A link to a device that never ends, and a FIFO no one writes.
    fs::create_directories(folder + "/device");
    fs::create_symlink("/dev/zero", folder + "/device/stat.1");
    fs::create_directories(folder + "/fifo");
    ASSERT_EQ(mkfifo((folder + "/fifo/stat.1").c_str(), 0600), 0);
    for (const Refusal &refusal : refusals) {
        std::string command = refusal.example;
        for (const std::string &arg : refusal.args)
            command += " '" + arg + "'";
        SCOPED_TRACE(command);
        const ProgramRun run = run_example(refusal.example, folder, 1, refusal.args);
        EXPECT_EQ(run.exit_status, refusal.status);
        EXPECT_EQ(run.err, refusal.err);
        EXPECT_FALSE(fs::exists(folder + "/frames/" + frame_name(1))) << "a refused run showed a frame";
    }
}

// The meter reads 64 KiB of a file: a cpu line past them is not seen, and
// a file of 500 MB costs no more than one of a few lines (a sparse file:
// its lines, then a hole).
TEST(Examples, MeterReadsAtMost64KiBOfAFile)
{
    constexpr uint64_t BOUND = 48 * MIB;  // before: the whole file kept, twice over
    const std::string folder = scratch_folder();
    const std::string stat = read_file(METER_PROC + "/stat.1");
    ASSERT_FALSE(stat.empty());
    fs::create_directories(folder + "/late");
    fs::copy_file(METER_PROC + "/meminfo.1", folder + "/late/meminfo.1");
    std::ofstream(folder + "/late/stat.1") << std::string(64 * 1024, '#') << "\n" << stat;
    const ProgramRun late = run_example("meter", folder, 1, {"--proc", "late"});
    EXPECT_EQ(late.exit_status, 1);
    EXPECT_EQ(late.err, "meter: late/stat.1 has no cpu line\n");

    fs::create_directories(folder + "/big");
    fs::copy_file(METER_PROC + "/meminfo.1", folder + "/big/meminfo.1");
    std::ofstream(folder + "/big/stat.1") << stat;
    fs::resize_file(folder + "/big/stat.1", 500 * 1000 * 1000);
    const ProgramRun big = run_example("meter", folder, 1, {"--proc", "big"});
    EXPECT_EQ(big.exit_status, 0) << big.err;
    if (measured_memory_is_the_programs()) {
        EXPECT_LE(big.peak_bytes, BOUND);
    }
}

// What they take runs: status 0, and a frame on the glass.
TEST(Examples, TakeEveryArgumentOfTheirForm)
{
    const std::vector<std::pair<const char *, std::vector<std::string>>> accepted = {
        {"clock", {"1970-01-01T00:00:00"}}, {"clock", {"9999-12-31T23:59:59"}},
        {"clock", {"2024-02-29T12:00:00"}}, {"clock", {"2000-02-29T00:00:00"}},
        {"clock", {"2026-04-30T23:59:59"}}, {"slideshow", {"pictures", "1"}},
        {"slideshow", {"pictures", "86400"}}, {"slideshow", {"pictures", "0005"}},
        {"meter", {"--proc", METER_PROC, "--start", "1970-01-01T00:00:00"}},
        {"meter", {"--proc", METER_PROC, "--start", "9999-12-31T23:59:59", "--speed", "62500001"}},
        {"meter", {"--proc", METER_PROC, "--speed", "1", "--whole"}},
    };
    for (const auto &[example, args] : accepted) {
        SCOPED_TRACE(std::string(example) + " " + args[0]);
        const std::string folder = fresh_directory(std::string(example) + "-" + args.back());
        fs::create_directory(folder + "/pictures");
        fs::copy_file(LCD_SOURCE_DIR "/pictures/fruits8.bmp", folder + "/pictures/fruits8.bmp");
        const ProgramRun run = run_example(example, folder, 1, args);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.err.find("usage"), std::string::npos) << run.err;
        if (png_available()) {
            EXPECT_TRUE(fs::exists(folder + "/frames/" + frame_name(1)));
        }
    }
}

// The clock's calendar, one second after another: into a leap day as
// tests/examples/golden/clock-2024-02-29.png shows it (Thursday), and in
// pairs that show the same glass, one at its second frame, the other at
// its first.
TEST(Examples, ClockCountsOverMonthsYearsAndLeapDays)
{
    if (!png_available())
        GTEST_SKIP() << "the stand-in writes frames only with libpng (Debian package libpng-dev)";
    {
        const std::string folder = fresh_directory("into-a-leap-day");
        ASSERT_EQ(run_example("clock", folder, 2, {"2024-02-28T23:59:59"}).exit_status, 0);
        const std::string golden = LCD_SOURCE_DIR "/tests/examples/golden/clock-2024-02-29.png";
        RgbImage actual, expected;
        std::string error;
        ASSERT_TRUE(read_png(folder + "/frames/" + frame_name(2), actual, error)) << error;
        ASSERT_TRUE(read_png(golden, expected, error)) << error;
        EXPECT_EQ(picture_difference(actual, expected, golden, folder, "clock-leap-day"), "");
    }
    const std::pair<const char *, const char *> next_seconds[] = {
        {"2100-02-28T23:59:59", "2100-03-01T00:00:00"},  // no leap day in a century year
        {"2000-02-28T23:59:59", "2000-02-29T00:00:00"},  // but in every 400th
        {"2024-02-29T23:59:59", "2024-03-01T00:00:00"},
        {"2038-01-19T03:14:07", "2038-01-19T03:14:08"},  // past a 32-bit time_t
        {"9999-12-31T23:59:58", "9999-12-31T23:59:59"},
    };
    for (const auto &[before, after] : next_seconds) {
        SCOPED_TRACE(before);
        const std::string first = fresh_directory(std::string("from-") + before);
        const std::string second = fresh_directory(std::string("at-") + after);
        ASSERT_EQ(run_example("clock", first, 2, {before}).exit_status, 0);
        ASSERT_EQ(run_example("clock", second, 1, {after}).exit_status, 0);
        RgbImage counted, given;
        std::string error;
        ASSERT_TRUE(read_png(first + "/frames/" + frame_name(2), counted, error)) << error;
        ASSERT_TRUE(read_png(second + "/frames/" + frame_name(1), given, error)) << error;
        EXPECT_EQ(picture_difference(counted, given, second + "/frames/" + frame_name(1), first,
                                     std::string("clock-") + before),
                  "");
    }
}

}  // namespace
