// BMP files of every kind the loader meets, for fixtures and seed corpora:
// any header size (the OS/2 1.x one too), bit count, compression code,
// palette length, masks, pixel data offset, top-down rows, run-length
// streams, and files cut short.
#ifndef TESTS_SUPPORT_BMP_WRITER_H
#define TESTS_SUPPORT_BMP_WRITER_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Bgr = std::array<uint8_t, 3>;  // a palette entry: blue, green, red

struct Bmp_spec {
    int32_t width = 1;
    int32_t height = 1;  // negative: a top-down picture
    uint16_t bits = 24;
    // biSize: 40, 56, 108, 124, ... 12 is the OS/2 1.x header: 16-bit width
    // and height, no compression, palette entries of 3 bytes.
    uint32_t header_size = 40;
    uint32_t compression = 0;
    uint32_t image_size = 0;    // biSizeImage
    uint32_t colours_used = 0;  // biClrUsed
    // Written from file offset 54: inside a long header, or right behind a
    // short one.
    std::vector<uint32_t> masks;
    // Written right behind the header (and the masks that stand behind it).
    std::vector<Bgr> palette;
    // bfOffBits; by default where the rows start.
    std::optional<uint32_t> data_offset;
    // Bytes between the palette and the rows.
    size_t gap = 0;
    // The rows as stored, without padding: the picture's bottom row first,
    // or its top row first in a top-down picture. A run-length stream is
    // one row without padding.
    std::vector<Bytes> rows;
    // Padding behind every row; by default up to a multiple of 4.
    std::optional<size_t> padding;
    // Bytes taken off the end of the file.
    size_t cut = 0;
};

// The file's bytes.
Bytes bmp_bytes(const Bmp_spec &spec);

// Writes bytes to a file; false when it cannot.
bool write_file(const std::string &path, const Bytes &bytes);

// Little-endian pieces of a row of pixels.
void append_le16(Bytes &bytes, uint16_t value);
void append_le32(Bytes &bytes, uint32_t value);

// Palette indices of `bits` each (1, 2, 4 or 8) packed into a row, the
// leftmost pixel in the highest bits.
Bytes packed_row(const std::vector<uint8_t> &indices, uint16_t bits);

// A run-length stream of 8-bit (RLE8) or 4-bit (RLE4) indices, code by
// code, as the format spells them.
class Rle_stream {
public:
    explicit Rle_stream(uint16_t bits) : bits_(bits) {}

    // `count` pixels of `value`; at 4 bits `value` holds two indices, which
    // alternate, the high nibble first.
    Rle_stream &run(uint8_t count, uint8_t value);
    // 3 to 255 indices given one by one, padded to an even byte count.
    Rle_stream &absolute(const std::vector<uint8_t> &indices);
    Rle_stream &delta(uint8_t right, uint8_t up);
    Rle_stream &end_of_line();
    Rle_stream &end_of_picture();
    // Any bytes at all, for broken streams.
    Rle_stream &raw(const Bytes &bytes);

    const Bytes &bytes() const { return bytes_; }

private:
    uint16_t bits_;
    Bytes bytes_;
};

// Rows of indices, the bottom row first, encoded as a writer does: runs
// where an index repeats, absolute runs elsewhere, an end of line behind
// every row but the last and an end of picture at the end.
Bytes rle_encode(const std::vector<std::vector<uint8_t>> &rows, uint16_t bits);

// A palette picture whose pixel data is a run-length stream (compression
// 1 at 8 bits, 2 at 4 bits).
Bmp_spec rle_picture(int32_t width, int32_t height, uint16_t bits, const std::vector<Bgr> &palette,
                     const Bytes &stream);

// Rows of 8-bit RGBA pixels, the top row first, `width` x `height` of
// them (alpha ignored), as a BMP of `bits` a pixel: 1 (black or white by
// green), 4 (a palette of 16: two levels of red and blue, four of green),
// 8 (a palette of 3-3-2), 16 (5-5-5), 24 or 32. `top_down` stores the top
// row first; `run_length`, at 4 and 8 bits, encodes the rows with
// rle_encode, bottom row first (the format knows no other order).
Bmp_spec bmp_of_rgba(int width, int height, const uint8_t *rgba, uint16_t bits, bool top_down = false,
                     bool run_length = false);

#endif
