// BMP pictures: each format's conversion to RGB565, and the stores that
// put every pixel where lcd2inch::set_pixel would.
//
// What takes the time is the stores: on the demo's quarter-turned canvas
// a file row runs down a native column, one entry every 480 bytes. So
// where eight file rows lie across the native rows (lcd2inch::native_block)
// they are converted as 8 x 8 tiles in vector registers and transposed
// there in three rounds of interleaves, so that each native row takes its
// eight entries, 16 contiguous bytes, in one store; 24 and 32-bit
// pixels are converted two rows at a time straight into entries in the
// frame buffer's byte order, already in the first round's places, a half
// tile at once in 16-byte vectors so that they stay in registers, or on
// x86-64 where the processor has AVX2 the whole tile at once in 32-byte
// vectors, chosen at run time, whose shuffles keep to each 16 bytes (the
// two half tiles side by side); a palette of 1, 2 or 4 bits is expanded a
// byte at a time from a table of each byte's colours.
// Other rows go through the row writer's span, in file order, so that the
// lines of pixels off the panel come as they would pixel by pixel; the
// direct formats (16, 24 and 32 bits) store two such rows side by side
// where they are neighbours, two pixels converted at once in one 64-bit
// word and each pair of entries in one 32-bit store. Where the target has
// no vector unit that is the whole of the scalar path.
#include "lcd_gui_bmp_convert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "lcd_colour.h"
#include "lcd_gui.h"
#include "lcd_gui_bmp_rle.h"
#include "lcd_lanes.h"

