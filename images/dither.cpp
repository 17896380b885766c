#include "images/dither.h"

#include <cstddef>

#include "lcd2inch/surface.hpp"

namespace lcd2inch::images {
namespace {

constexpr int THRESHOLDS = BAYER_SIZE * BAYER_SIZE;

// M(2n) from M(n): [4M, 4M + 2; 4M + 3, 4M + 1].
constexpr Dither_matrix bayer_matrix()
{
    Dither_matrix m{};
    for (size_t size = 1; size < BAYER_SIZE; size *= 2)
        for (size_t y = size; y-- > 0;)
            for (size_t x = size; x-- > 0;) {
                const uint8_t v = static_cast<uint8_t>(4 * m[y][x]);
                m[y][x] = v;
                m[y][x + size] = static_cast<uint8_t>(v + 2);
                m[y + size][x] = static_cast<uint8_t>(v + 3);
                m[y + size][x + size] = static_cast<uint8_t>(v + 1);
            }
    return m;
}

template <int Bits>
constexpr int shown(int level)
{
    return level << (8 - Bits) | level >> (2 * Bits - 8);
}

template <int Bits>
constexpr Dither_steps steps()
{
    constexpr int top = (1 << Bits) - 1;
    Dither_steps table{};
    for (int value = 0; value < 256; ++value) {
        int level = value >> (8 - Bits);
        while (level > 0 && shown<Bits>(level) > value)
            --level;
        int share = 0;
        if (level < top) {
            const int low = shown<Bits>(level), high = shown<Bits>(level + 1);
            share = ((value - low) * THRESHOLDS + (high - low) / 2) / (high - low);
        }
        table[size_t(value)] = {static_cast<uint8_t>(level), static_cast<uint8_t>(share)};
    }
    return table;
}

template <int Bits>
constexpr Dither_levels levels()
{
    constexpr Dither_steps table = steps<Bits>();
    Dither_levels chosen{};
    for (size_t t = 0; t < DITHER_THRESHOLD_COUNT; ++t)
        for (size_t value = 0; value < 256; ++value)
            chosen[t][value] = static_cast<uint8_t>(table[value].level + (table[value].share > t ? 1 : 0));
    return chosen;
}

// The offsets that make (value x Scale + offset) >> 8 each level of
// threshold t (the least that lifts every value to its level), and
// whether they give every level, for every value and threshold, with each
// sum inside 16 bits (a vector lane). Worked out from the steps, as
// levels() chooses, in few enough steps for clang's constant evaluation.
struct Form_offsets {
    Dither_offsets offsets;
    bool exact;
};

template <int Bits, unsigned Scale>
constexpr Form_offsets form_offsets()
{
    constexpr Dither_steps table = steps<Bits>();
    Form_offsets form{{}, true};
    for (unsigned t = 0; t < DITHER_THRESHOLD_COUNT; ++t) {
        unsigned chosen[256] = {};
        unsigned least = 0;
        for (unsigned value = 0; value < 256; ++value) {
            const Dither_step &s = table[value];
            chosen[value] = s.level + (s.share > t ? 1u : 0u);
            if (chosen[value] * 256 > value * Scale + least)
                least = chosen[value] * 256 - value * Scale;
        }
        for (unsigned value = 0; value < 256; ++value) {
            const unsigned sum = value * Scale + least;
            form.exact = form.exact && sum <= UINT16_MAX && sum >> 8 == chosen[value];
        }
        form.offsets[t] = static_cast<uint16_t>(least);
    }
    return form;
}

constexpr Form_offsets FORM_FIVE = form_offsets<5, DITHER_SCALE_FIVE>();
constexpr Form_offsets FORM_SIX = form_offsets<6, DITHER_SCALE_SIX>();
static_assert(FORM_FIVE.exact, "red and blue levels as one linear form");
static_assert(FORM_SIX.exact, "green levels as one linear form");

// Truncation in the same form: value >> 3 and value >> 2.
constexpr uint16_t TRUNCATE_FIVE = 1 << 5, TRUNCATE_SIX = 1 << 6;

inline uint16_t formed(const uint8_t *pixel, const Row_form &form, size_t phase)
{
    auto level = [](unsigned value, unsigned scale, unsigned offset) { return (value * scale + offset) >> 8; };
    return static_cast<uint16_t>(level(pixel[0], form.scale_five, form.offset_five[phase]) << 11 |
                                 level(pixel[1], form.scale_six, form.offset_six[phase]) << 5 |
                                 level(pixel[2], form.scale_five, form.offset_five[phase]));
}

void scalar_row(const uint8_t *rgb, ptrdiff_t step, const Row_form &form, size_t from, size_t count,
                uint16_t *out, Row_output output)
{
    rgb += ptrdiff_t(from) * step;
    for (size_t i = from; i < count; ++i, rgb += step) {
        const uint16_t colour = formed(rgb, form, i & (BAYER_SIZE - 1));
        out[i] = output == Row_output::entries ? wire_entry(colour) : colour;
    }
}

#if LCD_IMAGES_VECTOR
constexpr ptrdiff_t RGBA = 4;
static_assert(lanes::COUNT == BAYER_SIZE, "a register holds one Bayer period");

// A row's form in vector lanes, each lane the pixel of that phase.
struct Lane_form {
    lanes::U16 scale_five, scale_six, offset_five, offset_six;
};

// The colours or entries of eight pixels from their channels' sums.
template <Row_output Output>
inline lanes::U16 from_sums(lanes::U16 r, lanes::U16 g, lanes::U16 b)
{
    if constexpr (Output == Row_output::entries)
        // The first byte red's five bits over green's top three, the
        // second green's next three over blue's five.
        return (r >> 5 & 0xF8) | g >> 11 | (g << 5 & 0xE000) | (b & 0x1F00);
    else
        return (r & 0xFF00) << 3 | (g >> 3 & 0x07E0) | b >> 8;
}

// Truncated, each 32-bit lane's pixel (red in its low byte) into its low
// 16 bits by masks and shifts alone.
template <Row_output Output>
inline lanes::U32 truncated_pixels(lanes::U32 x)
{
    if constexpr (Output == Row_output::entries)
        return (x & 0xF8) | (x >> 13 & 0x07) | (x << 3 & 0xE000) | (x >> 11 & 0x1F00);
    else
        return (x << 8 & 0xF800) | (x >> 5 & 0x07E0) | (x >> 19 & 0x1F);
}

// Eight RGBA pixels side by side, their colours in pixel order. Pixels
// 0, 2, 4, 6 and 1, 3, 5, 7 are taken apart into 32-bit lanes so that a
// channel of both comes into one 16-bit lane each, in order; each
// channel's sum holds its level from bit 8 up, and nothing above it.
// Truncating needs no sums: the odd pixels' colours go straight into
// the lanes' high halves.
template <Row_output Output, bool Dithered>
inline __attribute__((always_inline)) lanes::U16 eight(const uint8_t *rgba, const Lane_form &form)
{
    using lanes::U16;
    using lanes::U32;
    const U32 low = lanes::load<U32>(rgba), high = lanes::load<U32>(rgba + 4 * RGBA);
    const U32 even = __builtin_shufflevector(low, high, 0, 2, 4, 6);
    const U32 odd = __builtin_shufflevector(low, high, 1, 3, 5, 7);
    if constexpr (!Dithered) {
        return U16(truncated_pixels<Output>(even) | truncated_pixels<Output>(odd) << 16);
    } else {
        const U16 red = U16((even & 0xFF) | (odd << 16 & 0xFF0000));
        const U16 green = U16((even >> 8 & 0xFF) | (odd << 8 & 0xFF0000));
        const U16 blue = U16((even >> 16 & 0xFF) | (odd & 0xFF0000));
        return from_sums<Output>(red * form.scale_five + form.offset_five, green * form.scale_six + form.offset_six,
                                 blue * form.scale_five + form.offset_five);
    }
}

// Whole periods of RGBA pixels side by side; the number done.
template <Row_output Output, bool Dithered>
size_t vector_row(const uint8_t *rgba, const Row_form &form, size_t count, uint16_t *out)
{
    const Lane_form lane_form{lanes::U16{} + form.scale_five, lanes::U16{} + form.scale_six,
                              lanes::load<lanes::U16>(form.offset_five.data()),
                              lanes::load<lanes::U16>(form.offset_six.data())};
    size_t i = 0;
    for (; i + BAYER_SIZE <= count; i += BAYER_SIZE)
        lanes::store(out + i, eight<Output, Dithered>(rgba + ptrdiff_t(i) * RGBA, lane_form));
    return i;
}

template <Row_output Output>
size_t vector_row(const uint8_t *rgba, const Row_form &form, size_t count, uint16_t *out)
{
    return form.dithered ? vector_row<Output, true>(rgba, form, count, out)
                         : vector_row<Output, false>(rgba, form, count, out);
}
#endif

}  // namespace

const Dither_matrix DITHER_THRESHOLDS = bayer_matrix();
const Dither_levels DITHER_LEVELS_FIVE = levels<5>();
const Dither_levels DITHER_LEVELS_SIX = levels<6>();
const Dither_offsets DITHER_OFFSETS_FIVE = FORM_FIVE.offsets;
const Dither_offsets DITHER_OFFSETS_SIX = FORM_SIX.offsets;

Dither_phases row_phases(unsigned x, unsigned y)
{
    Dither_phases phases{};
    for (size_t i = 0; i < BAYER_SIZE; ++i)
        phases[i] = DITHER_THRESHOLDS[y & (BAYER_SIZE - 1)][(x + i) & (BAYER_SIZE - 1)];
    return phases;
}

Row_form dithered_form(const Dither_phases &phases)
{
    Row_form form{true, DITHER_SCALE_FIVE, DITHER_SCALE_SIX, {}, {}};
    for (size_t i = 0; i < BAYER_SIZE; ++i) {
        form.offset_five[i] = DITHER_OFFSETS_FIVE[phases[i]];
        form.offset_six[i] = DITHER_OFFSETS_SIX[phases[i]];
    }
    return form;
}

Row_form truncated_form()
{
    return {false, TRUNCATE_FIVE, TRUNCATE_SIX, {}, {}};
}

// RGBA side by side, the common case, a period at a time in vector
// registers where there are any; the rest (a row's last pixels, other
// steps) one by one by the same form.
void convert_row(const uint8_t *rgb, ptrdiff_t step, const Row_form &form, size_t count, uint16_t *out,
                 Row_output output)
{
    size_t done = 0;
#if LCD_IMAGES_VECTOR
    if (step == RGBA)
        done = output == Row_output::entries ? vector_row<Row_output::entries>(rgb, form, count, out)
                                             : vector_row<Row_output::colours>(rgb, form, count, out);
#endif
    scalar_row(rgb, step, form, done, count, out, output);
}

void dithered_row(const uint8_t *rgb, ptrdiff_t step, const Dither_phases &phases, size_t count,
                  uint16_t *colours)
{
    convert_row(rgb, step, dithered_form(phases), count, colours, Row_output::colours);
}

void truncated_row(const uint8_t *rgb, ptrdiff_t step, size_t count, uint16_t *colours)
{
    convert_row(rgb, step, truncated_form(), count, colours, Row_output::colours);
}

}  // namespace lcd2inch::images
