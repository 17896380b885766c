// Surfaces: the rotation's runs and blocks, the clear, and the lines.
#include "lcd2inch/surface.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace lcd2inch {

void Lines::format(const char *format, ...) const
{
    if (!say)
        return;
    // Most lines fit the stack; a path or a caption may not.
    char small[256];
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (size_t(length) < sizeof small) {
        va_end(again);
        say(context, small);
        return;
    }
    std::string large(size_t(length) + 1, '\0');
    vsnprintf(&large[0], large.size(), format, again);
    va_end(again);
    say(context, large.c_str());
}

Row_span row_span(const Surface &s, uint16_t x, uint16_t y, uint32_t count)
{
    Row_span span = {nullptr, 0, 0, 0};
    if (x >= s.width || y >= s.height)
        return span;
    span.in_canvas = std::min<uint32_t>(count, uint32_t(s.width) - x);

    const Native_point first = native_point(s, x, y);
    if (!in_layout(s, first))
        return span;  // the whole run is off the layout

    // Each rotation moves one native coordinate by one from a canvas pixel
    // to the next; the difference is taken in 16 bits, so that a step off
    // the layout's edge (0 - 1 = 65535) still reads as -1.
    const Native_point next = native_point(s, static_cast<uint16_t>(x + 1), y);
    const int dx = static_cast<int16_t>(static_cast<uint16_t>(next.x - first.x));
    const int dy = static_cast<int16_t>(static_cast<uint16_t>(next.y - first.y));
    uint32_t on_layout;  // pixels from the first to the layout's edge
    if (dx > 0)
        on_layout = s.native_width - first.x;
    else if (dx < 0)
        on_layout = first.x + 1u;
    else if (dy > 0)
        on_layout = s.native_height - first.y;
    else
        on_layout = first.y + 1u;

    span.first = entry_at(s, first);
    span.step = dy * int32_t(s.stride) + dx;
    span.direct = std::min(span.in_canvas, on_layout);
    return span;
}

Native_block native_block(const Surface &s, uint16_t x, uint16_t y, uint32_t count, uint32_t rows)
{
    const Native_block none = {nullptr, 0, 0};
    if (count == 0 || rows < 2 || y + (rows - 1) > UINT16_MAX)
        return none;
    const uint16_t last_y = static_cast<uint16_t>(y + (rows - 1));
    const Row_span top = row_span(s, x, y, count), bottom = row_span(s, x, last_y, count);
    const int32_t stride = int32_t(s.stride);
    if (top.direct != count || bottom.direct != count || top.step != bottom.step ||
        (top.step != stride && top.step != -stride))
        return none;
    // Each canvas row moves the rows' first entries by the same amount, by
    // the one rule of the rotation; both ends on the layout, one apart a
    // row, leave every row between them on it too.
    const int32_t across = static_cast<int32_t>(bottom.first - top.first) / int32_t(rows - 1);
    if ((across != 1 && across != -1) || bottom.first - top.first != across * int32_t(rows - 1))
        return none;
    return {top.first, top.step, across};
}

namespace {

// Blocks of a fixed length: GCC at -O2 stores those a vector register at a
// time, while a loop whose count is known only at run time stays at one
// entry a store (ci/check-clear.sh looks at what each target gets).
void fill_entries(uint16_t *out, uint32_t entries, uint16_t entry)
{
    constexpr uint32_t BLOCK = 32;  // 64 bytes, one cache line
    for (uint32_t block = entries / BLOCK; block > 0; --block, out += BLOCK)
        for (uint32_t i = 0; i < BLOCK; ++i)
            out[i] = entry;
    for (uint32_t i = 0; i < entries % BLOCK; ++i)
        out[i] = entry;
}

}  // namespace

// A canvas registered larger than its layout is cleared only as far as the
// layout goes, as set_pixel also never stores past it.
void clear(const Surface &s, uint16_t colour)
{
    const uint16_t entry = entry_of(s.format, colour);
    const uint32_t layout_entries = uint32_t(s.native_width) * s.native_height;
    if (s.stride == s.native_width) {
        fill_entries(s.buffer, std::min(uint32_t(s.width) * s.height, layout_entries), entry);
        return;
    }
    for (uint32_t y = 0; y < s.native_height; ++y)
        fill_entries(s.buffer + y * s.stride, s.native_width, entry);
}

}  // namespace lcd2inch
