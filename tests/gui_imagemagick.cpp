// Pictures from anything: a photo turned into a BMP file by ImageMagick as
// the README tells (made to fit or cropped to fill 320 x 240, written as
// BMP3 at 24 bits or with a 256-colour palette) is shown by the loader pixel
// for pixel as ImageMagick itself decodes the file it wrote. Unless told
// not to, ImageMagick run-length encodes palette pictures (RLE8): both forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "lcd_gui.h"
#include "support/canvas.h"
#include "support/program.h"
#include "support/scratch.h"

namespace {

std::string quoted(const std::string &text) { return "'" + text + "'"; }

// A shell command; false when it fails.
bool shell(const std::string &command) { return std::system(command.c_str()) == 0; }

struct Ppm {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// A binary PPM of 8-bit samples, as `convert ... ppm:` writes it.
bool read_ppm(const std::string &path, Ppm &image)
{
    const std::string bytes = read_file(path);
    int maximum = 0;
    int header = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &maximum,
                    &header) != 3 ||
        maximum != 255)
        return false;
    const size_t size = size_t(image.width) * image.height * 3;
    if (bytes.size() != size_t(header) + 1 + size)
        return false;
    image.rgb.assign(bytes.begin() + header + 1, bytes.end());
    return true;
}

uint16_t rgb565(const uint8_t *rgb)
{
    return static_cast<uint16_t>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
}

struct Recipe {
    const char *name;
    const char *photo;    // ImageMagick's description of a made-up photo
    const char *convert;  // the README's options, from the photo to the BMP file
    int width;            // the picture's size
    int height;
    int bits;
};

void PrintTo(const Recipe &recipe, std::ostream *out) { *out << recipe.name; }

// The photos: a smooth gradient with a sharp disc on it, landscape and
// portrait, so that both the resizing and the colour reduction show.
const char *const LANDSCAPE =
    "-size 640x400 gradient:orange-navy -fill green -draw 'circle 320,200 320,60'";
const char *const PORTRAIT =
    "-size 300x600 gradient:white-maroon -fill teal -draw 'circle 150,300 150,120'";

// The README's recipes: the whole photo made to fit, or the screen filled
// and the rest cut off; 24 bits, or a palette of 256 colours.
const char *const FIT_24_BITS = "-auto-orient -resize 320x240 -type truecolor";
const char *const FILL_256_COLOURS =
    "-auto-orient -resize '320x240^' -gravity center -extent 320x240 "
    "-colors 256 -type palette -compress none";
const char *const FIT_256_COLOURS =
    "-auto-orient -resize 320x240 -colors 256 -type palette -compress none";
const char *const FILL_256_COLOURS_RUN_LENGTH =
    "-auto-orient -resize '320x240^' -gravity center -extent 320x240 "
    "-colors 256 -type palette";

const Recipe RECIPES[] = {
    {"fit_24_bits", LANDSCAPE, FIT_24_BITS, 320, 200, 24},
    {"fit_portrait_24_bits", PORTRAIT, FIT_24_BITS, 120, 240, 24},
    {"fill_256_colours", LANDSCAPE, FILL_256_COLOURS, 320, 240, 8},
    {"fit_portrait_256_colours", PORTRAIT, FIT_256_COLOURS, 120, 240, 8},
    {"fill_256_colours_run_length", LANDSCAPE, FILL_256_COLOURS_RUN_LENGTH, 320, 240, 8},
};

class ImageMagickTest : public CanvasTest, public ::testing::WithParamInterface<Recipe> {};

TEST_P(ImageMagickTest, LoaderShowsTheConvertedPhotoAsImageMagickDecodesIt)
{
    // Another tool may answer to the name (GraphicsMagick's, a stand-in):
    // only ImageMagick's own decodes the files as the test expects.
    if (!on_path("convert") || !shell("convert -version 2>/dev/null | grep -q ImageMagick"))
        GTEST_SKIP() << "ImageMagick's convert is missing (Debian package imagemagick)";
    const Recipe &recipe = GetParam();
    const std::string folder = scratch_folder();
    const std::string photo = folder + "/photo.png";
    const std::string picture = folder + "/picture.bmp";
    const std::string decoded = folder + "/picture.ppm";
    ASSERT_TRUE(shell("convert " + std::string(recipe.photo) + " " + quoted(photo)));
    ASSERT_TRUE(shell("convert " + quoted(photo) + " " + recipe.convert + " " +
                      quoted("BMP3:" + picture)));
    ASSERT_TRUE(shell("convert " + quoted(picture) + " -depth 8 " + quoted("ppm:" + decoded)));
    Ppm expected;
    ASSERT_TRUE(read_ppm(decoded, expected)) << decoded;
    ASSERT_EQ(expected.width, recipe.width);
    ASSERT_EQ(expected.height, recipe.height);

    Gui_Clear(YELLOW);
    int result = 99;
    const std::string out = captured_stdout([&] { result = Gui_show_bmp(picture.c_str()); });
    ASSERT_EQ(result, 0) << out;
    char size_line[64];
    std::snprintf(size_line, sizeof size_line, "bmp w*h: %d x %d bit_coun:%d\r\n", recipe.width,
                  recipe.height, recipe.bits);
    EXPECT_NE(out.find(size_line), std::string::npos) << out;

    int wrong = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inside = x < recipe.width && y < recipe.height;
            const uint16_t want =
                inside ? rgb565(&expected.rgb[(size_t(y) * recipe.width + x) * 3]) : YELLOW;
            if (colour(x, y) != want && ++wrong <= 5)
                ADD_FAILURE() << "canvas (" << x << ", " << y << ") is " << std::hex
                              << colour(x, y) << ", not " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Recipes, ImageMagickTest, ::testing::ValuesIn(RECIPES),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