namespace bmp {

namespace {

constexpr uint32_t TILE = 8;  // pixels a tile row, and rows a tile

// The canvas row of file row j, and back.
uint16_t canvas_row(const Bmp_layout &layout, uint32_t j)
{
    return static_cast<uint16_t>(layout.top_down ? j : layout.height - 1 - j);
}

uint32_t file_row(const Bmp_layout &layout, uint32_t y) { return canvas_row(layout, y); }

const uint8_t *row_of(const Bmp_layout &layout, const uint8_t *pixels, uint32_t j)
{
    return pixels + size_t(row_stride(layout)) * j;
}

#if LCD_BMP_VECTOR_TILES
// A vector of 32 bytes is given and taken by value only inside functions
// inlined into draw_tiles_avx2, which is compiled for AVX2: no call passes
// one, so the ABI that -Wpsabi warns of never applies. GCC reports it at
// the end of the file, where it instantiates the templates, so it is not
// asked for to the end.
#pragma GCC diagnostic ignored "-Wpsabi"

// Vectors of BYTES bytes in lanes of 8, 16, 32 and 64 bits, types that
// GCC and clang both take, with the arithmetic of their lanes and
// __builtin_shufflevector: the compiler maps those of 16 bytes to SSE2 or
// to NEON, those of 32 to AVX2.
template <unsigned BYTES>
struct Vectors {
    typedef uint8_t Of8 __attribute__((vector_size(BYTES)));
    typedef uint16_t Of16 __attribute__((vector_size(BYTES)));
    typedef uint32_t Of32 __attribute__((vector_size(BYTES)));
    typedef uint64_t Of64 __attribute__((vector_size(BYTES)));
};
typedef Vectors<16>::Of8 Lanes8;
typedef Vectors<16>::Of16 Lanes16;
typedef Vectors<16>::Of32 Lanes32;
typedef Vectors<16>::Of64 Lanes64;
static_assert(std::is_same_v<Lanes16, lanes::U16>, "the shared interleaves take the tiles' vectors");
typedef Vectors<32>::Of16 Wide16;
typedef Vectors<32>::Of32 Wide32;
typedef Vectors<32>::Of64 Wide64;

// 16 bytes, the vectors' unit: a tile's rounds of interleaves stay inside
// each 16 bytes of a wider vector, where AVX2 interleaves.
constexpr unsigned UNIT = 16;

// Eight colours from one() each: for the formats that have no lane
// arithmetic of their own.
template <typename Format>
inline __attribute__((always_inline)) Lanes16 eight_by_one(const Format &format, const uint8_t *row,
                                                           uint32_t k)
{
    return Lanes16{format.one(row, k),     format.one(row, k + 1), format.one(row, k + 2),
                   format.one(row, k + 3), format.one(row, k + 4), format.one(row, k + 5),
                   format.one(row, k + 6), format.one(row, k + 7)};
}

uint32_t load32(const void *bytes)
{
    uint32_t word;
    memcpy(&word, bytes, sizeof word);
    return word;
}

uint64_t load64(const void *bytes)
{
    uint64_t word;
    memcpy(&word, bytes, sizeof word);
    return word;
}

Lanes16 load16(const void *bytes) { return lanes::load<Lanes16>(bytes); }

// Of each 32-bit lane of a and of b the low (HALF 0) or the high 16 bits
// (HALF 1), a's then b's (vectors taken by reference: GCC notes a change
// of ABI for any 32-byte argument).
template <unsigned HALF, typename Of16, size_t... I>
inline __attribute__((always_inline)) Of16 halves(const Of16 &a, const Of16 &b, std::index_sequence<I...>)
{
    constexpr size_t LANES = sizeof(Of16) / 2;
    return __builtin_shufflevector(a, b, (I % 2 ? LANES + I - 1 : I) + HALF...);
}
template <unsigned HALF, typename Of16>
inline __attribute__((always_inline)) Of16 halves(const Of16 &a, const Of16 &b)
{
    return halves<HALF>(a, b, std::make_index_sequence<sizeof(Of16) / 2>{});
}

// Whether a format gives two rows' entries four pixels at a time in each
// 16 bytes, interleaved (pairs()), rather than eight colours of a row in
// Lanes16 (eight()).
template <typename Format, typename = void>
struct Is_wide {
    static constexpr bool value = false;
};
template <typename Format>
struct Is_wide<Format, decltype(void(Format::WIDE))> {
    static constexpr bool value = Format::WIDE;
};

// Whether a format's eight() takes any pixel as the first: not where
// pixels share bytes, whose tiles start on a byte.
template <typename Format, typename = void>
struct Starts_anywhere {
    static constexpr bool value = true;
};
template <typename Format>
struct Starts_anywhere<Format, decltype(void(Format::PER_BYTE))> {
    static constexpr bool value = Format::PER_BYTE == 1;
};
#endif

// 5-5-5 keeps its five green bits in 10 to 6 and leaves bit 5 clear, so
// one shift moves red and green together; the top bit drops out.
uint16_t rgb555(uint16_t pixel)
{
    return static_cast<uint16_t>(((pixel << 1) & 0xFFC0) | (pixel & 0x1F));
}

uint16_t bgr_at(const uint8_t *pixel)
{
    return Colour_rgb565(pixel[2], pixel[1], pixel[0]);
}

// The direct formats, each with three conversions: one(row, k) the RGB565
// colour of pixel k; at(row, k) pixels k and k + 1 at once, the first in
// bits 0-15, the second from bit SECOND up; eight(row, k) pixels k to
// k + 7 in vector lanes.

// Blue, green and red in a pixel's first three bytes, the rest ignored.
// The two pixels of at() are one word built from bytes, so byte order does
// not matter, the second's bytes from bit 8 x BYTES up; three masked
// shifts convert both at once, and the bytes beyond each pixel's three fall
// outside the masks. eight() takes each 32-bit lane from its own load: a
// byte shuffle of 3-byte pixels costs more.
template <unsigned BYTES>
struct Bgr {
    static constexpr unsigned SECOND = 8 * BYTES;
    static_assert(8 - 2 * BYTES <= PAIR_TAIL, "a pair's word stays inside the slack");
    static uint64_t at(const uint8_t *row, uint32_t k)
    {
        const uint8_t *pixels = row + BYTES * k;
        const uint64_t word = le32(pixels) | uint64_t(le32(pixels + 4)) << 32;
        return (word >> 8 & (0xF800 | uint64_t(0xF800) << SECOND)) |
               (word >> 5 & (0x07E0 | uint64_t(0x07E0) << SECOND)) |
               (word >> 3 & (0x001F | uint64_t(0x001F) << SECOND));
    }
    static uint16_t one(const uint8_t *row, uint32_t k) { return bgr_at(row + BYTES * k); }
#if LCD_BMP_VECTOR_TILES
    // Pixels k on of two rows converted together, interleaved as the
    // tile's first round would leave them: in each 32-bit lane the first
    // row's entry, then the second's, each high byte first. Blue and green
    // of both rows come into one vector (`low`), red into another, so that
    // 16-bit shifts convert both rows at once and put each entry's bytes
    // in the frame buffer's order as they go. A vector of N bytes takes
    // N / 4 pixels of each row, four in each 16 bytes, which a tile takes
    // as one pass or two, their vectors all in registers.
    static constexpr bool WIDE = true;
    template <unsigned N>
    static typename Vectors<N>::Of16 pairs(const uint8_t *first, const uint8_t *second, uint32_t k)
    {
        typedef typename Vectors<N>::Of16 Of16;
        const typename Vectors<N>::Of32 x = pixel_lanes<N>(first, k), y = pixel_lanes<N>(second, k);
        Of16 low, red;
        if constexpr (N == UNIT) {
            low = Of16((x & 0xFFFF) | y << 16);
            red = Of16((x >> 16 & 0xF8) | (y & 0xF80000));
        } else {
            // AVX2 blends 16-bit lanes, SSE2 does not (GCC takes the
            // shuffle apart lane by lane there).
            low = halves<0>(Of16(x), Of16(y));
            red = halves<1>(Of16(x), Of16(y)) & 0xF8;
        }
        // The entry's first byte: red's five bits over green's top three;
        // its second: green's next three over blue's five.
        return red | low >> 13 | (low << 3 & 0xE000) | (low << 5 & 0x1F00);
    }
    // Pixels k on, a 32-bit lane each, four in each 16 bytes: the pixel of
    // lane i of the u-th 16 bytes is k + 4 u + ORDER[i]. Three-byte pixels
    // come in 16 bytes as two pairs in two 8-byte loads, a pair's second
    // pixel moved up a byte; one shuffle then takes each lane from where
    // its pixel starts, which leaves the second pixel of the first pair
    // third. In 32 bytes they come in one load from LEAD bytes before
    // pixel k, which puts pixels k to k + 3 in its first 16 bytes and k + 4
    // to k + 7 in its second, so that one byte shuffle (AVX2's, which
    // keeps to each 16 bytes) takes each lane from where its pixel starts,
    // in the same order.
    static constexpr unsigned ORDER[4] = {0, BYTES == 4 ? 1u : 2u, BYTES == 4 ? 2u : 1u, 3};
    static constexpr unsigned LEAD = UNIT - 4 * BYTES;  // pixel k + 4 first in the second 16
    static_assert(BYTES == 4 || (LEAD <= TILE_HEAD && 2 * BYTES + 8 - 4 * BYTES <= TILE_TAIL &&
                                 2 * UNIT - LEAD - TILE * BYTES <= TILE_TAIL),
                  "a tile's loads stay inside the slack");
    template <unsigned N>
    static typename Vectors<N>::Of32 pixel_lanes(const uint8_t *row, uint32_t k)
    {
        const uint8_t *pixels = row + BYTES * k;
        typename Vectors<N>::Of32 each;
        if constexpr (BYTES == 4) {
            memcpy(&each, pixels, sizeof each);
        } else if constexpr (N == UNIT) {
            const Lanes64 pairs = {load64(pixels), load64(pixels + 2 * BYTES)};
            each = __builtin_shufflevector(Lanes32(pairs), Lanes32(pairs << 8), 0, 2, 5, 7);
        } else {
            static_assert(N == 2 * UNIT, "pixels in 16 or 32 bytes");
            Vectors<2 * UNIT>::Of8 bytes;
            memcpy(&bytes, pixels - LEAD, sizeof bytes);
            each = Wide32(gathered(bytes, std::make_index_sequence<2 * UNIT>{}));
        }
        return each;
    }
    // Byte i of the 32 gathered from the load: its lane's pixel's byte, the
    // fourth (never used) the third again, so that each 16 bytes are taken
    // from their own.
    static constexpr int gathered_byte(size_t i)
    {
        const size_t unit = i / UNIT, lane = i % UNIT / 4, byte = std::min<size_t>(i % 4, 2);
        return int(LEAD + 4 * BYTES * unit + BYTES * ORDER[lane] + byte);
    }
    template <size_t... I>
    static Vectors<32>::Of8 gathered(const Vectors<32>::Of8 &bytes, std::index_sequence<I...>)
    {
        return __builtin_shufflevector(bytes, bytes, gathered_byte(I)...);
    }
#endif
};

// 16 bits, low byte first, 5-5-5: rgb555 on both halves of one word.
struct Rgb555 {
    static constexpr unsigned SECOND = 16;
    static uint64_t at(const uint8_t *row, uint32_t k)
    {
        const uint32_t word = le32(row + 2 * k);
        return ((word << 1) & 0xFFC0FFC0) | (word & 0x001F001F);
    }
    static uint16_t one(const uint8_t *row, uint32_t k) { return rgb555(le16(row + 2 * k)); }
#if LCD_BMP_VECTOR_TILES
    static Lanes16 eight(const uint8_t *row, uint32_t k)
    {
        const Lanes16 pixels = load16(row + 2 * k);
        return ((pixels << 1) & 0xFFC0) | (pixels & 0x001F);
    }
#endif
};

// 16 bits, low byte first, by the 5-6-5 masks: the pixels are the colours.
struct Rgb565 {
    static constexpr unsigned SECOND = 16;
    static uint64_t at(const uint8_t *row, uint32_t k) { return le32(row + 2 * k); }
    static uint16_t one(const uint8_t *row, uint32_t k) { return le16(row + 2 * k); }
#if LCD_BMP_VECTOR_TILES
    static Lanes16 eight(const uint8_t *row, uint32_t k) { return load16(row + 2 * k); }
#endif
};

// 16 bits, the first byte the colour's high byte.
struct High_first {
    static constexpr unsigned SECOND = 16;
    static uint64_t at(const uint8_t *row, uint32_t k)
    {
        return one(row, k) | uint32_t(one(row, k + 1)) << 16;
    }
    static uint16_t one(const uint8_t *row, uint32_t k)
    {
        return static_cast<uint16_t>(row[2 * k] << 8 | row[2 * k + 1]);
    }
#if LCD_BMP_VECTOR_TILES
    static Lanes16 eight(const uint8_t *row, uint32_t k)
    {
        const Lanes16 pixels = load16(row + 2 * k);
        return pixels << 8 | pixels >> 8;
    }
#endif
};

// The formats drawn row by row where no tiles fit: write_row(row, y, w)
// stores a file row on canvas row y as the row writer does.

template <typename Format>
void write_by_one(const lcd2inch::Surface &s, const Format &format, const uint8_t *row, uint16_t y,
                  uint32_t w)
{
    lcd2inch::write_run(s, 0, y, w, [&](uint32_t k) { return format.one(row, k); });
}

// 8-bit indices.
struct Palette8 {
    const uint16_t *colours;
    uint16_t one(const uint8_t *row, uint32_t k) const { return colours[row[k]]; }
    void write_row(const lcd2inch::Surface &s, const uint8_t *row, uint16_t y, uint32_t w) const
    {
        write_by_one(s, *this, row, y, w);
    }
#if LCD_BMP_VECTOR_TILES
    // The eight indices in one load, taken apart in registers.
    Lanes16 eight(const uint8_t *row, uint32_t k) const
    {
        const uint64_t indices = load64(row + k);
        auto colour = [&](unsigned i) { return colours[indices >> 8 * i & 0xFF]; };
        return Lanes16{colour(0), colour(1), colour(2), colour(3),
                       colour(4), colour(5), colour(6), colour(7)};
    }
#endif
};

// 1, 2 and 4-bit indices, the leftmost pixel in a byte's highest bits,
// expanded a byte at a time: `expanded` holds the colours of each byte
// value's pixels, left first.
template <unsigned BITS>
struct Packed_palette {
    static constexpr unsigned PER_BYTE = 8 / BITS;
    static_assert(PER_BYTE * BITS == 8 && TILE % PER_BYTE == 0, "whole bytes a tile row");
    uint16_t expanded[256 * PER_BYTE];

