// Model files (docs/models.md): what the reader takes, every line it
// refuses with the line and the reason, what is no small regular file, a
// row changed by a base and the lines that differ, a power-up taken from
// firmware.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lcd2inch/model.hpp"
#include "lcd2inch/model_file.hpp"
#include "support/kernel_firmware.h"
#include "support/program.h"
#include "support/scratch.h"

namespace {

using lcd2inch::Model;
using Bytes = std::vector<uint8_t>;

// Tests only read from this folder. The cut and altered copies they need are written into their
// own scratch folders, so the firmware here stays as it is.
const std::string FIRMWARE = std::string(LCD_SOURCE_DIR) + "/firmware";

// Writes the bytes exactly as given: binary mode leaves line ends alone, and the length comes from
// the string, so the zero bytes inside firmware images survive. The ASSERT needs a void function
// and returns only from this helper, so after a failed open the calling test still runs on.
void write_text(const std::string &path, const std::string &text)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string hex_of(const Bytes &bytes)
{
    return hex_bytes(std::string(bytes.begin(), bytes.end()));
}

// Every field, so that one compare shows which differ.
std::string describe(const Model &m)
{
    // Labels and line breaks are part of what the tests compare: two of them spell out this text
    // in full, so a change of layout here has to be made there too.
    std::string out = "name " + m.name + "\ncontroller " + m.controller + "\nglass " + std::to_string(m.width) +
                      " x " + std::to_string(m.height) + " in " + std::to_string(m.memory_width) + " x " +
                      std::to_string(m.memory_height) + "\noffsets";
    for (const lcd2inch::Glass_offset &o : m.offsets)
        out += " " + std::to_string(o.x) + "," + std::to_string(o.y);
    // madctl holds one byte for each rotation, so the pointer range of 4 covers all of it.
    out += "\nmadctl " + hex_of(Bytes(m.madctl, m.madctl + 4));
    out += std::string("\nmirrored ") + (m.mirrored ? "yes" : "no") + " upside_down " +
           (m.upside_down ? "yes" : "no") + " colour_order " +
           (m.colour_order == lcd2inch::Colour_order::rgb ? "rgb" : "bgr") + " inverted " +
           (m.inverted ? "yes" : "no") + " round " + (m.round ? "yes" : "no") + " wire " +
           (m.wire == lcd2inch::Wire_pixels::rgb565 ? "16" : "18");
    out += "\nreset_wait_ms " + std::to_string(m.reset_wait_ms) + " max_clock_hz " + std::to_string(m.max_clock_hz);
    out += "\npower_up " + hex_of(m.power_up) + "\n";
    return out;
}

// The reader's answer for a file of that text: the model, or its refusal
// with the paths cut to "m.txt" and "fw/...".
struct Read {
    // Empty when the file was taken. Tests check this first, because after a refusal the model
    // below is only a default one.
    std::string refusal;
    Model model;
};

// Each call overwrites the same m.txt in dir, so a test can run many texts through one folder
// while files beside it, such as fw/, stay in place for power_up_file.
Read read_text(const std::string &dir, const std::string &text)
{
    const std::string path = dir + "/m.txt";
    write_text(path, text);
    const lcd2inch::Result<Model> result = lcd2inch::read_model_file(path);
    if (result)
        return {"", *result};
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns a Read.
    EXPECT_EQ(result.error().fault, lcd2inch::Fault::file);
    std::string reason = result.error().reason;
    // A reason can hold the folder twice, once for the model file and once for the firmware it
    // names, so each occurrence is cut. The loop ends because every pass shortens the text:
    // "DIR/m.txt:1: power_up_file: DIR/fw/cut.bin: ..." becomes "m.txt:1: power_up_file:
    // fw/cut.bin: ...".
    for (std::size_t at; (at = reason.find(dir + "/")) != std::string::npos;)
        reason.erase(at, dir.size() + 1);
    return {reason, {}};
}

const Model &demo_row()
{
    const Model *row = lcd2inch::find_model("st7789-240x320");
    EXPECT_NE(row, nullptr);
    // A missing row is already reported as a failure above; falling back to the default row keeps
    // the reference valid instead of dereferencing null.
    return row ? *row : lcd2inch::default_model();
}

TEST(ModelFile, RefusesEachMalformedLineWithItsLineAndReason)
{
    const std::string dir = fresh_directory("malformed");
    std::filesystem::create_directories(dir + "/fw");
    const std::string demo = read_file(FIRMWARE + "/lcd-2inch.bin");
    // The cuts below and the byte positions in the expected refusals (84 and 109) hold only for an
    // image of this size, so the test stops here if the firmware changes length.
    ASSERT_EQ(demo.size(), 109u);
    // Only the case of the first letter differs, which shows that the magic is compared exactly.
    write_text(dir + "/fw/magic.bin", "mIPI" + demo.substr(4));
    // The magic takes bytes 0 to 14 and the version is byte 15, so this swaps that one byte and
    // leaves the commands as they were.
    write_text(dir + "/fw/version.bin", demo.substr(0, 15) + '\x02' + demo.substr(16));
    // Command 0xE1 sits at byte 84 and its count at 85, so a cut at 90 leaves it just four
    // parameter bytes, 86 to 89.
    write_text(dir + "/fw/cut.bin", demo.substr(0, 90));
    // The added byte lands at position 109 as a command with no count after it.
    write_text(dir + "/fw/odd.bin", demo + '\x29');
    // The header is 16 bytes and the smallest command two, its code and a zero count, so 17 is one
    // byte too few.
    write_text(dir + "/fw/short.bin", demo.substr(0, 17));

    const std::string size = "name = a\nwidth = 240\nheight = 320\n";
    struct Case {
        std::string text;
        std::string refusal;
    };
    // The expected texts fix more than the wording. Comments and blank lines count towards the
    // line number. A bad line is reported before missing keys are: "width = 0" alone gets its
    // range refusal, not "no name". A missing key belongs to no line, so its refusal has no
    // number. The twenty nines exceed 64 bits and must still come back as written, with the range.
    const Case cases[] = {
        {"name = a\n# the colours\ncolor = red\n", "m.txt:3: unknown key \"color\""},
        {"name a\n", "m.txt:1: expected KEY = VALUE"},
        {" = a\n", "m.txt:1: expected KEY = VALUE"},
        {"name =   # none\n", "m.txt:1: name has no value"},
        {"name = a b\n", "m.txt:1: name: \"a b\" holds other than letters, digits, '.', '-' and '_'"},
        {"name = a\x01\n", "m.txt:1: a control character (0x01)"},
        {"width = 24o\n", "m.txt:1: width: \"24o\" is not a number"},
        {"width = -1\n", "m.txt:1: width: \"-1\" is not a number"},
        {"width = 0\n", "m.txt:1: width: 0 is out of range (1 to 65535)"},
        {"height = 65536\n", "m.txt:1: height: 65536 is out of range (1 to 65535)"},
        {"max_clock_hz = 99999999999999999999\n",
         "m.txt:1: max_clock_hz: 99999999999999999999 is out of range (1 to 2147483647)"},
        {"reset_wait_ms = 10001\n", "m.txt:1: reset_wait_ms: 10001 is out of range (0 to 10000)"},
        {"name = a\nwidth = 1\n\nwidth = 2\n", "m.txt:4: width given twice (first on line 2)"},
        {"offset = 0,0\noffsets = 0,0 0,0 0,0 0,0\n",
         "m.txt:2: the offset of rotation 0 given twice (first on line 1)"},
        {"offset_2 = 0,80\noffset_2 = 0,80\n", "m.txt:2: offset_2 given twice (first on line 1)"},
        {"offset = 10\n", "m.txt:1: offset: \"10\" is not X,Y"},
        {"offset_1 = 0,70000\n", "m.txt:1: offset_1: 70000 is out of range (0 to 65535)"},
        {"offsets = 0,0 0,0 0,80\n", "m.txt:1: offsets: 3 given; one X,Y for each of the 4 rotations, spaces between them"},
        {"madctl = 00 60 C0 g0\n", "m.txt:1: madctl: \"g0\" is not a hex byte"},
        {"madctl = 00 60 C0\n", "m.txt:1: madctl: 3 bytes; one for each of the 4 rotations"},
        {"mirrored = true\n", "m.txt:1: mirrored: \"true\" is not yes or no"},
        {"colour_order = grb\n", "m.txt:1: colour_order: \"grb\" is not rgb or bgr"},
        {"wire = 24\n", "m.txt:1: wire: 24 is not 16 or 18"},
        {"power_up = 11\npower_up = 00 05\n",
         "m.txt:2: power_up: command 00 with one parameter reads as a wait; write wait = 5"},
        {"power_up = 2C 0x100\n", "m.txt:1: power_up: \"0x100\" is not a hex byte"},
        {"wait = 0\n", "m.txt:1: wait: 0 is out of range (1 to 255)"},
        {"wait = 256\n", "m.txt:1: wait: 256 is out of range (1 to 255)"},
        {"name = a\nbase = st7789-240x320\n", "m.txt:2: base must be the first key: the lines after it change the row"},
        {"base = st7789\n", "m.txt:1: unknown base \"st7789\" (the rows: " + lcd2inch::model_names() + ")"},
        {"power_up = 11\npower_up_file = fw/magic.bin\n",
         "m.txt:2: power_up_file after power_up lines (line 1): the power-up comes from one or the other"},
        {"power_up_file = fw/cut.bin\nwait = 5\n",
         "m.txt:1: power_up_file: fw/cut.bin: command 0xE1 at byte 84: its parameters run past the end"},
        {"power_up_file = fw/magic.bin\n",
         "m.txt:1: power_up_file: fw/magic.bin: bad magic (not \"MIPI DBI\" and seven zero bytes)"},
        {"power_up_file = fw/version.bin\n", "m.txt:1: power_up_file: fw/version.bin: format version 2, not 1"},
        {"power_up_file = fw/odd.bin\n",
         "m.txt:1: power_up_file: fw/odd.bin: command 0x29 at byte 109: no count of parameters"},
        {"power_up_file = fw/short.bin\n",
         "m.txt:1: power_up_file: fw/short.bin: too short: 17 bytes, less than the header and one command"},
        {"power_up_file = fw/none.bin\n", "m.txt:1: power_up_file: fw/none.bin: No such file or directory"},
        {"power_up_file = fw\n", "m.txt:1: power_up_file: fw: is a directory, not a file"},
        {"width = 240\nheight = 320\n", "m.txt: no name; a model file without base gives name, width and height"},
        {"name = a\nheight = 320\n", "m.txt: no width; a model file without base gives name, width and height"},
        {"name = a\nwidth = 240\n", "m.txt: no height; a model file without base gives name, width and height"},
        {size + "memory_width = 240\nmemory_height = 330\noffset = 0,11\n",
         "m.txt:6: the glass, 240 x 320 at 0,11, runs past the memory's 240 x 330"},
        {"base = st7789-240x320\nwidth = 241\n", "m.txt:2: the glass, 241 x 320 at 0,0, runs past the memory's 240 x 320"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The folder of the model file is where its power_up_file is
        // looked for, not the working one.
        EXPECT_EQ(read_text(dir, c.text).refusal, c.refusal);
    }
}

TEST(ModelFile, RefusesWhatIsNoSmallRegularFile)
{
    const std::string dir = fresh_directory("not_a_file");
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it. The reader has to tell a FIFO apart without waiting on it.
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);
    // Exactly the limit is taken, one byte more is not.
    const std::string line = "# " + std::string(61, '.') + "\n";
    std::string limit = "name = a\nwidth = 1\nheight = 1\n";
    // Each filler line is 64 bytes: "# ", 61 dots and the line end. The three keys take 30 bytes,
    // so with 65536 allowed, 1023 fillers fit and bring the text to 65502.
    while (limit.size() + line.size() <= lcd2inch::MODEL_FILE_LIMIT)
        limit += line;
    // Fills the rest with blanks and a line end, here 33 blanks and one newline. At least one byte
    // must be left over: with none, the unsigned subtraction would wrap to a huge count.
    limit += std::string(lcd2inch::MODEL_FILE_LIMIT - limit.size() - 1, ' ') + "\n";
    ASSERT_EQ(limit.size(), lcd2inch::MODEL_FILE_LIMIT);
    write_text(dir + "/limit.txt", limit);
    // The extra byte is an empty line, harmless in itself, so the size is the only ground for
    // refusal.
    write_text(dir + "/larger.txt", limit + "\n");

    EXPECT_TRUE(lcd2inch::read_model_file(dir + "/limit.txt").ok());
    // The empty name yields the scratch folder's own path with a slash at its end, which is the
    // directory case.
    for (const auto &[name, reason] : std::vector<std::pair<std::string, std::string>>{
             {"larger.txt", "larger than 64 KiB"},
             {"pipe", "is a FIFO, not a file"},
             {"", "is a directory, not a file"},
             {"none.txt", "No such file or directory"}}) {
        const std::string path = dir + "/" + name;
        const lcd2inch::Result<Model> read = lcd2inch::read_model_file(path);
        // ASSERT, because the next line reads the error, which is there only after a refusal.
        ASSERT_FALSE(read.ok()) << path;
        EXPECT_EQ(read.error().reason, path + ": " + reason);
    }
}

TEST(ModelFile, ReadsEveryField)
{
    const std::string dir = fresh_directory("every_field");
    // The text also mixes spellings the reader must accept: a comment after a value, tabs around
    // the equals sign, a blank after the comma, hex in either case with or without 0x, and one
    // line ending in CR LF. Plain offset sets rotation 0, and offset_2 is left out on purpose to
    // show that it stays 0,0.
    const Read read = read_text(dir,
                                "# A module of its own, every field given.\n"
                                "\n"
                                "name = gc9a01-240x240   # round\n"
                                "controller = GC9A01\n"
                                "width = 240\n"
                                "height\t=\t240\n"
                                "memory_width = 240\n"
                                "memory_height = 320\n"
                                "offset = 0, 80\n"
                                "offset_1 = 80,0\n"
                                "offset_3 = 0,0\n"
                                "madctl = 08 68 0xc8 a8\n"
                                "mirrored = yes\n"
                                "upside_down = no\n"
                                "colour_order = bgr\n"
                                "inverted = yes\n"
                                "round = yes\n"
                                "wire = 16\n"
                                "reset_wait_ms = 120\n"
                                "max_clock_hz = 80000000\n"
                                "power_up = fe\n"
                                "power_up = 36 08\n"
                                "power_up = 11\r\n"
                                "wait = 120\n"
                                "power_up = 00\n"
                                "power_up = 29\n");
    ASSERT_EQ(read.refusal, "");
    // Each power_up line becomes command, count, parameters: "36 08" gives 36 01 08 and "fe" gives
    // FE 00. A wait is command 00 with one parameter, so 120 gives 00 01 78, while "power_up = 00"
    // has none and stays the plain command 00 00. The madctl bytes come out as written although
    // mirrored is yes.
    EXPECT_EQ(describe(read.model), "name gc9a01-240x240\n"
                                    "controller GC9A01\n"
                                    "glass 240 x 240 in 240 x 320\n"
                                    "offsets 0,80 80,0 0,0 0,0\n"
                                    "madctl 08 68 C8 A8\n"
                                    "mirrored yes upside_down no colour_order bgr inverted yes round yes wire 16\n"
                                    "reset_wait_ms 120 max_clock_hz 80000000\n"
                                    "power_up FE 00 36 01 08 11 00 00 01 78 00 00 29 00\n");
}

TEST(ModelFile, TheDefaultsOfAFileWithoutBase)
{
    const std::string dir = fresh_directory("defaults");
    // Name, width and height are the least such a file may hold. The memory then takes the size of
    // the glass. The wire is given as 18, so this test says nothing about its default.
    const Read read = read_text(dir, "name = a\nwidth = 128\nheight = 160\nwire = 18\n");
    ASSERT_EQ(read.refusal, "");
    EXPECT_EQ(describe(read.model), "name a\n"
                                    "controller \n"
                                    "glass 128 x 160 in 128 x 160\n"
                                    "offsets 0,0 0,0 0,0 0,0\n"
                                    "madctl 00 00 00 00\n"
                                    "mirrored no upside_down no colour_order rgb inverted no round no wire 18\n"
                                    "reset_wait_ms 100 max_clock_hz 0\n"
                                    "power_up \n");
}

TEST(ModelFile, ABaseAndTheLinesThatDiffer)
{
    // Reading a row back by name alone must change no field, so this loop also covers rows added
    // to the table later.
    const std::string dir = fresh_directory("base");
    // A row alone is the row.
    for (const Model &row : lcd2inch::models()) {
        SCOPED_TRACE(row.name);
        const Read read = read_text(dir, "base = " + row.name + "\n");
        ASSERT_EQ(read.refusal, "");
        EXPECT_EQ(describe(read.model), describe(row));
    }
    const Read read = read_text(dir,
                                "# The demo's module cut to a square at the foot of its memory.\n"
                                "base = st7789-240x320\n"
                                "name = st7789-240x240\n"
                                "height = 240\n"
                                "offsets = 0,80 80,0 0,0 0,0\n"
                                "power_up = 36 C0\n"
                                "power_up = 11\n"
                                "wait = 120\n"
                                "power_up = 29\n");
    ASSERT_EQ(read.refusal, "");
    // Starts from a copy of the base row, so whatever the file does not mention, such as memory
    // size, colours and clock, must come through unchanged.
    Model expected = demo_row();
    expected.name = "st7789-240x240";
    expected.height = 240;
    // Only rotations 0 and 1 are set here; the 0,0 the file gives for 2 and 3 is what the base has
    // already.
    expected.offsets[0] = {0, 80};
    expected.offsets[1] = {80, 0};
    // The file's power_up lines replace the base's whole sequence rather than add to it. The C0
    // sent here does not reach the madctl field, which is still expected to be the base's.
    expected.power_up = {0x36, 1, 0xC0, 0x11, 0, 0x00, 1, 120, 0x29, 0};
    EXPECT_EQ(describe(read.model), describe(expected));
}

// A module mounted otherwise than its base: its MADCTL at every turn and
// its power-up's flipped, mirrored the column order, upside down both; a
// file's own madctl is taken as written.
TEST(ModelFile, AMountingFlipsTheBasesTurns)
{
    const std::string dir = fresh_directory("mounting");
    const Model demo = demo_row();
    // The flips combine by exclusive or: 0x40 for mirrored and 0xC0 for upside down give 0x40 ^
    // 0xC0 = 0x80 when both are set.
    const struct {
        const char *lines;
        uint8_t flip;
    } cases[] = {{"mirrored = yes\n", 0x40}, {"upside_down = yes\n", 0xC0},
                 {"mirrored = yes\nupside_down = yes\n", 0x80}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        const Read read = read_text(dir, std::string("base = st7789-240x320\n") + c.lines);
        ASSERT_EQ(read.refusal, "");
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(read.model.madctl[r], demo.madctl[r] ^ c.flip) << r;
        // Guards the fixed indexes below: byte 0 is the command, byte 1 its count and byte 2 the
        // parameter.
        ASSERT_GE(read.model.power_up.size(), 3u);
        // The demo's power-up starts with its MADCTL, 0x00.
        EXPECT_EQ(read.model.power_up[0], 0x36);
        // The base's parameter is 0x00, and 0x00 ^ flip is the flip itself, so the two can be
        // compared directly.
        EXPECT_EQ(read.model.power_up[2], c.flip);
    }
    const Read given = read_text(dir, "base = st7789-240x320\nmirrored = yes\nmadctl = 00 60 C0 A0\n");
    ASSERT_EQ(given.refusal, "");
    // Had the flip been applied to the given bytes as well, this would read 0x60 ^ 0x40 = 0x20.
    EXPECT_EQ(given.model.madctl[1], 0x60);
}

TEST(ModelFile, APowerUpFromFirmwareBesideTheFile)
{
    const std::string dir = fresh_directory("from_firmware");
    // The model file and its firmware sit one folder below the scratch root, so the bare name
    // demo.bin is found only if the reader looks beside the model file.
    std::filesystem::create_directories(dir + "/models");
    std::filesystem::copy_file(FIRMWARE + "/lcd-2inch.bin", dir + "/models/demo.bin");
    write_text(dir + "/models/m.txt", "name = b\nwidth = 240\nheight = 320\npower_up_file = demo.bin\n");
    const lcd2inch::Result<Model> read = lcd2inch::read_model_file(dir + "/models/m.txt");
    ASSERT_TRUE(read.ok()) << read.error().reason;
    const std::string file = read_file(FIRMWARE + "/lcd-2inch.bin");
    // The power-up is everything after the 16 header bytes, taken over unchanged: 93 bytes of the
    // 109 in the image.
    EXPECT_EQ(hex_of(read->power_up), hex_bytes(file.substr(16)));
}

}  // namespace
