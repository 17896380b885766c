// BMP pictures, the loader's run-length streams (RLE8, RLE4), decoded
// whole into one palette index a pixel before the first pixel is drawn.
#ifndef LCD_GUI_BMP_RLE_H
#define LCD_GUI_BMP_RLE_H

#include <cstddef>
#include <cstdint>

namespace bmp {

// A decoded run-length picture holds, for each pixel, its palette index or
// SKIPPED where the stream left the pixel alone: all ones, so that a
// memset marks the whole picture skipped at once.
constexpr uint16_t SKIPPED = 0xFFFF;

// The marked pass, for any stream: decodes it into w x h indices, file
// row 0 (the bottom) first. Runs past the end of a row and rows past the
// top are dropped. False when the stream ends before its end-of-picture
// code, or holds a delta that goes nowhere; `whole` says whether it left
// no pixel skipped.
bool decode_rle(const uint8_t *stream, size_t size, bool four_bits, uint16_t w, uint16_t h,
                uint16_t *indices, bool *whole);

// The first pass stores a run as a block of RUN_BLOCK bytes and an
// absolute stretch as one of STRETCH_BLOCK, whatever their lengths: blocks
// of a fixed length are stored without a branch on the length, and what
// lies past the run or stretch is stored over by what follows it, or lies
// in the buffer's slack behind the last index, never drawn.
constexpr size_t RUN_BLOCK = 16;
constexpr size_t STRETCH_BLOCK = 32;
constexpr size_t PLAIN_PASS_SLACK = RUN_BLOCK > STRETCH_BLOCK ? RUN_BLOCK : STRETCH_BLOCK;

// The first pass over an RLE8 stream, for the streams most writers make:
// runs and absolute stretches that fill each row exactly, left to right,
// each row closed by its end of line (the last one's may be left out) and
// the picture by its end-of-picture code once every pixel is stored. Such
// a stream decodes to the picture's w x h indices in file order, without
// any position to clamp. True when the stream is one; on anything else (a
// delta, a row ended early or overrun, a cut stream) false, and the
// marked pass decodes it from the start. `indices` holds w x h bytes and
// PLAIN_PASS_SLACK more.
bool decode_rle8_plain(const uint8_t *stream, size_t size, uint16_t w, uint16_t h,
                       uint8_t *indices);

}  // namespace bmp

#endif
