// The ST7789 model on its own: bytes with their line levels in, frame
// memory, state, glass and misuse counts out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "standin/report.h"
#include "standin/st7789.h"

namespace {

using standin::Misuse;
using standin::St7789;

// The demo's module: its memory, 240 x 320, is its glass.
constexpr int WIDTH = 240, HEIGHT = 320;

// Feeds a script of tokens to the panel, one byte per transfer:
// "C2A" a command byte, "D0A" a data byte, "cs1"/"cs0" and "rst0"/"rst1"
// set a line for the bytes after. Lines start selected and out of reset.
struct Wire {
    St7789 &panel;
    bool cs = false, rst = true;

    void operator()(const std::string &script)
    {
        std::istringstream tokens(script);
        std::string t;
        while (tokens >> t) {
            if (t == "cs0" || t == "cs1") {
                cs = t[2] == '1';
                panel.set_lines(cs, false, rst);
            } else if (t == "rst0" || t == "rst1") {
                rst = t[3] == '1';
                panel.set_lines(cs, false, rst);
            } else if (t[0] == 'C' || t[0] == 'D')
                panel.take(static_cast<uint8_t>(std::stoul(t.substr(1), nullptr, 16)), cs, t[0] == 'D', rst);
            else
                FAIL() << "bad token " << t;
        }
    }
};

// Awake, display on, inversion on, 16-bit pixels: what the program's
// power-up leaves.
const char AWAKE[] = "C11 C29 C21 C3A D55";

std::string window(int xs, int xe, int ys, int ye)
{
    char text[96];
    std::snprintf(text, sizeof text, "C2A D%02X D%02X D%02X D%02X C2B D%02X D%02X D%02X D%02X ", xs >> 8, xs & 255,
                  xe >> 8, xe & 255, ys >> 8, ys & 255, ye >> 8, ye & 255);
    return text;
}

// `count` pixels numbered from `first`, as the bytes of one transfer.
std::vector<uint8_t> numbered_pixels(int count, int first = 1)
{
    std::vector<uint8_t> bytes;
    for (int k = 0; k < count; ++k) {
        bytes.push_back(static_cast<uint8_t>((first + k) >> 8));
        bytes.push_back(static_cast<uint8_t>(first + k));
    }
    return bytes;
}

// Sends `bytes` as data in pieces of `piece` bytes (0: all at once).
void send_data(St7789 &panel, const std::vector<uint8_t> &bytes, std::size_t piece)
{
    if (piece == 0)
        piece = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); i += piece)
        panel.take(bytes.data() + i, std::min(piece, bytes.size() - i), false, true, true);
}

class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::reset_reports();
        wire(AWAKE);
    }
    St7789 panel;
    Wire wire{panel};
};

// Whole transfers take the fast path, single bytes and odd pieces the
// byte-wise one; a piece of 3 splits every other pixel across transfers.
TEST_F(Panel, TenByTwentyWindowFillsColumnFirstAndWrapsToItsStart)
{
    for (std::size_t piece : {0, 1, 3, 7, 480}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        St7789 p;
        Wire w{p};
        w(std::string(AWAKE) + " " + window(5, 14, 7, 26) + "C2C");
        send_data(p, numbered_pixels(200 + 3), piece);
        for (int row = 0; row < HEIGHT; ++row)
            for (int col = 0; col < WIDTH; ++col) {
                uint16_t expected = 0;
                if (col >= 5 && col <= 14 && row >= 7 && row <= 26) {
                    const int k = (row - 7) * 10 + (col - 5);
                    expected = static_cast<uint16_t>(k < 3 ? 201 + k : 1 + k);  // the wrap rewrote the first three
                }
                ASSERT_EQ(p.memory_pixel(col, row), expected) << "column " << col << ", row " << row;
            }
        EXPECT_EQ(p.pixels_stored(), 203u);
        EXPECT_EQ(p.misuse_total(), 0u);
    }
}

TEST_F(Panel, OnePixelWindowTakesEveryPixelInTheSamePlace)
{
    wire(window(239, 239, 319, 319) + "C2C D12 D34 D56 D78 DF8 D00");
    EXPECT_EQ(panel.memory_pixel(239, 319), 0xF800);
    EXPECT_EQ(panel.pixels_stored(), 3u);
    EXPECT_EQ(panel.memory_pixel(238, 319), 0);
    EXPECT_EQ(panel.memory_pixel(239, 318), 0);
}

