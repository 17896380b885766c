// The emulated controller of modules other than the demo's, each a row
// built here: where pixels land in its memory under each MADCTL, the glass
// as its window of that memory at the row's offset (and what a program
// sending to the wrong offset leaves on it), colour order and inversion,
// 18-bit pixels, a round glass's bezel, the rules that differ by
// controller, and such a module behind a chip select of the board.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board_io.h"
#include "standin/controller.h"
#include "standin/report.h"
#include "standin/standin.h"
#include "support/board_wiring.h"
#include "support/program.h"
#include "support/scratch.h"

namespace {

using lcd2inch::Model;
using standin::Controller;
using standin::Misuse;
using standin::View;
using Bytes = std::vector<uint8_t>;

Model row(const char *name, const char *controller, uint16_t width, uint16_t height, uint16_t memory_width,
          uint16_t memory_height)
{
    Model m;
    m.name = name;
    m.controller = controller;
    m.width = width;
    m.height = height;
    m.memory_width = memory_width;
    m.memory_height = memory_height;
    return m;
}

// The turns as the modules' own drivers make them: a quarter (MV, MX), a
// half (MX, MY), three quarters (MV, MY).
constexpr uint8_t TURNS[4] = {0x00, 0x60, 0xC0, 0xA0};

// A 240 x 240 glass at the top of a 240 x 320 memory: turned a half or
// three quarters, its rows or columns are addressed from 80.
Model square_in_tall()
{
    Model m = row("square-240x240", "ST7789", 240, 240, 240, 320);
    m.inverted = true;
    const lcd2inch::Glass_offset offsets[4] = {{0, 0}, {0, 0}, {0, 80}, {80, 0}};
    for (int r = 0; r < 4; ++r) {
        m.offsets[r] = offsets[r];
        m.madctl[r] = TURNS[r];
    }
    return m;
}

// A 135 x 240 glass inside the same memory, off its edges both ways.
Model narrow()
{
    Model m = row("narrow-135x240", "ST7789", 135, 240, 240, 320);
    m.inverted = true;
    const lcd2inch::Glass_offset offsets[4] = {{52, 40}, {40, 53}, {53, 40}, {40, 52}};
    for (int r = 0; r < 4; ++r) {
        m.offsets[r] = offsets[r];
        m.madctl[r] = TURNS[r];
    }
    return m;
}

// An IPS glass of BGR colour filters in a 132 x 162 memory.
Model small_bgr()
{
    Model m = row("small-80x160", "ST7735", 80, 160, 132, 162);
    m.offsets[0] = {26, 1};
    m.madctl[0] = 0x08;
    m.colour_order = lcd2inch::Colour_order::bgr;
    m.inverted = true;
    return m;
}

Model eighteen_bits()
{
    Model m = row("wide-320x480", "ILI9488", 320, 480, 320, 480);
    m.wire = lcd2inch::Wire_pixels::rgb666;
    return m;
}

Model round_glass()
{
    Model m = row("round-240x240", "GC9A01", 240, 240, 240, 240);
    m.round = true;
    m.inverted = true;
    return m;
}

// A controller fed as a program drives it: each command byte with
// data/command low, its data in a transfer of its own.
struct Feed {
    Controller &panel;

