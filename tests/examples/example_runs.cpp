// The examples, each run as a separate program on the stand-in with virtual
// time: their frames against their golden ones (examples/*/golden), the
// lines they print, and what they refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/golden.h"
#include "support/png_io.h"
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
                       const std::vector<std::string> &args)
{
    return run_program(program(example), folder,
                       {{"LCDSIM_VIRTUAL_TIME", "1"},
                        {"LCDSIM_STOP_AFTER", std::to_string(frames)},
                        {"LCDSIM_PNG", "off"},
                        {"LCDSIM_FRAMES", "frames"}},
                       args);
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

// The C++ face's example; the Python one's frames are held against the
// same golden ones (python/tests/test_examples.py).
TEST(Examples, FaceCppShowsItsGreetingAndItsBand)
{
    const std::string folder = scratch_folder();
    expect_golden_run("face_cpp", folder, 2, run_example("face_cpp", folder, 2, {}));
}

// From the last second of a year: the seconds ring starts again, and the
// weekday and the date turn with the year.
TEST(Examples, ClockCountsOnFromTheGivenTime)
{
    const std::string folder = scratch_folder();
    expect_golden_run("clock", folder, 3,
                      run_example("clock", folder, 3, {"2026-12-31T23:59:59"}));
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
    std::string line;  // on standard error
};

TEST(Examples, RefuseWhatTheyCannotShowWithTheirStatusAndLine)
{
    const std::string usage_clock = "usage: clock [YYYY-MM-DDTHH:MM:SS]\n";
    const std::string usage_slideshow =
        "usage: slideshow FOLDER [SECONDS]   (SECONDS from 1 to 3600)\n";
    const std::vector<Refusal> refusals = {
        {"clock", {"2026-02-29T12:00:00"}, 2, usage_clock},
        {"clock", {"2026-12-31T24:00:00"}, 2, usage_clock},
        {"clock", {"2026-12-31 23:59:59"}, 2, usage_clock},
        {"clock", {"2026-12-31T23:59:59", "more"}, 2, usage_clock},
        {"slideshow", {}, 2, usage_slideshow},
        {"slideshow", {"empty", "0"}, 2, usage_slideshow},
        {"slideshow", {"empty", "3s"}, 2, usage_slideshow},
        {"slideshow", {"empty"}, 1, "slideshow: no picture in empty that the loader shows\n"},
        {"slideshow", {"missing"}, 1, "slideshow: cannot read missing: No such file or directory\n"},
    };
    const std::string folder = scratch_folder();
    fs::create_directories(folder + "/empty");
    for (const Refusal &refusal : refusals) {
        std::string command = refusal.example;
        for (const std::string &arg : refusal.args)
            command += " '" + arg + "'";
        SCOPED_TRACE(command);
        const ProgramRun run = run_example(refusal.example, folder, 1, refusal.args);
        EXPECT_EQ(run.exit_status, refusal.status);
        EXPECT_NE(run.err.find(refusal.line), std::string::npos) << run.err;
    }
}

}  // namespace
