// Text: glyph painting, the two string walks with their wraps, and bad
// input. Where a character lands is checked against the same glyph drawn
// alone at the expected cell, so these tests do not depend on glyph bits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "font24.h"
#include "font24x24_cn.h"
#include "lcd_gui.h"
#include "support/canvas.h"

namespace {

const char *const CHAR_MESSAGE = "ERR:draw char point out of screen area!\r\n";
const char *const GB_CODES[] = {"\xC4\xFA", "\xBA\xC3", "\xE1\xB0", "\xD3\xEC", "\xBE\xA7", "\xC6\xC1"};
const std::string NIN = GB_CODES[0];
const std::string HAO = GB_CODES[1];

// A copy of `text` in a heap block of exactly its size, so that the
// sanitizer sees any read past the terminating zero.
std::unique_ptr<char[]> exact_copy(const std::string &text)
{
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

bool glyph_bit(const uint8_t *glyph, int width, int column, int row)
{
    const int row_bytes = (width + 7) / 8;
    return (glyph[row * row_bytes + column / 8] & (0x80 >> (column % 8))) != 0;
}

const uint8_t *ascii_glyph(int code) { return Font24_Table + (code - 0x20) * 72; }

// `count` cells one font width apart along a row.
std::vector<Point> run(int x, int y, int count, int step = 17)
{
    std::vector<Point> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back({x + i * step, y});
    return cells;
}

std::vector<Point> operator+(std::vector<Point> a, const std::vector<Point> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Text : public CanvasTest {
protected:
    // Every pixel of the canvas against `expected(x, y)`; reports the first
    // few that differ.
    template <typename Expected>
    void expect_canvas(Expected expected)
    {
        int wrong = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (colour(x, y) != expected(x, y) && ++wrong <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << ") is 0x" << std::hex << colour(x, y)
                                  << ", expected 0x" << expected(x, y);
        EXPECT_EQ(wrong, 0);
    }
};

// ---------------------------------------------------------------- painting

struct Background {
    const char *name;
    uint16_t bg;
    bool transparent;
};

const Background BACKGROUNDS[] = {
    {"all ones", 0xFFFF, true},
    {"WHITE", WHITE, true},
    {"BLACK", BLACK, false},
    {"one below white", 0xFFFE, false},
};

// Ink in the text colour; the rest of the cell in the background colour or,
// transparent, left as it was; nothing outside the cell.
TEST_F(Text, PaintsTheGlyphBitsWithTransparentOrOpaqueGround)
{
    for (const Background &b : BACKGROUNDS) {
        SCOPED_TRACE(b.name);
        Gui_Clear(GREEN);
        EXPECT_EQ(captured_stdout([&] { Gui_draw_char(100, 100, 'A', &Font24, RED, b.bg); }), "");
        expect_canvas([&](int x, int y) -> uint16_t {
            if (x < 100 || x >= 117 || y < 100 || y >= 124)
                return GREEN;
            if (glyph_bit(ascii_glyph('A'), 17, x - 100, y - 100))
                return RED;
            return b.transparent ? GREEN : b.bg;
        });

        Gui_Clear(GREEN);
        captured_stdout([&] { Gui_draw_str_cn(10, 160, GB_CODES[4], &CN_Font24, BLUE, b.bg); });
        expect_canvas([&](int x, int y) -> uint16_t {
            if (x < 10 || x >= 34 || y < 160 || y >= 184)
                return GREEN;
            if (glyph_bit(CN_GB_24[4].bitmap, 24, x - 10, y - 160))
                return BLUE;
            return b.transparent ? GREEN : b.bg;
        });
    }
}

TEST_F(Text, EveryAsciiGlyphComesFromItsPlaceInTheTable)
{
    for (int code = 0x20; code <= 0x7E; ++code) {
        Gui_Clear(GREEN);
        Gui_draw_char(100, 100, uint8_t(code), &Font24, RED, BLACK);
        int wrong = 0;
        // The cell and a ring of one pixel around it.
        for (int y = 99; y <= 124; ++y)
            for (int x = 99; x <= 117; ++x) {
                const bool inside = x >= 100 && x < 117 && y >= 100 && y < 124;
                const uint16_t expected =
                    !inside ? GREEN : glyph_bit(ascii_glyph(code), 17, x - 100, y - 100) ? RED : BLACK;
                wrong += colour(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << "code 0x" << std::hex << code;
    }
}

// A 12 x 2 font whose rows end in half a byte, its low bits set: they are
// not pixels, and the second glyph starts right after the first's 4 bytes.
TEST_F(Text, PartialLastByteOfARowIsNotPainted)
{
    const uint8_t table[] = {
        0xA5, 0xFF, 0x0F, 0x3F,  // code 0x20: 1010 0101 1111 / 0000 1111 0011
        0x81, 0x8F, 0x7E, 0x1F,  // code 0x21: 1000 0001 1000 / 0111 1110 0001
    };
    const char *rows[2][2] = {{"101001011111", "000011110011"}, {"100000011000", "011111100001"}};
    const Font_Info font = {table, 0, 12, 2};
    for (int glyph = 0; glyph < 2; ++glyph) {
        Gui_Clear(WHITE);
        Gui_draw_char(50, 20, uint8_t(0x20 + glyph), &font, RED, BLACK);
        expect_canvas([&](int x, int y) -> uint16_t {
            if (x < 50 || x >= 62 || y < 20 || y >= 22)
                return WHITE;
            return rows[glyph][y - 20][x - 50] == '1' ? RED : BLACK;
        });
    }
}

// ---------------------------------------------------------------- ASCII strings

struct StringCase {
    const char *name;
    uint16_t x, y;
    const char *text;
    std::vector<Point> cells;  // where each character lands, in order
};

// The pen wraps to the next line when a cell would pass the right edge,
// and when the line below would pass the bottom it goes back to the top
// row one cell right of where it stands.
TEST_F(Text, StringsWrapAtTheRightAndBottomEdges)
{
    std::vector<Point> bottom_row;
    for (int i = 0; i < 20; ++i)
        bottom_row.push_back({27 + 34 * (i % 9), 230});
    const StringCase cases[] = {
        {"twenty from (10, 30)", 10, 30, "ABCDEFGHIJKLMNOPQRST", run(10, 30, 18) + run(10, 54, 2)},
        {"twenty from (10, 200)", 10, 200, "ABCDEFGHIJKLMNOPQRST", run(10, 200, 18) + run(27, 200, 2)},
        {"twenty from (10, 230)", 10, 230, "ABCDEFGHIJKLMNOPQRST", bottom_row},
        {"ending at the right edge", 303, 0, "AB", {{303, 0}, {303, 24}}},
        {"a pixel past the right edge", 304, 0, "A", {{304, 24}}},
        {"ending at the bottom edge", 10, 216, "AB", run(10, 216, 2)},
        {"a pixel past the bottom edge", 10, 217, "AB", {{27, 217}, {61, 217}}},
        {"control codes take cells", 10, 30, "A\n\tB", {{10, 30}, {27, 30}, {44, 30}, {61, 30}}},
    };
    for (const StringCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::strlen(c.text), c.cells.size());
        Gui_Clear(WHITE);
        EXPECT_EQ(captured_stdout([&] { Gui_draw_str(c.x, c.y, c.text, &Font24, RED, BLACK); }), "");
        const std::vector<uint16_t> drawn = frame;

        Gui_Clear(WHITE);
        for (size_t i = 0; i < c.cells.size(); ++i)
            Gui_draw_char(uint16_t(c.cells[i].first), uint16_t(c.cells[i].second), uint8_t(c.text[i]), &Font24,
                          RED, BLACK);
        EXPECT_TRUE(frame == drawn);
    }
}

struct StartPoint {
    uint16_t x, y;
    bool refused;
};

// The start point may equal the canvas size (nothing then lands on the
// canvas); one more is refused with the message.
TEST_F(Text, CharacterStartPointTest)
{
    const StartPoint cases[] = {
        {320, 0, false}, {321, 0, true}, {0, 240, false}, {0, 241, true}, {320, 240, false}, {65535, 0, true},
    };
    for (const StartPoint &c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        Gui_Clear(WHITE);
        EXPECT_EQ(captured_stdout([&] { Gui_draw_char(c.x, c.y, 'M', &Font24, RED, BLACK); }),
                  c.refused ? CHAR_MESSAGE : "");
        EXPECT_TRUE(painted().empty());
    }
    // The corner cell keeps its one pixel on the canvas.
    Gui_draw_char(319, 239, 'M', &Font24, RED, BLACK);
    EXPECT_EQ(painted(), PointSet({{319, 239}}));
}

// Each character of a string meets the test by itself; the pen moves on.
TEST_F(Text, EveryRefusedCharacterOfAStringPrintsItsLine)
{
    const std::string out = captured_stdout([] { Gui_draw_str(321, 0, "ABC", &Font24, RED, BLACK); });
    EXPECT_EQ(out, std::string(CHAR_MESSAGE) + CHAR_MESSAGE + CHAR_MESSAGE);
    EXPECT_TRUE(painted().empty());
}

TEST_F(Text, EmptyStrings)
{
    EXPECT_EQ(captured_stdout([] { Gui_draw_str(10, 30, "", &Font24, RED, BLACK); }), "");
    EXPECT_EQ(captured_stdout([] { Gui_draw_str_cn(10, 30, "", &CN_Font24, RED, BLACK); }),
              "draw chinese:\r\n");
    EXPECT_TRUE(painted().empty());
}

// ---------------------------------------------------------------- bad ASCII codes

TEST_F(Text, CodesWithoutAGlyphDrawNothing)
{
    for (int code = 0; code <= 0xFF; ++code) {
        if (code >= 0x20 && code <= 0x7E)
            continue;
        EXPECT_EQ(captured_stdout([&] { Gui_draw_char(100, 100, uint8_t(code), &Font24, RED, BLACK); }), "");
        EXPECT_TRUE(painted().empty()) << "code 0x" << std::hex << code;
    }
}

// Every byte value in one string: those without a glyph take a cell like a
// space (whose glyph is empty) and read nothing outside the table.
TEST_F(Text, EveryByteValueThroughAString)
{
    std::string all, spaced;
    for (int code = 0x01; code <= 0xFF; ++code) {
        all += char(code);
        spaced += code >= 0x20 && code <= 0x7E ? char(code) : ' ';
    }
    const auto text = exact_copy(all);
    EXPECT_EQ(captured_stdout([&] { Gui_draw_str(0, 0, text.get(), &Font24, BLUE, 0xFFFF); }), "");
    const std::vector<uint16_t> drawn = frame;
    EXPECT_FALSE(painted().empty());

    Gui_Clear(WHITE);
    Gui_draw_str(0, 0, spaced.c_str(), &Font24, BLUE, 0xFFFF);
    EXPECT_TRUE(frame == drawn);
}

// ---------------------------------------------------------------- GB2312 strings

struct CnCell {
    int entry;
    uint16_t x, y;
};

// One GB2312 glyph at exactly its cell, without the string walk's wraps:
// its bitmap as the only glyph (code 0x20) of a 24 x 24 ASCII font.
void draw_cn_alone(const CnCell &cell, uint16_t fg, uint16_t bg)
{
    const Font_Info alone = {CN_GB_24[cell.entry].bitmap, 0, 24, 24};
    Gui_draw_char(cell.x, cell.y, ' ', &alone, fg, bg);
}

struct CnCase {
    const char *name;
    uint16_t x, y;
    std::string text;
    std::vector<CnCell> cells;
};

// A pair not in the table leaves its cell as it was, even on an opaque
// ground, and moves the pen without a wrap test; the next character found
// wraps if the pen went past the edge.
TEST_F(Text, GbStringsLookUpEachPairAndWrap)
{
    const CnCase cases[] = {
        {"nin hao", 10, 160, NIN + HAO, {{0, 10, 160}, {1, 34, 160}}},
        {"a missing pair between", 10, 160, NIN + "AB" + HAO, {{0, 10, 160}, {1, 58, 160}}},
        {"the caption", 10, 160, "\xE1\xB0\xD3\xEC\xBE\xA7\xC6\xC1",
         {{2, 10, 160}, {3, 34, 160}, {4, 58, 160}, {5, 82, 160}}},
        {"fits to the edge", 296, 0, NIN, {{0, 296, 0}}},
        {"missing pairs carry the pen past the edge", 296, 0, "ABCD" + NIN, {{0, 296, 24}}},
        {"bottom wrap", 10, 220, NIN + HAO, {{0, 34, 220}, {1, 82, 220}}},
        {"odd length", 10, 160, NIN + "\xBA", {{0, 10, 160}}},
        {"one lone byte", 10, 160, "\xC4", {}},
    };
    for (const CnCase &c : cases) {
        SCOPED_TRACE(c.name);
        Gui_Clear(WHITE);
        const auto text = exact_copy(c.text);
        EXPECT_EQ(captured_stdout([&] { Gui_draw_str_cn(c.x, c.y, text.get(), &CN_Font24, RED, BLACK); }),
                  "draw chinese:" + c.text + "\r\n");
        const std::vector<uint16_t> drawn = frame;

        Gui_Clear(WHITE);
        for (const CnCell &cell : c.cells)
            draw_cn_alone(cell, RED, BLACK);
        EXPECT_TRUE(frame == drawn);
    }
}

// Cells beyond the canvas are dropped pixel by pixel, without a message.
TEST_F(Text, GbStringHasNoStartPointTest)
{
    EXPECT_EQ(captured_stdout([] { Gui_draw_str_cn(10, 330, NIN.c_str(), &CN_Font24, RED, BLACK); }),
              "draw chinese:" + NIN + "\r\n");
    EXPECT_TRUE(painted().empty());
}

// A GB2312 font handed to the ASCII operations is not read as a table
// indexed by code, which would run far past its 444 bytes.
TEST_F(Text, AsciiOperationsDrawNothingWithAGbFont)
{
    EXPECT_EQ(captured_stdout([] { Gui_draw_str(10, 30, "~~AZaz", &CN_Font24, RED, BLACK); }), "");
    EXPECT_TRUE(painted().empty());
}

}  // namespace