    void command(uint8_t code, const Bytes &data = {})
    {
        panel.take(&code, 1, false, false, true);
        if (!data.empty())
            panel.take(data.data(), data.size(), false, true, true);
    }
    // In pieces of `piece` bytes, 0: in one transfer.
    void data(const Bytes &bytes, std::size_t piece = 0)
    {
        piece = piece ? piece : bytes.size();
        for (std::size_t i = 0; i < bytes.size(); i += piece)
            panel.take(bytes.data() + i, std::min(piece, bytes.size() - i), false, true, true);
    }
    static Bytes pair(int start, int end)
    {
        return {uint8_t(start >> 8), uint8_t(start), uint8_t(end >> 8), uint8_t(end)};
    }
    void window(int xs, int xe, int ys, int ye)
    {
        command(0x2A, pair(xs, xe));
        command(0x2B, pair(ys, ye));
        command(0x2C);
    }
    // Awake after the wait the controllers ask, display on, the inversion
    // as asked, pixels in `colmod`.
    void wake(bool inversion, uint8_t colmod = 0x55)
    {
        command(0x11);
        panel.pass_time(5);
        command(0x29);
        command(inversion ? 0x21 : 0x20);
        command(0x3A, {colmod});
    }
};

Bytes pixels_565(const std::vector<uint16_t> &colours)
{
    Bytes bytes;
    for (uint16_t c : colours) {
        bytes.push_back(uint8_t(c >> 8));
        bytes.push_back(uint8_t(c));
    }
    return bytes;
}

// RGB565 as a picture shows it: each channel's top bits repeated below.
uint32_t widened(uint16_t c)
{
    const uint32_t r = c >> 11, g = c >> 5 & 0x3F, b = c & 0x1F;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

struct Landing {
    const char *what;
    uint8_t madctl;
    int xs, xe, ys, ye;
    // Where pixel k (colour k + 1) lands, as memory column and row;
    // column -1: outside the memory, dropped.
    std::vector<std::pair<int, int>> cells;
};

// The whole memory after the write, cell by cell: the pixels where the
// table says and nothing anywhere else. MV exchanges the counters, then MX
// and MY mirror the memory's columns and rows (240 x 320 here).
TEST(Modules, PixelsLandWhereMadctlSendsThemAndNowhereElse)
{
    const Landing cases[] = {
        {"straight", 0x00, 0, 1, 0, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"MX", 0x40, 0, 1, 0, 1, {{239, 0}, {238, 0}, {239, 1}, {238, 1}}},
        {"MY", 0x80, 0, 1, 0, 1, {{0, 319}, {1, 319}, {0, 318}, {1, 318}}},
        {"MX MY", 0xC0, 0, 1, 0, 1, {{239, 319}, {238, 319}, {239, 318}, {238, 318}}},
        {"MV", 0x20, 0, 1, 0, 1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"MV MX", 0x60, 0, 1, 0, 1, {{239, 0}, {239, 1}, {238, 0}, {238, 1}}},
        {"MV MY", 0xA0, 0, 1, 0, 1, {{0, 319}, {0, 318}, {1, 319}, {1, 318}}},
        {"MV MX MY", 0xE0, 0, 1, 0, 1, {{239, 319}, {239, 318}, {238, 319}, {238, 318}}},
        {"refresh order and colour bits move nothing", 0x1C, 5, 6, 9, 9, {{5, 9}, {6, 9}}},
        {"columns past the memory's are dropped", 0x00, 238, 241, 7, 8,
         {{238, 7}, {239, 7}, {-1, 0}, {-1, 0}, {238, 8}, {239, 8}}},
        {"with MV the same columns are memory rows", 0x20, 238, 241, 7, 7,
         {{7, 238}, {7, 239}, {7, 240}, {7, 241}}},
        {"rows past the memory's are dropped", 0x00, 3, 3, 318, 321, {{3, 318}, {3, 319}, {-1, 0}, {-1, 0}}},
        {"with MV MY rows past the memory's columns are dropped", 0xA0, 0, 0, 239, 240,
         {{239, 319}, {-1, 0}}},
    };
    for (const Landing &c : cases) {
        SCOPED_TRACE(c.what);
        standin::reset_reports();
        testing::internal::CaptureStderr();
        for (std::size_t piece : {0, 1, 3}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            Controller p(square_in_tall());
            Feed feed{p};
            feed.wake(true);
            feed.command(0x36, {c.madctl});
            feed.window(c.xs, c.xe, c.ys, c.ye);
            std::vector<uint16_t> colours;
            for (std::size_t k = 0; k < c.cells.size(); ++k)
                colours.push_back(uint16_t(k + 1));
            feed.data(pixels_565(colours), piece);
            std::vector<uint16_t> expected(240 * 320, 0);
            bool dropped = false;
            for (std::size_t k = 0; k < c.cells.size(); ++k) {
                if (c.cells[k].first < 0)
                    dropped = true;
                else
                    expected[std::size_t(c.cells[k].second) * 240 + std::size_t(c.cells[k].first)] = uint16_t(k + 1);
            }
            int wrong = 0;
            for (int y = 0; y < 320; ++y)
                for (int x = 0; x < 240; ++x)
                    wrong += p.memory_pixel(x, y) != expected[std::size_t(y) * 240 + std::size_t(x)];
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(p.misuse_count(Misuse::PixelOutsideMemory), dropped ? 1u : 0u);
            EXPECT_EQ(p.misuse_total(), p.misuse_count(Misuse::PixelOutsideMemory));
        }
        testing::internal::GetCapturedStderr();
    }
}

// A different colour for each pixel of a canvas up to 256 x 256.
uint16_t canvas_colour(int x, int y) { return uint16_t(y << 8 | x); }

// Canvas pixel (x, y) of rotation `r` as the glass shows it upright in
// its native orientation (w x h): a turn by hand, apart from the model.
void native_of(int r, int w, int h, int a, int b, int &x, int &y)
{
    switch (r) {
    case 0: x = a; y = b; break;
    case 1: x = b; y = w - 1 - a; break;        // a quarter clockwise
    case 2: x = w - 1 - a; y = h - 1 - b; break;
    default: x = h - 1 - b; y = a; break;       // three quarters
    }
}

// A program turning the glass in the controller, each rotation with the
// row's MADCTL and offset and a canvas of the turned size: the glass shows
// the canvas turned so, whole, and rotation 3's reads upright in the
// canvas view.
TEST(Modules, EachRotationWithItsOffsetFillsTheGlassTurned)
{
    for (const Model &m : {square_in_tall(), narrow()}) {
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(m.name + ", rotation " + std::to_string(r));
            Controller p(m);
            Feed feed{p};
            feed.wake(true);
            feed.command(0x36, {m.madctl[r]});
            const int cw = r % 2 ? m.height : m.width, ch = r % 2 ? m.width : m.height;
            feed.window(m.offsets[r].x, m.offsets[r].x + cw - 1, m.offsets[r].y, m.offsets[r].y + ch - 1);
            std::vector<uint16_t> canvas;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    canvas.push_back(canvas_colour(x, y));
            feed.data(pixels_565(canvas));
            int wrong = 0;
            for (int b = 0; b < m.height; ++b)
                for (int a = 0; a < m.width; ++a) {
                    int x, y;
                    native_of(r, m.width, m.height, a, b, x, y);
                    wrong += p.glass_pixel(a, b) != canvas_colour(x, y);
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(p.misuse_total(), 0u);
            const standin::Picture picture = standin::glass_of(p, r == 3 ? View::Canvas : View::Native);
            ASSERT_EQ(picture.width, r == 3 ? m.height : m.width);
            ASSERT_EQ(picture.height, r == 3 ? m.width : m.height);
            if (r == 0 || r == 3) {
                int off = 0;
                for (int y = 0; y < picture.height; ++y)
                    for (int x = 0; x < picture.width; ++x) {
                        const uint8_t *px = &picture.rgb[(std::size_t(y) * picture.width + x) * 3];
                        off += (uint32_t(px[0]) << 16 | px[1] << 8 | px[2]) != widened(canvas_colour(x, y));
                    }
                EXPECT_EQ(off, 0) << "the picture reads upright";
            }
        }
    }
}

struct Band {
    const char *what;
    Model model;
    int rotation;
    lcd2inch::Glass_offset sent;
    int x0, x1, y0, y1;  // the glass's pixels the canvas reached, native; the rest stale
};

// Memory first filled as a whole, then a canvas sent at an offset: where
// the offset is the module's own the canvas covers the glass; where it is
// not, the glass keeps a band of what was there before.
TEST(Modules, AWrongOffsetLeavesABandOfStaleMemory)
{
    const Band cases[] = {
        {"the half turn at its offset", square_in_tall(), 2, {0, 80}, 0, 240, 0, 240},
        {"the half turn at no offset", square_in_tall(), 2, {0, 0}, 0, 240, 80, 240},
        {"three quarters at no offset", square_in_tall(), 3, {0, 0}, 0, 240, 80, 240},
        {"the first turn at its offset", narrow(), 0, {52, 40}, 0, 135, 0, 240},
        {"the first turn at no offset", narrow(), 0, {0, 0}, 0, 83, 0, 200},
    };
    constexpr uint16_t STALE = 0x07E0, CANVAS = 0xF800;
    for (const Band &c : cases) {
        SCOPED_TRACE(c.what);
        Controller p(c.model);
        Feed feed{p};
        feed.wake(true);
        feed.window(0, 239, 0, 319);
        feed.data(pixels_565(std::vector<uint16_t>(240 * 320, STALE)));
        feed.command(0x36, {c.model.madctl[c.rotation]});
        const int cw = c.rotation % 2 ? c.model.height : c.model.width;
        const int ch = c.rotation % 2 ? c.model.width : c.model.height;
        feed.window(c.sent.x, c.sent.x + cw - 1, c.sent.y, c.sent.y + ch - 1);
        feed.data(pixels_565(std::vector<uint16_t>(std::size_t(cw) * ch, CANVAS)));
        int wrong = 0;
        for (int y = 0; y < c.model.height; ++y)
            for (int x = 0; x < c.model.width; ++x) {
                const bool reached = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                wrong += p.glass_pixel(x, y) != (reached ? CANVAS : STALE);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(p.misuse_total(), 0u) << "the memory holds it all: nothing is misuse";
    }
}

struct Look {
    const char *what;
    uint8_t madctl;
    bool inversion;
    uint16_t seen;  // where the memory holds red
};

// A BGR glass shows true colours when MADCTL's BGR bit says so, and this
// IPS one with inversion on; the memory holds what was sent either way.
TEST(Modules, ColourOrderAndInversionAreTheGlasss)
{
    const Look cases[] = {
        {"BGR, inversion on", 0x08, true, 0xF800},
        {"RGB on a BGR glass", 0x00, true, 0x001F},
        {"BGR, inversion off", 0x08, false, 0x07FF},
        {"RGB, inversion off", 0x00, false, 0xFFE0},
    };
    for (const Look &c : cases) {
        SCOPED_TRACE(c.what);
        Controller p(small_bgr());
        Feed feed{p};
        feed.wake(c.inversion);
        feed.command(0x36, {c.madctl});
        feed.window(26, 26, 1, 1);
        feed.data(pixels_565({0xF800}));
        EXPECT_EQ(p.memory_pixel(26, 1), 0xF800);
        EXPECT_EQ(p.glass_pixel(0, 0), c.seen);
        EXPECT_EQ(p.glass_pixel(1, 0), c.inversion ? 0x0000 : 0xFFFF) << "black memory";
    }
}

struct Eighteen {
    const char *what;
    uint8_t colmod;
    Bytes bytes;
    std::vector<uint32_t> memory;  // the first pixels' 18 bits, red highest
    std::vector<uint32_t> glass;   // and as the glass shows them
    uint16_t first_565;            // the first as RGB565
    Misuse misuse;
    uint64_t misuses, refused;
};

// Three bytes a pixel, each channel the top six bits of its byte; the
// glass widens six bits to eight by their top bits. This module takes no
// 16 bits.
TEST(Modules, EighteenBitPixelsAreThreeBytesOfSixBits)
{
    const uint32_t grey = 33u << 12 | 18u << 6 | 3u;
    const Eighteen cases[] = {
        {"COLMOD 0x66", 0x66, {0xFC, 0x00, 0x00, 0x84, 0x48, 0x0C, 0x87, 0x4B, 0x0F},
         {63u << 12, grey, grey}, {0xFF0000, 0x86490C, 0x86490C}, 0xF800, Misuse::UnsupportedPixelFormat, 0, 0},
        {"COLMOD 0x06", 0x06, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}, {63u, 63u << 6},
         {0x0000FF, 0x00FF00}, 0x001F, Misuse::UnsupportedPixelFormat, 0, 0},
        {"16 bits refused", 0x55, {0xF8, 0x00, 0x07, 0xE0}, {0, 0}, {0x000000, 0x000000}, 0x0000,
         Misuse::UnsupportedPixelFormat, 1, 4},
        {"two bytes of three left", 0x66, {0xFC, 0xFC, 0xFC, 0x10, 0x20}, {0x3FFFF, 0}, {0xFFFFFF, 0x000000},
         0xFFFF, Misuse::HalfPixelLeft, 1, 2},
    };
    for (const Eighteen &c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t piece : {0, 1, 4}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            standin::reset_reports();
            testing::internal::CaptureStderr();
            Controller p(eighteen_bits());
            Feed feed{p};
            feed.wake(false, c.colmod);
            feed.window(10, 12, 20, 20);
            feed.data(c.bytes, piece);
            feed.command(0x00);
            testing::internal::GetCapturedStderr();
            for (std::size_t k = 0; k < c.memory.size(); ++k) {
                EXPECT_EQ(p.memory_rgb666(10 + int(k), 20), c.memory[k]) << "pixel " << k;
                EXPECT_EQ(p.glass_rgb(10 + int(k), 20), c.glass[k]) << "pixel " << k;
            }
            EXPECT_EQ(p.memory_pixel(10, 20), c.first_565);
            EXPECT_EQ(p.misuse_count(c.misuse), c.misuses);
            EXPECT_EQ(p.misuse_total(), c.misuses);
            EXPECT_EQ(p.bytes_refused(), c.refused);
        }
    }
}

struct Spot {
    int x, y;
    bool lit;
    uint32_t seen;
};

// Outside the circle the bezel shows, lit or dark; inside, the memory.
TEST(Modules, ARoundGlassShowsItsBezelOutsideTheCircle)
{
    constexpr uint32_t BEZEL = Controller::BEZEL, WHITE = 0xFFFFFF;
    const Spot spots[] = {
        {0, 0, true, BEZEL},      {239, 239, true, BEZEL}, {120, 120, true, WHITE}, {0, 120, true, WHITE},
        {120, 0, true, WHITE},    {35, 35, true, WHITE},   {34, 34, true, BEZEL},   {204, 204, true, WHITE},
        {205, 205, true, BEZEL},  {0, 0, false, BEZEL},    {120, 120, false, 0x000000},
    };
    Controller lit(round_glass()), dark(round_glass());
    for (Controller *p : {&lit, &dark}) {
        Feed feed{*p};
        feed.wake(true);
        feed.window(0, 239, 0, 239);
        feed.data(pixels_565(std::vector<uint16_t>(240 * 240, 0xFFFF)));
    }
    dark.set_backlight(0.0);
    for (const Spot &s : spots) {
        SCOPED_TRACE(std::to_string(s.x) + ", " + std::to_string(s.y) + (s.lit ? " lit" : " dark"));
        EXPECT_EQ((s.lit ? lit : dark).glass_rgb(s.x, s.y), s.seen);
    }
    const standin::Picture picture = standin::glass_of(lit, View::Canvas);
    ASSERT_EQ(picture.width, 240);
    EXPECT_EQ(picture.rgb[0], 0x30) << "the bezel in the picture's corner";
    EXPECT_EQ(picture.rgb[(120 * 240 + 120) * 3], 0xFF);
}

struct Rule {
    const char *controller;
    uint64_t wait_ms;  // passed between SLPOUT and DISPON
    uint8_t command;   // then this, with two parameters
    Misuse misuse;
    uint64_t count;    // each command inside the wait counts
};

// The ST7789 is known command by command; another controller's bytes
// beyond MIPI DCS are its maker's, taken as they come. After SLPOUT each
// asks its wait before the next command, which the demo's own ST7789
// module is seen not to need.
TEST(Modules, RulesFollowTheController)
{
    const Rule rules[] = {
        {"ST7789", 0, 0xFF, Misuse::UnknownCommand, 1},
        {"ILI9341", 5, 0xFF, Misuse::UnknownCommand, 0},
        {"GC9A01", 5, 0x84, Misuse::UnknownCommand, 0},
        {"ST7789", 0, 0xB2, Misuse::TooSoonAfterSleepOut, 0},
        {"ILI9341", 0, 0xB2, Misuse::TooSoonAfterSleepOut, 2},
        {"ILI9341", 4, 0xB2, Misuse::TooSoonAfterSleepOut, 2},
        {"ILI9341", 5, 0xB2, Misuse::TooSoonAfterSleepOut, 0},
        {"GC9A01", 4, 0xB2, Misuse::TooSoonAfterSleepOut, 2},
        {"GC9A01", 6, 0xB2, Misuse::TooSoonAfterSleepOut, 0},
    };
    for (const Rule &r : rules) {
        SCOPED_TRACE(std::string(r.controller) + ", " + std::to_string(r.wait_ms) + " ms");
        standin::reset_reports();
        testing::internal::CaptureStderr();
        Model m = row("module-240x320", r.controller, 240, 320, 240, 320);
        Controller p(m);
        p.set_label("module-240x320");
        Feed feed{p};
        feed.command(0x11);
        p.pass_time(r.wait_ms);
        feed.command(0x29);
        feed.command(r.command, {0x01, 0x02});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.misuse_count(r.misuse), r.count);
        EXPECT_EQ(p.misuse_total(), r.count);
        EXPECT_FALSE(p.asleep());
        EXPECT_TRUE(p.display_on());
        if (r.count)
            EXPECT_EQ(err.rfind("lcdsim: module-240x320: " + std::string(standin::misuse_name(r.misuse)), 0), 0u)
                << err;
        else if (r.misuse == Misuse::UnknownCommand) {
            ASSERT_NE(p.kept(r.command), nullptr);
            EXPECT_EQ(*p.kept(r.command), (Bytes{0x01, 0x02})) << "kept as the maker's";
        }
    }
}

