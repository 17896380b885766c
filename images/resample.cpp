/*
 * Scales a cropped picture while its rows are still being decoded. The constructor works out both
 * axes' weights once; push_row then mixes a source row across into a ring slot, and
 * emit_rows_up_to combines slots down into the output rows whose last source row has arrived.
 * next_output_ ties the steps together, naming the output row still waited for, and wants_row
 * judges source rows by it. Rows must come in ascending order, because a slot is reused
 * down_.stride rows later.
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

// The weights of an area average over [start, start + length).
void area_taps(int extent, double start, double length, std::vector<std::pair<int, float>> &taps)
{
    const double end = start + length;
    const int first = std::clamp(static_cast<int>(std::floor(start)), 0, extent - 1);
    // The end is exclusive: a span ending at 4.0 stops at pixel 3. From 1.5 with length 2, pixels
    // 1, 2 and 3 are covered by 0.5, 1 and 0.5, giving weights 0.25, 0.5 and 0.25.
    const int last = std::clamp(static_cast<int>(std::ceil(end)) - 1, first, extent - 1);
    for (int k = first; k <= last; ++k) {
        const double covered = std::min(end, k + 1.0) - std::max(start, double(k));
        if (covered > 0)
            taps.push_back({k, static_cast<float>(covered / length)});
    }
    // make_taps reads front() of the list, so at least one tap must exist even if no pixel was
    // covered.
    if (taps.empty())
        taps.push_back({first, 1.0f});
}

// The weights of a bilinear mix around `centre`, held at the edges.
void bilinear_taps(int extent, double centre, std::vector<std::pair<int, float>> &taps)
{
    const double position = std::clamp(centre, 0.0, extent - 1.0);
    const int first = std::min(static_cast<int>(std::floor(position)), extent - 1);
    const double t = position - first;
    taps.push_back({first, static_cast<float>(1.0 - t)});
    // A position exactly on a pixel, or held at the last one, needs no neighbour and keeps a
    // single tap.
    if (t > 0 && first + 1 < extent)
        taps.push_back({first + 1, static_cast<float>(t)});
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
    std::vector<std::vector<std::pair<int, float>>> all(static_cast<size_t>(output_extent));
    for (int i = 0; i < output_extent; ++i) {
        // A step of exactly 1 takes the area branch. Enlarging twofold from 0, output 0 is centred
        // at -0.25 and held at pixel 0; output 1, at 0.25, mixes pixels 0 and 1 by 0.75 and 0.25.
        if (step >= 1.0)
            area_taps(source_extent, crop_start + i * step, step, all[size_t(i)]);
        else
            bilinear_taps(source_extent, crop_start + (i + 0.5) * step - 0.5, all[size_t(i)]);
        taps.stride = std::max(taps.stride, static_cast<int>(all[size_t(i)].size()));
    }
    // Shorter lists leave zeros at the end of their stride; count says where the real weights
    // stop.
    taps.weights.assign(size_t(output_extent) * size_t(taps.stride), 0.0f);
    for (int i = 0; i < output_extent; ++i) {
        const auto &list = all[size_t(i)];
        taps.first.push_back(list.front().first);
        taps.count.push_back(static_cast<int>(list.size()));
        for (size_t k = 0; k < list.size(); ++k)
            taps.weights[size_t(i) * size_t(taps.stride) + k] = list[k].second;
    }
    return taps;
}

bool copies_pixels(const Area &crop, Size output)
{
    return whole(crop.x) && whole(crop.y) && crop.width == output.width && crop.height == output.height;
}

Resampler::Resampler(Size source, const Area &crop, Size output)
    : source_(source),
      output_(output),
      across_(make_taps(source.width, crop.x, crop.width, output.width)),
      down_(make_taps(source.height, crop.y, crop.height, output.height))
{
    first_column_ = across_.first.front();
    // Counts can differ between outputs, so the last column used is searched for rather than taken
    // from the final output.
    for (int i = 0; i < output.width; ++i)
        last_column_ = std::max(last_column_, across_.first[size_t(i)] + across_.count[size_t(i)] - 1);
    copies_ = copies_pixels(crop, output);
    if (!copies_) {
        line_.assign(size_t(last_column_ - first_column_ + 1) * CHANNELS, 0.0f);
        rows_.assign(size_t(down_.stride) * size_t(output.width) * CHANNELS, 0.0f);
    }
    pixels_.assign(size_t(output.width) * size_t(output.height) * CHANNELS, 0);
}

bool Resampler::wants_row(int y) const
{
    // complete() is tested first: once the output is full, next_output_ would index past the end
    // of down_.first.
    if (complete() || y < down_.first[size_t(next_output_)])
        return false;
    return true;
}

void Resampler::push_row(int y, const uint8_t *rgba)
{
    if (!wants_row(y))
        return;
    if (copies_) {
        memcpy(pixels_.data() + size_t(next_output_) * size_t(output_.width) * CHANNELS,
               rgba + size_t(first_column_) * CHANNELS, size_t(output_.width) * CHANNELS);
        ++next_output_;
        return;
    }
    // Into linear light, premultiplied, the columns that are used.
    float *line = line_.data();
    for (int x = first_column_; x <= last_column_; ++x, line += CHANNELS) {
        const uint8_t *in = rgba + size_t(x) * CHANNELS;
        const float alpha = in[3] / 255.0f;
        // Weighting colour by alpha keeps the hidden colour of transparent pixels out of the
        // averages.
        line[0] = Colour_to_linear(in[0]) * alpha;
        line[1] = Colour_to_linear(in[1]) * alpha;
        line[2] = Colour_to_linear(in[2]) * alpha;
        line[3] = in[3] * (FULL / 255.0f);
    }
    // Across, into its slot of the ring.
    float *row = rows_.data() + size_t(y % down_.stride) * size_t(output_.width) * CHANNELS;
    for (int i = 0; i < output_.width; ++i) {
        const float *weights = across_.weights.data() + size_t(i) * size_t(across_.stride);
        // line_ begins at first_column_, not at source column 0.
        const float *source = line_.data() + size_t(across_.first[size_t(i)] - first_column_) * CHANNELS;
        float sum[CHANNELS] = {0, 0, 0, 0};
        for (int k = 0; k < across_.count[size_t(i)]; ++k)
            for (int c = 0; c < CHANNELS; ++c)
                sum[c] += weights[k] * source[k * CHANNELS + c];
        for (int c = 0; c < CHANNELS; ++c)
            row[i * CHANNELS + c] = sum[c];
    }
    emit_rows_up_to(y);
}

void Resampler::emit_rows_up_to(int y)
{
    const size_t row_floats = size_t(output_.width) * CHANNELS;
    // When enlarging, one source row can finish several output rows.
    while (next_output_ < output_.height) {
        const size_t j = size_t(next_output_);
        const int first = down_.first[j], count = down_.count[j];
        if (first + count - 1 > y)
            return;
        const float *weights = down_.weights.data() + j * size_t(down_.stride);
        uint8_t *out = pixels_.data() + j * row_floats;
        for (int i = 0; i < output_.width; ++i) {
            float sum[CHANNELS] = {0, 0, 0, 0};
            for (int k = 0; k < count; ++k) {
                // With a stride of 3, rows 5, 6 and 7 sit in slots 2, 0 and 1. No output needs
                // more than stride rows, so they never share a slot.
                const float *source = rows_.data() + size_t((first + k) % down_.stride) * row_floats +
                                      size_t(i) * CHANNELS;
                for (int c = 0; c < CHANNELS; ++c)
                    sum[c] += weights[k] * source[c];
            }
            store(out + size_t(i) * CHANNELS, sum);
        }
        ++next_output_;
    }
}

// Premultiplied linear light back to straight 8-bit sRGB.
void Resampler::store(uint8_t *out, const float *sum) const
{
    const uint16_t alpha = to_unit(sum[3]);
    // Rounds to the nearest of 255 steps of 257: 65535 gives 255 and 32896 gives 128.
    out[3] = static_cast<uint8_t>((alpha + 128) / 257);
    // Leaving here also keeps the division below away from a zero sum.
    if (alpha == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const float straight = FULL / sum[3];
    // An alpha sum of 13107 gives a factor of 5, turning 2000 into 10000. Full alpha uses exactly
    // 1, so rounding error in the alpha sum can't shift opaque colours.
    for (int c = 0; c < 3; ++c)
        out[c] = Colour_to_srgb(to_unit(sum[c] * (alpha == 65535 ? 1.0f : straight)));
}

uint64_t Resampler::kept_bytes() const
{
    return (uint64_t(line_.size()) + rows_.size()) * sizeof(float) + pixels_.size();
}

}  // namespace lcd2inch::images