    explicit Packed_palette(const uint16_t colours[256])
    {
        for (unsigned byte = 0; byte < 256; ++byte)
            for (unsigned i = 0; i < PER_BYTE; ++i)
                expanded[byte * PER_BYTE + i] = colours[(byte >> (8 - BITS * (i + 1))) & ((1u << BITS) - 1)];
    }
    uint16_t one(const uint8_t *row, uint32_t k) const
    {
        return expanded[row[k / PER_BYTE] * PER_BYTE + k % PER_BYTE];
    }
    // In pieces of whole bytes, each expanded by one copy.
    void write_row(const lcd2inch::Surface &s, const uint8_t *row, uint16_t y, uint32_t w) const
    {
        constexpr uint32_t PIECE = 64;
        uint16_t colours[PIECE];
        for (uint32_t x = 0; x < w; x += PIECE) {
            const uint32_t count = std::min(PIECE, w - x);
            for (uint32_t k = 0; k < count; k += PER_BYTE)
                memcpy(colours + k, expanded + row[(x + k) / PER_BYTE] * PER_BYTE, sizeof expanded[0] * PER_BYTE);
            lcd2inch::write_row(s, static_cast<uint16_t>(x), y, colours, count);
        }
    }
#if LCD_BMP_VECTOR_TILES
    // One byte's colours a lane of 32 bits (4 bits), 64 bits (2 bits) or
    // all lanes (1 bit).
    Lanes16 eight(const uint8_t *row, uint32_t k) const
    {
        const uint8_t *bytes = row + k / PER_BYTE;
        auto colours_of = [&](unsigned i) { return expanded + bytes[i] * PER_BYTE; };
        if constexpr (PER_BYTE == 2)
            return Lanes16(Lanes32{load32(colours_of(0)), load32(colours_of(1)), load32(colours_of(2)),
                                   load32(colours_of(3))});
        else if constexpr (PER_BYTE == 4)
            return Lanes16(Lanes64{load64(colours_of(0)), load64(colours_of(1))});
        else
            return load16(colours_of(0));
    }
#endif
};

// 3, 5, 6 and 7 bits, which no writer produces: no index is taken from the
// data.
struct Palette_first {
    uint16_t colour;
    uint16_t one(const uint8_t *, uint32_t) const { return colour; }
    void write_row(const lcd2inch::Surface &s, const uint8_t *row, uint16_t y, uint32_t w) const
    {
        write_by_one(s, *this, row, y, w);
    }
#if LCD_BMP_VECTOR_TILES
    Lanes16 eight(const uint8_t *, uint32_t) const { return Lanes16{} + colour; }
#endif
};

// A channel's value as 8 bits: its top 8 bits when it is wider, its bits
// repeated from the top down when it is narrower (so that all ones stay
// all ones).
uint8_t channel_8(uint32_t pixel, const Channel &channel)
{
    const uint32_t value = (pixel & channel.mask) >> channel.shift;
    const int width = static_cast<int>(channel.width);
    if (width >= 8)
        return static_cast<uint8_t>(value >> (width - 8));
    uint32_t wide = 0;
    for (int at = 8 - width; at > -width; at -= width)
        wide |= at >= 0 ? value << at : value >> -at;
    return static_cast<uint8_t>(wide);
}

// 16 or 32 bits, low byte first, by any masks.
template <unsigned BYTES>
struct Masks {
    const Channel *channels;
    uint16_t one(const uint8_t *row, uint32_t k) const
    {
        const uint32_t pixel = BYTES == 2 ? le16(row + 2 * k) : le32(row + 4 * k);
        return Colour_rgb565(channel_8(pixel, channels[0]), channel_8(pixel, channels[1]),
                             channel_8(pixel, channels[2]));
    }
    void write_row(const lcd2inch::Surface &s, const uint8_t *row, uint16_t y, uint32_t w) const
    {
        write_by_one(s, *this, row, y, w);
    }
#if LCD_BMP_VECTOR_TILES
    Lanes16 eight(const uint8_t *row, uint32_t k) const { return eight_by_one(*this, row, k); }
#endif
};

#if LCD_BMP_VECTOR_TILES
// Interleaves of two vectors' low or high halves, by lanes of 16, 32 and
// 64 bits.
using lanes::high_16;
using lanes::high_32;
using lanes::high_64;
using lanes::low_16;
using lanes::low_32;
using lanes::low_64;

#if LCD_BMP_AVX2_TILES
// The same in each 16 bytes of 32, as AVX2 interleaves (taken by
// reference: GCC notes a change of ABI for any 32-byte argument).
inline __attribute__((always_inline)) Wide16 low_32(const Wide16 &a, const Wide16 &b)
{
    return Wide16(__builtin_shufflevector(Wide32(a), Wide32(b), 0, 8, 1, 9, 4, 12, 5, 13));
}
inline __attribute__((always_inline)) Wide16 high_32(const Wide16 &a, const Wide16 &b)
{
    return Wide16(__builtin_shufflevector(Wide32(a), Wide32(b), 2, 10, 3, 11, 6, 14, 7, 15));
}
inline __attribute__((always_inline)) Wide16 low_64(const Wide16 &a, const Wide16 &b)
{
    return Wide16(__builtin_shufflevector(Wide64(a), Wide64(b), 0, 4, 2, 6));
}
inline __attribute__((always_inline)) Wide16 high_64(const Wide16 &a, const Wide16 &b)
{
    return Wide16(__builtin_shufflevector(Wide64(a), Wide64(b), 1, 5, 3, 7));
}
#endif

// A tile's eight rows of eight colours, row m in rows[m], transposed in
// three rounds of interleaves: native row k (from `first` + k x step)
// takes pixel k of rows 0 to 7 side by side, each entry high byte first.
inline __attribute__((always_inline)) void store_tile(const Lanes16 rows[TILE], uint16_t *first,
                                                      int32_t step)
{
    static_assert(TILE == lanes::COUNT, "a tile row in one vector");
    Lanes16 columns[TILE];
    lanes::transpose(rows, columns);
#pragma GCC unroll 8
    for (unsigned k = 0; k < TILE; ++k)
        lanes::store(first + int32_t(k) * step, lanes::swapped_bytes(columns[k]));
}

// A tile's pixels k on, N / 4 of each row, rows 2i and 2i + 1 converted
// together into entries already interleaved (pairs): two rounds more
// leave native row k + 4 u + ORDER[c] (from `first` + that x step) with
// its pixel of rows 0 to 7 in the u-th 16 bytes of columns[c].
template <unsigned N, typename Format>
inline __attribute__((always_inline)) void draw_pass(const Format &, const uint8_t *const rows[TILE],
                                                     uint32_t k, uint16_t *first, int32_t step)
{
    typedef typename Vectors<N>::Of16 Of16;
    Of16 a[TILE / 2];
#pragma GCC unroll 4
    for (unsigned i = 0; i < TILE / 2; ++i)
        a[i] = Format::template pairs<N>(rows[2 * i], rows[2 * i + 1], k);
    const Of16 b[4] = {low_32(a[0], a[1]), high_32(a[0], a[1]), low_32(a[2], a[3]),
                       high_32(a[2], a[3])};
    const Of16 columns[4] = {low_64(b[0], b[2]), high_64(b[0], b[2]), low_64(b[1], b[3]),
                             high_64(b[1], b[3])};
#pragma GCC unroll 4
    for (unsigned c = 0; c < 4; ++c) {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&columns[c]);
#pragma GCC unroll 2
        for (unsigned u = 0; u < N / UNIT; ++u)
            memcpy(first + int32_t(4 * u + Format::ORDER[c]) * step, bytes + UNIT * u, UNIT);
    }
}

// The tile of pixels k to k + 7 of eight file rows, in vectors of N
// bytes (only the wide formats' in more than 16).
template <unsigned N, typename Format>
inline __attribute__((always_inline)) void draw_tile(const Format &format,
                                                     const uint8_t *const rows[TILE], uint32_t k,
                                                     uint16_t *first, int32_t step)
{
    if constexpr (Is_wide<Format>::value) {
        constexpr uint32_t PASS = N / 4;  // pixels of each row a pass
        static_assert(TILE % PASS == 0, "whole passes a tile");
#pragma GCC unroll 2
        for (uint32_t at = k; at < k + TILE; at += PASS)
            draw_pass<N>(format, rows, at, first + int32_t(at) * step, step);
    } else {
        static_assert(N == UNIT, "a tile of eight colours a row in 16 bytes");
        Lanes16 tile[TILE];
#pragma GCC unroll 8
        for (unsigned m = 0; m < TILE; ++m)
            tile[m] = format.eight(rows[m], k);
        store_tile(tile, first + int32_t(k) * step, step);
    }
}

// Eight file rows, rows[m] the one whose entries come m-th in memory, from
// `first` on, pixel k's native row at first + k x step: whole tiles, the
// last of them from pixel w - 8 (what it shares with the one before is
// stored again, the same entries), or the pixels past the last whole one
// entry by entry (a row narrower than a tile, pixels that share bytes).
template <unsigned N, typename Format>
inline __attribute__((always_inline)) void draw_tile_row(const Format &format,
                                                         const uint8_t *const rows[TILE], uint32_t w,
                                                         uint16_t *first, int32_t step)
{
    uint32_t k = 0;
    for (; k + TILE <= w; k += TILE)
        draw_tile<N>(format, rows, k, first, step);
    if (Starts_anywhere<Format>::value && k < w && w >= TILE) {
        draw_tile<N>(format, rows, w - TILE, first, step);
        return;
    }
    for (; k < w; ++k)
        for (unsigned m = 0; m < TILE; ++m)
            first[int32_t(k) * step + int32_t(m)] = lcd2inch::wire_entry(format.one(rows[m], k));
}

// The same, with the rows' pointers copied where no store of entries can
// reach them, so that they stay in registers instead of being loaded
// again after every store.
template <unsigned N, typename Format>
inline __attribute__((always_inline)) void draw_tile_rows(const Format &format,
                                                          const uint8_t *const rows_given[TILE],
                                                          uint32_t w, uint16_t *first, int32_t step)
{
    const uint8_t *rows[TILE];
    std::copy(rows_given, rows_given + TILE, rows);
    if constexpr (sizeof(Format) <= sizeof(void *)) {
        // A format as small as a pointer (a palette's) the same way.
        const Format copy = format;
        draw_tile_row<N>(copy, rows, w, first, step);
    } else {
        draw_tile_row<N>(format, rows, w, first, step);
    }
}

// Kept out of line, so that ci/check-clear.sh finds each format's tile
// conversion by its name: in the baseline's vectors,
template <typename Format>
__attribute__((noinline)) void draw_tiles(const Format &format, const uint8_t *const rows[TILE],
                                          uint32_t w, uint16_t *first, int32_t step)
{
    draw_tile_rows<UNIT>(format, rows, w, first, step);
}

#if LCD_BMP_AVX2_TILES
// and those of 24 and 32-bit pixels in AVX2's too, a tile a pass.
template <typename Format>
__attribute__((noinline, target("avx2"))) void draw_tiles_avx2(const Format &format,
                                                               const uint8_t *const rows[TILE],
                                                               uint32_t w, uint16_t *first,
                                                               int32_t step)
{
    draw_tile_rows<2 * UNIT>(format, rows, w, first, step);
}

// Whether this processor has AVX2, asked once.
bool has_avx2()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}
#endif

