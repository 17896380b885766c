// The built demo on the stand-in board, run as a person would run it, with
// virtual time: what it prints, what the glass shows after every push, and
// the rhythm of its holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "standin/standin.h"
#include "support/demo_run.h"
#include "support/png_io.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

const std::string GOLDEN_SCENE = std::string(LCD_SOURCE_DIR) + "/tests/golden/scene.png";
const std::string GOLDEN_PICTURE = std::string(LCD_SOURCE_DIR) + "/tests/golden/picture.png";

struct DemoRun {
    std::string dir;
    ProgramRun run;
    standin::RecordFile record;

    std::string frame(int n) const
    {
        char name[32];
        snprintf(name, sizeof name, "frames/frame-%04d.png", n);
        return dir + "/" + name;
    }
};

// Two cycles: four pushes, each held once.
DemoRun run_demo(const std::string &name, bool with_picture)
{
    DemoRun demo;
    demo.dir = fresh_directory(name);
    if (with_picture)
        fs::copy_file(std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp", demo.dir + "/fruits8.bmp");
    demo.run = run_program(LCD_DEMO_PATH, demo.dir,
                           {{"LCDSIM_VIRTUAL_TIME", "1"},
                            {"LCDSIM_STOP_AFTER", "4"},
                            {"LCDSIM_PNG", "off"},
                            {"LCDSIM_FRAMES", "frames"},
                            {"LCDSIM_RECORD", "record.txt"}});
    demo.record = standin::read_record_file(demo.dir + "/record.txt");
    return demo;
}

// Compares a frame with its golden picture pixel for pixel. On a mismatch
// the frame and a difference image (differing pixels red on a dimmed copy
// of the golden one) are left beside the test's output.
void expect_frame(const std::string &frame, const std::string &golden)
{
    if (!png_available())
        return;  // no pictures without libpng; the record and the output are still checked
    RgbImage actual, expected;
    std::string error;
    ASSERT_TRUE(read_png(golden, expected, error)) << error;
    ASSERT_TRUE(read_png(frame, actual, error)) << error;
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);

    RgbImage diff = expected;
    size_t wrong = 0;
    for (size_t i = 0; i < diff.rgb.size(); i += 3) {
        const bool same = actual.rgb[i] == expected.rgb[i] && actual.rgb[i + 1] == expected.rgb[i + 1] &&
                          actual.rgb[i + 2] == expected.rgb[i + 2];
        wrong += same ? 0 : 1;
        for (int c = 0; c < 3; ++c)
            diff.rgb[i + c] = same ? uint8_t(expected.rgb[i + c] / 4 + 96) : uint8_t(c == 0 ? 255 : 0);
    }
    if (wrong == 0)
        return;
    const std::string stem = fs::path(frame).parent_path().parent_path().filename().string() + "-" +
                             fs::path(frame).stem().string();
    const std::string kept = (fs::current_path() / (stem + "-actual.png")).string();
    const std::string marked = (fs::current_path() / (stem + "-diff.png")).string();
    fs::copy_file(frame, kept, fs::copy_options::overwrite_existing);
    write_png(marked, diff, error);
    ADD_FAILURE() << wrong << " pixels differ from " << golden << "; see " << kept << " and " << marked;
}

TEST(Demo, ShowsTheSceneThenThePictureEveryCycle)
{
    DemoRun demo = run_demo("with-picture", true);
    EXPECT_EQ(demo.run.exit_status, 0) << demo.run.err;
    EXPECT_EQ(demo.run.out, DEMO_START + repeated(DEMO_SCENE + DEMO_PICTURE, 2));
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        expect_frame(demo.frame(n), GOLDEN_SCENE);
    }
    for (int n : {2, 4}) {
        SCOPED_TRACE(n);
        expect_frame(demo.frame(n), GOLDEN_PICTURE);
    }
    EXPECT_EQ(pauses_of(demo.record.events), DEMO_TWO_CYCLE_PAUSES);
}

TEST(Demo, WithoutThePictureKeepsItsRhythmAndShowsTheSceneAgain)
{
    DemoRun demo = run_demo("without-picture", false);
    EXPECT_EQ(demo.run.exit_status, 0) << demo.run.err;
    EXPECT_EQ(demo.run.out, DEMO_START + repeated(DEMO_SCENE + DEMO_NO_PICTURE, 2));
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        expect_frame(demo.frame(n), GOLDEN_SCENE);
    }
    EXPECT_EQ(pauses_of(demo.record.events), DEMO_TWO_CYCLE_PAUSES);
}

// Every push is one window over the whole panel and 320 rows of 480 bytes,
// and the power-up went before the first.
TEST(Demo, EveryPushIsTheWholeBufferRowByRow)
{
    DemoRun demo = run_demo("pushes", true);
    int commands = 0, rows = 0, pushes = 0;
    for (const standin::Event &e : demo.record.events) {
        if (e.call != standin::Call::Transfer)
            continue;
        if (e.bytes.size() == 480) {
            ++rows;
        } else if (!e.dc) {
            ++commands;
            if (e.bytes[0] == 0x2C)
                ++pushes;
        }
    }
    EXPECT_EQ(pushes, 4);
    EXPECT_EQ(rows, 4 * 320);
    EXPECT_EQ(commands, 19 + 4 * 3);
}

}  // namespace