TEST(Modules, AGlassOutsideItsMemoryIsRefused)
{
    standin::reset();
    Model m = small_bgr();
    m.offsets[0] = {53, 1};
    EXPECT_THROW(Controller{m}, std::invalid_argument);
    EXPECT_EQ(standin::module_problem(m),
              "small-80x160: its 80 x 160 glass at column 53, row 1 (MADCTL 0x08) does not lie inside its "
              "132 x 162 memory");
    EXPECT_EQ(standin::module_problem(small_bgr()), "");
    EXPECT_THROW(standin::attach(m), std::invalid_argument);
}

class BoardModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::reset();
        standin::reset_reports();
    }
};

// A module of one's own behind a chip select: the board's lines reach it,
// a delay is its time, its glass is its size, its reports name its row.
TEST_F(BoardModules, AnAttachedModuleIsDrivenThroughTheBoard)
{
    Model m = row("test-80x160", "ILI9341", 80, 160, 132, 162);
    m.offsets[0] = {26, 1};
    standin::attach(m, 0);
    EXPECT_EQ(standin::panel().model().name, "test-80x160");
    wire_up_board();
    testing::internal::CaptureStderr();
    panel_send(false, {0x11});
    delay(5);
    panel_send(false, {0x29});
    panel_send(false, {0x3A});
    panel_send(true, {0x55});
    panel_send(true, {0x00});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(standin::panel().misuse_count(Misuse::TooSoonAfterSleepOut), 0u) << "the delay was its wait";
    EXPECT_EQ(err.rfind("lcdsim: test-80x160: too many parameters: ", 0), 0u) << err;
    panel_send(false, {0x2A});
    panel_send(true, {0x00, 26, 0x00, 26});
    panel_send(false, {0x2B});
    panel_send(true, {0x00, 1, 0x00, 1});
    panel_send(false, {0x2C});
    panel_send(true, {0xF8, 0x00});
    const standin::Picture native = standin::glass(View::Native);
    ASSERT_EQ(native.width, 80);
    ASSERT_EQ(native.height, 160);
    EXPECT_EQ(native.rgb[0], 0xFF);
    EXPECT_EQ(native.rgb[1], 0x00);
    const standin::Picture canvas = standin::glass(View::Canvas);
    EXPECT_EQ(canvas.width, 160);
    EXPECT_EQ(canvas.height, 80);
    EXPECT_EQ(canvas.rgb[159 * 3], 0xFF) << "the glass's first pixel at the canvas view's top right";

    EXPECT_FALSE(standin::attached(1));
    standin::attach(round_glass(), 1);
    EXPECT_TRUE(standin::attached(1));
    EXPECT_EQ(standin::glass(View::Native, 1).width, 240);
    EXPECT_EQ(standin::panel(1).label(), "round-240x240 on CE1");
    standin::reset();
    EXPECT_EQ(standin::panel().model().name, "st7789-240x320");
    EXPECT_EQ(standin::panel().label(), "panel");
    EXPECT_EQ(standin::glass(View::Canvas).width, 320);
}

