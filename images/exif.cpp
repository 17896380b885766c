// The one EXIF tag the pictures need, read from a TIFF structure whose
// every offset and count is checked against the marker's length.
#include <cstring>

#include "images/decoder.h"

namespace lcd2inch::images {
namespace {

constexpr uint8_t EXIF_SIGNATURE[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t TIFF_MAGIC = 42;
constexpr uint16_t TAG_ORIENTATION = 0x0112;
constexpr uint16_t TYPE_SHORT = 3;
constexpr size_t ENTRY_BYTES = 12;

// The TIFF data in one byte order; reads past its end give nothing.
struct Tiff {
    const uint8_t *data;
    size_t size;
    bool big_endian;

    bool has(size_t offset, size_t length) const
    {
        return offset <= size && length <= size - offset;
    }
    uint16_t u16(size_t offset) const
    {
        const uint8_t *p = data + offset;
        return big_endian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    uint32_t u32(size_t offset) const
    {
        return big_endian ? uint32_t(u16(offset)) << 16 | u16(offset + 2)
                          : uint32_t(u16(offset + 2)) << 16 | u16(offset);
    }
};

}  // namespace

int exif_orientation(const uint8_t *data, size_t size)
{
    if (data == nullptr || size < sizeof EXIF_SIGNATURE ||
        memcmp(data, EXIF_SIGNATURE, sizeof EXIF_SIGNATURE) != 0)
        return 1;
    Tiff tiff{data + sizeof EXIF_SIGNATURE, size - sizeof EXIF_SIGNATURE, false};
    if (!tiff.has(0, 8))
        return 1;
    if (memcmp(tiff.data, "MM", 2) == 0)
        tiff.big_endian = true;
    else if (memcmp(tiff.data, "II", 2) != 0)
        return 1;
    if (tiff.u16(2) != TIFF_MAGIC)
        return 1;
    const size_t directory = tiff.u32(4);
    if (!tiff.has(directory, 2))
        return 1;
    const size_t entries = tiff.u16(directory);
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + i * ENTRY_BYTES;
        if (!tiff.has(entry, ENTRY_BYTES))
            return 1;
        if (tiff.u16(entry) != TAG_ORIENTATION)
            continue;
        // One SHORT, held in the first two bytes of the value field.
        if (tiff.u16(entry + 2) != TYPE_SHORT || tiff.u32(entry + 4) != 1)
            return 1;
        const int value = tiff.u16(entry + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

}  // namespace lcd2inch::images