// The tiles in the widest vectors this run has for the format.
template <typename Format>
void draw_tiles_widest(const Format &format, const uint8_t *const rows[TILE], uint32_t w,
                       uint16_t *first, int32_t step)
{
#if LCD_BMP_AVX2_TILES
    if constexpr (Is_wide<Format>::value) {
        if (has_avx2())
            return draw_tiles_avx2(format, rows, w, first, step);
    }
#endif
    draw_tiles(format, rows, w, first, step);
}
#endif

// File rows j to j + 7 as tiles, where their canvas rows lie across the
// native rows; false where they do not, or where this build has no tiles.
template <typename Format>
bool draw_strip(const lcd2inch::Surface &s, const Bmp_layout &layout, const uint8_t *pixels, uint32_t j, const Format &format)
{
#if LCD_BMP_VECTOR_TILES
    if (j + TILE > layout.height)
        return false;
    const uint16_t top = std::min(canvas_row(layout, j), canvas_row(layout, j + TILE - 1));
    const lcd2inch::Native_block block = lcd2inch::native_block(s, 0, top, layout.width, TILE);
    if (!block.first)
        return false;
    const uint8_t *rows[TILE];
    for (uint32_t m = 0; m < TILE; ++m)
        rows[m] = row_of(layout, pixels, file_row(layout, top + (block.across > 0 ? m : TILE - 1 - m)));
    uint16_t *lowest = block.across > 0 ? block.first : block.first - (TILE - 1);
    draw_tiles_widest(format, rows, layout.width, lowest, block.step);
    return true;
#else
    (void)s, (void)layout, (void)pixels, (void)j, (void)format;
    return false;
#endif
}