TEST_F(Panel, APixelSplitAcrossTransfersAndSelectionsIsWhole)
{
    // Chip select rises between the two halves: that pauses the link, it
    // does not end the memory write.
    wire(window(0, 1, 0, 0) + "C2C DF8 cs1 cs0 D00 D07 cs1 cs0 DE0");
    EXPECT_EQ(panel.memory_pixel(0, 0), 0xF800);
    EXPECT_EQ(panel.memory_pixel(1, 0), 0x07E0);
    EXPECT_EQ(panel.misuse_total(), 0u);
}

TEST_F(Panel, BytesWhileDeselectedOrInResetAreNotReceived)
{
    wire(window(0, 0, 0, 0) + "C2C D00 D01");
    const uint64_t received = panel.bytes_received();
    // Deselected: none of it reaches the controller, not even a command.
    wire("cs1 C28 C2C D12 D34 D20 cs0");
    EXPECT_EQ(panel.bytes_received(), received);
    EXPECT_EQ(panel.bytes_not_received(), 5u);
    EXPECT_TRUE(panel.display_on());
    EXPECT_EQ(panel.memory_pixel(0, 0), 0x0001);
    // Held in reset, selected or not.
    wire("rst0 C11 C29 C2C D12 D34");
    EXPECT_TRUE(panel.in_reset());
    EXPECT_TRUE(panel.asleep());
    EXPECT_FALSE(panel.display_on());
    EXPECT_EQ(panel.memory_pixel(0, 0), 0x0001);
    EXPECT_EQ(panel.bytes_not_received(), 10u);
    EXPECT_EQ(panel.bytes_received(), received);
    EXPECT_EQ(panel.misuse_total(), 0u);
}

TEST_F(Panel, CsRiseBetweenParametersKeepsTheCommandGoing)
{
    wire("C2A cs1 cs0 D00 cs1 cs0 D0A cs1 cs0 D00 cs1 cs0 D1D");
    EXPECT_EQ(panel.window().xs, 10);
    EXPECT_EQ(panel.window().xe, 29);
}

struct StateCheck {
    bool asleep, display_on, inversion_on;
    uint8_t madctl, colmod;
};

void expect_state(const St7789 &p, const StateCheck &s)
{
    EXPECT_EQ(p.asleep(), s.asleep);
    EXPECT_EQ(p.display_on(), s.display_on);
    EXPECT_EQ(p.inversion_on(), s.inversion_on);
    EXPECT_FALSE(p.partial_mode());
    EXPECT_EQ(p.madctl(), s.madctl);
    EXPECT_EQ(p.colmod(), s.colmod);
    EXPECT_EQ(p.window().xs, 0);
    EXPECT_EQ(p.window().xe, 239);
    EXPECT_EQ(p.window().ys, 0);
    EXPECT_EQ(p.window().ye, 319);
}

TEST_F(Panel, ResetRestoresThePowerOnStateAndKeepsTheMemory)
{
    const St7789 fresh;
    expect_state(fresh, {true, false, false, 0x00, 0x66});
    const std::string busy =
        "C3A D55 C36 D08 " + window(3, 4, 5, 6) + "C2C D12 D34 C13 CB7 D35 CE0 D01 D02 C11 C29 C21";

    wire(busy + " rst0 rst1");
    expect_state(panel, {true, false, false, 0x00, 0x66});
    EXPECT_EQ(panel.kept(St7789::GCTRL), nullptr);
    EXPECT_EQ(panel.kept(St7789::PVGAMCTRL), nullptr);
    EXPECT_EQ(panel.memory_pixel(3, 5), 0x1234);  // the memory is not reset

    // SWRESET likewise, but MADCTL and COLMOD stay.
    wire(busy + " C01");
    expect_state(panel, {true, false, false, 0x08, 0x55});
    EXPECT_EQ(panel.kept(St7789::GCTRL), nullptr);
    EXPECT_EQ(panel.misuse_total(), 0u);
}

