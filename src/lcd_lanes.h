// Eight 16-bit lanes in one vector register, and the 8 x 8 transpose that
// turns eight rows of a picture into eight native rows of a quarter-turned
// canvas: what the picture loader and the images component share. The
// types are GCC's and clang's vector types, whose lane arithmetic and
// __builtin_shufflevector each compiler maps to SSE2 or to NEON. They build
// for any target; whether a target's vectors are worth using is each
// caller's choice.
#ifndef LCD_LANES_H
#define LCD_LANES_H

#include <cstdint>
#include <cstring>

// Whether this target's vectors are worth using: it has a vector unit at
// its baseline (x86-64's SSE2, the NEON of armhf and arm64), and its lanes
// lie in memory as the frame buffer's bytes do only on a little-endian
// one. Each user may still force its scalar path, which gives the same
// pixels.
#if (defined(__SSE2__) || defined(__ARM_NEON)) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define LCD_LANES_WORTH_USING 1
#else
#define LCD_LANES_WORTH_USING 0
#endif

namespace lanes {

constexpr unsigned COUNT = 8;  // 16-bit lanes a register: a tile's side

typedef uint8_t U8 __attribute__((vector_size(16)));
typedef uint16_t U16 __attribute__((vector_size(16)));
typedef uint32_t U32 __attribute__((vector_size(16)));
typedef uint64_t U64 __attribute__((vector_size(16)));
static_assert(sizeof(U16) == COUNT * sizeof(uint16_t), "eight lanes of 16 bits");

template <typename Lanes>
inline __attribute__((always_inline)) Lanes load(const void *from)
{
    Lanes lanes;
    memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

inline __attribute__((always_inline)) void store(void *to, U16 lanes)
{
    memcpy(to, &lanes, sizeof lanes);
}

// Each lane's two bytes swapped: colours into frame buffer entries and back.
inline __attribute__((always_inline)) U16 swapped_bytes(U16 v) { return v << 8 | v >> 8; }

inline __attribute__((always_inline)) U16 reversed(U16 v)
{
    return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
}

// Lanes 0-3 (low) or 4-7 (high) of a and b interleaved, by lanes of 16,
// 32 or 64 bits.
inline __attribute__((always_inline)) U16 low_16(U16 a, U16 b)
{
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}
inline __attribute__((always_inline)) U16 high_16(U16 a, U16 b)
{
    return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}
inline __attribute__((always_inline)) U16 low_32(U16 a, U16 b)
{
    return U16(__builtin_shufflevector(U32(a), U32(b), 0, 4, 1, 5));
}
inline __attribute__((always_inline)) U16 high_32(U16 a, U16 b)
{
    return U16(__builtin_shufflevector(U32(a), U32(b), 2, 6, 3, 7));
}
inline __attribute__((always_inline)) U16 low_64(U16 a, U16 b)
{
    return U16(__builtin_shufflevector(U64(a), U64(b), 0, 2));
}
inline __attribute__((always_inline)) U16 high_64(U16 a, U16 b)
{
    return U16(__builtin_shufflevector(U64(a), U64(b), 1, 3));
}

// Eight rows of eight lanes turned into eight columns, in three rounds
// of interleaves, every value in registers: column j holds lane j of
// rows 0 to 7.
inline __attribute__((always_inline)) void transpose(const U16 rows[COUNT], U16 columns[COUNT])
{
    // Rows 2i and 2i + 1 side by side, lanes 0-3 then lanes 4-7.
    const U16 p0 = low_16(rows[0], rows[1]), p1 = high_16(rows[0], rows[1]);
    const U16 p2 = low_16(rows[2], rows[3]), p3 = high_16(rows[2], rows[3]);
    const U16 p4 = low_16(rows[4], rows[5]), p5 = high_16(rows[4], rows[5]);
    const U16 p6 = low_16(rows[6], rows[7]), p7 = high_16(rows[6], rows[7]);
    // Rows 0-3 and rows 4-7, two lanes each: lanes 0-1, 2-3, 4-5, 6-7.
    const U16 q0 = low_32(p0, p2), q1 = high_32(p0, p2), q2 = low_32(p1, p3), q3 = high_32(p1, p3);
    const U16 q4 = low_32(p4, p6), q5 = high_32(p4, p6), q6 = low_32(p5, p7), q7 = high_32(p5, p7);
    columns[0] = low_64(q0, q4);
    columns[1] = high_64(q0, q4);
    columns[2] = low_64(q1, q5);
    columns[3] = high_64(q1, q5);
    columns[4] = low_64(q2, q6);
    columns[5] = high_64(q2, q6);
    columns[6] = low_64(q3, q7);
    columns[7] = high_64(q3, q7);
}

}  // namespace lanes

#endif