// The first and the second colour of a pair.
inline uint16_t first_of(uint64_t pair) { return uint16_t(pair); }

template <typename Pairs>
inline uint16_t second_of(uint64_t pair) { return uint16_t(pair >> Pairs::SECOND); }

// Two neighbouring entries at once: `pair` holds the first entry's colour
// in its high half, the second's in its low half, each stored high byte
// first as the frame buffer keeps them.
inline void store_entry_pair(uint16_t *entries, uint32_t pair)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    memcpy(entries, &pair, sizeof pair);
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // GCC does not always see the bytes below as one swapped store.
    const uint32_t swapped = __builtin_bswap32(pair);
    memcpy(entries, &swapped, sizeof swapped);
#else
    const uint8_t bytes[4] = {uint8_t(pair >> 24), uint8_t(pair >> 16), uint8_t(pair >> 8),
                              uint8_t(pair)};
    memcpy(entries, bytes, sizeof bytes);
#endif
}

// Canvas row y through its span from the row writer, stored as
// lcd2inch::write_run would store it, two pixels converted at a time.
template <typename Pairs>
void write_row_in_pairs(const lcd2inch::Surface &s, const lcd2inch::Row_span &span, uint16_t y, const uint8_t *row)
{
    const int32_t step = span.step;
    uint16_t *entry = span.first;
    uint32_t i = 0;
    for (; i + 2 <= span.direct; i += 2, entry += 2 * step) {
        const uint64_t pair = Pairs::at(row, i);
        entry[0] = lcd2inch::wire_entry(first_of(pair));
        entry[step] = lcd2inch::wire_entry(second_of<Pairs>(pair));
    }
    if (i < span.direct)
        *entry = lcd2inch::wire_entry(Pairs::one(row, i));
    for (i = span.direct; i < span.in_canvas; ++i)
        lcd2inch::set_pixel(s, static_cast<uint16_t>(i), y, Pairs::one(row, i));
}

