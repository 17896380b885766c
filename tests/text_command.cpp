// lcd2inch text on the stand-in: what the glass shows is the library's
// drawing of the same string, and each exit status has its line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lcd_colour.h"
#include "lcd_gui.h"
#include "lcd2inch/model.hpp"
#include "support/command_run.h"
#include "support/png_io.h"
#include "support/program.h"
#include "support/scratch.h"
#include "text/lcd_text.h"
#include "text_fonts.h"

namespace {

#ifdef LCD_COMMAND_PATH

Command_run run_text(std::vector<std::string> arguments, const Env &extra = {})
{
    arguments.insert(arguments.begin(), "text");
    return run_command_at(LCD_COMMAND_PATH, arguments, extra);
}

struct Line_case {
    std::vector<std::string> arguments;
    int status;
    std::string line;
};

TEST(TextCommand, UsageAndRefusalsHaveTheirStatusAndLine)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const std::string try_help = "\nTry 'lcd2inch --help'.";
    const Line_case cases[] = {
        {{}, 2, "lcd2inch: text takes one STRING" + try_help},
        {{"a", "b"}, 2, "lcd2inch: text takes one STRING" + try_help},
        {{"a", "--size", "5"}, 2, "lcd2inch: --size takes 6 to 200 pixels: '5'" + try_help},
        {{"a", "--size", "big"}, 2, "lcd2inch: --size takes 6 to 200 pixels: 'big'" + try_help},
        {{"a", "--width", "0"}, 2, "lcd2inch: --width takes 1 to 32767 pixels: '0'" + try_help},
        {{"a", "--at", "10"}, 2, "lcd2inch: --at takes X,Y, integers from -32768 to 32767: '10'" + try_help},
        {{"a", "--at", "1,2", "--centre"}, 2, "lcd2inch: --at and --centre are one or the other" + try_help},
        {{"a", "--rotate", "4"}, 2, "lcd2inch: --rotate takes 0 to 3 quarters or 0, 90, 180 or 270 degrees: '4'" + try_help},
        {{"a", "--colour", "mauve"}, 2,
         "lcd2inch: not a colour name: \"mauve\" (names are CSS's, such as orange or steelblue)" + try_help},
        {{"a", "--color", "bleu"}, 2, "lcd2inch: not a colour name: \"bleu\" (the nearest: blue)" + try_help},
        {{"a", "--panel", "st7789-1x1"}, 2,
         "lcd2inch: no panel model 'st7789-1x1'; the models: " + lcd2inch::model_names() + try_help},
        {{"a", "--font"}, 2, "lcd2inch: --font needs NAME-OR-FILE" + try_help},
        {{"a", "--font", "/no/such/font.ttf"}, 3,
         "lcd2inch: font file \"/no/such/font.ttf\" cannot be opened: No such file or directory"},
        {{"a", "--font", "DejaVu Sans", "--font", "/no/such/font.otf"}, 3,
         "lcd2inch: font file \"/no/such/font.otf\" cannot be opened: No such file or directory"},
    };
    for (const Line_case &c : cases) {
        const Command_run r = run_text(c.arguments);
        EXPECT_EQ(r.run.exit_status, c.status) << c.line;
        EXPECT_EQ(r.run.out, "") << c.line;
        EXPECT_EQ(command_lines(r.run.err), c.line + "\n");
    }
    const Command_run unknown = run_text({"a", "--font", "Quite Unheard Of Sans"});
    EXPECT_EQ(unknown.run.exit_status, 3);
    EXPECT_NE(unknown.run.err.find("lcd2inch: font \"Quite Unheard Of Sans\" not found: fontconfig offers "),
              std::string::npos)
        << unknown.run.err;
}

TEST(TextCommand, ABoardThatFailsIsStatusOne)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const Command_run r = run_text({"hello"}, {{"LCDSIM_FAIL", "setup"}});
    EXPECT_EQ(r.run.exit_status, 1);
    EXPECT_EQ(command_lines(r.run.err), "lcd2inch: the board could not be set up (GPIO or SPI); is SPI enabled?\n");
}

// The glass (the canvas of rotation 3, upright) against the library's own
// drawing of the same string on a canvas of the same rotation.
TEST(TextCommand, TheGlassShowsTheLibrarysDrawing)
{
    if (!png_available())
        GTEST_SKIP() << "libpng is missing (Debian package libpng-dev): the stand-in writes no picture";
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const std::string text = "Gr\u00FC\u00DFe, 23 \u00B0C\nnew line";
    const Command_run r = run_text({text, "--font", DEJAVU_SANS.path, "--size", "30", "--colour", "#ffcc00",
                                    "--background", "blue", "--at", "12,-3", "--width", "200", "--rotate", "3"});
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    EXPECT_EQ(command_lines(r.run.err), "");

    std::vector<uint16_t> frame(FRAME_ENTRIES);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    Gui_Clear(BLACK);
    lcd_text::Style style;
    style.size = 30;
    style.colour = Colour_rgb565(0xFF, 0xCC, 0x00);
    style.background = BLUE;
    style.width = 200;
    ASSERT_TRUE(lcd_text::draw(Image_surface(), faces_of({&DEJAVU_SANS}), text, 12, -3, style).ok());

    RgbImage glass;
    std::string error;
    ASSERT_TRUE(read_png(r.folder + "/panel.png", glass, error)) << error;
    ASSERT_EQ(glass.width, 320);
    ASSERT_EQ(glass.height, 240);
    size_t differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const Gui_Native native = Gui_native_point(uint16_t(x), uint16_t(y));
            const uint8_t *entry = reinterpret_cast<const uint8_t *>(&frame[size_t(native.y) * NATIVE_WIDTH + native.x]);
            const Colour_Rgb want = Colour_rgb888(static_cast<uint16_t>(entry[0] << 8 | entry[1]));
            const uint8_t *got = &glass.rgb[(size_t(y) * 320 + x) * 3];
            differing += got[0] != want.r || got[1] != want.g || got[2] != want.b;
        }
    EXPECT_EQ(differing, 0u);
}

TEST(TextCommand, DefaultFontDrawsLatinAndHan)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const Command_run r = run_text({"Gr\u00FC\u00DFe \u4F60\u597D", "--centre"});
    EXPECT_EQ(r.run.exit_status, 0) << r.run.err;
    EXPECT_EQ(command_lines(r.run.err), "");
}

#else
TEST(TextCommand, NeedsTheStandIn)
{
    GTEST_SKIP() << "the command is linked with the real board, which it would drive";
}
#endif

}  // namespace
