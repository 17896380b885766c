// The firmware tool over models: a row's file and overlay line, a model
// file's, the refusal of 18-bit pixels, and the committed file of every row
// of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lcd2inch/model.hpp"
#include "support/kernel_firmware.h"
#include "support/program.h"
#include "support/scratch.h"

namespace {

using lcd2inch::Model;
using Bytes = std::vector<uint8_t>;

// The committed folder in the source tree. The tests only read it: the tool is run with relative
// output names, which land in each test's own folder.
const std::string FIRMWARE = std::string(LCD_SOURCE_DIR) + "/firmware";

// Replaces whatever the path held. The assertion returns from this helper alone, so when the file
// cannot be opened the failure is recorded but the calling test still goes on to run the tool.
void write_text(const std::string &path, const std::string &text)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

#ifdef LCD_MIPI_DBI_PATH
const std::string TOOL = LCD_MIPI_DBI_PATH;
#define SKIP_WITHOUT_TOOL()
#else
const std::string TOOL;
// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in
// the test body; inside a helper function it would leave only the helper.
#define SKIP_WITHOUT_TOOL() GTEST_SKIP() << "tools/mipi_dbi is not built (LCD_TOOLS=OFF)"
#endif

TEST(MipiDbiToolPanels, WritesARowsFileAndItsOverlayLine)
{
    SKIP_WITHOUT_TOOL();
    const std::string dir = fresh_directory("row");
    // The demo's row is the demo's power-up, and its file the demo's.
    const ProgramRun run = run_program(TOOL, dir, {}, {"--panel", "st7789-240x320", "st7789-240x320.bin"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "st7789-240x320.bin: 109 bytes\n"
                       "dtparam=width=240,height=320,x-offset=0,y-offset=0,write-only\n");
    EXPECT_EQ(hex_bytes(read_file(dir + "/st7789-240x320.bin")), hex_bytes(read_file(FIRMWARE + "/lcd-2inch.bin")));

    // "st7789" is only the beginning of a row's name: the name must match whole, and a refusal
    // lists the rows and leaves no output file.
    const ProgramRun unknown = run_program(TOOL, dir, {}, {"--panel", "st7789", "x.bin"});
    EXPECT_EQ(unknown.exit_status, 1);
    EXPECT_EQ(unknown.err, "mipi_dbi: no model \"st7789\" (the rows: " + lcd2inch::model_names() + ")\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.bin"));
}

TEST(MipiDbiToolPanels, WritesAModelFilesFileAndItsOverlayLine)
{
    SKIP_WITHOUT_TOOL();
    const std::string dir = fresh_directory("model_file");
    // The file starts from a row and overrides parts of it. Its power_up lines replace the row's
    // whole list rather than adding to it, as the bytes expected below hold these five commands
    // and the wait alone.
    write_text(dir + "/square.txt",
               "base = st7789-240x320\n"
               "name = st7789-240x240\n"
               "height = 240\n"
               "offset = 0,80\n"
               "power_up = 36 C0\n"
               "power_up = 3A 05\n"
               "power_up = 21\n"
               "power_up = 11\n"
               "wait = 10\n"  // its own wait after SLPOUT: none added
               "power_up = 29\n");
    const ProgramRun run = run_program(TOOL, dir, {}, {"--panel-file", "square.txt", "square.bin"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "square.bin: 31 bytes\n"
                       "dtparam=width=240,height=240,x-offset=0,y-offset=80,write-only\n");
    // The 16-byte header is the magic padded with zeros to 15 bytes, then version 1. Each command
    // follows as its byte, a parameter count and the parameters, so 21 becomes 21 00, and the wait
    // of 10 ms becomes command 00 with one parameter, 0A. That is 3 + 3 + 2 + 2 + 3 + 2 = 15
    // bytes, 31 with the header.
    EXPECT_EQ(hex_bytes(read_file(dir + "/square.bin")),
              "4D 49 50 49 20 44 42 49 00 00 00 00 00 00 00 01 "
              "36 01 C0 3A 01 05 21 00 11 00 00 01 0A 29 00");

    // The wrong value is on the second line, which the message must name as bad.txt:2.
    write_text(dir + "/bad.txt", "base = st7789-240x320\nwire = 15\n");
    const ProgramRun bad = run_program(TOOL, dir, {}, {"--panel-file", "bad.txt", "bad.bin"});
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "mipi_dbi: bad.txt:2: wire: 15 is not 16 or 18\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.bin"));
}