// The module is the stand-in's own setting: a name the table lacks stops
// the program before it starts, with the rows; a test's program never
// takes the shell's.
TEST(ModuleSetting, AnUnknownModuleStopsTheProgramWithTheRows)
{
    const std::string dir = fresh_directory("unknown");
    // Bounded, so that a module not refused ends the run all the same.
    const std::vector<std::pair<std::string, std::string>> bounded = {
        {"LCDSIM_VIRTUAL_TIME", "1"}, {"LCDSIM_STOP_AFTER", "1"}, {"LCDSIM_PNG", "off"}};
    for (const char *variable : {"LCDSIM_MODULE", "LCDSIM_MODULE_CE1", "LCD_PANEL"}) {
        SCOPED_TRACE(variable);
        std::vector<std::pair<std::string, std::string>> env = bounded;
        env.emplace_back(variable, "nope");
        const ProgramRun run = run_program(LCD_DEMO_PATH, dir, env);
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_NE(run.err.find(std::string(variable) + "=nope is not understood (no module has that name; "
                                                       "the modules: st7789-240x320"),
                  std::string::npos)
            << run.err;
    }
    setenv("LCDSIM_MODULE", "nope", 1);
    const ProgramRun run = run_program(LCD_DEMO_PATH, dir, bounded);
    unsetenv("LCDSIM_MODULE");
    EXPECT_EQ(run.exit_status, 0) << run.err;
}

}  // namespace
