// The built demo on the stand-in board, run as a person would run it, with
// virtual time: what it prints, what the glass shows after every push, and
// the rhythm of its holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "standin/standin.h"
#include "support/demo_run.h"
#include "support/golden.h"
#include "support/png_io.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

struct DemoRun {
    std::string dir;
    ProgramRun run;
    standin::RecordFile record;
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

TEST(Demo, ShowsTheSceneThenThePictureEveryCycle)
{
    DemoRun demo = run_demo("with-picture", true);
    EXPECT_EQ(demo.run.exit_status, 0) << demo.run.err;
    EXPECT_EQ(demo.run.out, DEMO_START + repeated(DEMO_SCENE + DEMO_PICTURE, 2));
    for (int n : {1, 3})
        expect_run_frame(demo.dir, n, "scene.png");
    for (int n : {2, 4})
        expect_run_frame(demo.dir, n, "picture.png");
    EXPECT_EQ(pauses_of(demo.record.events), DEMO_TWO_CYCLE_PAUSES);
}

TEST(Demo, WithoutThePictureKeepsItsRhythmAndShowsTheSceneAgain)
{
    DemoRun demo = run_demo("without-picture", false);
    EXPECT_EQ(demo.run.exit_status, 0) << demo.run.err;
    EXPECT_EQ(demo.run.out, DEMO_START + repeated(DEMO_SCENE + DEMO_NO_PICTURE, 2));
    for (int n = 1; n <= 4; ++n)
        expect_run_frame(demo.dir, n, "scene.png");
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