TEST_F(Panel, KeptCommandsHoldTheirParametersAsReceived)
{
    wire("CB2 D0C D0C D00 D33 D33 CD0 DA4 DA1 C34 CD0 D77");
    ASSERT_NE(panel.kept(St7789::PORCTRL), nullptr);
    EXPECT_EQ(*panel.kept(St7789::PORCTRL), (std::vector<uint8_t>{0x0C, 0x0C, 0x00, 0x33, 0x33}));
    // A command given fewer parameters changes only those it got.
    EXPECT_EQ(*panel.kept(St7789::PWCTRL1), (std::vector<uint8_t>{0x77, 0xA1}));
    ASSERT_NE(panel.kept(St7789::TEOFF), nullptr);
    EXPECT_TRUE(panel.kept(St7789::TEOFF)->empty());
    EXPECT_EQ(panel.kept(St7789::GAMSET), nullptr);
}

struct GlassCase {
    const char *what;
    const char *script;
    double backlight;
    uint16_t seen;  // the glass where memory holds 0xF800
};

TEST_F(Panel, SleepDisplayOffBacklightAndInversionChangeTheGlass)
{
    const GlassCase cases[] = {
        {"awake, on, inversion on", "", 1.0, 0xF800},
        {"inversion off shows the inverse", "C20", 1.0, 0x07FF},
        {"inversion back on", "C20 C21", 1.0, 0xF800},
        {"asleep", "C10", 1.0, 0x0000},
        {"display off", "C28", 1.0, 0x0000},
        {"display off and on again", "C28 C29", 1.0, 0xF800},
        {"backlight off", "", 0.0, 0x0000},
        {"backlight dimmed is still lit", "", 0.8, 0xF800},
        {"BGR swaps red and blue", "C36 D08", 1.0, 0x001F},
        {"BGR, inversion off", "C36 D08 C20", 1.0, 0xFFE0},
    };
    for (const GlassCase &c : cases) {
        SCOPED_TRACE(c.what);
        St7789 p;
        Wire w{p};
        w(std::string(AWAKE) + " " + window(2, 2, 3, 3) + "C2C DF8 D00 " + c.script);
        const uint64_t generation = p.glass_generation();
        p.set_backlight(c.backlight);
        EXPECT_EQ(p.memory_pixel(2, 3), 0xF800);
        EXPECT_EQ(p.glass_pixel(2, 3), c.seen);
        EXPECT_EQ(p.glass_pixel(0, 0), c.seen == 0 ? 0x0000 : p.inversion_on() ? 0x0000 : 0xFFFF);
        EXPECT_EQ(p.glass_generation() != generation, c.backlight == 0.0) << "only going dark changes the look";
    }
}

TEST_F(Panel, TheGlassGenerationMovesWithWhatCanBeSeen)
{
    wire(window(0, 0, 0, 0) + "C2C");
    uint64_t g = panel.glass_generation();
    wire("D00 D00");  // the colour it already had still counts
    EXPECT_GT(panel.glass_generation(), g);
    g = panel.glass_generation();
    wire("C28");
    EXPECT_GT(panel.glass_generation(), g);
    g = panel.glass_generation();
    wire(window(0, 0, 0, 0) + "C2C D12 D34 C20 C21");  // unseen while the display is off
    EXPECT_EQ(panel.glass_generation(), g);
    wire("C29");
    EXPECT_GT(panel.glass_generation(), g);
}

// MADCTL: MV exchanges the counters, so the column counter then walks
// memory rows; MX and MY mirror the memory's columns and rows.
struct MadctlCase {
    uint8_t madctl;
    int xs, xe, ys, ye;
    int col[3], row[3];  // where the first three pixels land
};

TEST_F(Panel, MadctlBitsMoveWherePixelsLand)
{
    const MadctlCase cases[] = {
        {0x00, 0, 1, 0, 1, {0, 1, 0}, {0, 0, 1}},
        {0x40, 0, 1, 0, 1, {239, 238, 239}, {0, 0, 1}},
        {0x80, 0, 1, 0, 1, {0, 1, 0}, {319, 319, 318}},
        {0x20, 0, 1, 0, 1, {0, 0, 1}, {0, 1, 0}},
        {0xE0, 0, 1, 0, 1, {239, 239, 238}, {319, 318, 319}},
        {0x14, 0, 1, 0, 1, {0, 1, 0}, {0, 0, 1}},  // refresh order only
    };
    for (const MadctlCase &c : cases) {
        SCOPED_TRACE("MADCTL " + std::to_string(c.madctl));
        St7789 p;
        Wire w{p};
        char madctl[16];
        std::snprintf(madctl, sizeof madctl, "C36 D%02X ", c.madctl);
        w(std::string(AWAKE) + " " + madctl + window(c.xs, c.xe, c.ys, c.ye) + "C2C D00 D01 D00 D02 D00 D03");
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p.memory_pixel(c.col[k], c.row[k]), k + 1) << "pixel " << k;
        EXPECT_EQ(p.pixels_stored(), 3u);
    }
}

