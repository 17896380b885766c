#include "images/panel_colours.h"

#include <algorithm>
#include <cstddef>

#include "images/dither.h"

namespace lcd2inch::images {
namespace {

constexpr int CHANNELS = 4;

// The canvas position of stored pixel (x, y).
void canvas_point(const Layout &layout, Orientation orientation, Size stored, int x, int y,
                  unsigned &cx, unsigned &cy)
{
    int u, v;
    upright_point(orientation, stored, x, y, u, v);
    cx = unsigned(layout.x + u);
    cy = unsigned(layout.y + v);
}

// The canvas's own entries: high byte first, or the machine's order, where
// an entry is the colour itself.
Row_output output_for(const Surface &canvas)
{
    return canvas.format == Pixel_format::rgb565_wire ? Row_output::entries : Row_output::colours;
}

}  // namespace

Panel_colours::Panel_colours(const Surface &canvas, const Layout &layout, Orientation orientation,
                             Size size, int crop_x, int crop_y, bool dither)
    : canvas_(canvas),
      layout_(layout),
      orientation_(orientation),
      size_(size),
      crop_x_(crop_x),
      crop_y_(crop_y),
      dither_(dither),
      entries_(new uint16_t[size_t(size.width) * size_t(size.height)]),
      entry_count_(size_t(size.width) * size_t(size.height))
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
    uint16_t *out = entries_.get() + size_t(row) * size_t(size_.width);
    if (!dither_) {
        convert_row(first, CHANNELS, truncated_form(), size_t(size_.width), out, output_for(canvas_));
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
    convert_row(first, CHANNELS, dithered_form(phases), size_t(size_.width), out, output_for(canvas_));
}

void Panel_colours::push_colours(int y, const uint16_t *colours)
{
    if (!wants_row(y))
        return;
    const uint16_t *first = colours + crop_x_;
    uint16_t *out = entries_.get() + size_t(y - crop_y_) * size_t(size_.width);
    if (canvas_.format == Pixel_format::rgb565_wire)
        for (int i = 0; i < size_.width; ++i)
            out[i] = wire_entry(first[i]);
    else
        std::copy(first, first + size_.width, out);
}

namespace {

// A canvas row's entries, `step` apart in the store, moved to canvas
// (x, y) as the row writer would store their colours: those that map off
// the layout through set_pixel, which reports them.
void write_entries(const Surface &s, uint16_t x, uint16_t y, uint32_t count, const uint16_t *first, ptrdiff_t step)
{
    const Row_span span = row_span(s, x, y, count);
    uint16_t *out = span.first;
    for (uint32_t i = 0; i < span.direct; ++i, out += span.step)
        *out = first[ptrdiff_t(i) * step];
    for (uint32_t i = span.direct; i < span.in_canvas; ++i)
        set_pixel(s, static_cast<uint16_t>(x + i), y, colour_of(s.format, first[ptrdiff_t(i) * step]));
}

#if LCD_IMAGES_VECTOR
constexpr int TILE = int(lanes::COUNT);

// Pixels k to k + 7 of eight canvas rows, each row's run side by side in
// the store (backwards where Backwards), into native rows k to k + 7,
// each taking the eight rows' entries side by side in one store (right
// to left where Leftwards).
template <bool Backwards, bool Leftwards>
inline __attribute__((always_inline)) void move_tile(const uint16_t *const rows[TILE], int k, uint16_t *first,
                                                     int32_t step)
{
    lanes::U16 runs[TILE], columns[TILE];
#pragma GCC unroll 8
    for (int m = 0; m < TILE; ++m)
        runs[m] = Backwards ? lanes::reversed(lanes::load<lanes::U16>(rows[m] - k - (TILE - 1)))
                            : lanes::load<lanes::U16>(rows[m] + k);
    lanes::transpose(runs, columns);
#pragma GCC unroll 8
    for (int j = 0; j < TILE; ++j) {
        uint16_t *out = first + ptrdiff_t(k + j) * step;
        if (Leftwards)
            lanes::store(out - (TILE - 1), lanes::reversed(columns[j]));
        else
            lanes::store(out, columns[j]);
    }
}

// Eight canvas rows of `width` pixels as tiles, the last from width - 8
// (what it shares with the one before is stored again, the same entries).
template <bool Backwards, bool Leftwards>
void move_tiles(const uint16_t *const rows_given[TILE], int width, uint16_t *first, int32_t step)
{
    // Copied where no store of entries can reach them, so that they stay
    // in registers.
    const uint16_t *rows[TILE];
    std::copy(rows_given, rows_given + TILE, rows);
    int k = 0;
    for (; k + TILE <= width; k += TILE)
        move_tile<Backwards, Leftwards>(rows, k, first, step);
    if (k < width)
        move_tile<Backwards, Leftwards>(rows, width - TILE, first, step);
}

// Where a block's canvas rows run along the stored rows (store step +-1),
// its whole tiles of eight rows; the rows done.
int move_tile_rows(const uint16_t *const rows[], int count, ptrdiff_t step, int width,
                   const Native_block &block)
{
    if ((step != 1 && step != -1) || width < TILE)
        return 0;
    auto move = step == 1 ? (block.across == 1 ? move_tiles<false, false> : move_tiles<false, true>)
                          : (block.across == 1 ? move_tiles<true, false> : move_tiles<true, true>);
    int r = 0;
    for (; r + TILE <= count; r += TILE)
        move(rows + r, width, block.first + ptrdiff_t(r) * block.across, block.step);
    return r;
}
#endif

}  // namespace

// Under a quarter turn a canvas row runs down a native column: a block of
// canvas rows is written a native row at a time, each the block's pixels
// of one canvas column side by side, so that every store lands next to
// the last; eight rows by eight columns at a time turned in vector
// registers where there are any.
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
        const Native_block block = native_block(canvas_, x, y, uint32_t(width), uint32_t(rows));
        if (block.first == nullptr) {
            for (int r = 0; r < rows; ++r)
                write_entries(canvas_, x, static_cast<uint16_t>(y + r), uint32_t(width), firsts[r], step);
            continue;
        }
        int r = 0;
#if LCD_IMAGES_VECTOR
        r = move_tile_rows(firsts, rows, step, width, block);
#endif
        for (int k = 0; k < width && r < rows; ++k) {
            uint16_t *out = block.first + ptrdiff_t(k) * block.step + ptrdiff_t(r) * block.across;
            const ptrdiff_t from = ptrdiff_t(k) * step;
            for (int m = r; m < rows; ++m, out += block.across)
                *out = firsts[m][from];
        }
    }
}

// The entry drawn at upright (0, v), and the step to the next along the
// canvas row.
const uint16_t *Panel_colours::row_start(int v, ptrdiff_t &step) const
{
    int x0, y0, x1, y1;
    stored_point(orientation_, size_, 0, v, x0, y0);
    stored_point(orientation_, size_, 1, v, x1, y1);
    step = ptrdiff_t(y1 - y0) * size_.width + (x1 - x0);
    return entries_.get() + size_t(y0) * size_t(size_.width) + size_t(x0);
}

}  // namespace lcd2inch::images
