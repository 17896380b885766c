// BMP pictures, the loader's last step: rows of pixels in memory converted
// to RGB565 and stored where Gui_set_pix would put each of them.
#ifndef LCD_GUI_BMP_CONVERT_H
#define LCD_GUI_BMP_CONVERT_H

#include <cstddef>
#include <cstdint>

#include "lcd2inch/surface.hpp"
#include "lcd_gui_bmp_layout.h"
#include "lcd_lanes.h"

namespace bmp {

// What a conversion may read past the last pixel's bytes: a pair of 3-byte
// pixels is read as one 8-byte word (2 bytes more), and so are a tile's
// pairs of 3-byte pixels in 16 bytes (the last four pixels' 12 bytes as
// 14); in 32 bytes (AVX2) a tile row of 3-byte pixels is one load from 4
// bytes before its first pixel (its 24 bytes as 32, 4 more on each side).
// The pixels' buffer holds that many bytes more on each side, zeroed, so
// that nothing unset is read.
constexpr size_t PAIR_TAIL = 2;
constexpr size_t TILE_TAIL = 4;
constexpr size_t TILE_HEAD = 4;
constexpr size_t CONVERSION_SLACK = PAIR_TAIL > TILE_TAIL ? PAIR_TAIL : TILE_TAIL;
constexpr size_t CONVERSION_HEAD = TILE_HEAD;

// Whether this build converts 8 x 8 tiles in vector registers: where the
// target's lanes are worth using (lcd_lanes.h). LCD_BMP_SCALAR forces the
// scalar path (a test program is built with it, so that it cannot rot).
#if !defined(LCD_BMP_SCALAR) && LCD_LANES_WORTH_USING
#define LCD_BMP_VECTOR_TILES 1
#else
#define LCD_BMP_VECTOR_TILES 0
#endif

// Whether the build also holds the tiles of 24 and 32-bit pixels in
// vectors twice as wide, compiled for AVX2 and taken on x86-64 where the
// processor has it. LCD_BMP_BASELINE keeps every tile in the baseline's
// vectors (a test program is built with it, so that they stay tested on
// a machine with AVX2).
#if LCD_BMP_VECTOR_TILES && defined(__x86_64__) && !defined(LCD_BMP_BASELINE)
#define LCD_BMP_AVX2_TILES 1
#else
#define LCD_BMP_AVX2_TILES 0
#endif

// The width in bytes of the vectors that this run converts tiles of 24
// and 32-bit pixels in, 0 where it has no tiles: for tests that must know
// which path they ran.
unsigned tile_vector_bytes();

// Each file row of `pixels` (row_stride apart, the file's first row first;
// CONVERSION_HEAD bytes before them and CONVERSION_SLACK after readable)
// onto its canvas row of `s`, by the layout's format; `colours` is the palette.
void draw_pixels(const lcd2inch::Surface &s, const Bmp_layout &layout, const uint8_t *pixels, const uint16_t colours[256]);

// The indices of a decoded run-length picture; skipped pixels keep what
// the canvas holds.
void draw_decoded(const lcd2inch::Surface &s, const Bmp_layout &layout, const uint16_t *indices,
                  const uint16_t colours[256], bool whole);

}  // namespace bmp

#endif
