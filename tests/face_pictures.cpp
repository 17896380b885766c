// The face's PNG, JPEG and BMP pictures: what the images component shows,
// in every placement and rotation, and its refusals as values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lcd2inch/lcd2inch.hpp"
#include "lcd_gui.h"
#include "support/bmp_writer.h"
#include "support/png_io.h"
#include "support/scratch.h"
#if LCD_TESTS_IMAGES
#include "images/images.h"
#endif

namespace {

using lcd2inch::Canvas;
using lcd2inch::Colour;
using lcd2inch::Fault;
using lcd2inch::Picture;
using lcd2inch::Rotation;

#if LCD_TESTS_IMAGES

// A 90 x 50 gradient, written as a PNG in the test's folder.
std::string gradient_png()
{
    RgbImage image;
    image.width = 90;
    image.height = 50;
    // Rows go in from the top, three bytes a pixel without padding. The largest values are 178 and
    // 245 and the smallest blue is 166, so no channel wraps and the gradient stays smooth.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.rgb.insert(image.rgb.end(), {uint8_t(x * 2), uint8_t(y * 5), uint8_t(255 - x)});
    const std::string path = scratch_folder() + "/gradient.png";
    std::string error;
    EXPECT_TRUE(write_png(path, image, error)) << error;
    return path;
}

// The same gradient, 640 x 480, as a 24-bit BMP: larger than the canvas.
std::string gradient_bmp()
{
    // Four bytes a pixel with alpha at 255, as bmp_of_rgba() takes them, though the file is
    // written with 24 bits. Dividing by 3 and 2 keeps 639 and 479 within a byte, at 213 and 239.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            rgba.insert(rgba.end(), {uint8_t(x / 3), uint8_t(y / 2), uint8_t(255 - x / 3), 255});
    const std::string path = scratch_folder() + "/gradient.bmp";
    EXPECT_TRUE(write_file(path, bmp_bytes(bmp_of_rgba(640, 480, rgba.data(), 24))));
    return path;
}

// Every placement on every rotation: the face's canvas as the component
// draws on the demo's.
void expect_as_the_images_component_shows(const std::string &path)
{
    // One placement said twice, in the face's options and in the component's. Nothing converts one
    // into the other here, so a setting added to one side must be added by hand to the other.
    struct Case {
        Picture face;
        lcd2inch::images::Options component;
    };
    // The first case is left untouched, so it also checks that the defaults of both sides agree.
    Case cases[3];
    cases[1].face.placement = Picture::Placement::fill;
    cases[1].component.placement.kind = lcd2inch::images::Placement_kind::fill;
    cases[2].face.placement = Picture::Placement::at;
    // A negative x puts the picture's first seven columns off the left edge, so cropping is
    // compared along with the background and dithering.
    cases[2].face.x = -7;
    cases[2].face.y = 30;
    cases[2].face.background = Colour::blue;
    cases[2].face.dither = Picture::Dither::on;
    cases[2].component.placement = {lcd2inch::images::Placement_kind::at, -7, 30};
    cases[2].component.background = BLUE;
    cases[2].component.dither = lcd2inch::images::Dither::on;
    for (const Rotation rotation : {Rotation::none, Rotation::quarter, Rotation::half,
                                    Rotation::three_quarters}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(rotation)) + " placement " +
                         std::to_string(static_cast<int>(c.face.placement)));
            // A new frame for each case keeps one placement's pixels out of the next.
            // Image_surface() takes no argument: Image_Init() is what ties the C side to this
            // frame, so it must run before the clear and the drawing.
            std::vector<uint16_t> frame(FRAME_ENTRIES);
            Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, static_cast<uint16_t>(rotation), 0);
            // A new face canvas starts white, so the frame must too, or pixels that the picture
            // leaves alone would differ.
            Gui_Clear(WHITE);
            ASSERT_TRUE(lcd2inch::images::show_file(Image_surface(), path.c_str(), c.component));
            auto canvas = Canvas::make(rotation);
            ASSERT_TRUE(canvas.ok());
            ASSERT_TRUE(canvas->picture(path, c.face).ok());
            // Compares the stored bytes, not colours read back through pixel(), so the rotation's
            // layout and the byte order must agree as well.
            EXPECT_EQ(0, memcmp(canvas->data(), frame.data(), FRAME_BYTES));
        }
    }
}

TEST(FacePictures, ShowWhatTheImagesComponentShows)
{
    // The PNG gradient needs libpng to be written, so the whole test is skipped without it, the
    // BMP half included.
    if (!png_available())
        GTEST_SKIP() << "built without libpng (Debian package libpng-dev)";
    ASSERT_TRUE(Canvas::has_pictures());
    // Both files are written before the first comparison, and the list keeps the two paths alive
    // for the whole loop.
    for (const std::string &path : {gradient_png(), gradient_bmp()}) {
        SCOPED_TRACE(path);
        expect_as_the_images_component_shows(path);
    }
}

// A BMP larger than the canvas: the loader refuses it, a picture fits it.
TEST(FacePictures, ABmpLargerThanTheCanvasIsFitted)
{
    auto canvas = Canvas::make();
    ASSERT_TRUE(canvas.ok());
    const std::string path = gradient_bmp();
    // bmp() and picture() are given the same file on the same canvas. The refusal must come first,
    // while the canvas is still blank, for the last check to speak of picture() alone.
    const lcd2inch::Result<void> loaded = canvas->bmp(path);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().reason, "bmp file size larger than the size of screen!");
    ASSERT_TRUE(canvas->picture(path).ok());
    // The corner of a new canvas is white, so any other colour there shows that the picture call
    // really drew.
    EXPECT_NE(canvas->pixel(0, 0), Colour::white);
}

TEST(FacePictures, RefusalsCarryTheImagesComponentsReasons)
{
    auto canvas = Canvas::make();
    ASSERT_TRUE(canvas.ok());
    const std::string missing = scratch_folder() + "/missing.png";
    // The component is run on the same missing path to get the expected words, so a change of its
    // wording needs no change here.
    const lcd2inch::images::Result expected = lcd2inch::images::show_file(Image_surface(), missing.c_str());
    ASSERT_FALSE(expected);
    const lcd2inch::Result<void> refused = canvas->picture(missing);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().fault, Fault::file);
    EXPECT_EQ(refused.error().reason, expected.reason());
    EXPECT_EQ(canvas->pixel(0, 0), Colour::white);  // left as it was
}

#else

// The name given need not exist: the reason expected is the build's, not that of a missing file,
// so the refusal does not depend on the disk.
TEST(FacePictures, RefusedWhereTheImagesComponentIsNotBuilt)
{
    EXPECT_FALSE(Canvas::has_pictures());
    auto canvas = Canvas::make();
    ASSERT_TRUE(canvas.ok());
    const lcd2inch::Result<void> refused = canvas->picture("x.png");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().reason,
              "this build shows no PNG or JPEG pictures (Debian packages libpng-dev "
              "libjpeg62-turbo-dev)");
}

#endif

}  // namespace
