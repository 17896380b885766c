// lcd2inch show of several pictures and of animations, through the built
// program on the stand-in under virtual time: a folder's slideshow frame
// by frame with its delays, standard input, a GIF's frames with their
// delays and disposal, a WebP against the same pixels as a PNG.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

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

namespace {

using Expected = std::function<uint16_t(int x, int y)>;

// Leaves in folder what the checks below read: the frames in frames/, from which frames_of takes
// its names, and record.txt, from which pauses_after_power_up takes its delays.
ProgramRun run(const std::string &folder, const std::vector<std::string> &arguments, const Env &extra = {})
{
    Env env = {{"LCDSIM_FRAMES", "frames"}, {"LCDSIM_RECORD", "record.txt"}};
    env.insert(env.end(), extra.begin(), extra.end());
    return run_command_in(LCD_COMMAND_PATH, folder, arguments, env);
}

// Compares the whole glass exactly, so a stray pixel outside the drawn picture fails as well as a
// wrong one inside it. The expected RGB565 value is widened to 8 bits a channel before it is
// compared.
testing::AssertionResult picture_is(const std::string &path, const Expected &expected)
{
    RgbImage glass;
    std::string error;
    if (!read_png(path, glass, error))
        return testing::AssertionFailure() << error;
    // Checked before the loop, whose index assumes rows of 320 pixels: a glass of 240 x 320 has as
    // many bytes but would be read with the wrong row length.
    if (glass.width != 320 || glass.height != 240)
        return testing::AssertionFailure() << "glass of " << glass.width << " x " << glass.height;
    size_t differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const Colour_Rgb want = Colour_rgb888(expected(x, y));
            // Three bytes a pixel, row by row: the point (5, 5) is pixel 5 * 320 + 5 = 1605 and
            // starts at byte 4815.
            const uint8_t *got = &glass.rgb[(size_t(y) * 320 + size_t(x)) * 3];
            // The whole comparison is one bool, so a pixel counts once even when all three of its
            // channels differ.
            differing += got[0] != want.r || got[1] != want.g || got[2] != want.b;
        }
    if (differing)
        return testing::AssertionFailure() << path << ": " << differing << " pixels differ";
    return testing::AssertionSuccess();
}

// Lays a rectangle of one colour over another expectation. Calls nest in drawing order, the last
// drawn outermost. The far edges are excluded: block(5, 5, 40, 30, ...) covers x 5 to 44 and y 5
// to 34.
Expected block(int x0, int y0, int w, int h, uint16_t inside, const Expected &outside)
{
    // Captured by value, outside included, so the result may be returned and nested after the
    // arguments it was built from are gone.
    return [=](int x, int y) {
        return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h ? inside : outside(x, y);
    };
}

const Expected BLACK_GLASS = [](int, int) { return uint16_t(0); };

// The program's pauses after its power-up's, in the record's order.
std::vector<std::string> pauses_after_power_up(const std::string &folder)
{
    // The prefix "delay ms=" is nine characters long, so substr(9) leaves the number alone. It
    // stays text, and the tests compare it as such.
    std::vector<std::string> delays;
    for (const std::string &line : lines_of(read_file(folder + "/record.txt")))
        if (line.rfind("delay ms=", 0) == 0)
            delays.push_back(line.substr(9));
    // The power-up's: the reset's three.
    constexpr size_t POWER_UP = 3;
    // The size is tested first because begin() + 3 would run past the end of a shorter list. A run
    // with three delays or fewer gives an empty list.
    return delays.size() > POWER_UP ? std::vector<std::string>(delays.begin() + POWER_UP, delays.end())
                                    : std::vector<std::string>{};
}

// ls writes one name a line, sorted, when its output is no terminal. The frame numbers are padded
// with zeros, so the order of names is the order of frames.
std::vector<std::string> frames_of(const std::string &folder)
{
    return lines_of(run_program("/bin/ls", folder + "/frames", {}, {}).out);
}

// An opaque picture of one colour. The callers use channels of 0 or 255, which RGB565 holds at its
// own ends of the range: (255, 0, 0) is expected as 0xF800 and (0, 0, 255) as 0x001F.
fixtures::Bytes block_png(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    return fixtures::png_of(fixtures::picture(w, h, [=](int, int, uint8_t *rgba) {
        rgba[0] = r, rgba[1] = g, rgba[2] = b, rgba[3] = 255;
    }));
}

