// The command's glass as a surface that lasts, through the built program
// on the stand-in: each verb starts from the frame kept for the panel,
// clear and --fresh start afresh, a kept frame of another model is ignored
// with its line, verbs joined by '+' push once, every verb turns the same
// way, and the statuses of a board, a picture or a state folder that
// failed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "lcd_colour.h"
#include "support/command_run.h"
#include "support/png_io.h"
#include "support/program.h"
#include "support/scratch.h"

#ifdef LCD2INCH_IMAGES
#include "pictures/picture_maker.h"
#endif

namespace {

ProgramRun run(const std::string &folder, const std::vector<std::string> &arguments, const Env &extra = {})
{
    return run_command_in(LCD_COMMAND_PATH, folder, arguments, extra);
}

#ifdef LCD2INCH_IMAGES

using Expected = std::function<uint16_t(int x, int y)>;

// Every pixel of the glass (`width` x `height`, as panel.png shows it) is
// the colour RGB565 `expected` gives it.
testing::AssertionResult glass_is(const std::string &folder, int width, int height, const Expected &expected)
{
    RgbImage glass;
    std::string error;
    if (!read_png(folder + "/panel.png", glass, error))
        return testing::AssertionFailure() << error;
    if (glass.width != width || glass.height != height)
        return testing::AssertionFailure() << "glass of " << glass.width << " x " << glass.height;
    size_t differing = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Colour_Rgb want = Colour_rgb888(expected(x, y));
            const uint8_t *got = &glass.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            if (got[0] != want.r || got[1] != want.g || got[2] != want.b) {
                if (differing++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y);
            }
        }
    if (differing)
        return testing::AssertionFailure() << differing << " pixels differ, the first at " << first;
    return testing::AssertionSuccess();
}

RgbImage glass_of(const std::string &folder)
{
    RgbImage glass;
    std::string error;
    EXPECT_TRUE(read_png(folder + "/panel.png", glass, error)) << error;
    return glass;
}

bool same_glass(const RgbImage &a, const RgbImage &b)
{
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

constexpr uint16_t BLUE_565 = 0x001F;
constexpr uint16_t RED_565 = 0xF800;

// A block `w` x `h` at (x0, y0) of `inside` on `outside`.
Expected block(int x0, int y0, int w, int h, uint16_t inside, uint16_t outside)
{
    return [=](int x, int y) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h ? inside : outside; };
}

// Red blocks at (10, 20) and (200, 150) on blue.
uint16_t two_blocks_on_blue(int x, int y)
{
    return block(10, 20, 40, 30, RED_565, block(200, 150, 40, 30, RED_565, BLUE_565)(x, y))(x, y);
}

