#include "images/resample.h"

#include <algorithm>
#include <cmath>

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
    const int last = std::clamp(static_cast<int>(std::ceil(end)) - 1, first, extent - 1);
    for (int k = first; k <= last; ++k) {
        const double covered = std::min(end, k + 1.0) - std::max(start, double(k));
        if (covered > 0)
            taps.push_back({k, static_cast<float>(covered / length)});
    }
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
    if (t > 0 && first + 1 < extent)
        taps.push_back({first + 1, static_cast<float>(t)});
}

uint16_t to_unit(float value)
{
    return static_cast<uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

}  // namespace

Taps make_taps(int source_extent, double crop_start, double crop_length, int output_extent)
{
    Taps taps;
    const double step = crop_length / output_extent;
    std::vector<std::vector<std::pair<int, float>>> all(static_cast<size_t>(output_extent));
    for (int i = 0; i < output_extent; ++i) {
        if (step >= 1.0)
            area_taps(source_extent, crop_start + i * step, step, all[size_t(i)]);
        else
            bilinear_taps(source_extent, crop_start + (i + 0.5) * step - 0.5, all[size_t(i)]);
        taps.stride = std::max(taps.stride, static_cast<int>(all[size_t(i)].size()));
    }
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

Resampler::Resampler(Size source, const Area &crop, Size output)
    : source_(source),
      output_(output),
      across_(make_taps(source.width, crop.x, crop.width, output.width)),
      down_(make_taps(source.height, crop.y, crop.height, output.height))
{
    first_column_ = across_.first.front();
    for (int i = 0; i < output.width; ++i)
        last_column_ = std::max(last_column_, across_.first[size_t(i)] + across_.count[size_t(i)] - 1);
    line_.assign(size_t(last_column_ - first_column_ + 1) * CHANNELS, 0.0f);
    rows_.assign(size_t(down_.stride) * size_t(output.width) * CHANNELS, 0.0f);
    pixels_.assign(size_t(output.width) * size_t(output.height), Linear_pixel{0, 0, 0, 0});
}

bool Resampler::wants_row(int y) const
{
    if (complete() || y < down_.first[size_t(next_output_)])
        return false;
    return true;
}

void Resampler::push_row(int y, const uint8_t *rgba)
{
    if (!wants_row(y))
        return;
    // Into linear light, premultiplied, the columns that are used.
    float *line = line_.data();
    for (int x = first_column_; x <= last_column_; ++x, line += CHANNELS) {
        const uint8_t *in = rgba + size_t(x) * CHANNELS;
        const float alpha = in[3] / 255.0f;
        line[0] = Colour_to_linear(in[0]) * alpha;
        line[1] = Colour_to_linear(in[1]) * alpha;
        line[2] = Colour_to_linear(in[2]) * alpha;
        line[3] = in[3] * (FULL / 255.0f);
    }
    // Across, into its slot of the ring.
    float *row = rows_.data() + size_t(y % down_.stride) * size_t(output_.width) * CHANNELS;
    for (int i = 0; i < output_.width; ++i) {
        const float *weights = across_.weights.data() + size_t(i) * size_t(across_.stride);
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
    while (next_output_ < output_.height) {
        const size_t j = size_t(next_output_);
        const int first = down_.first[j], count = down_.count[j];
        if (first + count - 1 > y)
            return;
        const float *weights = down_.weights.data() + j * size_t(down_.stride);
        Linear_pixel *out = pixels_.data() + j * size_t(output_.width);
        for (int i = 0; i < output_.width; ++i) {
            float sum[CHANNELS] = {0, 0, 0, 0};
            for (int k = 0; k < count; ++k) {
                const float *source = rows_.data() + size_t((first + k) % down_.stride) * row_floats +
                                      size_t(i) * CHANNELS;
                for (int c = 0; c < CHANNELS; ++c)
                    sum[c] += weights[k] * source[c];
            }
            out[i] = {to_unit(sum[0]), to_unit(sum[1]), to_unit(sum[2]), to_unit(sum[3])};
        }
        ++next_output_;
    }
}

uint64_t Resampler::kept_bytes() const
{
    return (uint64_t(line_.size()) + rows_.size()) * sizeof(float) +
           uint64_t(pixels_.size()) * sizeof(Linear_pixel);
}

}  // namespace lcd2inch::images
