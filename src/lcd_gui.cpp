// The frame buffer and its rotated canvas.
#include "lcd_gui.h"
#include "lcd_lines.h"

#include <algorithm>
#include <cstdio>

Image_Info Image = {nullptr, 0, 0, 0, 0};

void Image_Init(uint16_t *buffer, uint16_t width, uint16_t height, uint16_t rotate,
                uint16_t aux)
{
    Image.buffer = buffer;
    Image.width = width;
    Image.height = height;
    Image.rotate = rotate;
    Image.aux = aux;
    if (rotate == 1 || rotate == 3) {
        Image.width = height;
        Image.height = width;
    }
    Lcd_linef("img w*h-%d*%d \r\n", Image.width, Image.height);
}

Gui_Row_Span Gui_row_span(uint16_t x, uint16_t y, uint32_t count)
{
    Gui_Row_Span span = {nullptr, 0, 0, 0};
    if (x >= Image.width || y >= Image.height)
        return span;
    span.in_canvas = std::min<uint32_t>(count, uint32_t(Image.width) - x);

    const Gui_Native first = Gui_native_point(x, y);
    if (first.x >= NATIVE_WIDTH || first.y >= NATIVE_HEIGHT)
        return span;  // the whole run is off the panel

    // Each rotation moves one native coordinate by one from a canvas pixel
    // to the next; the difference is taken in 16 bits, so that a step off
    // the panel's edge (0 - 1 = 65535) still reads as -1.
    const Gui_Native next = Gui_native_point(static_cast<uint16_t>(x + 1), y);
    const int dx = static_cast<int16_t>(static_cast<uint16_t>(next.x - first.x));
    const int dy = static_cast<int16_t>(static_cast<uint16_t>(next.y - first.y));
    uint32_t on_panel;  // pixels from the first to the panel's edge
    if (dx > 0)
        on_panel = NATIVE_WIDTH - first.x;
    else if (dx < 0)
        on_panel = first.x + 1u;
    else if (dy > 0)
        on_panel = NATIVE_HEIGHT - first.y;
    else
        on_panel = first.y + 1u;

    span.first = Image.buffer + uint32_t(first.y) * NATIVE_WIDTH + first.x;
    span.step = dy * NATIVE_WIDTH + dx;
    span.direct = std::min(span.in_canvas, on_panel);
    return span;
}

Gui_Native_Block Gui_native_block(uint16_t x, uint16_t y, uint32_t count, uint32_t rows)
{
    const Gui_Native_Block none = {nullptr, 0, 0};
    if (count == 0 || rows < 2 || y + (rows - 1) > UINT16_MAX)
        return none;
    const uint16_t last_y = static_cast<uint16_t>(y + (rows - 1));
    const Gui_Row_Span top = Gui_row_span(x, y, count), bottom = Gui_row_span(x, last_y, count);
    if (top.direct != count || bottom.direct != count || top.step != bottom.step ||
        (top.step != NATIVE_WIDTH && top.step != -int32_t(NATIVE_WIDTH)))
        return none;
    // Each canvas row moves the rows' first entries by the same amount, by
    // the one rule of the rotation; both ends on the panel, one apart a
    // row, leave every row between them on it too.
    const int32_t across = static_cast<int32_t>(bottom.first - top.first) / int32_t(rows - 1);
    if ((across != 1 && across != -1) || bottom.first - top.first != across * int32_t(rows - 1))
        return none;
    return {top.first, top.step, across};
}

// The buffer holds the panel's 240 x 320 entries whatever the registration
// says, so a canvas registered larger than the panel is cleared only as far
// as the buffer goes, as Gui_set_pix also never stores past it.
void Gui_Clear(uint16_t colour)
{
    uint32_t entries = uint32_t(Image.width) * Image.height;
    if (entries > FRAME_ENTRIES)
        entries = FRAME_ENTRIES;
    const uint16_t entry = Gui_buffer_entry(colour);

    // Blocks of a fixed length: GCC at -O2 stores those a vector register
    // at a time, while a loop whose count is known only at run time stays
    // at one entry a store (ci/check-clear.sh looks at what each target
    // gets).
    constexpr uint32_t BLOCK = 32;  // 64 bytes, one cache line
    uint16_t *out = Image.buffer;
    for (uint32_t block = entries / BLOCK; block > 0; --block, out += BLOCK)
        for (uint32_t i = 0; i < BLOCK; ++i)
            out[i] = entry;
    for (uint32_t i = 0; i < entries % BLOCK; ++i)
        out[i] = entry;
}
