// Ordered dithering: a 0-255 ramp in each channel, shown one to one with
// dithering on, keeps every 8 x 8 block's mean within one of the
// source's, where truncation darkens it; and the dithered frame is the
// golden one, pixel for pixel.
#include "images_canvas.h"
#include "support/golden.h"

namespace {

using lcd2inch::images::Dither;

// The largest distance of a block's mean, read back by bit replication,
// from the source's, over every 8 x 8 block and channel.
double worst_block_error(const Images_canvas &canvas, const fixtures::Rgba &source)
{
    double worst = 0;
    for (int by = 0; by < source.height; by += 8)
        for (int bx = 0; bx < source.width; bx += 8)
            for (int c = 0; c < 3; ++c) {
                double shown = 0, wanted = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) {
                        const Colour_Rgb rgb = Colour_rgb888(canvas.at(x, y));
                        shown += c == 0 ? rgb.r : c == 1 ? rgb.g : rgb.b;
                        wanted += source.at(x, y)[c];
                    }
                worst = std::max(worst, std::abs(shown - wanted) / 64);
            }
    return worst;
}

TEST(ImagesDither, EveryBlockKeepsTheRampsMean)
{
    const fixtures::Rgba ramps = fixtures::ramps(320, 240);
    const fixtures::Bytes png = fixtures::png_of(ramps);

    Images_canvas dithered;
    ASSERT_TRUE(show_bytes(png, at_options(0, 0, Dither::on)).ok());
    EXPECT_LE(worst_block_error(dithered, ramps), 1.0);
    EXPECT_TRUE(matches_golden(dithered.image(), "images-dither-ramp.png", "dithered"));

    Images_canvas truncated;
    ASSERT_TRUE(show_bytes(png, at_options(0, 0, Dither::off)).ok());
    EXPECT_GT(worst_block_error(truncated, ramps), 1.0);
}

// A PNG shown one to one is not dithered unless asked; a JPEG, or any
// picture scaled, is.
TEST(ImagesDither, OnByDefaultForJpegsAndScaledPictures)
{
    const fixtures::Rgba ramps = fixtures::ramps(320, 240);
    const fixtures::Bytes png = fixtures::png_of(ramps);
    Images_canvas one_to_one;
    ASSERT_TRUE(show_bytes(png, at_options(0, 0, Dither::automatic)).ok());
    EXPECT_GT(worst_block_error(one_to_one, ramps), 1.0);

    Images_canvas scaled;
    lcd2inch::images::Options fit;
    ASSERT_TRUE(show_bytes(fixtures::png_of(fixtures::ramps(640, 480)), fit).ok());
    EXPECT_LE(worst_block_error(scaled, ramps), 1.0);

    fixtures::Jpeg_spec best;
    best.quality = 100;
    const fixtures::Bytes jpeg = fixtures::jpeg_of(ramps, best);
    Images_canvas jpeg_default, jpeg_off;
    ASSERT_TRUE(show_bytes(jpeg, at_options(0, 0, Dither::automatic)).ok());
    ASSERT_TRUE(show_bytes(jpeg, at_options(0, 0, Dither::off)).ok());
    EXPECT_NE(jpeg_default.frame, jpeg_off.frame);
}

}  // namespace
