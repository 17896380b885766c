// A surface: the memory a canvas draws into, as every drawing operation of
// the library takes it. It describes the memory and owns nothing; a
// Canvas (canvas.hpp) owns or borrows the memory and hands its surface to
// each call.
//
// The memory always has the panel's native layout: native_height rows of
// native_width entries, `stride` entries from the start of one row to the
// next. The canvas that drawing calls see is that memory turned by
// `rotate`: width x height pixels as drawn, (0, 0) at the top left, x to
// the right and y down, so a quarter turn of a 240 x 320 native layout is
// a 320 x 240 canvas. Coordinates are unsigned 16-bit, and one worked out
// by adding or subtracting keeps its low 16 bits, so a step left of column
// 0 is 65535, off the canvas.
//
// Threads: a surface is a value; two threads may draw at once on surfaces
// whose memory does not overlap.
#ifndef LCD2INCH_SURFACE_HPP
#define LCD2INCH_SURFACE_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lcd2inch {

// How a surface's entries hold their colours (RGB565: red in bits 15-11,
// green 10-5, blue 4-0).
enum class Pixel_format : uint8_t {
    // The machine's own byte order: an entry read as uint16_t is the
    // colour (NumPy's uint16, Cairo's CAIRO_FORMAT_RGB16_565).
    rgb565,
    // High byte first in memory, the order the panel takes on the wire,
    // whatever the machine's byte order (LVGL's RGB565_SWAPPED on a
    // little-endian machine). The demo's frame buffer.
    rgb565_wire,
};

// Where a surface's diagnostic lines go: a refused shape, a picture's
// header. Each line comes whole, its "\r\n" included, in the order the
// drawing met it; with no `say`, nowhere. The library's objects never
// print: the demo's global calls hand their lines to standard output.
struct Lines {
    void (*say)(void *context, const char *line) = nullptr;
    void *context = nullptr;

    void operator()(const char *line) const
    {
        if (say)
            say(context, line);
    }
    // printf's formats; the line is made only when someone listens.
    void format(const char *format, ...) const __attribute__((format(printf, 2, 3)));
};

// The entry that holds `colour` high byte first in memory, on a machine of
// either byte order.
inline uint16_t wire_entry(uint16_t colour)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(colour >> 8),
                                    static_cast<unsigned char>(colour & 0xFF)};
    uint16_t entry;
    memcpy(&entry, bytes, sizeof entry);
    return entry;
}

