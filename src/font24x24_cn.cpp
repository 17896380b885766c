/*
 * Defines the GB2312 glyphs and a descriptor addressing them as bytes, 74 an entry.
 */
#include "font24x24_cn.h"

const CN_Glyph CN_GB_24[CN_FONT24_GLYPHS] = {};
const Font_Info CN_Font24 = {reinterpret_cast<const uint8_t *>(CN_GB_24), CN_FONT24_GLYPHS, 24, 24};
