// The arithmetic behind a placement: the orientations both ways, the JPEG
// scale that still covers the target, and the bound on the rows a PNG
// keeps.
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

// Where two stored corners of a 3 x 2 picture are seen upright, for each
// EXIF value, and stored_point taking each back.
TEST(ImagesGeometry, EachOrientationSeesAStoredPixelUprightWhereStoredPointTakesItBack)
{
    struct Seen {
        int exif;
        int u0, v0;  // stored (0, 0)
        int u2, v2;  // stored (2, 0)
    };
    const Seen cases[] = {
        {1, 0, 0, 2, 0}, {2, 2, 0, 0, 0}, {3, 2, 1, 0, 1}, {4, 0, 1, 2, 1},
        {5, 0, 0, 0, 2}, {6, 1, 0, 1, 2}, {7, 1, 2, 1, 0}, {8, 0, 2, 0, 0},
    };
    const Size stored{3, 2};
    for (const Seen &c : cases) {
        const lcd2inch::images::Orientation orientation = lcd2inch::images::orientation_of(c.exif);
        const int expected[2][2] = {{c.u0, c.v0}, {c.u2, c.v2}};
        const int stored_x[2] = {0, 2};
        for (int k = 0; k < 2; ++k) {
            int u = -1, v = -1, x = -1, y = -1;
            lcd2inch::images::upright_point(orientation, stored, stored_x[k], 0, u, v);
            EXPECT_EQ(u, expected[k][0]) << "EXIF " << c.exif << ", stored x " << stored_x[k];
            EXPECT_EQ(v, expected[k][1]) << "EXIF " << c.exif << ", stored x " << stored_x[k];
            lcd2inch::images::stored_point(orientation, stored, u, v, x, y);
            EXPECT_EQ(x, stored_x[k]) << "EXIF " << c.exif;
            EXPECT_EQ(y, 0) << "EXIF " << c.exif;
        }
    }
}

// 40 million RGBA pixels a row (under the 100 megapixels) would keep 160 MB
// for one row: refused before a row is read.
TEST(ImagesGeometry, APngRowBeyondTheMemoryBoundIsRefused)
{
    const fixtures::Bytes png = fixtures::png_header_only(40000000, 1);
    expect_refused_untouched(png, "needs more than 128 MiB to decode");
}

}  // namespace