// Two file rows stored side by side, each pair of entries in one store:
// `left` the row whose entries come first in memory, from `first` on.
template <typename Pairs>
void write_columns(uint16_t *first, int32_t step, const uint8_t *left, const uint8_t *right,
                   uint32_t count)
{
    uint16_t *entry = first;
    uint32_t k = 0;
#pragma GCC unroll 4
    for (; k + 2 <= count; k += 2, entry += 2 * step) {
        const uint64_t l = Pairs::at(left, k), r = Pairs::at(right, k);
        if constexpr (Pairs::SECOND == 32) {
            // Pixel k of both rows in the low half, pixel k + 1 in the high.
            const uint64_t pairs = l << 16 | r;
            store_entry_pair(entry, uint32_t(pairs));
            store_entry_pair(entry + step, uint32_t(pairs >> 32));
        } else {
            store_entry_pair(entry, uint32_t(first_of(l)) << 16 | first_of(r));
            store_entry_pair(entry + step,
                             uint32_t(second_of<Pairs>(l)) << 16 | second_of<Pairs>(r));
        }
    }
    if (k < count)
        store_entry_pair(entry, uint32_t(Pairs::one(left, k)) << 16 | Pairs::one(right, k));
}

// File rows j and j + 1 side by side, where their canvas rows are
// neighbours across the native rows and the lower entry of each pair
// starts a 4-byte word, so that no pair straddles one; false elsewhere.
template <typename Pairs>
bool draw_two_rows(const lcd2inch::Surface &s, const Bmp_layout &layout, const uint8_t *pixels, uint32_t j)
{
    if (j + 2 > layout.height)
        return false;
    const uint16_t top = std::min(canvas_row(layout, j), canvas_row(layout, j + 1));
    const lcd2inch::Native_block block = lcd2inch::native_block(s, 0, top, layout.width, 2);
    if (!block.first)
        return false;
    uint16_t *lowest = block.across > 0 ? block.first : block.first - 1;
    if (reinterpret_cast<uintptr_t>(lowest) % sizeof(uint32_t) != 0)
        return false;
    const uint8_t *at_top = row_of(layout, pixels, file_row(layout, top));
    const uint8_t *below = row_of(layout, pixels, file_row(layout, top + 1u));
    if (block.across > 0)
        write_columns<Pairs>(lowest, block.step, at_top, below, layout.width);
    else
        write_columns<Pairs>(lowest, block.step, below, at_top, layout.width);
    return true;
}

