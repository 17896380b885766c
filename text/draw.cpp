// Drawing: the box's background, then each glyph's coverage blended over
// what the canvas holds, in linear light.
#include <algorithm>
#include <cstring>

#include "lcd2inch/surface.hpp"
#include "lcd_colour.h"
#include "text_internal.h"

namespace lcd_text {

namespace {

constexpr unsigned FULL = 255;

// The text colour in linear light, worked out once for a whole string.
struct Linear_Colour {
    uint16_t r, g, b;
};

Linear_Colour linear(uint16_t colour)
{
    const Colour_Rgb rgb = Colour_rgb888(colour);
    return {Colour_to_linear(rgb.r), Colour_to_linear(rgb.g), Colour_to_linear(rgb.b)};
}

uint8_t mix(uint8_t canvas, uint16_t text, unsigned coverage)
{
    const uint32_t under = Colour_to_linear(canvas);
    return Colour_to_srgb(static_cast<uint16_t>((under * (FULL - coverage) + uint32_t(text) * coverage + FULL / 2) / FULL));
}

uint16_t blend_linear(uint16_t canvas, uint16_t colour, const Linear_Colour &text, unsigned coverage)
{
    if (coverage == 0)
        return canvas;
    if (coverage == FULL)
        return colour;
    const Colour_Rgb under = Colour_rgb888(canvas);
    return Colour_rgb565(mix(under.r, text.r, coverage), mix(under.g, text.g, coverage),
                         mix(under.b, text.b, coverage));
}

// Canvas columns [first, last) of row y that lie on the canvas.
struct Clip {
    int first;
    int last;
};

// Positions are taken in 64 bits: a box placed near the ends of int's
// range, or a long line, must not overflow on the way to the canvas.
Clip clip_row(const lcd2inch::Surface &s, long x, long width)
{
    const long canvas = s.width;
    return {static_cast<int>(std::clamp(x, 0L, canvas)), static_cast<int>(std::clamp(x + width, 0L, canvas))};
}

bool row_on_canvas(const lcd2inch::Surface &s, long y) { return y >= 0 && y < long(s.height); }

void fill_box(const lcd2inch::Surface &s, long x, long y, long width, long height, uint16_t colour)
{
    const Clip clip = clip_row(s, x, width);
    if (clip.first >= clip.last)
        return;
    for (long row = std::max(y, 0L); row < std::min(y + height, long(s.height)); ++row)
        lcd2inch::write_run(s, static_cast<uint16_t>(clip.first), static_cast<uint16_t>(row),
                            static_cast<uint32_t>(clip.last - clip.first),
                            [colour](uint32_t) { return colour; });
}

// The glyph's rows through the canvas's mapping: each pixel read back
// where it lies in the frame buffer, whatever the rotation. Pixels that
// map off the panel (an oversized registration) are left out.
void blend_glyph(const lcd2inch::Surface &s, const Coverage &glyph, long x, long y, uint16_t colour, const Linear_Colour &text)
{
    const Clip clip = clip_row(s, x, glyph.width);
    if (clip.first >= clip.last || y >= long(s.height) || y + glyph.rows <= 0)
        return;
    for (int row = 0; row < glyph.rows; ++row) {
        if (!row_on_canvas(s, y + row))
            continue;
        const lcd2inch::Row_span span =
            lcd2inch::row_span(s, static_cast<uint16_t>(clip.first), static_cast<uint16_t>(y + row),
                               static_cast<uint32_t>(clip.last - clip.first));
        const uint8_t *coverage = glyph.pixels.data() + size_t(row) * glyph.width + (clip.first - x);
        uint16_t *entry = span.first;
        for (uint32_t i = 0; i < span.direct; ++i, entry += span.step) {
            if (coverage[i] == 0)
                continue;
            *entry = lcd2inch::entry_of(
                s.format, blend_linear(lcd2inch::colour_of(s.format, *entry), colour, text, coverage[i]));
        }
    }
}

}  // namespace

uint16_t blend(uint16_t canvas, uint16_t colour, uint8_t coverage)
{
    return blend_linear(canvas, colour, linear(colour), coverage);
}

Result draw(const lcd2inch::Surface &canvas, const Faces &faces, std::string_view text, int x, int y, const Style &style)
{
    const Arrangement arrangement = arrange(faces, text, style);
    const Layout &layout = arrangement.layout;
    if (!layout.result)
        return layout.result;
    if (style.background)
        fill_box(canvas, x, y, layout.width, layout.height, *style.background);
    const Linear_Colour linear_text = linear(style.colour);
    for (const Shaped_Line &line : arrangement.lines) {
        const long left = long(x) + line.line.x, baseline = long(y) + line.line.baseline;
        // The lines go down: from the first whose ink is all below the
        // canvas on, none can reach it; those above it are passed over.
        if (baseline - arrangement.reach_up >= long(canvas.height))
            break;
        if (baseline + arrangement.reach_down <= 0)
            continue;
        for (const Placed &placed : line.glyphs) {
            const Coverage &glyph = rendered_glyph(*placed.face, style.size, placed.glyph);
            blend_glyph(canvas, glyph, left + round_26_6(placed.x) + glyph.left,
                        baseline - round_26_6(placed.y) - glyph.top, style.colour, linear_text);
        }
    }
    return {};
}

}  // namespace lcd_text
