// BMP pictures: the loader for the library's other parts, on a picture
// already open or in memory. The images component reads the headers with
// lcd_gui_bmp_layout.h first, so that it can size its own memory, then has
// the loader draw the whole picture here: one reader, with its rules and
// refusals, whatever shows the picture.
#ifndef LCD_GUI_BMP_H
#define LCD_GUI_BMP_H

#include <cstdint>

#include "lcd2inch/surface.hpp"
#include "lcd_gui_bmp_layout.h"

namespace bmp {

// What draw_bmp does once it has opened its file and read its headers, on
// `source`, whose first `got` bytes `header` holds (read_headers: the
// caller has read them to size its memory first), but for the "open file"
// line: nullptr when the picture was drawn, else the line of refusal
// (without the "\r"), the loader's own text.
const char *draw_source(const lcd2inch::Surface &s, const Source &source, const uint8_t *header,
                        size_t got);

// The headers' first bytes, up to HEADERS_BYTES of them: how many there
// are, or -1 when the file cannot be read.
long read_headers(const Source &source, uint8_t bytes[HEADERS_BYTES]);

// The memory in bytes that a load of the laid-out picture takes for its
// pixels, before it draws the first.
uint64_t load_bytes(const Bmp_layout &layout);

}  // namespace bmp

#endif
