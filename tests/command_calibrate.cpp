// lcd2inch calibrate on the stand-in: three targets touched as the script
// says, the calibration written against the transform the test works out.
#include <gtest/gtest.h>

#include <fstream>

#include "lcd2inch/input.hpp"
#include "support/command_run.h"

namespace {

std::string script_at(const std::string &folder, const std::string &text)
{
    const std::string path = folder + "/touches.txt";
    std::ofstream(path) << text;
    return path;
}

// A screen whose readings are X = 2 x + 100, Y = 3 y + 50 of the native
// point: the calibration is x = X / 2 - 50, y = Y / 3 - 50 / 3. The
// targets of a 240 x 320 panel are (24, 32), (215, 160) and (120, 287);
// the first touch rolls from X 147 to 149, which the verb averages.
const char TOUCHES[] =
    "10000 touch 147 146 down\n10050 touch 149 146 move\n10100 touch 149 146 up\n"
    "20000 touch 530 530 down\n20100 touch 530 530 up\n"
    "30000 touch 340 911 down\n30100 touch 340 911 up\n";

TEST(CommandCalibrate, ThreeTouchesGiveTheScreensTransform)
{
    const std::string folder = fresh_directory("calibrate-script");
    const std::string script = script_at(folder, TOUCHES);
    const Command_run c = run_command_at(LCD_COMMAND_PATH, {"calibrate", "--touch", "script", "--output", "out.cal"},
                                         {{"LCDSIM_INPUT", script}});
    EXPECT_EQ(c.run.exit_status, 0) << c.run.err;
    EXPECT_EQ(command_lines(c.run.err), "lcd2inch: calibration written to out.cal\n");
    const auto calibration = lcd2inch::Calibration::read(c.folder + "/out.cal");
    ASSERT_TRUE(calibration) << calibration.error().reason;
    EXPECT_NEAR(calibration->a, 0.5, 1e-12);
    EXPECT_NEAR(calibration->b, 0, 1e-12);
    EXPECT_NEAR(calibration->c, -50, 1e-9);
    EXPECT_NEAR(calibration->d, 0, 1e-12);
    EXPECT_NEAR(calibration->e, 1.0 / 3, 1e-12);
    EXPECT_NEAR(calibration->f, -50.0 / 3, 1e-9);
}

TEST(CommandCalibrate, TargetWithoutTouchIsRefused)
{
    const std::string folder = fresh_directory("calibrate-short");
    const std::string script = script_at(folder, "3000 touch 147 146 down\n3100 touch 147 146 up\n");
    const Command_run c = run_command_at(LCD_COMMAND_PATH, {"calibrate", "--touch", "script", "--timeout", "5000"},
                                         {{"LCDSIM_INPUT", script}});
    EXPECT_EQ(c.run.exit_status, 3);
    EXPECT_EQ(command_lines(c.run.err), "lcd2inch: no touch on target 2 within 5000 ms\n");
    EXPECT_FALSE(std::ifstream(c.folder + "/touch.cal").good());
}

}  // namespace
