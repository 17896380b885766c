/*
 * Turns pushed source rows into a scaled 8-bit RGBA picture. The constructor works out both axes'
 * weights once and sizes the buffers. Each wanted row is then either copied straight out, or
 * summed across into across_row_, added by weight to the open rows in the sums_ ring, and stored
 * as 8-bit once an output row's last source row is in. next_output_ and next_opened_ only move
 * forward, so rows must come in ascending order with no wanted one left out.
 */
#include "images/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lcd_colour.h"

namespace lcd2inch::images {
namespace {

constexpr int CHANNELS = 4;
constexpr float FULL = 65535.0f;

// The weights of an area average over [start, start + length): its
// first and last pixels partly covered, those between wholly.
void area_taps(int extent, double start, double length, Taps &taps)
{
    // A span from 1.5 of length 1.5 ends at 3: first is 1, last is ceil(3) - 1 = 2, and the
    // weights are 0.5 / 1.5 and 1 / 1.5, which add to 1. Without the - 1, pixel 3 would join with
    // no coverage.
    const double end = start + length;
    const int first = std::clamp(static_cast<int>(std::floor(start)), 0, extent - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(end)) - 1, first, extent - 1);
    const auto covered = [&](int k) { return std::min(end, k + 1.0) - std::max(start, double(k)); };
    const double head = covered(first);
    taps.first.push_back(first);
    taps.count.push_back(last - first + 1);
    // Clamping can leave the first pixel outside the span; it then weighs 1 rather than zero or
    // less.
    taps.head.push_back(head > 0 ? static_cast<float>(head / length) : 1.0f);
    taps.inner.push_back(static_cast<float>(1.0 / length));
    taps.tail.push_back(static_cast<float>(covered(last) / length));
}

// The weights of a bilinear mix around `centre`, held at the edges.
void bilinear_taps(int extent, double centre, Taps &taps)
{
    // Enlarging 2 pixels to 4, output 0 has centre -0.25, held at 0, and takes pixel 0 alone;
    // output 1 has centre 0.25 and mixes pixels 0 and 1 as 0.75 and 0.25.
    const double position = std::clamp(centre, 0.0, extent - 1.0);
    const int first = std::min(static_cast<int>(std::floor(position)), extent - 1);
    const double t = position - first;
    taps.first.push_back(first);
    taps.count.push_back(t > 0 && first + 1 < extent ? 2 : 1);
    taps.head.push_back(static_cast<float>(1.0 - t));
    taps.inner.push_back(0.0f);
    taps.tail.push_back(static_cast<float>(t));
}

// The most output rows open at once: those begun (their first source row
// reached) and not yet ended (their last not yet passed).
int most_open(const Taps &down)
{
    // Two indexes sweep forward once, which relies on first and last never decreasing from one
    // output row to the next. For 2 rows enlarged to 4, the firsts are 0, 0, 0, 1 and the lasts 0,
    // 1, 1, 1, so three are open at once.
    int most = 1;
    size_t oldest = 0;
    for (size_t j = 0; j < down.first.size(); ++j) {
        while (down.last(oldest) < down.first[j])
            ++oldest;
        most = std::max(most, static_cast<int>(j - oldest + 1));
    }
    return most;
}

// A pixel in linear light, premultiplied.
inline void to_light(const uint8_t *in, float *light)
{
    const float alpha = in[3] / 255.0f;
    light[0] = Colour_to_linear(in[0]) * alpha;
    light[1] = Colour_to_linear(in[1]) * alpha;
    light[2] = Colour_to_linear(in[2]) * alpha;
    // Alpha goes on the 0 to 65535 scale, 255 becoming 65535, so that store can divide by it.
    light[3] = in[3] * (FULL / 255.0f);
}

uint16_t to_unit(float value)
{
    return static_cast<uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

bool whole(double v)
{
    return v == std::floor(v);
}

}  // namespace

Taps make_taps(int source_extent, double crop_start, double crop_length, int output_extent)
{
    Taps taps;
    const double step = crop_length / output_extent;
    for (int i = 0; i < output_extent; ++i) {
        if (step >= 1.0)
            area_taps(source_extent, crop_start + i * step, step, taps);
        else
            bilinear_taps(source_extent, crop_start + (i + 0.5) * step - 0.5, taps);
    }
    return taps;
}

bool copies_pixels(const Area &crop, Size output)
{
    return whole(crop.x) && whole(crop.y) && crop.width == output.width && crop.height == output.height;
}

Resampler::Resampler(Size source, const Area &crop, Size output)
    : output_(output),
      across_(make_taps(source.width, crop.x, crop.width, output.width)),
      down_(make_taps(source.height, crop.y, crop.height, output.height))
{
    first_column_ = across_.first.front();
    copies_ = copies_pixels(crop, output);
    if (!copies_) {
        ring_rows_ = most_open(down_);
        across_row_.assign(size_t(output.width) * CHANNELS, 0.0f);
        sums_.assign(size_t(ring_rows_) * size_t(output.width) * CHANNELS, 0.0f);
    }
    pixels_.assign(size_t(output.width) * size_t(output.height) * CHANNELS, 0);
}

bool Resampler::wants_row(int y) const
{
    // complete() is tested first: once every row is made, next_output_ would index past the end of
    // down_.first.
    if (complete() || y < down_.first[size_t(next_output_)])
        return false;
    return true;
}

void Resampler::push_row(int y, const uint8_t *rgba)
{
    if (!wants_row(y))
        return;
    if (copies_) {
        // In a copy each wanted source row makes exactly one output row, so the target is
        // next_output_, not y.
        memcpy(pixels_.data() + size_t(next_output_) * size_t(output_.width) * CHANNELS,
               rgba + size_t(first_column_) * CHANNELS, size_t(output_.width) * CHANNELS);
        ++next_output_;
        return;
    }
    resample_across(rgba);
    add_to_open_rows(y);
    emit_rows_ending_at(y);
}

// Each output pixel's source pixels taken into light as it sums them: an
// area's pixels belong to one output pixel (its edges to two), a bilinear
// mix's two to a few.
void Resampler::resample_across(const uint8_t *rgba)
{
    float *row = across_row_.data();
    for (size_t i = 0; i < size_t(output_.width); ++i, row += CHANNELS) {
        const uint8_t *source = rgba + size_t(across_.first[i]) * CHANNELS;
        float sum[CHANNELS] = {0, 0, 0, 0};
        for (int k = 0; k < across_.count[i]; ++k, source += CHANNELS) {
            float light[CHANNELS];
            to_light(source, light);
            const float weight = across_.weight(i, k);
            for (int c = 0; c < CHANNELS; ++c)
                sum[c] += weight * light[c];
        }
        for (int c = 0; c < CHANNELS; ++c)
            row[c] = sum[c];
    }
}

float *Resampler::sums_of(int output_row)
{
    // Row j reuses the slot of row j - ring_rows_, which has been emitted by the time j opens.
    return sums_.data() + size_t(output_row % ring_rows_) * size_t(output_.width) * CHANNELS;
}

// Source row y into every output row whose span holds it; a row is
// cleared as it begins.
void Resampler::add_to_open_rows(int y)
{
    const size_t row_floats = size_t(output_.width) * CHANNELS;
    // A loop, since several output rows may begin at the same source row when enlarging.
    while (next_opened_ < output_.height && down_.first[size_t(next_opened_)] <= y) {
        std::fill_n(sums_of(next_opened_), row_floats, 0.0f);
        ++next_opened_;
    }
    for (int j = next_output_; j < next_opened_; ++j) {
        const int k = y - down_.first[size_t(j)];
        // Past the span's end, weight() would still return the inner weight, so the row is
        // skipped.
        if (k >= down_.count[size_t(j)])
            continue;
        const float weight = down_.weight(size_t(j), k);
        float *sums = sums_of(j);
        for (size_t n = 0; n < row_floats; ++n)
            sums[n] += weight * across_row_[n];
    }
}

void Resampler::emit_rows_ending_at(int y)
{
    const size_t row_pixels = size_t(output_.width);
    while (next_output_ < next_opened_ && down_.last(size_t(next_output_)) <= y) {
        const float *sums = sums_of(next_output_);
        uint8_t *out = pixels_.data() + size_t(next_output_) * row_pixels * CHANNELS;
        for (size_t i = 0; i < row_pixels; ++i)
            store(out + i * CHANNELS, sums + i * CHANNELS);
        ++next_output_;
    }
}

// Premultiplied linear light back to straight 8-bit sRGB.
void Resampler::store(uint8_t *out, const float *sum) const
{
    const uint16_t alpha = to_unit(sum[3]);
    // Rounds to the nearest of 256 levels: 32768 gives 32896 / 257 = 128.
    out[3] = static_cast<uint8_t>((alpha + 128) / 257);
    if (alpha == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // A nonzero rounded alpha means sum[3] is at least 0.5, so the division is sound. Full alpha
    // skips the scaling below, keeping small float errors in the weights out of opaque colours.
    const float straight = FULL / sum[3];
    for (int c = 0; c < 3; ++c)
        out[c] = Colour_to_srgb(to_unit(sum[c] * (alpha == 65535 ? 1.0f : straight)));
}

uint64_t Resampler::kept_bytes() const
{
    const uint64_t taps = (across_.first.size() + down_.first.size()) * (2 * sizeof(int) + 3 * sizeof(float));
    return (uint64_t(across_row_.size()) + sums_.size()) * sizeof(float) + pixels_.size() + taps;
}

}  // namespace lcd2inch::images
