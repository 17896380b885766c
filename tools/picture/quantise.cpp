#include "quantise.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t PALETTE_SIZE = 256;

struct Box {
    std::vector<Rgb8>::iterator begin, end;

    size_t count() const { return size_t(end - begin); }

    // The channel with the widest spread, and that spread.
    std::pair<int, int> widest() const
    {
        int best_channel = 0, best_range = -1;
        for (int c = 0; c < 3; ++c) {
            auto [lo, hi] = std::minmax_element(
                begin, end, [c](const Rgb8 &a, const Rgb8 &b) { return a[c] < b[c]; });
            const int range = (*hi)[c] - (*lo)[c];
            if (range > best_range)
                best_channel = c, best_range = range;
        }
        return {best_channel, best_range};
    }

    // A box is worth splitting by how many pixels it holds and how far
    // apart they are, so that large smooth areas get their share.
    double priority() const { return count() < 2 ? 0.0 : std::sqrt(double(count())) * widest().second; }

    Rgb8 mean() const
    {
        double sum[3] = {};
        for (auto p = begin; p != end; ++p)
            for (int c = 0; c < 3; ++c)
                sum[c] += (*p)[c];
        Rgb8 colour;
        for (int c = 0; c < 3; ++c)
            colour[c] = static_cast<uint8_t>(std::lround(sum[c] / double(count())));
        return colour;
    }
};

// The panel shows 5 bits of red and blue and 6 of green. Palette colours on
// that grid let the error diffusion below make up for the panel's steps
// too, instead of leaving bands in dark gradients.
uint8_t on_grid(uint8_t value, int bits)
{
    const int levels = (1 << bits) - 1;
    const int level = int(std::lround(value * levels / 255.0));
    return static_cast<uint8_t>(level << (8 - bits) | level >> (2 * bits - 8));
}

Rgb8 panel_colour(Rgb8 c) { return {on_grid(c[0], 5), on_grid(c[1], 6), on_grid(c[2], 5)}; }

std::vector<Rgb8> median_cut(std::vector<Rgb8> pixels)
{
    std::vector<Box> boxes = {{pixels.begin(), pixels.end()}};
    while (boxes.size() < PALETTE_SIZE) {
        auto box = std::max_element(boxes.begin(), boxes.end(), [](const Box &a, const Box &b) {
            return a.priority() < b.priority();
        });
        if (box->priority() <= 0.0)
            break;
        const int channel = box->widest().first;
        const auto middle = box->begin + box->count() / 2;
        std::nth_element(box->begin, middle, box->end, [channel](const Rgb8 &a, const Rgb8 &b) {
            return a[channel] < b[channel];
        });
        const Box upper = {middle, box->end};
        box->end = middle;
        boxes.push_back(upper);
    }
    std::vector<Rgb8> palette;
    for (const Box &box : boxes)
        palette.push_back(panel_colour(box.mean()));
    palette.resize(PALETTE_SIZE, Rgb8{0, 0, 0});
    return palette;
}

uint8_t nearest(const std::vector<Rgb8> &palette, const float colour[3])
{
    int best = 0;
    float best_distance = 1e30f;
    for (size_t i = 0; i < palette.size(); ++i) {
        float distance = 0;
        for (int c = 0; c < 3; ++c) {
            const float d = colour[c] - palette[i][c];
            distance += d * d;
        }
        if (distance < best_distance)
            best = int(i), best_distance = distance;
    }
    return static_cast<uint8_t>(best);
}

}  // namespace

Indexed_picture quantise(const std::vector<Rgb8> &pixels, int width, int height)
{
    Indexed_picture picture;
    picture.width = width;
    picture.height = height;
    picture.palette = median_cut(pixels);
    picture.indices.resize(pixels.size());

    // Error diffusion at a little under full strength: smooth shading stays
    // smooth without the grain that full strength leaves on flat areas.
    constexpr float STRENGTH = 0.8f;
    std::vector<float> work(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            work[3 * i + c] = pixels[i][c];
    auto spread = [&](int x, int y, const float error[3], float share) {
        if (x < 0 || x >= width || y >= height)
            return;
        float *target = &work[3 * (size_t(y) * width + x)];
        for (int c = 0; c < 3; ++c)
            target[c] = std::clamp(target[c] + error[c] * share * STRENGTH, 0.0f, 255.0f);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            const uint8_t index = nearest(picture.palette, &work[3 * i]);
            picture.indices[i] = index;
            float error[3];
            for (int c = 0; c < 3; ++c)
                error[c] = work[3 * i + c] - picture.palette[index][c];
            spread(x + 1, y, error, 7.0f / 16);
            spread(x - 1, y + 1, error, 3.0f / 16);
            spread(x, y + 1, error, 5.0f / 16);
            spread(x + 1, y + 1, error, 1.0f / 16);
        }
    }
    return picture;
}