// The strip that takes file row j on: rows j to j + 7, or where fewer
// rows are left the picture's last eight, what it shares with rows drawn
// before stored again with the same entries (a row is drawn again only
// where the strip lies wholly on the panel, so no line is said twice).
// The row after the strip, or j where there is none.
template <typename Format>
uint32_t draw_strip_from(const lcd2inch::Surface &s, const Bmp_layout &layout, const uint8_t *pixels, uint32_t j,
                         const Format &format)
{
    if (layout.height < TILE)
        return j;
    const uint32_t first = std::min(j, uint32_t(layout.height) - TILE);
    return draw_strip(s, layout, pixels, first, format) ? first + TILE : j;
}

// The tiles and the pairs store entries high byte first, the demo's
// frame buffer's order; a surface of the machine's own order takes every
// row through the row writer instead.
bool wire_ordered(const lcd2inch::Surface &s)
{
    return s.format == lcd2inch::Pixel_format::rgb565_wire;
}

template <typename Format>
void draw_each_row(const lcd2inch::Surface &s, const Bmp_layout &layout, const uint8_t *pixels,
                   const Format &format)
{
    for (uint32_t j = 0; j < layout.height; ++j)
        write_by_one(s, format, row_of(layout, pixels, j), canvas_row(layout, j), layout.width);
}

