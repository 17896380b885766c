// Scaling in linear light, as rows arrive: each source row is turned into
// linear, premultiplied light and resampled across, then the rows are
// combined down into output rows, keeping only the source rows that one
// output row needs.
//
// Output pixel i of an axis covers the source span [c + i f, c + (i + 1) f)
// of the crop [c, c + f n) (f source pixels an output pixel). Where f >= 1
// the output is that span's area average; where f < 1 (enlarging) it is
// the bilinear mix of the two source pixels around the span's centre,
// c + (i + 1/2) f - 1/2, held at the picture's edges. A crop of whole
// pixels at f = 1 each way is copied: every output pixel is its source
// pixel, exactly, and no light is worked out.
//
// The output is 8-bit sRGB with straight (not premultiplied) alpha, the
// form the drawing takes. What the resampler keeps is bounded by its
// output, whatever the source's size: an axis's weights are three a
// pixel of output (an area's inner pixels weigh alike), a source row is
// taken into light pixel by pixel as the sums need it, and the output rows
// being summed are all it holds besides its output.
#ifndef LCD2INCH_IMAGES_RESAMPLE_H
#define LCD2INCH_IMAGES_RESAMPLE_H

#include <cstdint>
#include <vector>

#include "images/geometry.h"

namespace lcd2inch::images {

// One axis's weights: output i takes `count[i]` source pixels from
// `first[i]`, the first weighing `head[i]`, the last `tail[i]` and those
// between `inner[i]` (one pixel: head[i]).
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> head;
    std::vector<float> inner;
    std::vector<float> tail;

    float weight(size_t i, int k) const
    {
        return k == 0 ? head[i] : k == count[i] - 1 ? tail[i] : inner[i];
    }
    int last(size_t i) const { return first[i] + count[i] - 1; }
};

Taps make_taps(int source_extent, double crop_start, double crop_length, int output_extent);

// Where a decoder puts its rows.
class Row_sink {
public:
    virtual ~Row_sink() = default;
    // Whether source row y is used at all: a decoder may skip converting
    // the others.
    virtual bool wants_row(int y) const = 0;
    // Source row y as 8-bit sRGB RGBA, rows in order from 0.
    virtual void push_row(int y, const uint8_t *rgba) = 0;
    // The bytes kept for the rows, for the memory bound.
    virtual uint64_t kept_bytes() const = 0;
    // Whether the sink takes opaque rows as RGB565 colours too (push_colours):
    // a decoder whose pixels are RGB565 already then need not widen them
    // for the sink to truncate them again.
    virtual bool takes_colours() const { return false; }
    // Source row y as RGB565, opaque; only where takes_colours().
    virtual void push_colours(int y, const uint16_t *colours)
    {
        (void)y, (void)colours;
    }
};

// Whether `crop` into `output` pixels is a copy: whole pixels, one to one.
bool copies_pixels(const Area &crop, Size output);

class Resampler : public Row_sink {
public:
    // `crop` of a `source` picture (its decoded size) into `output` pixels.
    Resampler(Size source, const Area &crop, Size output);

    bool wants_row(int y) const override;
    void push_row(int y, const uint8_t *rgba) override;

    // Whether every output row is made.
    bool complete() const { return next_output_ == output_.height; }

    Size size() const { return output_; }
    // RGBA, output_.width a row.
    const std::vector<uint8_t> &pixels() const { return pixels_; }
    // Whether the output is the source's own pixels (a copy).
    bool copies() const { return copies_; }

    // The source rows in flight and the output.
    uint64_t kept_bytes() const override;

private:
    void resample_across(const uint8_t *rgba);
    void add_to_open_rows(int y);
    void emit_rows_ending_at(int y);
    float *sums_of(int output_row);
    void store(uint8_t *out, const float *sum) const;

    Size output_;
    Taps across_;
    Taps down_;
    int first_column_ = 0;  // the source columns used
    std::vector<float> across_row_;  // one source row resampled across, linear premultiplied
    // A ring of output rows being summed: as many as can be open at once.
    std::vector<float> sums_;
    int ring_rows_ = 0;
    int next_output_ = 0;  // the first output row not yet made
    int next_opened_ = 0;  // the first output row not yet begun
    std::vector<uint8_t> pixels_;
    bool copies_ = false;
};

}  // namespace lcd2inch::images

#endif
