// The 24 x 24 GB2312 font: six characters, found by a linear search of
// their two code bytes.
#ifndef FONT24X24_CN_H
#define FONT24X24_CN_H

#include <cstdint>

#include "lcd_gui.h"

// One entry of a GB2312 glyph table, 74 bytes: the code's two bytes as they
// stand in a string, then 24 rows of 3 bytes, most significant bit leftmost.
struct CN_Glyph {
    uint8_t code[2];
    uint8_t bitmap[72];
};
static_assert(sizeof(CN_Glyph) == 74, "a GB2312 table entry is 74 bytes");

constexpr uint16_t CN_FONT24_GLYPHS = 6;

extern const CN_Glyph CN_GB_24[CN_FONT24_GLYPHS];
extern const Font_Info CN_Font24;

#endif