TEST_F(Panel, MemoryWriteContinueGoesOnWhereTheWriteStopped)
{
    wire(window(0, 3, 0, 0) + "C2C D00 D01 D00 D02 C00 C3C D00 D03");
    EXPECT_EQ(panel.memory_pixel(2, 0), 3);
    wire("C2C D00 D09");
    EXPECT_EQ(panel.memory_pixel(0, 0), 9);
}

// A script, the one misuse it commits, and the state it leaves.
struct MisuseCase {
    const char *script;
    Misuse kind;
    uint64_t refused;
};

TEST(PanelMisuse, EachIsCountedOnceAndReported)
{
    const std::string full_16 = "C3A D55 ";
    const MisuseCase cases[] = {
        {"D12 D34 D56", Misuse::DataWithoutCommand, 3},
        {"C36 D00 D01 D02", Misuse::TooManyParameters, 2},
        {"C29 D12 D34", Misuse::PixelDataOutsideMemoryWrite, 2},
        {"C3A D55 C2C D12 C00", Misuse::HalfPixelLeft, 1},
        {"C3A D55 C2A D00 D14 D00 D0A C2C D12 D34", Misuse::WindowStartPastEnd, 2},
        {"C3A D55 C2B D00 D14 D00 D13 C2C D12 D34", Misuse::WindowStartPastEnd, 2},
        {"CFF D01 D02", Misuse::UnknownCommand, 2},
        {"C2C D12 D34 D56", Misuse::UnsupportedPixelFormat, 3},
        {"C3A D66 C2C D12 D34", Misuse::UnsupportedPixelFormat, 2},
        {"C3A D55 C2A D01 D00 D01 D00 C2C D12 D34 D56 D78", Misuse::PixelOutsideMemory, 4},
        {"C04", Misuse::ReadCommand, 0},
        {"C12", Misuse::NotModelled, 0},
    };
    for (const MisuseCase &c : cases) {
        SCOPED_TRACE(c.script);
        standin::reset_reports();
        St7789 p;
        Wire w{p};
        testing::internal::CaptureStderr();
        w(c.script);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.misuse_count(c.kind), 1u);
        EXPECT_EQ(p.misuse_total(), 1u);
        EXPECT_EQ(p.bytes_refused(), c.refused);
        EXPECT_EQ(p.memory_pixel(0, 0), 0) << "nothing stored";
        EXPECT_EQ(p.pixels_stored(), 0u);
        const std::string name = standin::misuse_name(c.kind);
        EXPECT_EQ(err.rfind("lcdsim: panel: " + name + ": ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(PanelMisuse, ReportsAreRateLimitedButEveryOneIsCounted)
{
    standin::reset_reports();
    St7789 p;
    Wire w{p};
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i)
        w("CFF");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.misuse_count(Misuse::UnknownCommand), 1000u);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), standin::REPORTS_SHOWN + 1) << err;
    EXPECT_NE(err.find("further reports of unknown command are counted, not shown"), std::string::npos);
    EXPECT_EQ(standin::reports_of("unknown command"), 1000u);
}

// Bytes drawn mostly from what matters to the controller, so that random
// streams open windows and memory writes often enough.
uint8_t interesting_byte(std::mt19937 &random)
{
    static const uint8_t bytes[] = {0x00, 0x01, 0x05, 0x10, 0x11, 0x20, 0x21, 0x28, 0x29, 0x2A, 0x2B,
                                    0x2C, 0x36, 0x3A, 0x3C, 0x55, 0x66, 0xEF, 0x3F, 0x20, 0x40, 0x80,
                                    0x08, 0x04, 0x2E, 0xB2, 0xE0, 0x12, 0x13, 0x01, 0x3C, 0xFF};
    if (random() % 2)
        return static_cast<uint8_t>(random());
    return bytes[random() % sizeof bytes];
}

