// The panel as a Linux display: firmware/lcd-2inch.bin, which the kernel's
// panel-mipi-dbi driver sends to power the panel up. Checked as the kernel
// checks it, played into the panel model as the kernel plays it, and
// compared with the panel's expected power-up byte for byte and with the
// demo's own power-up and Display pixel for pixel; and the tool that writes
// it from the driver's table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lcd_2inch.h"
#include "standin/st7789.h"
#include "standin/standin.h"
#include "support/canvas.h"
#include "support/golden.h"
#include "support/kernel_firmware.h"
#include "support/panel_wire.h"
#include "support/program.h"
#include "support/scratch.h"

namespace {

using standin::St7789;
using Bytes = std::vector<uint8_t>;

// The demo's module: its memory, 240 x 320, is its glass.
constexpr int WIDTH = 240, HEIGHT = 320;

const std::string COMMITTED_FIRMWARE = std::string(LCD_SOURCE_DIR) + "/firmware/lcd-2inch.bin";

Bytes committed_firmware()
{
    const std::string text = read_file(COMMITTED_FIRMWARE);
    return Bytes(text.begin(), text.end());
}

// ---- The kernel's side, played without the kernel.

bool is_wait(const FirmwareCommand &c) { return c.command == 0x00 && c.parameters.size() == 1; }

// A panel of its own, driven as the kernel drives it: its reset pulse, the
// file's commands, the waits as pauses, then whole frames. Each command
// byte goes in a selection of its own with data/command low, and its
// parameters (or pixels) in the next one with data/command high.
struct KernelSide {
    St7789 panel;
    WireSteps sent;                  // the power-up's commands as the panel took them
    std::vector<std::string> waits;  // "5 ms after 0x11"

    KernelSide()
    {
        panel.set_lines(true, false, false);
        panel.set_lines(true, false, true);
    }

    void send_data(const Bytes &bytes)
    {
        if (bytes.empty())
            return;
        panel.take(bytes.data(), bytes.size(), false, true, true);
        panel.set_lines(true, true, true);
    }

    void send(uint8_t command, const Bytes &parameters)
    {
        panel.take(command, false, false, true);
        panel.set_lines(true, false, true);
        send_data(parameters);
    }

    void power_up(const std::vector<FirmwareCommand> &commands)
    {
        for (const FirmwareCommand &c : commands) {
            if (is_wait(c)) {
                waits.push_back(std::to_string(c.parameters[0]) + " ms after " +
                                (sent.empty() ? "the reset" : "0x" + hex(sent.back().command)));
                continue;
            }
            send(c.command, c.parameters);
            sent.push_back({c.command, c.parameters});
        }
    }

    // The window over the whole panel and its memory write, then the
    // pixels, RGB565 high byte first.
    void push_frame(const std::vector<uint16_t> &colours)
    {
        for (const WireStep &step : PANEL_WHOLE_WINDOW)
            send(step.command, step.parameters);
        Bytes pixels;
        for (uint16_t c : colours) {
            pixels.push_back(static_cast<uint8_t>(c >> 8));
            pixels.push_back(static_cast<uint8_t>(c & 0xFF));
        }
        send_data(pixels);
    }
};

// The demo's side: its own power-up and Display of the frame on the
// stand-in board, and the glass they leave.
RgbImage demo_glass(const std::vector<uint16_t> &colours)
{
    standin::reset();
    captured_stdout([] { Lcd_Init(); });
    // The frame buffer holds each colour high byte first.
    std::vector<uint16_t> frame(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const uint8_t pair[2] = {static_cast<uint8_t>(colours[i] >> 8), static_cast<uint8_t>(colours[i] & 0xFF)};
        std::memcpy(&frame[i], pair, 2);
    }
    Display(frame.data());
    standin::Picture glass = standin::glass(standin::View::Native);
    standin::reset();
    return {glass.width, glass.height, std::move(glass.rgb)};
}

// A frame in which every column, row and byte order shows: red grows to the
// right, green downwards, blue along a diagonal.
std::vector<uint16_t> known_frame()
{
    std::vector<uint16_t> colours;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const int red = x * 31 / (WIDTH - 1);
            const int green = y * 63 / (HEIGHT - 1);
            const int blue = ((x + 2 * y) / 8) & 31;
            colours.push_back(static_cast<uint16_t>(red << 11 | green << 5 | blue));
        }
    return colours;
}

// ---- The committed file.

