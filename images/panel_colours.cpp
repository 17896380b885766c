#include "images/panel_colours.h"

#include <algorithm>
#include <cstddef>

#include "images/dither.h"
#include "lcd_gui.h"

namespace lcd2inch::images {
namespace {

constexpr int CHANNELS = 4;

// The canvas position of stored pixel (x, y), the inverse of stored_point.
void canvas_point(const Layout &layout, Orientation orientation, Size stored, int x, int y,
                  unsigned &cx, unsigned &cy)
{
    if (orientation.mirror_x)
        x = stored.width - 1 - x;
    if (orientation.mirror_y)
        y = stored.height - 1 - y;
    cx = unsigned(layout.x + (orientation.transposed ? y : x));
    cy = unsigned(layout.y + (orientation.transposed ? x : y));
}

}  // namespace

Panel_colours::Panel_colours(const Layout &layout, Orientation orientation, Size size, int crop_x,
                             int crop_y, bool dither)
    : layout_(layout),
      orientation_(orientation),
      size_(size),
      crop_x_(crop_x),
      crop_y_(crop_y),
      dither_(dither),
      colours_(size_t(size.width) * size_t(size.height))
{
}

bool Panel_colours::wants_row(int y) const
{
    return y >= crop_y_ && y - crop_y_ < size_.height;
}

void Panel_colours::push_row(int y, const uint8_t *rgba)
{
    if (!wants_row(y))
        return;
    const int row = y - crop_y_;
    const uint8_t *first = rgba + size_t(crop_x_) * CHANNELS;
    uint16_t *out = colours_.data() + size_t(row) * size_t(size_.width);
    if (!dither_) {
        truncated_row(first, CHANNELS, size_t(size_.width), out);
        return;
    }
    // Along a stored row the canvas position moves by one pixel, across or
    // down: its thresholds repeat as a canvas row's do.
    Dither_phases phases{};
    for (size_t i = 0; i < BAYER_SIZE; ++i) {
        unsigned cx, cy;
        canvas_point(layout_, orientation_, size_, int(i), row, cx, cy);
        phases[i] = DITHER_THRESHOLDS[cy & (BAYER_SIZE - 1)][cx & (BAYER_SIZE - 1)];
    }
    dithered_row(first, CHANNELS, phases, size_t(size_.width), out);
}

// Under a quarter turn a canvas row runs down a native column: a block of
// canvas rows is written a native row at a time, each the block's pixels
// of one canvas column side by side, so that every store lands next to
// the last.
void Panel_colours::draw() const
{
    const int width = layout_.size.width;
    ptrdiff_t step = 0;
    const uint16_t *firsts[BLOCK_ROWS];
    for (int v0 = 0; v0 < layout_.size.height; v0 += BLOCK_ROWS) {
        const int rows = std::min(BLOCK_ROWS, layout_.size.height - v0);
        for (int r = 0; r < rows; ++r)
            firsts[r] = row_start(v0 + r, step);
        const uint16_t x = static_cast<uint16_t>(layout_.x), y = static_cast<uint16_t>(layout_.y + v0);
        const Gui_Native_Block block = Gui_native_block(x, y, uint32_t(width), uint32_t(rows));
        if (block.first == nullptr) {
            for (int r = 0; r < rows; ++r) {
                const uint16_t *first = firsts[r];
                Gui_write_run(x, static_cast<uint16_t>(y + r), uint32_t(width),
                              [first, step](uint32_t i) { return first[ptrdiff_t(i) * step]; });
            }
            continue;
        }
        for (int k = 0; k < width; ++k) {
            uint16_t *out = block.first + ptrdiff_t(k) * block.step;
            const ptrdiff_t from = ptrdiff_t(k) * step;
            for (int r = 0; r < rows; ++r, out += block.across)
                *out = Gui_buffer_entry(firsts[r][from]);
        }
    }
}

// The colour drawn at upright (0, v), and the step to the next along the
// canvas row.
const uint16_t *Panel_colours::row_start(int v, ptrdiff_t &step) const
{
    int x0, y0, x1, y1;
    stored_point(orientation_, size_, 0, v, x0, y0);
    stored_point(orientation_, size_, 1, v, x1, y1);
    step = ptrdiff_t(y1 - y0) * size_.width + (x1 - x0);
    return colours_.data() + size_t(y0) * size_t(size_.width) + size_t(x0);
}

}  // namespace lcd2inch::images
