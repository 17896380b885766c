// Scaling and placing: the shown pixels against a model written here in
// double precision and linear light (area averages down, bilinear up),
// the black-and-white pattern that must become the grey it looks like,
// and fit, fill and at on landscape, portrait and square pictures under
// every rotation of the canvas.
#include <algorithm>
#include <cmath>

#include "images_canvas.h"

namespace {

using fixtures::Bytes;
using fixtures::Rgba;
using lcd2inch::images::Dither;
using lcd2inch::images::Options;
using lcd2inch::images::Placement_kind;

struct Rect {
    int x, y, width, height;
    double crop_x, crop_y, crop_width, crop_height;
};

// Where fit and fill put a picture, worked out again here.
Rect expected_rect(Placement_kind kind, int canvas_w, int canvas_h, int w, int h)
{
    const double sx = double(canvas_w) / w, sy = double(canvas_h) / h;
    if (kind == Placement_kind::fit) {
        const double s = std::min(sx, sy);
        const int dw = std::clamp(int(std::lround(w * s)), 1, canvas_w);
        const int dh = std::clamp(int(std::lround(h * s)), 1, canvas_h);
        return {(canvas_w - dw) / 2, (canvas_h - dh) / 2, dw, dh, 0, 0, double(w), double(h)};
    }
    const double s = std::max(sx, sy);
    const double cw = canvas_w / s, ch = canvas_h / s;
    return {0, 0, canvas_w, canvas_h, (w - cw) / 2, (h - ch) / 2, cw, ch};
}

// One axis of the model: the source pixels of output i and their weights.
std::vector<std::pair<int, double>> model_taps(int extent, double start, double length, int count, int i)
{
    const double f = length / count;
    std::vector<std::pair<int, double>> taps;
    if (f >= 1) {
        const double lo = start + i * f, hi = lo + f;
        for (int k = int(std::floor(lo)); k < int(std::ceil(hi)); ++k) {
            const double w = std::min(hi, k + 1.0) - std::max(lo, double(k));
            if (w > 0 && k >= 0 && k < extent)
                taps.push_back({k, w / f});
        }
    } else {
        const double c = std::clamp(start + (i + 0.5) * f - 0.5, 0.0, extent - 1.0);
        const int k = int(std::floor(c));
        const double t = c - k;
        taps.push_back({k, 1 - t});
        if (k + 1 < extent)
            taps.push_back({k + 1, t});
    }
    return taps;
}

// The model's 8-bit value of channel c at output (i, j).
double model_value(const Rgba &picture, const Rect &r, int i, int j, int c)
{
    double sum = 0;
    for (const auto &[y, wy] : model_taps(picture.height, r.crop_y, r.crop_height, r.height, j))
        for (const auto &[x, wx] : model_taps(picture.width, r.crop_x, r.crop_width, r.width, i))
            sum += wx * wy * srgb_to_linear(picture.at(x, y)[c]);
    return linear_to_srgb(sum);
}

struct Model_case {
    const char *label;
    int width, height;
    Placement_kind kind;
};

constexpr Model_case MODEL_CASES[] = {
    {"down, fit", 1000, 700, Placement_kind::fit},
    {"down, fill", 700, 300, Placement_kind::fill},
    {"down by a fraction", 411, 263, Placement_kind::fit},
    {"up, fit", 97, 61, Placement_kind::fit},
    {"up, fill", 50, 80, Placement_kind::fill},
};

TEST(ImagesScale, PixelsWithinOneOfTheLinearLightModel)
{
    for (const Model_case &c : MODEL_CASES) {
        const Rgba picture = fixtures::landscape(c.width, c.height);
        Images_canvas canvas(3, 0x1234);
        Options options;
        options.placement.kind = c.kind;
        options.dither = Dither::off;
        ASSERT_TRUE(show_bytes(fixtures::png_of(picture), options).ok()) << c.label;
        const Rect r = expected_rect(c.kind, canvas.width(), canvas.height(), c.width, c.height);
        int differing = 0;
        for (int j = 0; j < r.height; ++j)
            for (int i = 0; i < r.width; ++i) {
                const uint16_t shown = canvas.at(r.x + i, r.y + j);
                const double red = model_value(picture, r, i, j, 0), green = model_value(picture, r, i, j, 1),
                             blue = model_value(picture, r, i, j, 2);
                if (!within_one(shown, red, green, blue) && differing++ < 3)
                    ADD_FAILURE() << c.label << ": " << i << "," << j << " shows " << std::hex << shown
                                  << std::dec << ", the model " << red << " " << green << " " << blue;
            }
        EXPECT_EQ(differing, 0) << c.label;
    }
}

// Black and white pixels in turn, halved: the grey of half the light,
// sRGB 187.5, where averaging the codes would give a dark 127.5.
TEST(ImagesScale, AFineBlackAndWhitePatternBecomesTheGreyItLooksLike)
{
    Images_canvas canvas;
    Options options;
    options.dither = Dither::off;
    ASSERT_TRUE(show_bytes(fixtures::png_of(fixtures::checkerboard(640, 480)), options).ok());
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            ASSERT_TRUE(within_one(canvas.at(x, y), 187.5, 187.5, 187.5))
                << x << "," << y << ": " << std::hex << canvas.at(x, y);
}

// Quarters of four colours, so that a turned, mirrored or misplaced
// picture shows.
constexpr uint8_t QUARTERS[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

Rgba quarters(int width, int height)
{
    return fixtures::picture(width, height, [=](int x, int y, uint8_t *p) {
        const uint8_t *q = QUARTERS[(y >= height / 2) * 2 + (x >= width / 2)];
        memcpy(p, q, 3);
        p[3] = 255;
    });
}

struct Shape {
    const char *label;
    int width, height;
};
constexpr Shape SHAPES[] = {{"landscape", 64, 32}, {"portrait", 32, 64}, {"square", 40, 40}};

constexpr uint16_t CANVAS_BEFORE = 0x1234;

// Which quarter's colour (or CANVAS_BEFORE, BLACK) canvas point (x, y)
// must show for a picture of `shape` placed as `rect`; -1 near a
// quarter's edge, where scaling mixes them.
int expected_quarter(const Shape &shape, const Rect &r, int x, int y)
{
    if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height)
        return -2;
    const double sx = r.crop_x + (x - r.x + 0.5) * r.crop_width / r.width;
    const double sy = r.crop_y + (y - r.y + 0.5) * r.crop_height / r.height;
    const double margin = std::max(1.0, r.crop_width / r.width) + 1;
    if (std::abs(sx - shape.width / 2.0) < margin || std::abs(sy - shape.height / 2.0) < margin)
        return -1;
    return (sy >= shape.height / 2.0) * 2 + (sx >= shape.width / 2.0);
}

TEST(ImagesScale, FitFillAndAtOnEveryShapeAndRotation)
{
    const Placement_kind kinds[] = {Placement_kind::fit, Placement_kind::fill, Placement_kind::at};
    const char *kind_names[] = {"fit", "fill", "at"};
    for (uint16_t rotation = 0; rotation < 4; ++rotation)
        for (const Shape &shape : SHAPES)
            for (int k = 0; k < 3; ++k) {
                const std::string label = std::string(kind_names[k]) + " " + shape.label + " rotation " +
                                          std::to_string(rotation);
                Images_canvas canvas(rotation, CANVAS_BEFORE);
                Options options;
                options.placement = {kinds[k], -9, 17};
                options.dither = Dither::off;
                ASSERT_TRUE(show_bytes(fixtures::png_of(quarters(shape.width, shape.height)), options).ok())
                    << label;
                Rect r;
                if (kinds[k] == Placement_kind::at) {
                    r = {0, 17, shape.width - 9, shape.height, 9, 0, double(shape.width - 9),
                         double(shape.height)};
                } else {
                    r = expected_rect(kinds[k], canvas.width(), canvas.height(), shape.width, shape.height);
                }
                const uint16_t outside = kinds[k] == Placement_kind::fit ? BLACK : CANVAS_BEFORE;
                int differing = 0;
                for (int y = 0; y < canvas.height(); ++y)
                    for (int x = 0; x < canvas.width(); ++x) {
                        const int q = expected_quarter(shape, r, x, y);
                        if (q == -1)
                            continue;
                        const uint8_t *c = q >= 0 ? QUARTERS[q] : nullptr;
                        const uint16_t want = c ? Colour_rgb565(c[0], c[1], c[2]) : outside;
                        if (canvas.at(x, y) != want && differing++ < 3)
                            ADD_FAILURE() << label << ": " << x << "," << y << " shows " << std::hex
                                          << canvas.at(x, y) << ", not " << want;
                    }
                EXPECT_EQ(differing, 0) << label;
            }
}

}  // namespace
