/*
 * Builds BMP files in memory and writes them to disk. A picture becomes a Bmp_spec, and bmp_bytes
 * lays that out in file order: headers, masks, palette, gap, rows. The file size and data offset
 * are known only after that, so they are patched in last. RGBA input is reduced to palette indices
 * at 8 bits or fewer, and the run-length encoder turns such indices into one stream that the spec
 * carries as a single row.
 */
#include "support/bmp_writer.h"

#include <cstdio>

void append_le16(Bytes &bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void append_le32(Bytes &bytes, uint32_t value)
{
    append_le16(bytes, static_cast<uint16_t>(value));
    append_le16(bytes, static_cast<uint16_t>(value >> 16));
}

// Overwrites four bytes already there, so offset + 4 must lie within the buffer.
static void put_le32(Bytes &bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

static Bytes file_header()
{
    Bytes bytes = {'B', 'M'};
    append_le32(bytes, 0);  // file size, filled in at the end
    append_le32(bytes, 0);
    append_le32(bytes, 0);  // bfOffBits, filled in at the end
    return bytes;
}

// The OS/2 1.x form: sizes, planes and bit count in 16 bits each.
static Bytes core_headers(const Bmp_spec &spec)
{
    Bytes bytes = file_header();
    append_le32(bytes, 12);
    append_le16(bytes, static_cast<uint16_t>(spec.width));
    append_le16(bytes, static_cast<uint16_t>(spec.height));
    append_le16(bytes, 1);
    append_le16(bytes, spec.bits);
    return bytes;
}

// The fields of the 40-byte form, cut or zero-extended to the header size.
static Bytes headers(const Bmp_spec &spec)
{
    // The 12-byte form has narrower fields at other offsets, so cutting the longer layout to size
    // could not produce it.
    if (spec.header_size == 12)
        return core_headers(spec);
    Bytes bytes = file_header();
    append_le32(bytes, spec.header_size);
    append_le32(bytes, static_cast<uint32_t>(spec.width));
    append_le32(bytes, static_cast<uint32_t>(spec.height));
    append_le16(bytes, 1);
    append_le16(bytes, spec.bits);
    append_le32(bytes, spec.compression);
    append_le32(bytes, spec.image_size);
    append_le32(bytes, 2835);  // 72 dots an inch
    append_le32(bytes, 2835);
    append_le32(bytes, spec.colours_used);
    append_le32(bytes, 0);
    // The 14 bytes are the file header. A header size of 56 gives 70 bytes, the last 16 zero until
    // masks are written over them.
    bytes.resize(14 + size_t(spec.header_size));
    return bytes;
}

Bytes bmp_bytes(const Bmp_spec &spec)
{
    Bytes bytes = headers(spec);
    if (!spec.masks.empty()) {
        const size_t end = 54 + 4 * spec.masks.size();
        // Grows the file only when the masks run past the header: three masks end at 66, beyond a
        // 40-byte header's 54 but inside a 56-byte one's 70.
        if (bytes.size() < end)
            bytes.resize(end);
        for (size_t i = 0; i < spec.masks.size(); ++i)
            put_le32(bytes, 54 + 4 * i, spec.masks[i]);
    }
    for (const Bgr &entry : spec.palette) {
        bytes.insert(bytes.end(), entry.begin(), entry.end());
        if (spec.header_size != 12)
            bytes.push_back(0);
    }
    bytes.resize(bytes.size() + spec.gap, 0xA5);

    const size_t rows_start = bytes.size();
    for (const Bytes &row : spec.rows) {
        bytes.insert(bytes.end(), row.begin(), row.end());
        // The outer % 4 turns 4 into 0 for rows already aligned: 963 bytes get 1 byte of padding,
        // 960 get none.
        const size_t padding = spec.padding ? *spec.padding : (4 - row.size() % 4) % 4;
        bytes.resize(bytes.size() + padding, 0x5A);
    }
    if (bytes.size() >= 14) {
        put_le32(bytes, 2, static_cast<uint32_t>(bytes.size()));
        put_le32(bytes, 10, spec.data_offset ? *spec.data_offset : uint32_t(rows_start));
    }
    // Cutting comes after the patching, so the header still states the uncut size. A cut as long
    // as the file or longer leaves it empty.
    bytes.resize(bytes.size() > spec.cut ? bytes.size() - spec.cut : 0);
    return bytes;
}

bool write_file(const std::string &path, const Bytes &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // errors in flushing buffered bytes.
    return fclose(file) == 0 && written;
}

Bytes packed_row(const std::vector<uint8_t> &indices, uint16_t bits)
{
    const size_t per_byte = 8 / bits;
    Bytes row((indices.size() + per_byte - 1) / per_byte, 0);
    // At 4 bits the indices 1, 2, 3 become 0x12, 0x30. An index must fit in its bits, or it spills
    // into the pixel to its left.
    for (size_t k = 0; k < indices.size(); ++k)
        row[k / per_byte] |= uint8_t(indices[k] << (8 - bits * (k % per_byte + 1)));
    return row;
}

Rle_stream &Rle_stream::run(uint8_t count, uint8_t value) { return raw({count, value}); }

Rle_stream &Rle_stream::absolute(const std::vector<uint8_t> &indices)
{
    // The count stays in pixels while the padding goes by bytes: five 4-bit indices pack into 3
    // bytes, padded to 4, behind a count of 5.
    Bytes data = bits_ == 4 ? packed_row(indices, 4) : Bytes(indices.begin(), indices.end());
    if (data.size() % 2)
        data.push_back(0);
    raw({0, static_cast<uint8_t>(indices.size())});
    return raw(data);
}

Rle_stream &Rle_stream::delta(uint8_t right, uint8_t up) { return raw({0, 2, right, up}); }
Rle_stream &Rle_stream::end_of_line() { return raw({0, 0}); }
Rle_stream &Rle_stream::end_of_picture() { return raw({0, 1}); }

Rle_stream &Rle_stream::raw(const Bytes &bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// How many pixels from `at` on repeat the index there, at most 255.
static size_t repeats(const std::vector<uint8_t> &row, size_t at)
{
    size_t n = 1;
    while (at + n < row.size() && n < 255 && row[at + n] == row[at])
        ++n;
    return n;
}

// Indices 5 5 5 7 8 9 9 9 9 become a run of three 5s, single runs for 7 and 8, then a run of four
// 9s.
static void encode_row(Rle_stream &stream, const std::vector<uint8_t> &row, uint16_t bits)
{
    size_t at = 0;
    while (at < row.size()) {
        const size_t same = repeats(row, at);
        if (same >= 3) {
            // Multiplying by 0x11 puts the index in both nibbles, 7 giving 0x77, so the
            // alternating pixels come out equal.
            stream.run(uint8_t(same), uint8_t(bits == 4 ? row[at] * 0x11 : row[at]));
            at += same;
            continue;
        }
        // Pixels up to the next repeat of three or more, told one by one.
        size_t end = at;
        // The first pixel here repeats fewer than three times, so end moves at least one on and
        // the outer loop makes progress.
        while (end < row.size() && end - at < 255 && repeats(row, end) < 3)
            ++end;
        // Counts 0, 1 and 2 behind a zero byte mean end of line, end of picture and delta, so
        // shorter stretches go out as runs of one.
        if (end - at >= 3) {
            stream.absolute(std::vector<uint8_t>(row.begin() + at, row.begin() + end));
            at = end;
        } else {
            for (; at < end; ++at)
                stream.run(1, uint8_t(bits == 4 ? row[at] << 4 : row[at]));
        }
    }
}

Bytes rle_encode(const std::vector<std::vector<uint8_t>> &rows, uint16_t bits)
{
    Rle_stream stream(bits);
    for (size_t j = 0; j < rows.size(); ++j) {
        encode_row(stream, rows[j], bits);
        if (j + 1 < rows.size())
            stream.end_of_line();
    }
    return stream.end_of_picture().bytes();
}

Bmp_spec rle_picture(int32_t width, int32_t height, uint16_t bits, const std::vector<Bgr> &palette,
                     const Bytes &stream)
{
    Bmp_spec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = bits;
    spec.compression = bits == 8 ? 1 : 2;
    spec.palette = palette;
    spec.rows = {stream};
    // The stream's codes mark its end, so no row padding is added to it.
    spec.padding = 0;
    return spec;
}

// The palettes' levels spread from 0 to 255.
static uint8_t level(unsigned value, unsigned top) { return uint8_t(value * 255 / top); }

// Entry i is the colour that palette_index maps to i, so the two must keep the same bit layout:
// red highest, then green, then blue.
static std::vector<Bgr> fixed_palette(uint16_t bits)
{
    std::vector<Bgr> palette;
    for (unsigned i = 0; i < (1u << bits); ++i) {
        if (bits == 1)
            palette.push_back({level(i, 1), level(i, 1), level(i, 1)});
        else if (bits == 4)
            palette.push_back({level(i & 1, 1), level(i >> 1 & 3, 3), level(i >> 3, 1)});
        else
            palette.push_back({level(i & 3, 3), level(i >> 2 & 7, 7), level(i >> 5, 7)});
    }
    return palette;
}

// At 8 bits, red 255, green 128, blue 64 give 224 | 16 | 1 = 241, whose palette entry is red 255,
// green 145, blue 85.
static uint8_t palette_index(const uint8_t *p, uint16_t bits)
{
    if (bits == 1)
        return p[1] >> 7;
    if (bits == 4)
        return uint8_t((p[0] >> 7) << 3 | (p[1] >> 6) << 1 | p[2] >> 7);
    return uint8_t((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | p[2] >> 6);
}

Bmp_spec bmp_of_rgba(int width, int height, const uint8_t *rgba, uint16_t bits, bool top_down, bool run_length)
{
    top_down = top_down && !run_length;
    Bmp_spec spec;
    spec.width = width;
    spec.height = top_down ? -height : height;
    spec.bits = bits;
    std::vector<std::vector<uint8_t>> indices;
    for (int j = 0; j < height; ++j) {
        // The input starts at the top, so a bottom-up file takes its row 0 from input row height -
        // 1.
        const uint8_t *row = rgba + size_t(top_down ? j : height - 1 - j) * size_t(width) * 4;
        Bytes bytes;
        std::vector<uint8_t> index_row;
        for (int k = 0; k < width; ++k) {
            const uint8_t *p = row + size_t(k) * 4;
            if (bits <= 8)
                index_row.push_back(palette_index(p, bits));
            else if (bits == 16)
                append_le16(bytes, uint16_t((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3));
            else
                bytes.insert(bytes.end(), {p[2], p[1], p[0]});
            // 32-bit pixels have already had blue, green and red added by the branch above; this
            // is their fourth byte.
            if (bits == 32)
                bytes.push_back(0);
        }
        if (bits <= 8)
            bytes = packed_row(index_row, bits);
        indices.push_back(index_row);
        spec.rows.push_back(bytes);
    }
    if (bits <= 8)
        spec.palette = fixed_palette(bits);
    // The packed rows are dropped here: the encoder works on the unpacked indices, one to a byte.
    if (run_length)
        return rle_picture(width, height, bits, spec.palette, rle_encode(indices, bits));
    return spec;
}
