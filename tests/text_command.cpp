// lcd2inch text on the stand-in: what the glass shows is the library's
// drawing of the same string, and each exit status has its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

namespace fs = std::filesystem;

#ifdef LCD_COMMAND_PATH

// Runs the command at LCD_COMMAND_PATH and judges it by its exit status, its output and the
// picture left in the run's folder. Each run goes through run_text, which takes the arguments by
// value because it inserts `text` at their front: {"a", "--size", "5"} is run as `text a --size
// 5`. The refusal tests compare status and error lines; the glass test draws the same string into
// a frame of its own and compares that with the picture pixel by pixel.
Command_run run_text(std::vector<std::string> arguments, const Env &extra = {})
{
    arguments.insert(arguments.begin(), "text");
    return run_command_at(LCD_COMMAND_PATH, arguments, extra);
}

struct Line_case {
    std::vector<std::string> arguments;
    int status;
    // Held without its final newline, which the comparison adds; a usage error holds two lines
    // here, joined by the newline that begins try_help.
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
        {{"a", "--font", "/no/such\n\"font\".ttf"}, 3,
         "lcd2inch: font file \"/no/such\\n\\\"font\\\".ttf\" cannot be opened: No such file or directory"},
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

// Why the default chain cannot draw Han here, or "".
std::string without_han()
{
    lcd_text::Faces faces;
    if (!faces.add_language(lcd_text::DEFAULT_FALLBACK_LANGUAGE).ok())
        return "no installed font has the language zh-cn (Debian package fonts-wqy-microhei)";
    return "";
}

TEST(TextCommand, DefaultFontDrawsLatinAndHan)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    if (const std::string why = without_han(); !why.empty())
        GTEST_SKIP() << why;
    const Command_run r = run_text({"Gr\u00FC\u00DFe \u4F60\u597D", "--centre"});
    EXPECT_EQ(r.run.exit_status, 0) << r.run.err;
    EXPECT_EQ(command_lines(r.run.err), "");
}

// Characters no font of the chain has are drawn as boxes, named in a line,
// and the text is shown all the same.
TEST(TextCommand, CharactersNoFontHasAreNamedAndTheTextShown)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const Command_run r = run_text({"Hi \u4F60\u597D", "--font", DEJAVU_SANS.path});
    EXPECT_EQ(r.run.exit_status, 0) << r.run.err;
    EXPECT_EQ(command_lines(r.run.err), "lcd2inch: no font of the chain has U+4F60 U+597D: the Debian package "
                                        "fonts-wqy-microhei brings them\n");
}

// fontconfig's own line when it can write its cache nowhere (a home no one
// can write: a regular file, which even root cannot make a folder in)
// reaches the user once, in the command's words, and the text is shown.
TEST(TextCommand, FontconfigsLinesComeInTheCommandsWordsOnce)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const std::string folder = scratch_folder();
    fs::create_directories(folder + "/fonts");
    fs::copy_file(DEJAVU_SANS.path, folder + "/fonts/DejaVuSans.ttf");
    std::ofstream(folder + "/home") << "not a folder\n";
    std::ofstream(folder + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << folder
                                          << "/fonts</dir>\n  <cachedir>~/.cache/fontconfig</cachedir>\n</fontconfig>\n";
    // fontconfig keeps the cache it could not write past FcFini: under
    // LeakSanitizer a leak of the library's own, not the command's.
    const Command_run r = run_text({"Hello"}, {{"HOME", folder + "/home"}, {"FONTCONFIG_FILE", folder + "/fonts.conf"},
                                               {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(r.run.exit_status, 0) << r.run.err;
    EXPECT_EQ(command_lines(r.run.err), "lcd2inch: fontconfig can write its font cache in no folder: font look-ups "
                                        "will be slow (each start reads every font again)\n");
}

// The pixels of the glass (the folder's panel.png, the canvas of rotation
// 3 upright) that are not the frame buffer's; every pixel when there is
// no glass, or one that shows nothing lit.
size_t pixels_off_the_glass(std::vector<uint16_t> &frame, const std::string &folder)
{
    constexpr size_t ALL = size_t(320) * 240;
    RgbImage glass;
    std::string error;
    if (!read_png(folder + "/panel.png", glass, error) || glass.width != 320 || glass.height != 240)
        return ALL;
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    size_t differing = 0, lit = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const Gui_Native native = Gui_native_point(uint16_t(x), uint16_t(y));
            const uint8_t *entry = reinterpret_cast<const uint8_t *>(&frame[size_t(native.y) * NATIVE_WIDTH + native.x]);
            const Colour_Rgb want = Colour_rgb888(static_cast<uint16_t>(entry[0] << 8 | entry[1]));
            const uint8_t *got = &glass.rgb[(size_t(y) * 320 + x) * 3];
            differing += got[0] != want.r || got[1] != want.g || got[2] != want.b;
            lit += got[0] != 0 || got[1] != 0 || got[2] != 0;
        }
    return lit == 0 ? ALL : differing;
}

// A fontconfig of its own that knows only `fonts`, its cache in the
// folder: what the default chain finds there, by family and by language.
Env fontconfig_knowing(const std::string &folder, std::initializer_list<const Font_File *> fonts)
{
    fs::create_directories(folder + "/fonts");
    for (const Font_File *font : fonts)
        fs::copy_file(font->path, folder + "/fonts/" + fs::path(font->path).filename().string());
    std::ofstream(folder + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << folder
                                          << "/fonts</dir>\n  <cachedir>" << folder << "/cache</cachedir>\n</fontconfig>\n";
    return {{"FONTCONFIG_FILE", folder + "/fonts.conf"}};
}

// The Chinese comes from the font that has the language zh-cn, named
// nowhere; without one, the line names the package that brings it.
TEST(TextCommand, TheDefaultChainFindsItsChineseByLanguage)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS, &WQY_MICROHEI);
    const std::string text = "Hi \u4F60\u597D";
    const Command_run with = run_text({text}, fontconfig_knowing(scratch_folder() + "/with", {&DEJAVU_SANS, &WQY_MICROHEI}));
    EXPECT_EQ(with.run.exit_status, 0) << with.run.err;
    EXPECT_EQ(command_lines(with.run.err), "");
    const Command_run without = run_text({text}, fontconfig_knowing(scratch_folder() + "/without", {&DEJAVU_SANS}));
    EXPECT_EQ(without.run.exit_status, 0) << without.run.err;
    EXPECT_EQ(command_lines(without.run.err), "lcd2inch: no font of the chain has U+4F60 U+597D: the Debian package "
                                              "fonts-wqy-microhei brings them\n");
    if (!png_available())
        return;
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);  // the command's turn
    Gui_Clear(BLACK);
    lcd_text::Style style;
    style.colour = WHITE;
    ASSERT_TRUE(lcd_text::draw(Image_surface(), faces_of({&DEJAVU_SANS, &WQY_MICROHEI}), text, 0, 0, style).ok());
    EXPECT_EQ(pixels_off_the_glass(frame, with.folder), 0u);
}