size_t count_of(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// An opaque red block of 40 x 30: shown one to one, it is not dithered.
std::string red_block(const std::string &folder)
{
    const std::string path = folder + "/red.png";
    fixtures::write_bytes(path, fixtures::png_of(fixtures::picture(40, 30, [](int, int, uint8_t *rgba) {
                              rgba[0] = 255, rgba[1] = 0, rgba[2] = 0, rgba[3] = 255;
                          })));
    return path;
}

class CommandState : public testing::Test {
protected:
    void SetUp() override
    {
        if (!png_available())
            GTEST_SKIP() << "libpng is missing (Debian package libpng-dev): the stand-in writes no picture";
        folder = fresh_directory("glass");
        red = red_block(folder);
    }
    std::string folder;
    std::string red;
};

TEST_F(CommandState, EachVerbStartsFromWhatThePanelShows)
{
    ASSERT_EQ(run(folder, {"clear", "blue"}).exit_status, 0);
    const ProgramRun shown = run(folder, {"show", red, "--at", "10,20"});
    EXPECT_EQ(shown.exit_status, 0) << shown.err;
    EXPECT_EQ(command_lines(shown.err), "");
    EXPECT_TRUE(glass_is(folder, 320, 240, block(10, 20, 40, 30, RED_565, BLUE_565)));
    // A second picture beside the first keeps both.
    ASSERT_EQ(run(folder, {"show", red, "--at", "200,150"}).exit_status, 0);
    EXPECT_TRUE(glass_is(folder, 320, 240, two_blocks_on_blue));
}

TEST_F(CommandState, ClearAndFreshStartAfresh)
{
    ASSERT_EQ(run(folder, {"show", red, "--at", "10,20"}).exit_status, 0);
    ASSERT_EQ(run(folder, {"clear"}).exit_status, 0);
    ASSERT_EQ(run(folder, {"show", red, "--at", "100,100"}).exit_status, 0);
    EXPECT_TRUE(glass_is(folder, 320, 240, block(100, 100, 40, 30, RED_565, 0)));

    ASSERT_EQ(run(folder, {"clear", "blue"}).exit_status, 0);
    ASSERT_EQ(run(folder, {"show", red, "--at", "0,0", "--fresh"}).exit_status, 0);
    EXPECT_TRUE(glass_is(folder, 320, 240, block(0, 0, 40, 30, RED_565, 0)));
}

TEST_F(CommandState, AKeptFrameOfAnotherModelIsIgnoredWithItsLine)
{
    ASSERT_EQ(run(folder, {"clear", "blue"}).exit_status, 0);
    const ProgramRun other = run(folder, {"show", red, "--at", "10,20"}, {{"LCD_PANEL", "st7789-240x240"}});
    EXPECT_EQ(other.exit_status, 0) << other.err;
    EXPECT_EQ(command_lines(other.err),
              "lcd2inch: the kept frame is of st7789-240x320 (240 x 320), not of st7789-240x240 (240 x 240): "
              "ignored, the panel starts from black\n");
    EXPECT_TRUE(glass_is(folder, 240, 240, block(10, 20, 40, 30, RED_565, 0)));
}

// A frame file that is not one (cut short, or another program's) is not
// read, and is replaced by the next push.
TEST_F(CommandState, AFrameFileCutShortIsNotRead)
{
    ASSERT_EQ(run(folder, {"clear", "blue"}).exit_status, 0);
    const std::vector<std::string> kept = lines_of(run_program("/bin/ls", folder + "/state", {}, {}).out);
    ASSERT_EQ(kept.size(), 1u);
    const std::string frame = folder + "/state/" + kept[0];
    ASSERT_EQ(truncate(frame.c_str(), 1000), 0);
    const ProgramRun shown = run(folder, {"show", red, "--at", "10,20"});
    EXPECT_EQ(shown.exit_status, 0) << shown.err;
    EXPECT_EQ(command_lines(shown.err), "");
    EXPECT_TRUE(glass_is(folder, 320, 240, block(10, 20, 40, 30, RED_565, 0)));
}

// Steps joined by '+' draw in turn, the same as separate runs, and the
// panel is pushed once: one memory write.
TEST_F(CommandState, AVerbLineWithPlusPushesOnce)
{
    const ProgramRun line =
        run(folder, {"clear", "blue", "+", "show", red, "--at", "10,20", "+", "show", red, "--at=200,150"},
            {{"LCDSIM_RECORD", "record.txt"}});
    EXPECT_EQ(line.exit_status, 0) << line.err;
    EXPECT_EQ(command_lines(line.err), "");
    EXPECT_TRUE(glass_is(folder, 320, 240, two_blocks_on_blue));
    EXPECT_EQ(count_of(read_file(folder + "/record.txt"), "dc=0 rst=1 result=1 bytes=2C\n"), 1u);
}

// --rotate takes quarters and degrees alike, every verb turns the demo's
// way by default, and the kept frame lies as the glass holds it whatever
// turn drew it.
TEST_F(CommandState, RotationsInQuartersAndDegreesAgree)
{
    const char *const forms[][2] = {{"0", "0"}, {"1", "90"}, {"2", "180"}, {"3", "270"}};
    RgbImage glasses[4];
    std::string upright;
    for (int quarters = 0; quarters < 4; ++quarters) {
        RgbImage by_form[2];
        for (int form = 0; form < 2; ++form) {
            const std::string here = fresh_directory(std::string("turn-") + forms[quarters][form]);
            const ProgramRun r = run(here, {"show", red, "--at", "10,20", "--rotate", forms[quarters][form]});
            EXPECT_EQ(r.exit_status, 0) << r.err;
            by_form[form] = glass_of(here);
            if (quarters == 3)
                upright = here;
        }
        EXPECT_TRUE(same_glass(by_form[0], by_form[1])) << forms[quarters][1] << " degrees";
        glasses[quarters] = by_form[0];
    }
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_FALSE(same_glass(glasses[a], glasses[b])) << a << " and " << b;
    // The default is 3, for show and clear alike, and a later verb of
    // another turn draws over the frame as the glass holds it.
    EXPECT_TRUE(glass_is(upright, 320, 240, block(10, 20, 40, 30, RED_565, 0)));
    const std::string mixed = fresh_directory("mixed");
    ASSERT_EQ(run(mixed, {"show", red, "--at", "10,20", "--rotate", "90"}).exit_status, 0);
    ASSERT_EQ(run(mixed, {"show", red, "--at", "10,20"}).exit_status, 0);
    const RgbImage quarter = glasses[1], both = glass_of(mixed);
    const RgbImage three = glasses[3];
    ASSERT_EQ(both.rgb.size(), quarter.rgb.size());
    for (size_t i = 0; i < both.rgb.size(); ++i)
        ASSERT_EQ(both.rgb[i], std::max(quarter.rgb[i], three.rgb[i])) << "byte " << i;
}

#endif  // LCD2INCH_IMAGES

// Status 1 with its line whenever not every byte reached the board or the
// stand-in could not write its picture; nothing is kept then.
TEST(CommandStatus, FailedTransfersAreStatusOne)
{
    const std::string folder = fresh_directory("transfers");
    const ProgramRun r = run(folder, {"clear", "red"}, {{"LCDSIM_FAIL", "transfer"}});
    EXPECT_EQ(r.exit_status, 1);
    const std::string line = command_lines(r.err);
    EXPECT_EQ(line.rfind("lcd2inch: the board reported ", 0), 0u) << line;
    const std::string end = " transfers to the panel as failed: the glass may not show the frame\n";
    ASSERT_GE(line.size(), end.size());
    EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
    EXPECT_EQ(lines_of(line).size(), 1u);
    EXPECT_EQ(run_program("/bin/ls", folder + "/state", {}, {}).out, "") << "a frame kept, though not shown";
}

TEST(CommandStatus, APictureTheStandInCannotWriteIsStatusOne)
{
    if (!png_available())
        GTEST_SKIP() << "libpng is missing (Debian package libpng-dev): the stand-in writes no picture";
    const std::string folder = fresh_directory("picture");
    const ProgramRun r = run(folder, {"clear", "red"}, {{"LCDSIM_PNG", "missing/panel.png"}});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(command_lines(r.err),
              "lcd2inch: the board reported 1 transfer to the panel as failed: the glass may not show the frame\n");
    EXPECT_NE(r.err.find("lcdsim: cannot write the picture missing/panel.png: "), std::string::npos)
        << r.err;
}

TEST(CommandStatus, AStateFolderNotTheUsersOwnIsRefused)
{
    const std::string folder = fresh_directory("state");
    const std::string elsewhere = folder + "/elsewhere", link = folder + "/link";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);
    const ProgramRun linked = run(folder, {"clear"}, {{"LCD2INCH_STATE_DIR", link}});
    EXPECT_EQ(linked.exit_status, 1);
    EXPECT_EQ(command_lines(linked.err), "lcd2inch: the state folder " + link + " is a symbolic link; refused\n");

    const ProgramRun made = run(folder, {"clear"}, {{"LCD2INCH_STATE_DIR", folder + "/new"}});
    EXPECT_EQ(made.exit_status, 0) << made.err;
    struct stat s;
    ASSERT_EQ(stat((folder + "/new").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0700u);

    if (geteuid() != 0)
        return;  // only root can give a folder away
    ASSERT_EQ(chown(elsewhere.c_str(), 65534, 65534), 0);
    const ProgramRun theirs = run(folder, {"clear"}, {{"LCD2INCH_STATE_DIR", elsewhere}});
    EXPECT_EQ(theirs.exit_status, 1);
    EXPECT_EQ(command_lines(theirs.err), "lcd2inch: the state folder " + elsewhere + " is not the user's; refused\n");
}

// With no state folder to be had, one line, and nothing kept.
TEST(CommandStatus, WithNoStateFolderNothingIsKept)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "as root: root's state folder is /run/lcd2inch, so there always is one";
    const std::string folder = fresh_directory("none");
    const ProgramRun r = run(folder, {"clear"}, {{"LCD2INCH_STATE_DIR", ""}, {"XDG_RUNTIME_DIR", ""}});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(command_lines(r.err), "lcd2inch: no state folder (set LCD2INCH_STATE_DIR or XDG_RUNTIME_DIR): the "
                                    "frame starts from black and is not kept\n");
}

// Where the state folder is, when none is set: XDG_RUNTIME_DIR's lcd2inch.
TEST(CommandStatus, TheStateFolderFollowsXdgRuntimeDir)
{
    const std::string folder = fresh_directory("xdg");
    const ProgramRun r = run(folder, {"clear"}, {{"LCD2INCH_STATE_DIR", ""}, {"XDG_RUNTIME_DIR", folder}});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    struct stat s;
    EXPECT_EQ(stat((folder + "/lcd2inch").c_str(), &s), 0);
}

}  // namespace
