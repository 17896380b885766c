// The built demo on the stand-in board, run as a person would run it, with
// virtual time: what it prints, what the glass shows after every push, and
// the rhythm of its holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/standin.h"
#include "support/demo_run.h"
#include "support/golden.h"
#include "support/png_io.h"
#include "support/program.h"

namespace {

// Two cycles: four pushes, each held once.
standin::RecordFile record_of(const DemoRun &demo) { return standin::read_record_file(demo.record_file); }

TEST(Demo, ShowsTheSceneThenThePictureEveryCycle)
{
    const DemoRun demo = run_demo("with-picture", {}, true);
    EXPECT_EQ(demo.run.exit_status, 0) << demo.run.err;
    EXPECT_EQ(demo.run.out, DEMO_START + repeated(DEMO_SCENE + DEMO_PICTURE, 2));
    for (int n : {1, 3})
        expect_run_frame(demo.dir, n, "scene.png");
    for (int n : {2, 4})
        expect_run_frame(demo.dir, n, "picture.png");
    EXPECT_EQ(pauses_of(record_of(demo).events), DEMO_TWO_CYCLE_PAUSES);
}

TEST(Demo, WithoutThePictureKeepsItsRhythmAndShowsTheSceneAgain)
{
    const DemoRun demo = run_demo("without-picture", {}, false);
    EXPECT_EQ(demo.run.exit_status, 0) << demo.run.err;
    EXPECT_EQ(demo.run.out, DEMO_START + repeated(DEMO_SCENE + DEMO_NO_PICTURE, 2));
    for (int n = 1; n <= 4; ++n)
        expect_run_frame(demo.dir, n, "scene.png");
    EXPECT_EQ(pauses_of(record_of(demo).events), DEMO_TWO_CYCLE_PAUSES);
}

// Every push is one window over the whole panel and 320 rows of 480 bytes,
// and the power-up went before the first.
TEST(Demo, EveryPushIsTheWholeBufferRowByRow)
{
    const DemoRun demo = run_demo("pushes", {}, true);
    int commands = 0, rows = 0, pushes = 0;
    const standin::RecordFile record = record_of(demo);
    for (const standin::Event &e : record.events) {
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
