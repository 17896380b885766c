// lcd2inch show through the built program on the stand-in: each placement
// and option against its golden glass, BMP files read by the library's
// own loader (and placed as any picture where the images component is
// built), the refusals with their line and status 3 (the panel never
// touched: no frame is made), and the usage errors of the verb.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "support/command_run.h"
#include "support/golden.h"
#include "support/png_io.h"
#include "support/program.h"
#include "support/scratch.h"

#ifdef LCD2INCH_IMAGES
#include "lcd2inch/drawing.hpp"
#include "lcd_colour.h"
#include "pictures/picture_maker.h"
#include "pictures/refusals.h"
#include "support/bmp_writer.h"
#endif

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string FRUITS = std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp";

// Runs the verb in folder with the glass written to panel.png there and the state kept beneath it,
// so tests using different folders do not share a glass. The word show is put in front, so callers
// pass just what follows it.
ProgramRun show(const std::string &folder, const std::vector<std::string> &arguments, const Env &extra = {})
{
    Env env = {{"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_PNG", "panel.png"},
               {"LCD2INCH_STATE_DIR", folder + "/state"}};
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> words = {"show"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_program(LCD_COMMAND_PATH, folder, env, words);
}

// True for anything stat can reach, a folder included. The tests use it to see that panel.png was
// not made, the sign that a refused command drew no frame.
bool exists(const std::string &path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0;
}

// The demo's picture is the canvas's size: filled, it needs no scaling
// and is the loader's own drawing.
TEST(CommandShow, ABmpOfTheCanvasesSizeIsTheDemosPicture)
{
    // Without libpng there would be no panel.png, and the comparison with the golden would fail
    // for a reason that has nothing to do with the command.
    if (!png_available())
        GTEST_SKIP() << "libpng is missing (Debian package libpng-dev): the stand-in writes no picture";
    const std::string folder = fresh_directory("bmp");
    const ProgramRun run = show(folder, {FRUITS, "--fill"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(command_lines(run.err), "");
    EXPECT_TRUE(png_matches_golden(folder + "/panel.png", "picture.png", "bmp"));
}

TEST(CommandShow, ABmpTheLoaderRefusesIsRefusedWithItsLine)
{
    const std::string folder = fresh_directory("bad-bmp");
    const std::string path = folder + "/cut.bmp";
    const std::string bmp = read_file(FRUITS);
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // A hundred bytes keep the start by which the file is known as a BMP but not its pixels, so
    // the refusal comes from the loader and not from the check of the file's kind.
    fwrite(bmp.data(), 1, 100, file);
    // Closing writes out what the stream still buffers; the command, another process, would
    // otherwise find a shorter file.
    fclose(file);
    const ProgramRun run = show(folder, {path});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.out, "");
    // The loader's own words are passed on after the path, and the status is 3, as for other
    // pictures that cannot be shown.
    EXPECT_EQ(command_lines(run.err), "lcd2inch: " + path + ": bmp file truncated!\n");
    EXPECT_FALSE(exists(folder + "/panel.png"));
}

// The line is kept without the program's name before it and the hint about --help after it, both
// of which the loop adds for every case.
struct Usage_case {
    std::vector<std::string> arguments;
    std::string line;
};

// No a.png is made here, so status 2 also shows that the words are judged before a file is opened:
// a missing picture would be another refusal.
TEST(CommandShow, UsageErrorsAreStatusTwo)
{
    // Numbers just past a limit are tried where one exists: 32768 and -32769 for --at, 101 for
    // --brightness, 4 for the quarters. When two placements clash, the message has an order of its
    // own: --fit --fill is reported as --fill and --fit.
    const Usage_case cases[] = {
        {{}, "show takes one FILE or more"},
        {{"-", "-"}, "standard input (-) is one FILE at most"},
        {{"a.png", "--delay", "-1"}, "--delay takes 0 to 86400 seconds: '-1'"},
        {{"a.png", "--delay", "soon"}, "--delay takes 0 to 86400 seconds: 'soon'"},
        {{"a.png", "--fit", "--fill"}, "--fill and --fit: one placement at most"},
        {{"a.png", "--at", "1,2", "--fit"}, "--fit and --at: one placement at most"},
        {{"a.png", "--at"}, "--at needs X,Y"},
        {{"a.png", "--at", "1"}, "--at takes X,Y, integers from -32768 to 32767: '1'"},
        {{"a.png", "--at", "1,"}, "--at takes X,Y, integers from -32768 to 32767: '1,'"},
        {{"a.png", "--at", "+1,2"}, "--at takes X,Y, integers from -32768 to 32767: '+1,2'"},
        {{"a.png", "--at", "32768,0"}, "--at takes X,Y, integers from -32768 to 32767: '32768,0'"},
        {{"a.png", "--at", "0,-32769"}, "--at takes X,Y, integers from -32768 to 32767: '0,-32769'"},
        {{"a.png", "--at", "1, 2"}, "--at takes X,Y, integers from -32768 to 32767: '1, 2'"},
        {{"a.png", "--rotate", "4"}, "--rotate takes 0 to 3 quarters or 0, 90, 180 or 270 degrees: '4'"},
        {{"a.png", "--rotate", "45"}, "--rotate takes 0 to 3 quarters or 0, 90, 180 or 270 degrees: '45'"},
        {{"a.png", "--background", "#12"}, "not a colour: \"#12\" (hex colours are #rgb, #rrggbb or #rrggbbaa)"},
        {{"a.png", "--brightness", "101"}, "--brightness takes 0 to 100 (percent): '101'"},
        {{"a.png", "--no-dither=yes"}, "--no-dither takes no value"},
    };
    const std::string folder = fresh_directory("usage");
    for (const Usage_case &c : cases) {
        const ProgramRun run = show(folder, c.arguments);
        EXPECT_EQ(run.exit_status, 2) << c.line;
        EXPECT_EQ(command_lines(run.err), "lcd2inch: " + c.line + "\nTry 'lcd2inch --help'.\n");
    }
    // One look after the loop is enough, since the cases share the folder and a panel.png from any
    // of them would still be there.
    EXPECT_FALSE(exists(folder + "/panel.png"));
}

#ifdef LCD2INCH_IMAGES

// The label appears in failure messages only. The options go after the picture's path on the
// command line, and golden names the file the glass is compared with.
struct Golden_case {
    const char *label;
    const char *picture;  // made below
    std::vector<std::string> options;
    const char *golden;
};

// The pictures of the goldens, made by the project's generator.
void make_pictures(const std::string &folder)
{
    // Twice the canvas of 320 x 240 in both directions, so the fitted photo covers it whole and
    // the golden has no bars.
    fixtures::write_bytes(folder + "/photo.jpg", fixtures::jpeg_of(fixtures::landscape(640, 480)));
    // A portrait on a landscape canvas: fitted, it is scaled by 240 / 500 to 144 x 240 and leaves
    // 176 columns to the background; filling instead cuts off some of its height.
    fixtures::write_bytes(folder + "/portrait.png", fixtures::png_of(fixtures::landscape(300, 500)));
    fixtures::Rgba ghost = fixtures::landscape(200, 120);
    // Starts at 3 and steps by 4 to meet the alpha bytes alone. i / 4 is the pixel's number, and %
    // 200, the picture's width, gives its column: i = 403 is pixel 100, the first of a row to get
    // 96. A change of the width above has to be made here too.
    for (size_t i = 3; i < ghost.pixels.size(); i += 4)
        ghost.pixels[i] = uint8_t((i / 4) % 200 < 100 ? 255 : 96);  // half of every row translucent
    fixtures::write_bytes(folder + "/translucent.png", fixtures::png_of(ghost, true));
}

TEST(CommandShow, EachPlacementAndOptionAgainstItsGoldenGlass)
{
    if (!png_available())
        GTEST_SKIP() << "libpng is missing (Debian package libpng-dev): the stand-in writes no picture";
    // The first case has no options, so it holds the defaults, fitting and dithering. The --at
    // cases hang over the edges: at (-40, 150) the 200 x 120 picture loses 40 columns on the left
    // and 30 rows at the bottom. One of them also tries the spelling with an equals sign.
    const Golden_case cases[] = {
        {"fit, dithered", "photo.jpg", {}, "command-photo-dithered.png"},
        {"fit, not dithered", "photo.jpg", {"--fit", "--no-dither"}, "command-photo-undithered.png"},
        {"fill", "portrait.png", {"--fill"}, "command-fill.png"},
        {"fit, portrait, background", "portrait.png", {"--background", "#2040A0"}, "command-fit-background.png"},
        {"at, over black", "translucent.png", {"--at", "-40,150"}, "command-at.png"},
        {"at, over a background, turned", "translucent.png", {"--at=30,-20", "--background", "YELLOW", "--rotate", "0"},
         "command-at-rotate-0.png"},
    };
    const std::string pictures = fresh_directory("pictures");
    make_pictures(pictures);
    int n = 0;
    for (const Golden_case &c : cases) {
        // A folder for each case, so that no case draws over the glass of the one before. The same
        // number names the comparison below.
        const std::string folder = fresh_directory("golden-" + std::to_string(++n));
        std::vector<std::string> arguments = {pictures + "/" + c.picture};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProgramRun run = show(folder, arguments);
        EXPECT_EQ(run.exit_status, 0) << c.label << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.label;
        EXPECT_EQ(command_lines(run.err), "") << c.label;
        EXPECT_TRUE(png_matches_golden(folder + "/panel.png", c.golden, "golden-" + std::to_string(n)))
            << c.label;
    }
}

// What the loader draws of a BMP (rotation 0, the machine's byte order),
// widened to 8 bits: the same picture as a PNG.
fixtures::Bytes png_of_loaded(const std::string &bmp, int width, int height)
{
    // One 16-bit value a pixel. The surface merely points at this memory, which lasts until the
    // function returns, after the PNG's bytes are made.
    std::vector<uint16_t> memory(size_t(width) * size_t(height));
    lcd2inch::Surface s;
    s.buffer = memory.data();
    // The stride counts pixels, not bytes, as the reading at y * width + x below relies on. Native
    // and canvas sizes are equal, so nothing is turned.
    s.stride = uint32_t(width);
    s.native_width = s.width = uint16_t(width);
    s.native_height = s.height = uint16_t(height);
    s.format = lcd2inch::Pixel_format::rgb565;
    // A null result means that the picture was drawn. EXPECT is used because gtest's ASSERT
    // returns without a value, which a function that returns bytes cannot do.
    EXPECT_EQ(lcd2inch::draw_bmp(s, bmp.c_str()), nullptr);
    return fixtures::png_of(fixtures::picture(width, height, [&](int x, int y, uint8_t *rgba) {
        const Colour_Rgb c = Colour_rgb888(memory[size_t(y) * size_t(width) + size_t(x)]);
        rgba[0] = c.r, rgba[1] = c.g, rgba[2] = c.b, rgba[3] = 255;
    }));
}

// Larger than the canvas, a BMP is fitted, not refused: the glass is the
// same picture's as a PNG's.
TEST(CommandShow, ABmpLargerThanTheCanvasIsFittedAsThePngOfItsPixels)
{
    if (!png_available())
        GTEST_SKIP() << "libpng is missing (Debian package libpng-dev): the stand-in writes no picture";
    const std::string pictures = fresh_directory("pictures");
    const fixtures::Rgba photo = fixtures::landscape(640, 480);
    // The BMP has 24 bits a pixel and the loader draws RGB565, so the PNG to compare with is made
    // from the loader's result and not from the photo itself.
    write_file(pictures + "/photo.bmp", bmp_bytes(bmp_of_rgba(640, 480, photo.pixels.data(), 24)));
    const struct {
        std::string bmp;
        int width, height;
        std::vector<std::string> options;
    } cases[] = {
        {pictures + "/photo.bmp", 640, 480, {}},
        {FRUITS, 320, 240, {"--rotate", "0", "--no-dither"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bmp);
        const std::string png = pictures + "/" + std::to_string(++n) + ".png";
        fixtures::write_bytes(png, png_of_loaded(c.bmp, c.width, c.height));
        RgbImage glass[2];
        // Run 0 shows the BMP and run 1 the PNG, with the same options and a folder each, so the
        // kind of file is all that differs.
        for (int i = 0; i < 2; ++i) {
            const std::string folder = fresh_directory("fitted-" + std::to_string(n) + "-" + std::to_string(i));
            std::vector<std::string> arguments = {i == 0 ? c.bmp : png};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            const ProgramRun run = show(folder, arguments);
            EXPECT_EQ(run.exit_status, 0) << run.err;
            EXPECT_EQ(command_lines(run.err), "");
            std::string error;
            // Fatal, since the comparison after the loop needs both glasses.
            ASSERT_TRUE(read_png(folder + "/panel.png", glass[i], error)) << error;
        }
        EXPECT_EQ(glass[0].width, glass[1].width);
        // Equal widths and equal bytes imply equal heights. The comparison is made inside
        // EXPECT_TRUE, so a mismatch does not print both pictures' bytes.
        EXPECT_TRUE(glass[0].rgb == glass[1].rgb);
    }
}

TEST(CommandShow, RefusalsAreStatusThreeWithTheirLineAndThePanelUntouched)
{
    const std::string folder = fresh_directory("refusals");
    for (const fixtures::Refusal &refusal : fixtures::make_refusals(folder)) {
        // The background would be painted around a picture that is shown; asking for it here
        // checks that a refusal comes before even that.
        const ProgramRun run = show(folder, {refusal.path, "--background", "white"});
        EXPECT_EQ(run.exit_status, 3) << refusal.label;
        EXPECT_EQ(run.out, "") << refusal.label;
        // A folder is a folder of pictures to the command.
        const std::string reason = refusal.label == "folder"
                                       ? "no PNG, JPEG, BMP, GIF or WebP pictures in the folder (--recursive for "
                                         "its folders)"
                                       : refusal.reason;
        EXPECT_EQ(command_lines(run.err), "lcd2inch: " + refusal.path + ": " + reason + "\n") << refusal.label;
    }
    // The refusals share one folder, so this single look covers them all.
    EXPECT_FALSE(exists(folder + "/panel.png"));
}

// A name holding a control character, a backslash or a quote is printed
// with those escaped: the refusal stays one line, and the name can be
// told from what follows it.
TEST(CommandShow, ANamesControlCharactersBackslashesAndQuotesAreEscapedInItsLine)
{
    const std::string folder = fresh_directory("names");
    // Each pair is the name on disk and the name as printed. The bell's literal is split in two
    // because a hex escape takes every hex digit that follows, and the d and e of del would join
    // it. The last name holds letters outside ASCII, which must be printed as they are.
    const std::pair<std::string, std::string> names[] = {
        {"two\nlines.png", "two\\nlines.png"},
        {"tab\tand\rreturn.png", "tab\\tand\\rreturn.png"},
        {"back\\slash \"quoted\".png", "back\\\\slash \\\"quoted\\\".png"},
        {"bell\x07" "del\x7F.png", "bell\\x07del\\x7F.png"},
        {"\u4F60\u597D caf\u00E9.png", "\u4F60\u597D caf\u00E9.png"},
    };
    for (const auto &[name, printed] : names) {
        // The file exists and is readable but holds no picture, so the refusal is about its
        // content and the line carries the name.
        fixtures::write_bytes(folder + "/" + name, {'n', 'o', 't', '\n'});
        const ProgramRun run = show(folder, {folder + "/" + name});
        EXPECT_EQ(run.exit_status, 3) << printed;
        EXPECT_EQ(command_lines(run.err),
                  "lcd2inch: " + folder + "/" + printed + ": not a PNG, JPEG, BMP, GIF or WebP picture\n");
    }
}

TEST(CommandShow, ABoardThatFailsIsStatusOne)
{
    const std::string folder = fresh_directory("board");
    // A sound picture, so that the board's failure is the one thing left to report. Its status 1
    // stands apart from 2 for usage and 3 for a refused picture.
    fixtures::write_bytes(folder + "/photo.png", fixtures::png_of(fixtures::landscape(30, 20)));
    const ProgramRun run = show(folder, {folder + "/photo.png"}, {{"LCDSIM_FAIL", "setup"}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(command_lines(run.err), "lcd2inch: the board could not be set up (GPIO or SPI); is SPI enabled?\n");
}

#endif

}  // namespace
