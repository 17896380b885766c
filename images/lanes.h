// The component's vector registers: GCC's and clang's vector types, whose
// lane arithmetic and __builtin_shufflevector each compiler maps to SSE2 or
// NEON. A target with neither, a big-endian one (the lanes are laid out as
// the frame buffer's bytes are only on a little-endian one), or a build
// that asks for LCD_IMAGES_SCALAR takes the scalar path, which gives the
// same pixels.
#ifndef LCD2INCH_IMAGES_LANES_H
#define LCD2INCH_IMAGES_LANES_H

#include <cstdint>
#include <cstring>

#if !defined(LCD_IMAGES_SCALAR) && (defined(__SSE2__) || defined(__ARM_NEON)) && \
    defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define LCD_IMAGES_VECTOR 1
#else
#define LCD_IMAGES_VECTOR 0
#endif

namespace lcd2inch::images {

// The RGB565 colour a frame buffer entry holds: its first byte is the
// colour's high byte (Gui_buffer_entry's order), whatever the host's.
inline uint16_t colour_of_entry(uint16_t entry)
{
    unsigned char bytes[2];
    memcpy(bytes, &entry, sizeof bytes);
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

#if LCD_IMAGES_VECTOR
namespace lanes {

constexpr unsigned COUNT = 8;  // 16-bit lanes a register: a Bayer period, a tile's side

typedef uint16_t U16 __attribute__((vector_size(16)));
typedef uint32_t U32 __attribute__((vector_size(16)));
typedef uint64_t U64 __attribute__((vector_size(16)));
static_assert(sizeof(U16) == COUNT * sizeof(uint16_t), "eight lanes of 16 bits");

template <typename Lanes>
inline Lanes load(const void *from)
{
    Lanes lanes;
    memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

inline void store(void *to, U16 lanes) { memcpy(to, &lanes, sizeof lanes); }

inline U16 reversed(U16 v) { return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0); }

// Each lane's two bytes swapped: colours into frame buffer entries and back.
inline U16 swapped_bytes(U16 v) { return v << 8 | v >> 8; }

// Eight rows of eight lanes turned into eight columns, in three rounds
// that interleave lanes of 16, then 32, then 64 bits: column j holds lane
// j of rows 0 to 7.
inline __attribute__((always_inline)) void transpose(const U16 rows[COUNT], U16 columns[COUNT])
{
    U16 pairs[COUNT];  // rows 2i and 2i + 1, lanes 0-3 then 4-7, interleaved
    for (unsigned i = 0; i < COUNT; i += 2) {
        pairs[i] = __builtin_shufflevector(rows[i], rows[i + 1], 0, 8, 1, 9, 2, 10, 3, 11);
        pairs[i + 1] = __builtin_shufflevector(rows[i], rows[i + 1], 4, 12, 5, 13, 6, 14, 7, 15);
    }
    U32 quads[COUNT];  // rows 4h to 4h + 3, two lanes each
    for (unsigned h = 0; h < 2; ++h)
        for (unsigned i = 0; i < 2; ++i) {
            const U32 a = U32(pairs[4 * h + i]), b = U32(pairs[4 * h + i + 2]);
            quads[4 * h + 2 * i] = __builtin_shufflevector(a, b, 0, 4, 1, 5);
            quads[4 * h + 2 * i + 1] = __builtin_shufflevector(a, b, 2, 6, 3, 7);
        }
    for (unsigned q = 0; q < COUNT / 2; ++q) {
        const U64 top = U64(quads[q]), bottom = U64(quads[q + COUNT / 2]);
        columns[2 * q] = U16(__builtin_shufflevector(top, bottom, 0, 2));
        columns[2 * q + 1] = U16(__builtin_shufflevector(top, bottom, 1, 3));
    }
}

}  // namespace lanes
#endif

}  // namespace lcd2inch::images

#endif
