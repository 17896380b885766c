// The two font tables: their layout, and where the ASCII design stands in
// its cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "font24.h"
#include "font24x24_cn.h"

namespace {

// 17 columns need three bytes, of which the last holds a single column.
constexpr int ASCII_ROW_BYTES = 3;

// Glyphs follow each other by code from the space on, so 'A' (0x41) is glyph 33. The code must lie
// in 0x20 to 0x7E, as nothing here checks it.
const uint8_t *ascii_glyph(int code) { return Font24_Table + (code - 0x20) * FONT24_GLYPH_BYTES; }

// The highest bit is the leftmost column: column 10 is bit 0x20 of the row's second byte, and
// column 16 is bit 0x80 of the third.
bool ascii_ink(int code, int column, int row)
{
    return (ascii_glyph(code)[row * ASCII_ROW_BYTES + column / 8] & (0x80 >> (column % 8))) != 0;
}

// First and last rows with ink, -1 when there is none.
struct RowSpan {
    int first = -1;
    int last = -1;
};

RowSpan ink_rows(int code)
{
    RowSpan span;
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 17; ++column)
            if (ascii_ink(code, column, row)) {
                // Rows are visited from the top down, so first is set once, while last is
                // overwritten until the lowest row with ink.
                if (span.first < 0)
                    span.first = row;
                span.last = row;
            }
    return span;
}

TEST(FontTables, DescriptorsAndSizes)
{
    // 95 codes, 0x20 to 0x7E, of 24 rows and 3 bytes each.
    EXPECT_EQ(sizeof(Font24_Table), 6840u);
    // Six entries of 74 bytes.
    EXPECT_EQ(sizeof(CN_GB_24), 444u);
    EXPECT_EQ(Font24.table, Font24_Table);
    EXPECT_EQ(Font24.count, 0);
    EXPECT_EQ(Font24.width, 17);
    EXPECT_EQ(Font24.height, 24);
    EXPECT_EQ(CN_Font24.table, reinterpret_cast<const uint8_t *>(CN_GB_24));
    EXPECT_EQ(CN_Font24.count, 6);
    EXPECT_EQ(CN_Font24.width, 24);
    EXPECT_EQ(CN_Font24.height, 24);
}

TEST(FontTables, AsciiPaddingBitsAreZero)
{
    // The mask 0x7F covers columns 17 to 23, which lie in the row's last byte but outside the
    // 17-column cell. Only bit 0x80, column 16, may be set there.
    for (int code = 0x20; code <= 0x7E; ++code)
        for (int row = 0; row < 24; ++row)
            EXPECT_EQ(ascii_glyph(code)[row * ASCII_ROW_BYTES + 2] & 0x7F, 0)
                << "code 0x" << std::hex << code << " row " << std::dec << row;
}

TEST(FontTables, SpaceIsEmptyAndEveryOtherGlyphHasInk)
{
    const uint8_t zeros[FONT24_GLYPH_BYTES] = {};
    // Comparing whole glyphs also covers the padding bits, so the space must be zero in all of its
    // bytes.
    EXPECT_EQ(std::memcmp(ascii_glyph(0x20), zeros, sizeof zeros), 0);
    for (int code = 0x21; code <= 0x7E; ++code)
        EXPECT_NE(std::memcmp(ascii_glyph(code), zeros, sizeof zeros), 0) << "code 0x" << std::hex << code;
}

// The design's rows: capitals 3 to 16, Q's tail below, digits and the tall
// lower case from 2, the short lower case from 6, descenders to 21, the
// underscore in the two bottom rows.
TEST(FontTables, AsciiDesignStandsOnItsRows)
{
    struct Group {
        const char *characters;
        int first_row, last_row;
    };
    const Group groups[] = {
        {"ABCDEFGHIJKLMNOPRSTUVWXYZ", 3, 16}, {"Q", 3, 19},  {"0123456789", 2, 16},
        {"bdfhiklt", 2, 16},                  {"acemnorsuvwxz", 6, 16},
        {"gpqy", 6, 21},                      {"j", 2, 21},  {"_", 22, 23},
    };
    for (const Group &g : groups)
        for (const char *c = g.characters; *c; ++c) {
            // Both ends are compared for each character by itself, so one glyph that is shifted or
            // cut off shows up under its own name.
            const RowSpan span = ink_rows(*c);
            EXPECT_EQ(span.first, g.first_row) << "'" << *c << "'";
            EXPECT_EQ(span.last, g.last_row) << "'" << *c << "'";
        }
}

TEST(FontTables, GbEntriesAreSeventyFourBytesInTheirOrder)
{
    // Two code bytes and 24 rows of 3 bytes, with no padding. The descriptor hands the entries out
    // as plain bytes, so a reader stepping by 74 depends on this size.
    EXPECT_EQ(sizeof(CN_Glyph), 74u);
    EXPECT_EQ(offsetof(CN_Glyph, code), 0u);
    EXPECT_EQ(offsetof(CN_Glyph, bitmap), 2u);
    const uint8_t codes[6][2] = {{0xC4, 0xFA}, {0xBA, 0xC3}, {0xE1, 0xB0},
                                 {0xD3, 0xEC}, {0xBE, 0xA7}, {0xC6, 0xC1}};
    for (int i = 0; i < 6; ++i) {
        // Walks the table as bytes and checks that each step lands on the matching array entry.
        const uint8_t *entry = CN_Font24.table + i * 74;
        EXPECT_EQ(entry, reinterpret_cast<const uint8_t *>(&CN_GB_24[i]));
        EXPECT_EQ(entry[0], codes[i][0]) << "entry " << i;
        EXPECT_EQ(entry[1], codes[i][1]) << "entry " << i;
    }
}

// Each character spans most of its cell, and together they reach its edges
// but for the one row and column left for the space between characters.
TEST(FontTables, GbGlyphsFillTheCell)
{
    // The start values lie outside the cell on the far side, so the first inked pixel replaces
    // them. A glyph without ink would keep them and give a width of -24, which fails the check
    // below.
    int left = 24, right = -1, top = 24, bottom = -1;
    for (const CN_Glyph &g : CN_GB_24) {
        int g_left = 24, g_right = -1, g_top = 24, g_bottom = -1;
        for (int row = 0; row < 24; ++row)
            for (int column = 0; column < 24; ++column)
                if (g.bitmap[row * 3 + column / 8] & (0x80 >> (column % 8))) {
                    g_left = std::min(g_left, column);
                    g_right = std::max(g_right, column);
                    g_top = std::min(g_top, row);
                    g_bottom = std::max(g_bottom, row);
                }
        EXPECT_GE(g_right - g_left + 1, 18) << "entry " << (&g - CN_GB_24);
        EXPECT_GE(g_bottom - g_top + 1, 20) << "entry " << (&g - CN_GB_24);
        left = std::min(left, g_left);
        right = std::max(right, g_right);
        top = std::min(top, g_top);
        bottom = std::max(bottom, g_bottom);
    }
    // Over all glyphs together, one empty column is allowed on the left and on the right, one
    // empty row at the top and two at the bottom.
    EXPECT_LE(left, 1);
    EXPECT_GE(right, 22);
    EXPECT_LE(top, 1);
    EXPECT_GE(bottom, 21);
}

}  // namespace