class CommandPictures : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running, so the tests can take the
        // pictures on disk for granted.
        if (!png_available())
            GTEST_SKIP() << "libpng is missing (Debian package libpng-dev): the stand-in writes no picture";
        folder = fresh_directory("pictures");
    }
    std::string folder;
};

// A folder's pictures by name, each over the last, a frame each, the
// delay between them and none after the last.
TEST_F(CommandPictures, AFoldersSlideshowFrameByFrame)
{
    const std::string slides = folder + "/slides";
    // With -p one call makes both slides and the folder inside it.
    ASSERT_EQ(run_program("/bin/mkdir", folder, {}, {"-p", slides + "/deeper"}).exit_status, 0);
    // The digits that begin the names fix the order of the show. Each picture is smaller than the
    // one before and shares its corner, so a rim of the earlier one must remain around it.
    fixtures::write_bytes(slides + "/1-red.png", block_png(40, 30, 255, 0, 0));
    fixtures::write_bytes(slides + "/2-blue.png", block_png(20, 20, 0, 0, 255));
    fixtures::write_bytes(slides + "/deeper/3-white.png", block_png(10, 10, 255, 255, 255));
    // Not a picture: it must be passed over without a frame and without a word on standard error,
    // which the checks below hold to.
    fixtures::write_bytes(slides + "/notes.txt", {'n', 'o'});
    const ProgramRun r = run(folder, {"show", slides, "--at", "5,5", "--delay", "2.5"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(command_lines(r.err), "");
    // Two frames, not three: without --recursive the white picture in deeper is left out.
    EXPECT_EQ(frames_of(folder), (std::vector<std::string>{"frame-0001.png", "frame-0002.png"}));
    const Expected first = block(5, 5, 40, 30, 0xF800, BLACK_GLASS);
    EXPECT_TRUE(picture_is(folder + "/frames/frame-0001.png", first));
    EXPECT_TRUE(picture_is(folder + "/frames/frame-0002.png", block(5, 5, 20, 20, 0x001F, first)));
    // 2.5 seconds are one pause of 2500 ms between the two pictures. A delay after the last one as
    // well would show as a second 2500 before the closing 1.
    EXPECT_EQ(pauses_after_power_up(folder), (std::vector<std::string>{"2500", "1"}));

    const std::string deep = fresh_directory("deep");
    const ProgramRun recursive = run(deep, {"show", slides, "--recursive", "--at", "5,5", "--delay", "0"});
    ASSERT_EQ(recursive.exit_status, 0) << recursive.err;
    EXPECT_EQ(frames_of(deep).size(), 3u);
    // The glass at the end has white over blue over red, which also proves the order: had the
    // picture in deeper been drawn earlier, the larger ones would have covered it.
    EXPECT_TRUE(picture_is(deep + "/panel.png",
                           block(5, 5, 10, 10, 0xFFFF, block(5, 5, 20, 20, 0x001F, first))));
}

TEST_F(CommandPictures, StandardInputFromAPipe)
{
    fixtures::write_bytes(folder + "/red.png", block_png(40, 30, 255, 0, 0));
    // The shell makes the pipe, and a pipeline's status is that of its last command, so
    // exit_status is the show's and not cat's. The quotes keep a program path with spaces in one
    // word.
    const ProgramRun r = run_program("/bin/sh", folder,
                                     {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_PNG", "panel.png"},
                                      {"LCD2INCH_STATE_DIR", folder + "/state"}},
                                     {"-c", std::string("cat red.png | '") + LCD_COMMAND_PATH + "' show - --at 10,20"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(command_lines(r.err), "");
    EXPECT_TRUE(picture_is(folder + "/panel.png", block(10, 20, 40, 30, 0xF800, BLACK_GLASS)));
    // Words instead of a picture are refused by their content, and the line names standard input
    // where a file's path would stand.
    const ProgramRun text = run_program("/bin/sh", folder, {{"LCD2INCH_STATE_DIR", folder + "/state"}},
                                        {"-c", std::string("echo words | '") + LCD_COMMAND_PATH + "' show -"});
    EXPECT_EQ(text.exit_status, 3);
    EXPECT_EQ(command_lines(text.err), "lcd2inch: standard input: not a PNG, JPEG, BMP, GIF or WebP picture\n");
}

#if LCD_TESTS_GIF
// Three frames: red, a blue square kept, then that square disposed to
// the background (the glass beneath shows) and a white one drawn; each a
// frame at its delay.
TEST_F(CommandPictures, AGifsFramesWithTheirDelaysAndDisposal)
{
    // The indices choose the colours: 2 is expected as red, 3 as blue and 1 as white. Delays are
    // in hundredths of a second, as GIF stores them, so 50, 20 and 30 become the 500, 200 and 300
    // ms checked at the end.
    fixtures::Gif_spec spec;
    spec.width = 40;
    spec.height = 30;
    fixtures::Gif_frame red;
    red.width = 40, red.height = 30, red.indices.assign(40 * 30, 2), red.delay = 50;
    fixtures::Gif_frame blue;
    blue.left = 5, blue.top = 5, blue.width = 10, blue.height = 10, blue.indices.assign(100, 3);
    blue.delay = 20, blue.disposal = 2;
    fixtures::Gif_frame white;
    white.left = 20, white.top = 10, white.width = 10, white.height = 10, white.indices.assign(100, 1);
    white.delay = 30;
    spec.frames = {red, blue, white};
    fixtures::write_bytes(folder + "/three.gif", fixtures::gif_bytes(spec));

    // A green glass tells the outcomes of the disposal apart: the blue square must turn back to
    // green, neither black nor the red of the first frame. The show has to start from the glass
    // this earlier run left.
    ASSERT_EQ(run_command_in(LCD_COMMAND_PATH, folder, {"clear", "#00ff00"}).exit_status, 0);
    const ProgramRun r = run(folder, {"show", "three.gif", "--at", "100,100"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(command_lines(r.err), "");
    const Expected green = [](int, int) { return uint16_t(0x07E0); };
    const Expected first = block(100, 100, 40, 30, 0xF800, green);
    EXPECT_EQ(frames_of(folder), (std::vector<std::string>{"frame-0001.png", "frame-0002.png", "frame-0003.png"}));
    EXPECT_TRUE(picture_is(folder + "/frames/frame-0001.png", first));
    EXPECT_TRUE(picture_is(folder + "/frames/frame-0002.png", block(105, 105, 10, 10, 0x001F, first)));
    // White lands at (100 + 20, 100 + 10) and does not meet the blue square's place at (105, 105),
    // so the restored green is seen whole.
    EXPECT_TRUE(picture_is(folder + "/frames/frame-0003.png",
                           block(120, 110, 10, 10, 0xFFFF, block(105, 105, 10, 10, 0x07E0, first))));
    // Unlike the folder's slideshow, an animation holds its last frame too: 300 comes before the
    // closing 1.
    EXPECT_EQ(pauses_after_power_up(folder), (std::vector<std::string>{"500", "200", "300", "1"}));
}

// --loop plays until an interrupt, which ends the command with status 0
// and the frame it showed last kept: a later verb draws beside it.
TEST_F(CommandPictures, AnInterruptEndsALoopKeepingTheLastFrame)
{
    fixtures::Gif_spec spec;
    spec.width = 40;
    spec.height = 30;
    for (uint8_t index : {2, 3}) {
        fixtures::Gif_frame frame;
        frame.width = 40, frame.height = 30, frame.indices.assign(40 * 30, index), frame.delay = 10;
        spec.frames.push_back(frame);
    }
    fixtures::write_bytes(folder + "/two.gif", fixtures::gif_bytes(spec));
    StartedProgram playing = start_program(LCD_COMMAND_PATH, folder,
                                           {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_PNG", "panel.png"},
                                            {"LCD2INCH_STATE_DIR", folder + "/state"}},
                                           {"show", "two.gif", "--loop", "--at", "0,0"}, "err.txt");
    // Until the first frame is on the glass, however long the machine takes.
    while (!playing.ended() && read_file(folder + "/panel.png").empty())
        usleep(10000);
    // An end before the signal means the command failed or did not loop. The check also makes sure
    // there is still a process to interrupt.
    ASSERT_FALSE(playing.ended()) << read_file(folder + "/err.txt");
    ASSERT_EQ(kill(playing.pid(), SIGINT), 0);
    // Status 0 needs the command to catch the interrupt and finish by itself; it also has to print
    // nothing.
    EXPECT_EQ(playing.wait(), 0) << read_file(folder + "/err.txt");
    EXPECT_EQ(command_lines(read_file(folder + "/err.txt")), "");
    RgbImage last;
    std::string error;
    ASSERT_TRUE(read_png(folder + "/panel.png", last, error)) << error;
    // Which frame the interrupt met is not known beforehand, so the colour is read from the glass
    // at (0, 0), a point inside the picture, and used as the expectation further down.
    const uint16_t shown = Colour_rgb565(last.rgb[0], last.rgb[1], last.rgb[2]);
    EXPECT_TRUE(shown == 0xF800 || shown == 0x001F) << shown;
    ASSERT_EQ(run_command_in(LCD_COMMAND_PATH, folder, {"show", "two.gif", "--at", "100,100"}).exit_status, 0);
    // Without --loop the second showing ends on its last frame, blue, at (100, 100). The block at
    // (0, 0) must still have the colour found before, although another process drew it.
    EXPECT_TRUE(picture_is(folder + "/panel.png",
                           block(100, 100, 40, 30, 0x001F, block(0, 0, 40, 30, shown, BLACK_GLASS))));
}
#endif

#if LCD_TESTS_WEBP
// The picture's pixels truncated to RGB565, at (x0, y0) on black.
Expected picture_at(const fixtures::Rgba &picture, int x0, int y0)
{
    // The picture is captured by reference and must outlive the result, so pass a named picture
    // and no temporary. The return type is written out because the two returns, an int 0 and a
    // uint16_t, would not agree on one.
    return [&picture, x0, y0](int x, int y) -> uint16_t {
        if (x < x0 || y < y0 || x >= x0 + picture.width || y >= y0 + picture.height)
            return 0;
        // Four bytes a pixel, counted from the picture's own corner: placed at (7, 9), the glass
        // point (8, 10) is the picture's (1, 1). The alpha byte is not looked at.
        const uint8_t *p = &picture.pixels[(size_t(y - y0) * size_t(picture.width) + size_t(x - x0)) * 4];
        return Colour_rgb565(p[0], p[1], p[2]);
    };
}

// Lossless, a still WebP shows the pixels it was made of, as a PNG of them
// does; an animated one each frame at its duration.
TEST_F(CommandPictures, AWebpStillAndAnimatedShowTheirPixels)
{
    const fixtures::Rgba photo = fixtures::landscape(64, 48);
    fixtures::write_bytes(folder + "/still.webp", fixtures::webp_of(photo));
    const ProgramRun still = run(folder, {"show", "still.webp", "--at", "7,9"});
    ASSERT_EQ(still.exit_status, 0) << still.err;
    EXPECT_TRUE(picture_is(folder + "/panel.png", picture_at(photo, 7, 9)));

    const std::string moving = fresh_directory("moving");
    const fixtures::Rgba second = fixtures::checkerboard(64, 48);
    // These durations are milliseconds, unlike the GIF's hundredths, and appear unchanged in the
    // pauses below, the last frame's included.
    fixtures::write_bytes(moving + "/two.webp", fixtures::animated_webp_of({photo, second}, {400, 700}));
    const ProgramRun played = run(moving, {"show", "two.webp", "--at", "7,9", "--fresh"});
    ASSERT_EQ(played.exit_status, 0) << played.err;
    EXPECT_EQ(frames_of(moving), (std::vector<std::string>{"frame-0001.png", "frame-0002.png"}));
    EXPECT_TRUE(picture_is(moving + "/frames/frame-0001.png", picture_at(photo, 7, 9)));
    EXPECT_TRUE(picture_is(moving + "/frames/frame-0002.png", picture_at(second, 7, 9)));
    EXPECT_EQ(pauses_after_power_up(moving), (std::vector<std::string>{"400", "700", "1"}));
}
#endif

}  // namespace

#endif  // LCD2INCH_IMAGES