// The colour a wire-ordered entry holds.
inline uint16_t wire_colour(uint16_t entry)
{
    unsigned char bytes[2];
    memcpy(bytes, &entry, sizeof bytes);
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline uint16_t entry_of(Pixel_format format, uint16_t colour)
{
    return format == Pixel_format::rgb565_wire ? wire_entry(colour) : colour;
}

inline uint16_t colour_of(Pixel_format format, uint16_t entry)
{
    return format == Pixel_format::rgb565_wire ? wire_colour(entry) : entry;
}

struct Surface {
    uint16_t *buffer = nullptr;
    uint32_t stride = 0;  // entries from one native row to the next
    uint16_t native_width = 0;
    uint16_t native_height = 0;
    uint16_t width = 0;   // the canvas, as drawn
    uint16_t height = 0;
    // 1, 2 and 3 turn the canvas (native_point says how); every other
    // value leaves it as the panel lies.
    uint16_t rotate = 0;
    Pixel_format format = Pixel_format::rgb565_wire;
    Lines lines;
};

// A canvas point in the native layout's coordinates.
struct Native_point {
    uint16_t x;
    uint16_t y;
};

// Where canvas (x, y) lies in the native layout, in unsigned 16-bit
// arithmetic: the one rule of the rotation, which every store follows.
// The native extents less one are the reference, not the canvas's size; a
// negative difference wraps, off the layout.
inline Native_point native_point(const Surface &s, uint16_t x, uint16_t y)
{
    switch (s.rotate) {
    case 1:
        return {static_cast<uint16_t>(s.native_width - 1 - y), x};
    case 2:
        return {static_cast<uint16_t>(s.native_width - 1 - x),
                static_cast<uint16_t>(s.native_height - 1 - y)};
    case 3:
        return {y, static_cast<uint16_t>(s.native_height - 1 - x)};
    default:
        return {x, y};
    }
}

// Whether a native point lies in the layout.
inline bool in_layout(const Surface &s, Native_point p)
{
    return p.x < s.native_width && p.y < s.native_height;
}

inline uint16_t *entry_at(const Surface &s, Native_point p)
{
    return s.buffer + uint32_t(p.y) * s.stride + p.x;
}

// Stores one canvas pixel. Off the canvas: dropped silently. Mapped outside
// the native layout (only a surface whose canvas is larger than its
// layout, as an oversized Image_Init makes): the line
// "exceed screen area x:%d y:%d\r\n" with the native coordinates.
inline void set_pixel(const Surface &s, uint16_t x, uint16_t y, uint16_t colour)
{
    if (x >= s.width || y >= s.height)
        return;
    const Native_point native = native_point(s, x, y);
    if (!in_layout(s, native)) {
        s.lines.format("exceed screen area x:%d y:%d\r\n", native.x, native.y);
        return;
    }
    *entry_at(s, native) = entry_of(s.format, colour);
}

// The colour at canvas (x, y); black off the canvas or the layout.
inline uint16_t pixel(const Surface &s, uint16_t x, uint16_t y)
{
    if (x >= s.width || y >= s.height)
        return 0;
    const Native_point native = native_point(s, x, y);
    if (!in_layout(s, native))
        return 0;
    return colour_of(s.format, *entry_at(s, native));
}

// Pixels x, x + 1, ... of canvas row y as the memory holds them, by the
// mapping of set_pixel: the first `direct` of them are the entries first,
// first + step, first + 2 step, ...; the rest up to `in_canvas` map off
// the layout and go through set_pixel one by one, which reports them;
// pixels past the canvas's right edge are dropped. A row off the canvas
// has in_canvas 0.
struct Row_span {
    uint16_t *first;
    int32_t step;
    uint32_t direct;
    uint32_t in_canvas;
};
Row_span row_span(const Surface &s, uint16_t x, uint16_t y, uint32_t count);

// A block of canvas pixels as the layout holds it: pixel (x + k, y + r),
// for k below `count` and r below `rows`, is the entry
// first + k * step + r * across. Only a block that lies across the native
// rows has one: under a quarter turn (a canvas row runs along a native
// column, step +-stride) neighbouring canvas rows are neighbouring entries
// (across +-1), so a native row holds one pixel of each canvas row side by
// side. first is nullptr for any other block: on a canvas that is not
// turned a quarter, or with a pixel off the canvas or off the layout.
struct Native_block {
    uint16_t *first;
    int32_t step;
    int32_t across;
};
Native_block native_block(const Surface &s, uint16_t x, uint16_t y, uint32_t count,
                          uint32_t rows);

// The row writer: `count` pixels at canvas (x, y), (x + 1, y), ..., pixel
// i of colour colour_at(i) (RGB565), with exactly the stores and lines that
// set_pixel would make for each of them in turn, the rotation and the
// bounds worked out once for the run.
template <typename Colour_at>
inline void write_run(const Surface &s, uint16_t x, uint16_t y, uint32_t count,
                      Colour_at colour_at)
{
    const Row_span span = row_span(s, x, y, count);
    uint16_t *entry = span.first;
    if (s.format == Pixel_format::rgb565_wire)
        for (uint32_t i = 0; i < span.direct; ++i, entry += span.step)
            *entry = wire_entry(colour_at(i));
    else
        for (uint32_t i = 0; i < span.direct; ++i, entry += span.step)
            *entry = colour_at(i);
    for (uint32_t i = span.direct; i < span.in_canvas; ++i)
        set_pixel(s, static_cast<uint16_t>(x + i), y, colour_at(i));
}

// The same for colours[0 .. count - 1].
inline void write_row(const Surface &s, uint16_t x, uint16_t y, const uint16_t *colours,
                      uint32_t count)
{
    write_run(s, x, y, count, [colours](uint32_t i) { return colours[i]; });
}

// Fills the canvas with `colour`: width x height entries from the start of
// the memory when its rows follow each other without a gap (capped at the
// layout's entries), else every row of the layout.
void clear(const Surface &s, uint16_t colour);

}  // namespace lcd2inch

#endif