// Follows the model's name directly in the message, hence the leading space.
const std::string EIGHTEEN_BITS =
    " takes 18-bit pixels (RGB666), and the kernel's panel-mipi-dbi driver sends 16 (RGB565) unless the "
    "device tree names another format, which the mipi-dbi-spi overlay cannot "
    "(drivers/gpu/drm/tiny/panel-mipi-dbi.c, panel_mipi_dbi_get_format)\n";

TEST(MipiDbiToolPanels, RefusesAModelOf18BitPixels)
{
    SKIP_WITHOUT_TOOL();
    const std::string dir = fresh_directory("rgb666");
    // A complete model without a base, with its own wait after 11, so that the 18-bit wire is what
    // the refusal names.
    write_text(dir + "/ili9488.txt",
               "name = ili9488-320x480\ncontroller = ILI9488\nwidth = 320\nheight = 480\nwire = 18\n"
               "power_up = 3A 66\npower_up = 11\nwait = 120\npower_up = 29\n");
    const ProgramRun run = run_program(TOOL, dir, {}, {"--panel-file", "ili9488.txt", "ili9488.bin"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "mipi_dbi: ili9488-320x480" + EIGHTEEN_BITS);
    EXPECT_FALSE(std::filesystem::exists(dir + "/ili9488.bin"));
}

// firmware/ holds the demo's file, the README and the file of every row
// the kernel can drive, each what the tool writes now, each taken by the
// kernel and named in the README; a row of 18-bit pixels has none.
TEST(MipiDbiToolPanels, TheCommittedFileOfEveryRow)
{
    SKIP_WITHOUT_TOOL();
    const std::string dir = fresh_directory("rows");
    const std::string readme = read_file(FIRMWARE + "/README.md");
    // The two names the loop below does not add.
    std::vector<std::string> expected = {"README.md", "lcd-2inch.bin"};
    std::string listed;
    for (const Model &row : lcd2inch::models()) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name + ".bin";
        const ProgramRun run = run_program(TOOL, dir, {}, {"--panel", row.name, name});
        // Such a row joins neither list, so a committed file for it would fail the folder
        // comparison, and --list must leave it out.
        if (row.wire == lcd2inch::Wire_pixels::rgb666) {
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(run.err, "mipi_dbi: " + row.name + EIGHTEEN_BITS);
            continue;
        }
        expected.push_back(name);
        listed += row.name + "\n";
        // Fatal, unlike the checks around it, because the steps below need the file this run
        // wrote.
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const std::string written = read_file(dir + "/" + name);
        EXPECT_EQ(hex_bytes(read_file(FIRMWARE + "/" + name)), hex_bytes(written))
            << "firmware/" << name << " is not what the tool writes: run make mipi-dbi-firmware";
        EXPECT_EQ(check_like_the_kernel(Bytes(written.begin(), written.end())).refusal, "");
        // The backquotes keep a name from being found as the tail of a longer one.
        EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << "firmware/README.md does not list it";
    }
    std::vector<std::string> held;
    for (const auto &entry : std::filesystem::directory_iterator(FIRMWARE))
        held.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so both lists are sorted. Comparing them whole catches
    // a stray file as well as a missing one.
    std::sort(held.begin(), held.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(held, expected);

    const ProgramRun list = run_program(TOOL, dir, {}, {"--list"});
    EXPECT_EQ(list.exit_status, 0);
    // Names without .bin, one to a line, in the table's order, since the loop gathered them in
    // that order.
    EXPECT_EQ(list.out, listed);
}

}  // namespace
