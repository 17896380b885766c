// colour.hpp: a colour with 8-bit channels and an alpha, as every drawing
// call of the objects takes it, and the names people type for colours.
//
// The panel shows RGB565; a colour keeps its 8-bit channels so that
// blending (anti-aliased edges, alpha, text) mixes at full precision, and
// rgb565() is the panel's value: each channel truncated, as the library's
// one colour conversion does. A colour made from an RGB565 value gives that
// value back, since its channels are the value's bits replicated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lcd2inch/error.hpp"

namespace lcd2inch {

class Colour {
public:
    // Opaque black.
    constexpr Colour() = default;
    // An opaque colour from its RGB565 value.
    constexpr explicit Colour(uint16_t rgb565)
        : r_(widen(rgb565 >> 11, 5)), g_(widen((rgb565 >> 5) & 0x3F, 6)),
          b_(widen(rgb565 & 0x1F, 5))
    {
    }

    static constexpr Colour rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        Colour colour;
        colour.r_ = r;
        colour.g_ = g;
        colour.b_ = b;
        colour.a_ = a;
        return colour;
    }
    // The 1.x name of rgb(r, g, b).
    static constexpr Colour from_rgb(uint8_t r, uint8_t g, uint8_t b) { return rgb(r, g, b); }

    // "#rgb", "#rrggbb", "#rrggbbaa" or one of the 148 CSS colour names, in
    // any case; refused with the nearest names for a name not known.
    static Result<Colour> parse(std::string_view text);

    constexpr uint8_t r() const { return r_; }
    constexpr uint8_t g() const { return g_; }
    constexpr uint8_t b() const { return b_; }
    constexpr uint8_t a() const { return a_; }
    constexpr bool opaque() const { return a_ == 255; }
    constexpr Colour with_alpha(uint8_t a) const { return rgb(r_, g_, b_, a); }

    constexpr uint16_t rgb565() const
    {
        return static_cast<uint16_t>((r_ >> 3) << 11 | (g_ >> 2) << 5 | b_ >> 3);
    }

    constexpr bool operator==(Colour other) const
    {
        return r_ == other.r_ && g_ == other.g_ && b_ == other.b_ && a_ == other.a_;
    }
    constexpr bool operator!=(Colour other) const { return !(*this == other); }

    // The library's named colours, the demo's RGB565 values (green is the
    // panel's full green, CSS's "lime").
    static const Colour white, black, blue, red, green, yellow;

private:
    static constexpr uint8_t widen(unsigned value, int bits)
    {
        return static_cast<uint8_t>(value << (8 - bits) | value >> (2 * bits - 8));
    }

    uint8_t r_ = 0;
    uint8_t g_ = 0;
    uint8_t b_ = 0;
    uint8_t a_ = 255;
};

inline constexpr Colour Colour::white{0xFFFF};
inline constexpr Colour Colour::black{0x0000};
inline constexpr Colour Colour::blue{0x001F};
inline constexpr Colour Colour::red{0xF800};
inline constexpr Colour Colour::green{0x07E0};
inline constexpr Colour Colour::yellow{0xFFE0};

static_assert(Colour(0x7BEF).rgb565() == 0x7BEF && Colour(0x0821).rgb565() == 0x0821,
              "an RGB565 value comes back from its colour");

struct Colour_name {
    const char *name;
    Colour colour;
};

// The CSS colour names, in alphabetical order, lower case.
const std::vector<Colour_name> &colour_names();

}  // namespace lcd2inch
