// A picture shown one to one and opaque (a JPEG, or a PNG with neither
// alpha nor transparency): each row turned into the panel's colours as it
// arrives, while the decoder's row is still in the cache, dithered by the
// canvas positions it will be drawn at, and kept until the whole picture
// is decoded, already as the canvas's entries; drawing then only moves
// them.
#ifndef LCD2INCH_IMAGES_PANEL_COLOURS_H
#define LCD2INCH_IMAGES_PANEL_COLOURS_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "images/geometry.h"
#include "images/resample.h"
#include "lcd2inch/surface.hpp"

namespace lcd2inch::images {

class Panel_colours : public Row_sink {
public:
    // The stored rectangle of `size` pixels from (crop_x, crop_y) of the
    // decoded picture, shown on `canvas` as `layout` says under
    // `orientation`; the entries are kept in the canvas's own format.
    Panel_colours(const Surface &canvas, const Layout &layout, Orientation orientation, Size size, int crop_x, int crop_y,
                  bool dither);

    bool wants_row(int y) const override;
    void push_row(int y, const uint8_t *rgba) override;
    uint64_t kept_bytes() const override { return entry_count_ * sizeof entries_[0]; }
    // Undithered, a row's colours are its entries, truncation giving them
    // back as they are.
    bool takes_colours() const override { return !dither_; }
    void push_colours(int y, const uint16_t *colours) override;

    // Onto the canvas, through its rotation.
    void draw() const;

private:
    // Canvas rows written together: 64 bytes of native row each time.
    static constexpr int BLOCK_ROWS = 32;
    const uint16_t *row_start(int v, ptrdiff_t &step) const;

    const Surface &canvas_;
    const Layout &layout_;
    Orientation orientation_;
    Size size_;  // stored orientation
    int crop_x_;
    int crop_y_;
    bool dither_;
    // As the canvas holds them, in stored order; every one is
    // written by a row before it is drawn.
    std::unique_ptr<uint16_t[]> entries_;
    size_t entry_count_;
};

}  // namespace lcd2inch::images

#endif
