// The 17 x 24 ASCII font: 95 glyphs, codes 0x20 to 0x7E in code order,
// each 24 rows of 3 bytes, most significant bit leftmost.
#ifndef FONT24_H
#define FONT24_H

#include <cstdint>

#include "lcd_gui.h"

constexpr uint16_t FONT24_GLYPHS = 95;
constexpr uint16_t FONT24_GLYPH_BYTES = 72;

extern const uint8_t Font24_Table[FONT24_GLYPHS * FONT24_GLYPH_BYTES];
extern const Font_Info Font24;

#endif