TEST(MipiDbiFirmware, PassesTheKernelsChecks)
{
    const Bytes file = committed_firmware();
    ASSERT_FALSE(file.empty()) << "cannot read " << COMMITTED_FIRMWARE;
    const Checked checked = check_like_the_kernel(file);
    EXPECT_EQ(checked.refusal, "");
    EXPECT_EQ(file.size(), 109u);
    EXPECT_EQ(checked.commands.size(), 20u);  // the 19 of the power-up and one wait
}

struct Broken {
    const char *what;
    std::function<void(Bytes &)> damage;
    const char *refusal;  // "" when the kernel takes it
};

TEST(MipiDbiFirmware, TheKernelsChecksRefuseBrokenCopies)
{
    const Bytes file = committed_firmware();
    ASSERT_EQ(file.size(), 109u);
    // The last commands: ... SLPOUT at 102, the wait at 104, DISPON at 107.
    ASSERT_EQ(file[107], 0x29);
    const Broken cases[] = {
        {"as it is", [](Bytes &) {}, ""},
        {"empty", [](Bytes &f) { f.clear(); }, "file too short"},
        {"the header and one byte", [](Bytes &f) { f.resize(17); }, "file too short"},
        {"the header and a command without parameters",
         [](Bytes &f) {
             f.resize(16);
             f.insert(f.end(), {0x29, 0x00});
         },
         ""},
        {"a lower-case magic", [](Bytes &f) { f[0] = 'm'; }, "bad magic"},
        {"the magic's last zero byte set", [](Bytes &f) { f[14] = 0x01; }, "bad magic"},
        {"version 2", [](Bytes &f) { f[15] = 2; }, "version 2 not supported"},
        {"version 0", [](Bytes &f) { f[15] = 0; }, "version 0 not supported"},
        {"cut inside the last gamma list", [](Bytes &f) { f.resize(90); },
         "command 0xE1 at byte 84: parameters run past the end"},
        {"DISPON without its count", [](Bytes &f) { f.pop_back(); },
         "command 0x29 at byte 107: parameters run past the end"},
        {"DISPON counting one parameter", [](Bytes &f) { f.back() = 1; },
         "command 0x29 at byte 107: parameters run past the end"},
        {"a wait of 200 ms added at the end", [](Bytes &f) { f.insert(f.end(), {0x00, 0x01, 200}); }, ""},
    };
    for (const Broken &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes copy = file;
        c.damage(copy);
        EXPECT_EQ(check_like_the_kernel(copy).refusal, c.refusal);
    }
}

TEST(MipiDbiFirmware, TheKernelSendsThePowerUpWithAWaitAfterSleepOut)
{
    const Checked checked = check_like_the_kernel(committed_firmware());
    ASSERT_EQ(checked.refusal, "");
    KernelSide kernel;
    kernel.power_up(checked.commands);
    EXPECT_EQ(wire_text(kernel.sent), wire_text(PANEL_POWER_UP));
    EXPECT_EQ(kernel.waits, std::vector<std::string>{"5 ms after 0x11"});
    EXPECT_EQ(kernel.panel.misuse_total(), 0u);
}

TEST(MipiDbiFirmware, TheKernelsFrameLightsTheGlassAsTheDemosDisplayDoes)
{
    const Checked checked = check_like_the_kernel(committed_firmware());
    ASSERT_EQ(checked.refusal, "");
    const std::vector<uint16_t> colours = known_frame();
    KernelSide kernel;
    kernel.power_up(checked.commands);
    kernel.push_frame(colours);
    EXPECT_EQ(kernel.panel.misuse_total(), 0u);

    // The glass shows the frame's own colours, so the two sides do not
    // merely agree on something else.
    ASSERT_FALSE(kernel.panel.glass_dark());
    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            wrong += kernel.panel.glass_pixel(x, y) != colours[std::size_t(y) * WIDTH + x];
    EXPECT_EQ(wrong, 0) << "pixels of the kernel's frame not shown in their colour";

    standin::Picture glass = standin::glass_of(kernel.panel, standin::View::Native);
    EXPECT_EQ(picture_difference({glass.width, glass.height, std::move(glass.rgb)}, demo_glass(colours),
                                 "the demo's glass", scratch_folder(), "kernel-glass"),
              "");
}

// ---- The tool.

#ifdef LCD_MIPI_DBI_PATH
const std::string TOOL = LCD_MIPI_DBI_PATH;
#define SKIP_WITHOUT_TOOL()
#else
const std::string TOOL;
#define SKIP_WITHOUT_TOOL() GTEST_SKIP() << "tools/mipi_dbi is not built (LCD_TOOLS=OFF)"
#endif