// A direct format: tiles, else two rows side by side, else a row on its
// own.
template <typename Pairs>
void draw_direct(const lcd2inch::Surface &s, const Bmp_layout &layout, const uint8_t *pixels)
{
    if (!wire_ordered(s))
        return draw_each_row(s, layout, pixels, Pairs{});
    for (uint32_t j = 0; j < layout.height;) {
        if (const uint32_t next = draw_strip_from(s, layout, pixels, j, Pairs{}); next != j) {
            j = next;
        } else if (draw_two_rows<Pairs>(s, layout, pixels, j)) {
            j += 2;
        } else {
            const uint16_t y = canvas_row(layout, j);
            write_row_in_pairs<Pairs>(s, lcd2inch::row_span(s, 0, y, layout.width), y,
                                      row_of(layout, pixels, j));
            j += 1;
        }
    }
}

// A palette or mask format: tiles, else a row on its own.
template <typename Format>
void draw_by_rows(const lcd2inch::Surface &s, const Bmp_layout &layout, const uint8_t *pixels, const Format &format)
{
    if (!wire_ordered(s))
        return draw_each_row(s, layout, pixels, format);
    for (uint32_t j = 0; j < layout.height;) {
        if (const uint32_t next = draw_strip_from(s, layout, pixels, j, format); next != j) {
            j = next;
        } else {
            format.write_row(s, row_of(layout, pixels, j), canvas_row(layout, j), layout.width);
            j += 1;
        }
    }
}

}  // namespace

unsigned tile_vector_bytes()
{
#if LCD_BMP_AVX2_TILES
    if (has_avx2())
        return 2 * UNIT;
#endif
    return LCD_BMP_VECTOR_TILES ? 16 : 0;
}

void draw_pixels(const lcd2inch::Surface &s, const Bmp_layout &layout, const uint8_t *pixels, const uint16_t colours[256])
{
    switch (layout.format) {
    case Pixel_format::palette1:
        return draw_by_rows(s, layout, pixels, Packed_palette<1>(colours));
    case Pixel_format::palette2:
        return draw_by_rows(s, layout, pixels, Packed_palette<2>(colours));
    case Pixel_format::palette4:
        return draw_by_rows(s, layout, pixels, Packed_palette<4>(colours));
    case Pixel_format::palette8:
        return draw_by_rows(s, layout, pixels, Palette8{colours});
    case Pixel_format::palette_first:
        return draw_by_rows(s, layout, pixels, Palette_first{colours[0]});
    case Pixel_format::rgb555:
        return draw_direct<Rgb555>(s, layout, pixels);
    case Pixel_format::rgb565:
        return draw_direct<Rgb565>(s, layout, pixels);
    case Pixel_format::high_first:
        return draw_direct<High_first>(s, layout, pixels);
    case Pixel_format::masks16:
        return draw_by_rows(s, layout, pixels, Masks<2>{layout.channels});
    case Pixel_format::masks32:
        return draw_by_rows(s, layout, pixels, Masks<4>{layout.channels});
    case Pixel_format::bgr24:
        return draw_direct<Bgr<3>>(s, layout, pixels);
    case Pixel_format::bgr32:
        return draw_direct<Bgr<4>>(s, layout, pixels);
    case Pixel_format::none:
        return;
    }
}

// Each stretch of drawn pixels is one run of the row writer; with none
// skipped (`whole`), each row is one.
void draw_decoded(const lcd2inch::Surface &s, const Bmp_layout &layout, const uint16_t *indices, const uint16_t colours[256],
                  bool whole)
{
    for (uint16_t j = 0; j < layout.height; ++j) {
        const uint16_t *row = indices + size_t(layout.width) * j;
        const uint16_t y = canvas_row(layout, j);
        for (uint32_t k = 0; k < layout.width;) {
            if (row[k] == SKIPPED) {
                ++k;
                continue;
            }
            uint32_t end = whole ? layout.width : k + 1;
            while (end < layout.width && row[end] != SKIPPED)
                ++end;
            const uint16_t *run = row + k;
            lcd2inch::write_run(s, static_cast<uint16_t>(k), y, end - k, [&](uint32_t i) { return colours[run[i]]; });
            k = end;
        }
    }
}

}  // namespace bmp
