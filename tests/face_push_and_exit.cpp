// A program of one's own that pushes and ends with no pause after it
// leaves its picture on the stand-in, said once it is written.
#include <gtest/gtest.h>

#include <string>

#include "support/png_io.h"
#include "support/program.h"
#include "support/scratch.h"

namespace {

TEST(FacePushAndExit, TheProgramsPictureIsLeft)
{
    if (!png_available())
        GTEST_SKIP() << "libpng is missing (Debian package libpng-dev): the stand-in writes no picture";
    const std::string folder = fresh_directory("push");
    const ProgramRun run = run_program(LCD_PUSH_AND_EXIT_PATH, folder,
                                       {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_PNG", "panel.png"}});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "lcdsim: the panel's glass is shown in " + folder + "/panel.png\n");
    RgbImage glass;
    std::string error;
    ASSERT_TRUE(read_png(folder + "/panel.png", glass, error)) << error;
    ASSERT_EQ(glass.width, 320);
    ASSERT_EQ(glass.height, 240);
    size_t differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool blue = x >= 10 && x < 50 && y >= 20 && y < 50;
            const uint8_t *got = &glass.rgb[(size_t(y) * 320 + size_t(x)) * 3];
            differing += got[0] != (blue ? 0 : 255) || got[1] != 0 || got[2] != (blue ? 255 : 0);
        }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