std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MipiDbiTool, WritesTheCommittedFileWholeAndLeavesNothingElse)
{
    SKIP_WITHOUT_TOOL();
    const std::string dir = fresh_directory("mipi_dbi_writes");
    const std::string out = dir + "/out";
    std::filesystem::create_directories(out);
    const std::string file = out + "/lcd-2inch.bin";
    const std::string older = "an older file, longer than the firmware, which must go whole: " + std::string(100, '.');
    {
        FILE *old = std::fopen(file.c_str(), "wb");
        ASSERT_NE(old, nullptr);
        std::fputs(older.c_str(), old);
        std::fclose(old);
    }
    // A second name for the older file: a file written in place would
    // change under it too, a new file renamed over the first leaves it be.
    const std::string second_name = out + "/older-copy.bin";
    std::filesystem::create_hard_link(file, second_name);
    for (const char *over : {"an older file", "its own"}) {
        SCOPED_TRACE(std::string("over ") + over);
        const ProgramRun run = run_program(TOOL, dir, {}, {file});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out, file + ": 109 bytes\n");
        EXPECT_EQ(hex_bytes(read_file(file)), hex_bytes(read_file(COMMITTED_FIRMWARE)))
            << "firmware/lcd-2inch.bin is not what the tool writes from the driver's table: "
               "run make mipi-dbi-firmware";
        EXPECT_EQ(read_file(second_name), older);
        EXPECT_EQ(names_in(out), (std::vector<std::string>{"lcd-2inch.bin", "older-copy.bin"}));
    }
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IRUSR, 0u) << "the firmware must be readable";
}

// What a path names, links not followed, to see it unchanged after a run.
std::string describe(const std::string &path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return "nothing";
    if (S_ISLNK(st.st_mode))
        return "a link to " + std::filesystem::read_symlink(path).string();
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISCHR(st.st_mode))
        return "a device " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    if (S_ISDIR(st.st_mode))
        return "a folder";
    return "a file holding \"" + read_file(path) + "\"";
}

TEST(MipiDbiTool, RefusesWithoutAnOutputOrWhereItCannotWrite)
{
    SKIP_WITHOUT_TOOL();
    const std::string dir = fresh_directory("mipi_dbi_refuses");
    const std::string out = dir + "/out";
    std::filesystem::create_directories(out);
    {
        FILE *kept = std::fopen((dir + "/kept").c_str(), "wb");
        ASSERT_NE(kept, nullptr);
        std::fputs("not the firmware's", kept);
        std::fclose(kept);
    }
    mkfifo((dir + "/pipe").c_str(), 0644);

    const ProgramRun usage = run_program(TOOL, dir, {}, {});
    EXPECT_EQ(usage.exit_status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err.rfind("usage: mipi_dbi OUTPUT\n", 0), 0u) << usage.err;

    struct Case {
        const char *what;
        bool needs_root;
        std::function<void(const std::string &path)> make;
        std::string error;
    };
    const Case cases[] = {
        {"no folder", false, [](const std::string &) {}, "No such file or directory"},
        {"a folder", false, [](const std::string &p) { std::filesystem::create_directory(p); },
         "is a directory, not a file"},
        {"a FIFO", false, [](const std::string &p) { mkfifo(p.c_str(), 0644); }, "is a FIFO, not a file"},
        {"a link to a file", false,
         [&](const std::string &p) { std::filesystem::create_symlink(dir + "/kept", p); },
         "is a symbolic link, not a file"},
        {"a link to a FIFO", false,
         [&](const std::string &p) { std::filesystem::create_symlink(dir + "/pipe", p); }, "is a FIFO, not a file"},
        {"a link to nowhere", false,
         [&](const std::string &p) { std::filesystem::create_symlink(dir + "/nowhere", p); },
         "is a symbolic link, not a file"},
        // /dev/full: written in place, every write would fail; replaced,
        // the device would be gone.
        {"a device", true, [](const std::string &p) { mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)); },
         "is a character device, not a file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && geteuid() != 0)
            continue;
        const std::string output = std::string(c.what) == "no folder" ? out + "/no-such-folder/lcd-2inch.bin"
                                                                       : out + "/lcd-2inch.bin";
        c.make(output);
        const std::string before = describe(output);
        const ProgramRun run = run_program(TOOL, dir, {}, {output});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "mipi_dbi: cannot write " + output + ": " + c.error + "\n");
        EXPECT_EQ(describe(output), before);
        EXPECT_EQ(read_file(dir + "/kept"), "not the firmware's");
        const std::vector<std::string> left = names_in(out);
        EXPECT_EQ(left, output.find("no-such") != std::string::npos ? std::vector<std::string>{}
                                                                  : std::vector<std::string>{"lcd-2inch.bin"});
        std::filesystem::remove_all(output);
    }
}

}  // namespace