// The words of a command line as a shell takes them: blanks apart,
// double quotes around a word with blanks.
std::vector<std::string> shell_words(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.push_back(word);
    return words;
}

// The text page's Chinese example, as it is written there, after ./test's
// packages: every character drawn by a face of the default chain (no
// box), the glass the library's drawing with the default chain.
TEST(TextCommand, TheTextPagesChineseExampleDrawsItsGlyphs)
{
    if (!png_available())
        GTEST_SKIP() << "libpng is missing (Debian package libpng-dev): the stand-in writes no picture";
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    if (const std::string why = without_han(); !why.empty())
        GTEST_SKIP() << why;
    std::string example;
    for (const std::string &line : lines_of(read_file(LCD_SOURCE_DIR "/docs/text.md")))
        if (line.find("lcd2inch text \"\u4F60\u597D\uFF0C\u4E16\u754C\"") != std::string::npos)
            example = line;
    ASSERT_NE(example, "") << "docs/text.md has no lcd2inch text \"\u4F60\u597D\uFF0C\u4E16\u754C\" example";
    std::vector<std::string> words = shell_words(example);
    ASSERT_GE(words.size(), 3u);
    ASSERT_EQ(words[0], "lcd2inch");
    const Command_run r = run_command_at(LCD_COMMAND_PATH, std::vector<std::string>(words.begin() + 1, words.end()));
    ASSERT_EQ(r.run.exit_status, 0) << r.run.err;
    EXPECT_EQ(command_lines(r.run.err), "");

    lcd_text::Faces faces;
    ASSERT_TRUE(faces.add("").ok());
    EXPECT_EQ(lcd_text::missing_characters(faces, "\u4F60\u597D\uFF0C\u4E16\u754C"), std::vector<char32_t>{});
    // --size 40 --colour yellow --centre, on the command's canvas (rotation 3).
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
    Gui_Clear(BLACK);
    lcd_text::Style style;
    style.size = 40;
    style.colour = YELLOW;
    style.align = lcd_text::Align::centre;
    const std::string text = "\u4F60\u597D\uFF0C\u4E16\u754C";
    const lcd_text::Metrics box = lcd_text::measure(faces, text, style);
    ASSERT_TRUE(lcd_text::draw(Image_surface(), faces, text, (320 - box.width) / 2, (240 - box.height) / 2, style).ok());
    EXPECT_EQ(pixels_off_the_glass(frame, r.folder), 0u);
}

#else
TEST(TextCommand, NeedsTheStandIn)
{
    GTEST_SKIP() << "the command is linked with the real board, which it would drive";
}
#endif

}  // namespace
