/*
 * Defines the ASCII glyph table and its descriptor, externally linked through the header's extern.
 */
#include "font24.h"

const uint8_t Font24_Table[FONT24_GLYPHS * FONT24_GLYPH_BYTES] = {};
const Font_Info Font24 = {Font24_Table, 0, 17, 24};
