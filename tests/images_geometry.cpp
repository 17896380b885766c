// The arithmetic behind a placement: the JPEG scale that still covers the
// target, and the bound on the rows a PNG keeps.
#include "images/geometry.h"
#include "images_canvas.h"

namespace {

using lcd2inch::images::Area;
using lcd2inch::images::Size;

struct Scale_case {
    Area crop;
    Size target;
    int eighths;
};

TEST(ImagesGeometry, AJpegIsDecodedAtTheLeastScaleThatCoversTheTarget)
{
    const Scale_case cases[] = {
        {{0, 0, 6000, 4000}, {320, 213}, 1},  // a phone's photo: 750 x 500
        {{0, 0, 2560, 1920}, {320, 240}, 1},  // exactly 1/8
        {{0, 0, 2559, 1920}, {320, 240}, 2},  // a pixel short of it
        {{0, 0, 1000, 700}, {320, 224}, 3},   // 375 x 262.5
        {{0, 0, 640, 480}, {320, 240}, 4},
        {{0, 0, 400, 300}, {320, 240}, 7},
        {{0, 0, 97, 61}, {320, 201}, 8},      // enlarged: the whole of it
        {{1200, 0, 3600, 4000}, {320, 355}, 1},  // a crop counts, not the picture
    };
    for (const Scale_case &c : cases)
        EXPECT_EQ(lcd2inch::images::jpeg_scale_for(c.crop, c.target), c.eighths)
            << c.crop.width << " x " << c.crop.height << " to " << c.target.width << " x " << c.target.height;
}

// 40 million RGBA pixels a row (under the 100 megapixels) would keep 160 MB
// for one row: refused before a row is read.
TEST(ImagesGeometry, APngRowBeyondTheMemoryBoundIsRefused)
{
    const fixtures::Bytes png = fixtures::png_header_only(40000000, 1);
    expect_refused_untouched(png, "needs more than 128 MiB to decode");
}

}  // namespace
