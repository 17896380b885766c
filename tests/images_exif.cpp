// The EXIF orientation: a picture stored in each of the eight ways, with
// its APP1 marker in either byte order, lands the same way up; and the
// TIFF reader takes no byte outside the marker, whatever it says.
#include "images/decoder.h"
#include "images_canvas.h"
#include "images_libjpeg.h"

namespace {

using fixtures::Bytes;
using fixtures::Rgba;
using lcd2inch::images::Dither;

// Flat blocks of 16 x 16 (JPEG's largest unit), so that the stored
// picture compresses to the same pixels whichever way it is turned.
constexpr int BLOCK = 16;
constexpr uint8_t COLOURS[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                   {255, 255, 0}, {255, 255, 255}, {0, 0, 0}};

// Upright: 3 x 2 blocks of distinct colours.
const uint8_t *upright_colour(int u, int v)
{
    return COLOURS[(v / BLOCK) * 3 + u / BLOCK];
}

// The upright (u, v) each stored (x, y) of orientation o shows, as the
// EXIF standard words it: where the stored 0th row and column go.
void upright_of(int o, int w, int h, int x, int y, int &u, int &v)
{
    switch (o) {
    case 2: u = w - 1 - x; v = y; break;            // mirrored left to right
    case 3: u = w - 1 - x; v = h - 1 - y; break;    // turned 180
    case 4: u = x; v = h - 1 - y; break;            // mirrored top to bottom
    case 5: u = y; v = x; break;                    // row 0 is the left, column 0 the top
    case 6: u = h - 1 - y; v = x; break;            // row 0 is the right, column 0 the top
    case 7: u = h - 1 - y; v = w - 1 - x; break;    // row 0 is the right, column 0 the bottom
    case 8: u = y; v = w - 1 - x; break;            // row 0 is the left, column 0 the bottom
    default: u = x; v = y; break;
    }
}

Rgba stored_for(int orientation)
{
    const int upright_w = 3 * BLOCK, upright_h = 2 * BLOCK;
    const bool turned = orientation >= 5;
    const int w = turned ? upright_h : upright_w, h = turned ? upright_w : upright_h;
    return fixtures::picture(w, h, [=](int x, int y, uint8_t *p) {
        int u, v;
        upright_of(orientation, w, h, x, y, u, v);
        memcpy(p, upright_colour(u, v), 3);
        p[3] = 255;
    });
}

TEST(ImagesExif, EveryOrientationLandsTheSameWayUp)
{
    Images_canvas reference;
    ASSERT_TRUE(show_bytes(fixtures::jpeg_of(stored_for(1)), at_options(10, 20, Dither::off)).ok());
    for (int u = 0; u < 3 * BLOCK; u += BLOCK)
        for (int v = 0; v < 2 * BLOCK; v += BLOCK) {
            const uint8_t *c = upright_colour(u, v);
            ASSERT_TRUE(within_one(reference.at(10 + u + 8, 20 + v + 8), c[0], c[1], c[2])) << u << "," << v;
        }
    for (int orientation = 1; orientation <= 8; ++orientation)
        for (bool big_endian : {false, true}) {
            fixtures::Jpeg_spec spec;
            spec.orientation = orientation;
            spec.big_endian_exif = big_endian;
            Images_canvas canvas;
            ASSERT_TRUE(show_bytes(fixtures::jpeg_of(stored_for(orientation), spec), at_options(10, 20, Dither::off))
                            .ok());
            EXPECT_EQ(canvas.frame, reference.frame)
                << "orientation " << orientation << (big_endian ? " MM" : " II");
        }
}

// Dithered, a JPEG turned by its EXIF value lands on the canvas as the
// same pixels turned upright beforehand and shown as a PNG: each pixel
// takes the threshold of the canvas position it is drawn at, whatever
// the orientation and the canvas's rotation.
TEST(ImagesExif, EveryOrientationDithersByTheCanvasPosition)
{
    const Rgba smooth = fixtures::landscape(40, 26);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const bool turned = orientation >= 5;
        const int w = turned ? smooth.height : smooth.width, h = turned ? smooth.width : smooth.height;
        const Rgba stored = fixtures::picture(w, h, [&](int x, int y, uint8_t *p) {
            int u, v;
            upright_of(orientation, w, h, x, y, u, v);
            memcpy(p, smooth.at(u, v), 4);
        });
        fixtures::Jpeg_spec spec;
        spec.orientation = orientation;
        const Bytes jpeg = fixtures::jpeg_of(stored, spec);
        const Decoded decoded = libjpeg_rgba(jpeg);
        const Rgba upright = fixtures::picture(smooth.width, smooth.height, [&](int u, int v, uint8_t *p) {
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    int uu, vv;
                    upright_of(orientation, w, h, x, y, uu, vv);
                    if (uu == u && vv == v)
                        memcpy(p, &decoded.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4], 4);
                }
        });
        for (uint16_t rotation = 0; rotation < 4; ++rotation) {
            const auto options = at_options(13, 5, Dither::on);
            Images_canvas as_png(rotation);
            ASSERT_TRUE(show_bytes(fixtures::png_of(upright), options).ok());
            const std::vector<uint16_t> expected = as_png.frame;
            Images_canvas as_jpeg(rotation);
            ASSERT_TRUE(show_bytes(jpeg, options).ok());
            EXPECT_EQ(as_jpeg.frame, expected) << "orientation " << orientation << ", rotation " << rotation;
        }
    }
}

TEST(ImagesExif, TheReaderTakesItsValueAndNothingOutsideTheMarker)
{
    for (int orientation = 1; orientation <= 8; ++orientation)
        for (bool big_endian : {false, true}) {
            const Bytes payload = fixtures::exif_payload(orientation, big_endian);
            EXPECT_EQ(lcd2inch::images::exif_orientation(payload.data(), payload.size()), orientation);
            // Cut anywhere: 1, read from inside what is left (a copy of
            // exactly that length, so that ASan sees any read past it).
            for (size_t length = 0; length < payload.size(); ++length) {
                const std::vector<uint8_t> cut(payload.begin(), payload.begin() + long(length));
                const int got = lcd2inch::images::exif_orientation(cut.data(), cut.size());
                EXPECT_TRUE(got == 1 || got == orientation) << length;
                if (length < payload.size() - 4) {  // the orientation entry is incomplete
                    EXPECT_EQ(got, 1) << length;
                }
            }
        }
    Bytes wrong = fixtures::exif_payload(6, false);
    wrong[6 + 4] = 0xF0;  // the first directory far past the end
    EXPECT_EQ(lcd2inch::images::exif_orientation(wrong.data(), wrong.size()), 1);
    // 65535 entries claimed: read as far as the marker holds them.
    Bytes many = fixtures::exif_payload(6, true);
    many[6 + 8] = many[6 + 9] = 0xFF;
    EXPECT_EQ(lcd2inch::images::exif_orientation(many.data(), many.size()), 6);
    many[6 + 8 + 2 + 12] = 0x7F;  // the orientation's tag now another's
    EXPECT_EQ(lcd2inch::images::exif_orientation(many.data(), many.size()), 1);
    Bytes nine = fixtures::exif_payload(9, false);
    EXPECT_EQ(lcd2inch::images::exif_orientation(nine.data(), nine.size()), 1);
}

}  // namespace
