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

static void put_le32(Bytes &bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The fields of the 40-byte form, cut or zero-extended to the header size.
static Bytes headers(const Bmp_spec &spec)
{
    Bytes bytes = {'B', 'M'};
    append_le32(bytes, 0);  // file size, filled in at the end
    append_le32(bytes, 0);
    append_le32(bytes, 0);  // bfOffBits, filled in at the end
    append_le32(bytes, spec.header_size);
    append_le32(bytes, static_cast<uint32_t>(spec.width));
    append_le32(bytes, static_cast<uint32_t>(spec.height));
    append_le16(bytes, 1);
    append_le16(bytes, spec.bits);
    append_le32(bytes, spec.compression);
    append_le32(bytes, 0);     // image size
    append_le32(bytes, 2835);  // 72 dots an inch
    append_le32(bytes, 2835);
    append_le32(bytes, spec.colours_used);
    append_le32(bytes, 0);
    bytes.resize(14 + size_t(spec.header_size));
    return bytes;
}

Bytes bmp_bytes(const Bmp_spec &spec)
{
    Bytes bytes = headers(spec);
    if (!spec.masks.empty()) {
        const size_t end = 54 + 4 * spec.masks.size();
        if (bytes.size() < end)
            bytes.resize(end);
        for (size_t i = 0; i < spec.masks.size(); ++i)
            put_le32(bytes, 54 + 4 * i, spec.masks[i]);
    }
    for (const Bgr &entry : spec.palette)
        bytes.insert(bytes.end(), {entry[0], entry[1], entry[2], 0});
    bytes.resize(bytes.size() + spec.gap, 0xA5);

    const size_t rows_start = bytes.size();
    for (const Bytes &row : spec.rows) {
        bytes.insert(bytes.end(), row.begin(), row.end());
        const size_t padding = spec.padding ? *spec.padding : (4 - row.size() % 4) % 4;
        bytes.resize(bytes.size() + padding, 0x5A);
    }
    if (bytes.size() >= 14) {
        put_le32(bytes, 2, static_cast<uint32_t>(bytes.size()));
        put_le32(bytes, 10, spec.data_offset ? *spec.data_offset : uint32_t(rows_start));
    }
    bytes.resize(bytes.size() > spec.cut ? bytes.size() - spec.cut : 0);
    return bytes;
}

bool write_file(const std::string &path, const Bytes &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}