struct Chunk {
    bool cs, dc, rst;
    std::vector<uint8_t> bytes;
};

// Random chunks with random lines, and among them, now and then, the
// phrases that make a memory write possible, so that the stream reaches
// the memory too.
std::vector<Chunk> random_stream(uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<Chunk> chunks;
    auto add = [&](bool cs, bool dc, bool rst, std::vector<uint8_t> bytes) {
        chunks.push_back({cs, dc, rst, std::move(bytes)});
    };
    while (chunks.size() < 300) {
        switch (random() % 6) {
        case 0:
            add(false, false, true, {0x3A});
            add(false, true, true, {static_cast<uint8_t>(random() % 3 ? 0x55 : interesting_byte(random))});
            break;
        case 1:
            add(false, false, true, {static_cast<uint8_t>(random() % 2 ? 0x2A : 0x2B)});
            add(false, true, true, {0x00, static_cast<uint8_t>(random() % 250), static_cast<uint8_t>(random() % 2),
                                    static_cast<uint8_t>(random())});
            break;
        case 2:
            add(false, false, true, {static_cast<uint8_t>(random() % 2 ? 0x2C : 0x3C)});
            break;
        default: {
            Chunk c;
            c.cs = random() % 10 == 0;
            c.rst = random() % 40 != 0;
            c.dc = random() % 3 != 0;
            const std::size_t length = c.dc && random() % 2 ? random() % 600 : 1 + random() % 4;
            for (std::size_t i = 0; i < length; ++i)
                c.bytes.push_back(interesting_byte(random));
            chunks.push_back(c);
        }
        }
    }
    return chunks;
}

void expect_same_panel(const St7789 &a, const St7789 &b)
{
    for (int row = 0; row < HEIGHT; ++row)
        for (int col = 0; col < WIDTH; ++col)
            ASSERT_EQ(a.memory_pixel(col, row), b.memory_pixel(col, row)) << col << ", " << row;
    for (int k = 0; k < standin::MISUSE_KINDS; ++k)
        EXPECT_EQ(a.misuse_count(Misuse(k)), b.misuse_count(Misuse(k))) << standin::misuse_name(Misuse(k));
    EXPECT_EQ(a.bytes_refused(), b.bytes_refused());
    EXPECT_EQ(a.pixels_stored(), b.pixels_stored());
    EXPECT_EQ(a.madctl(), b.madctl());
    EXPECT_EQ(a.colmod(), b.colmod());
    EXPECT_EQ(a.asleep(), b.asleep());
    EXPECT_EQ(a.glass_generation() == 0, b.glass_generation() == 0);
}

// Random bytes under random line levels: no crash and nothing undefined
// (the sanitizer builds run this too); every byte accounted for; whole
// transfers and single bytes reach the same state; and every kind of
// misuse that was counted was also reported.
TEST(PanelMisuse, RandomStreamsReachDefinedReportedStates)
{
    uint64_t stored = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        standin::reset_reports();
        const std::vector<Chunk> chunks = random_stream(seed);
        St7789 whole, bytewise;
        uint64_t total = 0;
        testing::internal::CaptureStderr();
        for (const Chunk &c : chunks) {
            whole.take(c.bytes.data(), c.bytes.size(), c.cs, c.dc, c.rst);
            for (uint8_t b : c.bytes)
                EXPECT_EQ(bytewise.take(b, c.cs, c.dc, c.rst), 0x00);
            total += c.bytes.size();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(whole.bytes_received() + whole.bytes_not_received(), total);
        EXPECT_LE(whole.bytes_refused(), whole.bytes_received());
        expect_same_panel(whole, bytewise);
        stored += whole.pixels_stored();
        for (int k = 0; k < standin::MISUSE_KINDS; ++k) {
            if (whole.misuse_count(Misuse(k)) > 0) {
                EXPECT_NE(err.find(std::string("panel: ") + standin::misuse_name(Misuse(k))), std::string::npos)
                    << standin::misuse_name(Misuse(k)) << " counted but not reported";
            }
        }
    }
    EXPECT_GT(stored, 1000u) << "the streams hardly reach the memory";
}

}  // namespace
