// The built lcd2inch command on the stand-in: every verb, --help and
// --version, and each exit status with its line; what the glass shows read
// back from the stand-in's picture.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lcd_colour.h"
#include "support/command_run.h"
#include "support/png_io.h"
#include "support/program.h"
#include "support/scratch.h"

namespace {

Command_run run_command(const std::vector<std::string> &arguments, const Env &extra = {})
{
    return run_command_at(LCD_COMMAND_PATH, arguments, extra);
}

// Every pixel of the glass has the colour that RGB565 `colour` shows.
testing::AssertionResult glass_is(const std::string &folder, uint16_t colour)
{
    RgbImage glass;
    std::string error;
    if (!read_png(folder + "/panel.png", glass, error))
        return testing::AssertionFailure() << error;
    // The size is checked before the pixels, as the loop below would accept a picture of the wrong
    // size, or an empty one, if its colours matched.
    if (glass.width != 320 || glass.height != 240)
        return testing::AssertionFailure() << "glass of " << glass.width << " x " << glass.height;
    // The wanted colour is widened from RGB565, so it carries the same loss of low bits as the
    // glass.
    const Colour_Rgb want = Colour_rgb888(colour);
    // Three bytes make a pixel, so i / 3 is its index, counted row by row: i = 960 is pixel 320,
    // the first of the second row.
    for (size_t i = 0; i < glass.rgb.size(); i += 3)
        if (glass.rgb[i] != want.r || glass.rgb[i + 1] != want.g || glass.rgb[i + 2] != want.b)
            return testing::AssertionFailure() << "pixel " << i / 3 << " differs";
    return testing::AssertionSuccess();
}

TEST(CommandVerbs, HelpAndVersionGoToStandardOutput)
{
    const Command_run help = run_command({"--help"});
    EXPECT_EQ(help.run.exit_status, 0);
    EXPECT_EQ(help.run.err, "");
    EXPECT_EQ(help.run.out.rfind("Usage: lcd2inch VERB [ARGUMENTS...] [+ VERB [ARGUMENTS...]]...\n", 0), 0u)
        << help.run.out;
    EXPECT_NE(help.run.out.find("  clear [COLOUR]\n"), std::string::npos) << help.run.out;

    const Command_run verb_help = run_command({"clear", "--help"});
    EXPECT_EQ(verb_help.run.exit_status, 0);
    EXPECT_EQ(verb_help.run.out.rfind("Usage: lcd2inch clear [COLOUR]\n", 0), 0u) << verb_help.run.out;

    const Command_run version = run_command({"--version"});
    EXPECT_EQ(version.run.exit_status, 0);
    EXPECT_EQ(version.run.out, "lcd2inch 2.0.0\n");
    EXPECT_EQ(version.run.err, "");
}

// The options --help and each verb's --help name, as they would be typed.
std::set<std::string> options_in(const std::string &text)
{
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

// The manual page holds every option that --help lists, of the command and
// of each verb: troff's "\-" is the hyphen typed.
TEST(CommandVerbs, TheManualPageHoldsEveryOptionOfHelp)
{
    std::string page = read_file(std::string(LCD_SOURCE_DIR) + "/docs/man/lcd2inch.1");
    ASSERT_FALSE(page.empty());
    for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    std::string help = run_command({"--help"}).run.out;
    for (const char *verb : {"show", "clear", "text", "panels"}) {
        const Command_run verb_help = run_command({verb, "--help"});
        EXPECT_EQ(verb_help.run.exit_status, 0) << verb;
        EXPECT_TRUE(std::regex_search(page, std::regex(std::string("\n\\.B[IR]? ") + verb + "\\b")))
            << verb << " has no entry";
        help += verb_help.run.out;
    }
    const std::set<std::string> options = options_in(help);
    EXPECT_GE(options.size(), 20u);
    for (const std::string &option : options)
        EXPECT_NE(page.find(option), std::string::npos) << option << " is not in docs/man/lcd2inch.1";
}

// Unlike the struct of the same name in command_show.cpp, `line` includes the "lcd2inch: " prefix.
// The unnamed namespaces keep the two types apart.
struct Usage_case {
    std::vector<std::string> arguments;
    std::string line;
};

TEST(CommandVerbs, UsageErrorsAreStatusTwoWithTheirLine)
{
    const Usage_case cases[] = {
        {{}, "lcd2inch: no verb given"},
        {{"paint"}, "lcd2inch: unknown verb 'paint'"},
        {{"clear", "mauve"}, "lcd2inch: not a colour name: \"mauve\" (names are CSS's, such as orange or steelblue)"},
        {{"clear", "oragne"}, "lcd2inch: not a colour name: \"oragne\" (the nearest: orange)"},
        {{"clear", "#12345"}, "lcd2inch: not a colour: \"#12345\" (hex colours are #rgb, #rrggbb or #rrggbbaa)"},
        {{"clear", "#12345g"}, "lcd2inch: not a colour: \"#12345g\" (hex colours are #rgb, #rrggbb or #rrggbbaa)"},
        {{"clear", "+"}, "lcd2inch: no verb after '+'"},
        {{"clear", "+", "panels"}, "lcd2inch: panels draws nothing and stands alone on its line"},
        {{"clear", "+", "paint"}, "lcd2inch: unknown verb 'paint'"},
        {{"clear", "--panel", "st7789-240x320", "+", "clear", "--panel", "st7789-240x240"},
         "lcd2inch: --panel given twice ('st7789-240x320' and 'st7789-240x240'): one panel a verb line"},
        {{"clear", "red", "blue"}, "lcd2inch: clear takes one COLOUR at most"},
        {{"clear", "--fast"}, "lcd2inch: unknown option --fast"},
    };
    for (const Usage_case &c : cases) {
        const Command_run r = run_command(c.arguments);
        EXPECT_EQ(r.run.exit_status, 2) << c.line;
        EXPECT_EQ(r.run.out, "") << c.line;
        EXPECT_EQ(command_lines(r.run.err), c.line + "\nTry 'lcd2inch --help'.\n");
    }
}

// Every verb takes the module's model; a name the table does not hold is a
// usage error that lists the rows, the demo's first.
TEST(CommandVerbs, AnUnknownPanelIsRefusedWithTheRows)
{
    // (text, where the build has it, takes the same option; its tests are
    // the text component's.)
    const std::vector<std::string> lines[] = {
        {"clear", "--panel", "nope"},
        {"show", "picture.png", "--panel=nope"},
    };
    for (const auto &arguments : lines) {
        const Command_run r = run_command(arguments);
        EXPECT_EQ(r.run.exit_status, 2) << arguments[0];
        EXPECT_EQ(command_lines(r.run.err).rfind("lcd2inch: no panel model 'nope'; the models: st7789-240x320", 0), 0u)
            << r.run.err;
    }
    const Command_run unset = run_command({"clear"}, {{"LCD_PANEL", "nope"}});
    EXPECT_EQ(unset.run.exit_status, 2) << unset.run.err;
    EXPECT_EQ(command_lines(unset.run.err).rfind("lcd2inch: no panel model 'nope'", 0), 0u) << unset.run.err;
}

// A module from a model file: a good one drives the panel, a bad one is
// refused (status 3) with its file and line; a name and a file at once is
// a usage error.
TEST(CommandVerbs, APanelFileIsTakenOrRefusedWithItsLine)
{
    const std::string folder = scratch_folder();
    const std::string good = folder + "/good.panel", bad = folder + "/bad.panel";
    std::ofstream(good) << "base = st7789-240x320\nname = my-module\n";
    std::ofstream(bad) << "base = st7789-240x320\nwidth = many\n";
    EXPECT_EQ(run_command({"clear", "--panel-file", good}).run.exit_status, 0);
    const Command_run refused = run_command({"clear", "--panel-file", bad});
    EXPECT_EQ(refused.run.exit_status, 3);
    EXPECT_EQ(command_lines(refused.run.err).rfind("lcd2inch: " + bad + ":2: ", 0), 0u) << refused.run.err;
    const Command_run both = run_command({"clear", "--panel", "st7789-240x320", "--panel-file", good});
    EXPECT_EQ(both.run.exit_status, 2);
    EXPECT_EQ(command_lines(both.run.err).rfind("lcd2inch: --panel and --panel-file are one or the other", 0), 0u);
}

TEST(CommandVerbs, PanelsListsOneLineARow)
{
    const Command_run r = run_command({"panels"});
    EXPECT_EQ(r.run.exit_status, 0) << r.run.err;
    EXPECT_EQ(r.run.out.rfind("st7789-240x320   ST7789    240 x 320  offset 0,0  up to 62.5 MHz\n", 0), 0u)
        << r.run.out;
    EXPECT_EQ(run_command({"panels", "extra"}).run.exit_status, 2);
}

// `arguments` includes the verb, and `colour` is the RGB565 value expected on the glass.
struct Clear_case {
    std::vector<std::string> arguments;
    uint16_t colour;
};

TEST(CommandVerbs, ClearFillsTheGlass)
{
    const Clear_case cases[] = {
        {{"clear"}, 0x0000},
        {{"clear", "yellow"}, 0xFFE0},
        {{"clear", "WHITE"}, 0xFFFF},
        {{"clear", "#FF8000"}, Colour_rgb565(0xFF, 0x80, 0x00)},
        {{"clear", "#0a0B0c"}, Colour_rgb565(0x0A, 0x0B, 0x0C)},
        {{"clear", "orange"}, Colour_rgb565(0xFF, 0xA5, 0x00)},
        {{"clear", "#f80"}, Colour_rgb565(0xFF, 0x88, 0x00)},
        {{"clear", "SteelBlue"}, Colour_rgb565(0x46, 0x82, 0xB4)},
    };
    if (!png_available())
        GTEST_SKIP() << "libpng is missing (Debian package libpng-dev): the stand-in writes no picture";
    for (const Clear_case &c : cases) {
        const Command_run r = run_command(c.arguments);
        EXPECT_EQ(r.run.exit_status, 0) << r.run.err;
        EXPECT_EQ(r.run.out, "");
        EXPECT_EQ(command_lines(r.run.err), "");
        EXPECT_TRUE(glass_is(r.folder, c.colour)) << c.arguments.back();
    }
}

TEST(CommandVerbs, ABoardThatFailsIsStatusOne)
{
    // The colour is valid, so the arguments pass and the board's setup is what fails. No picture
    // is read back, so this runs without libpng as well.
    const Command_run r = run_command({"clear", "red"}, {{"LCDSIM_FAIL", "setup"}});
    EXPECT_EQ(r.run.exit_status, 1);
    EXPECT_EQ(r.run.out, "");
    // The show test expects this same text, so a change of wording must be made in both.
    EXPECT_EQ(command_lines(r.run.err),
              "lcd2inch: the board could not be set up (GPIO or SPI); is SPI enabled?\n");
}

// After the push: the backlight at its full level, a steady line that no
// PWM thread has to keep, then one pause, in which the stand-in makes
// its frame; nothing after.
TEST(CommandVerbs, ThePushEndsWithASteadyBacklightAndOnePause)
{
    const Command_run r = run_command({"clear", "blue"}, {{"LCDSIM_RECORD", "record.txt"}});
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    const std::vector<std::string> lines = lines_of(read_file(r.folder + "/record.txt"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "pwmwrite pin=5 value=100");
    EXPECT_EQ(lines[lines.size() - 2], "delay ms=1");
    EXPECT_EQ(lines[lines.size() - 1].rfind("end ", 0), 0u) << lines.back();
}

// --brightness holds while the command runs; at its end the line is left
// full on, or off at 0, never at a level a PWM thread would have to keep.
TEST(CommandVerbs, BrightnessHoldsWhileTheCommandRuns)
{
    const struct {
        const char *percent;
        std::vector<std::string> writes;
    } cases[] = {
        {"40", {"pwmwrite pin=5 value=40", "pwmwrite pin=5 value=100"}},
        {"0", {"pwmwrite pin=5 value=0", "pwmwrite pin=5 value=0"}},
        {"100", {"pwmwrite pin=5 value=100", "pwmwrite pin=5 value=100"}},
    };
    for (const auto &c : cases) {
        const Command_run r = run_command({"clear", "blue", "--brightness", c.percent}, {{"LCDSIM_RECORD", "record.txt"}});
        ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
        std::vector<std::string> writes;
        for (const std::string &line : lines_of(read_file(r.folder + "/record.txt")))
            if (line.rfind("pwmwrite ", 0) == 0)
                writes.push_back(line);
        EXPECT_EQ(writes, c.writes) << c.percent;
    }
}

}  // namespace
