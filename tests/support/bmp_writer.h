// BMP files of every kind the loader meets, for fixtures and seed corpora:
// any header size, bit count, compression code, palette length, masks,
// pixel data offset, and files cut short.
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
    int32_t height = 1;
    uint16_t bits = 24;
    uint32_t header_size = 40;  // biSize: 12, 40, 56, 108, 124, ...
    uint32_t compression = 0;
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
    // The rows as stored, the picture's bottom row first, without padding.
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

#endif
