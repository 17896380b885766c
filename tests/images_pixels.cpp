// Pixels from memory: the same canvas as a PNG of the same pixels gives, in
// every placement, with and without alpha; refused on their numbers alone;
// pictures' headers probed in every format; fit and fill without enlarging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/images.h"
#include "images_canvas.h"
#include "pictures/picture_maker.h"
#include "support/bmp_writer.h"
#include "support/scratch.h"

namespace {

using lcd2inch::images::Format;
using lcd2inch::images::Options;
using lcd2inch::images::Pixels;
using lcd2inch::images::Placement_kind;

// A 60 x 40 picture whose alpha runs from clear to opaque across, with a
// fully transparent red column (which must not come out red).
fixtures::Rgba translucent()
{
    // Within 60 x 40 no channel wraps its 8 bits: red ends at 59 * 4 = 236, green at 39 * 6 = 234,
    // and blue falls from 200 to 141.
    return fixtures::picture(60, 40, [](int x, int y, uint8_t *p) {
        p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 6), p[2] = uint8_t(200 - x);
        p[3] = uint8_t(x * 255 / 59);
        // The ramp alone would give column 5 an alpha of 5 * 255 / 59 = 21, so both its colour and
        // its alpha are overwritten.
        if (x == 5)
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 0;
    });
}

fixtures::Rgba opaque(const fixtures::Rgba &picture)
{
    // Alpha is every fourth byte, starting at index 3. The colour bytes stay, so the column that
    // was clear becomes solid red here.
    fixtures::Rgba out = picture;
    for (size_t i = 3; i < out.pixels.size(); i += 4)
        out.pixels[i] = 255;
    return out;
}

// The RGBA rows as `channels` channels, rows padded to `row_bytes`.
std::vector<uint8_t> rows_of(const fixtures::Rgba &picture, int channels, size_t row_bytes)
{
    // The filler 0xEE stays in the padding after each row's pixels. A reader that stepped by width
    // * channels instead of `row_bytes` would take it for colour and the frames would differ.
    std::vector<uint8_t> rows(row_bytes * size_t(picture.height), 0xEE);
    // One channel takes the red byte alone; three channels leave out the alpha, and four copy the
    // pixel whole.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < channels; ++c)
                rows[size_t(y) * row_bytes + size_t(x * channels + c)] =
                    picture.at(x, y)[channels == 1 ? 0 : c];
    return rows;
}

// One placement to try; the name only labels a failure in the trace.
struct Placement_case {
    const char *name;
    Options options;
};

std::vector<Placement_case> placements()
{
    std::vector<Placement_case> cases;
    // Without `background` the field keeps whatever a default Options holds, so both ways of
    // treating the canvas behind clear pixels are covered.
    auto add = [&](const char *name, Placement_kind kind, int x, int y, bool enlarge, bool background) {
        Options options;
        options.placement = {kind, x, y, enlarge};
        if (background)
            options.background = 0x1234;
        cases.push_back({name, options});
    };
    add("at a point", Placement_kind::at, 17, 9, true, false);
    add("at a point, over a background", Placement_kind::at, 17, 9, true, true);
    // At -30, -20 a 60 x 40 picture shows only its lower right 30 x 20 pixels, from the canvas's
    // corner on, so the source offset has to be right in both directions.
    add("half off the top left", Placement_kind::at, -30, -20, true, false);
    add("fitted", Placement_kind::fit, 0, 0, true, false);
    add("filled", Placement_kind::fill, 0, 0, true, false);
    add("fitted, not enlarged", Placement_kind::fit, 0, 0, false, false);
    add("filled, not enlarged, over a background", Placement_kind::fill, 0, 0, false, true);
    return cases;
}

TEST(ImagesPixels, DrawWhatAPngOfTheSamePixelsDraws)
{
    const fixtures::Rgba with_alpha = translucent();
    // RGB and grey carry no alpha, so their reference picture is made opaque first; otherwise the
    // PNG would be blended and the raw rows would not.
    const struct {
        const char *name;
        fixtures::Rgba picture;
        int channels;
    } sources[] = {{"RGBA", with_alpha, 4}, {"RGB", opaque(with_alpha), 3}, {"grey", opaque(with_alpha), 1}};
    for (const auto &source : sources)
        for (const uint16_t rotation : {0, 1, 3})
            for (const Placement_case &c : placements()) {
                SCOPED_TRACE(std::string(source.name) + ", " + c.name + ", rotation " + std::to_string(rotation));
                fixtures::Rgba shown = source.picture;
                // rows_of hands over only red for one channel, so the reference repeats red in
                // green and blue. Taking a luminance instead would give other values.
                if (source.channels == 1)  // the PNG's grey is the red channel's
                    for (size_t i = 0; i < shown.pixels.size(); i += 4)
                        shown.pixels[i + 1] = shown.pixels[i + 2] = shown.pixels[i];
                const fixtures::Bytes png = fixtures::png_of(shown);
                // Image_surface() is not told which canvas to use, so the order matters: the PNG
                // is drawn while `expected` is the newest canvas, before `drawn` is constructed.
                Images_canvas expected(rotation, 0x5AA5);
                ASSERT_TRUE(lcd2inch::images::show_memory(Image_surface(), png.data(), png.size(), c.options));
                // Three bytes of padding give rows of 243, 183 and 63 bytes for 4, 3 and 1
                // channels, so row starts are not multiples of four either.
                const size_t row_bytes = size_t(source.picture.width * source.channels + 3);
                const std::vector<uint8_t> rows = rows_of(source.picture, source.channels, row_bytes);
                Images_canvas drawn(rotation, 0x5AA5);
                const Pixels pixels{rows.data(), source.picture.width, source.picture.height, source.channels,
                                    row_bytes};
                ASSERT_TRUE(lcd2inch::images::show_pixels(Image_surface(), pixels, c.options));
                EXPECT_EQ(drawn.frame, expected.frame);
            }
}

// A transparent pixel leaves the canvas; an opaque one is its colour.
TEST(ImagesPixels, AlphaIsComposited)
{
    // Two pixels in one row of 8 bytes: red with alpha 0, then blue with alpha 255. If alpha were
    // ignored, the first would show red instead of the white canvas.
    const uint8_t rgba[] = {255, 0, 0, 0, 0, 0, 255, 255};
    Images_canvas canvas(3, WHITE);
    Options options;
    options.placement = {Placement_kind::at, 4, 4};
    ASSERT_TRUE(lcd2inch::images::show_pixels(Image_surface(), {rgba, 2, 1, 4, 8}, options));
    EXPECT_EQ(canvas.at(4, 4), WHITE);
    EXPECT_EQ(canvas.at(5, 4), BLUE);
}

TEST(ImagesPixels, RefusedOnTheirNumbersAlone)
{
    // Four bytes are all the memory behind these cases, so a check that came after reading rows
    // would run past them.
    const uint8_t pixel[4] = {};
    const struct {
        Pixels pixels;
        const char *reason;
    } cases[] = {
        {{pixel, 1, 1, 2, 4}, "pixels have 1 channel (grey), 3 (RGB) or 4 (RGBA), not 2"},
        {{pixel, 0, 1, 3, 3}, "pixels are at least 1 x 1, not 0 x 1"},
        {{pixel, 1, -1, 3, 3}, "pixels are at least 1 x 1, not 1 x -1"},
        // Nothing is read: the rows would lie far beyond the one pixel.
        {{pixel, 20000, 20000, 3, 60000}, "more than 100 megapixels (20000 x 20000)"},
        {{pixel, 2, 1, 4, 7}, "a row of 7 bytes is shorter than its 2 pixels of 4 bytes"},
        {{nullptr, 1, 1, 3, 3}, "no pixels"},
    };
    // Each case breaks one rule and meets the others, so its reason is unambiguous: 20000 RGB
    // pixels do fill a row of 60000 bytes, while 2 RGBA pixels need 8 bytes and get 7.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        Images_canvas canvas(3, WHITE);
        // The copy is taken before the call, so even a background painted ahead of the refusal
        // would show.
        const auto before = canvas.frame;
        const lcd2inch::images::Result result = lcd2inch::images::show_pixels(Image_surface(), c.pixels);
        ASSERT_FALSE(result);
        // Bad numbers are the caller's fault and reported as `argument`, unlike an unreadable
        // picture file, which gives `file`.
        EXPECT_EQ(result.error().fault, lcd2inch::Fault::argument);
        EXPECT_EQ(result.error().reason, c.reason);
        EXPECT_EQ(canvas.frame, before);
    }
}

// Fit and fill without enlarging: a picture smaller than the canvas at its
// own size, centred, its pixels exactly its own.
TEST(ImagesPixels, NotEnlargedASmallPictureKeepsItsSizeCentred)
{
    const fixtures::Rgba icon = opaque(fixtures::ramps(32, 24));
    const std::vector<uint8_t> rows = rows_of(icon, 4, 32 * 4);
    for (const Placement_kind kind : {Placement_kind::fit, Placement_kind::fill}) {
        SCOPED_TRACE(int(kind));
        Images_canvas canvas(3, WHITE);
        Options options;
        options.placement = {kind, 0, 0, false};
        ASSERT_TRUE(lcd2inch::images::show_pixels(Image_surface(), {rows.data(), 32, 24, 4, 32 * 4}, options));
        // On the 320 x 240 canvas this is 144 and 104, leaving equal margins on opposite sides.
        const int left = (320 - 32) / 2, top = (240 - 24) / 2;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t *p = icon.at(x, y);
                // Exact equality leaves no room for resampling or dithering: each colour is simply
                // cut down to RGB565.
                ASSERT_EQ(canvas.at(left + x, top + y), Colour_rgb565(p[0], p[1], p[2])) << x << "," << y;
            }
        // Fit fills the rest black; fill leaves it.
        EXPECT_EQ(canvas.at(left - 1, top), kind == Placement_kind::fit ? BLACK : WHITE);
        EXPECT_EQ(canvas.at(0, 0), kind == Placement_kind::fit ? BLACK : WHITE);
    }
    // Larger than the canvas both ways, fill without enlarging covers it
    // as fill does (scaled down).
    const fixtures::Rgba big = opaque(fixtures::ramps(640, 480));
    // 640 x 480 is exactly twice the canvas both ways, so filling only ever shrinks it and the
    // `enlarge` flag must make no difference to the frame.
    const std::vector<uint8_t> big_rows = rows_of(big, 4, 640 * 4);
    Images_canvas covered(3, 0x5AA5);
    Options fill;
    fill.placement = {Placement_kind::fill, 0, 0, false};
    ASSERT_TRUE(lcd2inch::images::show_pixels(Image_surface(), {big_rows.data(), 640, 480, 4, 640 * 4}, fill));
    Images_canvas narrowed(3, 0x5AA5);
    fill.placement.enlarge = true;
    ASSERT_TRUE(lcd2inch::images::show_pixels(Image_surface(), {big_rows.data(), 640, 480, 4, 640 * 4}, fill));
    EXPECT_EQ(covered.frame, narrowed.frame);
    // Wider but lower than the canvas: never scaled up, a band of its
    // middle one to one, the rows above and below left.
    const fixtures::Rgba band = opaque(fixtures::ramps(640, 200));
    // Filling 240 rows from 200 would take a scale of 1.2. Held at 1, the band starts at row (240
    // - 200) / 2 = 20 and loses (640 - 320) / 2 = 160 columns on each side.
    const std::vector<uint8_t> band_rows = rows_of(band, 4, 640 * 4);
    Images_canvas banded(3, 0x5AA5);
    fill.placement.enlarge = false;
    ASSERT_TRUE(lcd2inch::images::show_pixels(Image_surface(), {band_rows.data(), 640, 200, 4, 640 * 4}, fill));
    // Rows 19 and 220 are the first ones outside the band, which covers 20 to 219, so an offset
    // wrong by one row shows here or below.
    EXPECT_EQ(banded.at(100, 19), 0x5AA5);
    EXPECT_EQ(banded.at(100, 220), 0x5AA5);
    for (const int x : {0, 100, 319})
        for (const int y : {20, 120, 219}) {
            // Canvas columns 0 to 319 map to band columns 160 to 479, and rows 20 to 219 to band
            // rows 0 to 199.
            const uint8_t *p = band.at(160 + x, y - 20);
            EXPECT_EQ(banded.at(x, y), Colour_rgb565(p[0], p[1], p[2])) << x << "," << y;
        }
}

TEST(ImagesProbe, EveryFormatsHeaderWithoutItsPixels)
{
    const std::string folder = scratch_folder();
    const fixtures::Rgba picture = opaque(fixtures::ramps(37, 21));
    fixtures::Jpeg_spec turned;
    // EXIF 6 turns stored columns into upright rows, so upright this picture is 21 x 37. The probe
    // is still expected to say 37 x 21: it reports the stored size and leaves the turn to
    // `orientation`.
    turned.orientation = 6;
    std::vector<uint8_t> rgba(size_t(37) * 21 * 4, 200);
    const struct {
        const char *name;
        fixtures::Bytes bytes;
        Format format;
        int orientation;
    } cases[] = {
        {"p.png", fixtures::png_of(picture), Format::png, 1},
        {"p.jpg", fixtures::jpeg_of(picture), Format::jpeg, 1},
        {"turned.jpg", fixtures::jpeg_of(picture, turned), Format::jpeg, 6},
        {"p.bmp", bmp_bytes(bmp_of_rgba(37, 21, rgba.data(), 24)), Format::bmp, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        ASSERT_TRUE(write_file(path, c.bytes));
        const auto info = lcd2inch::images::probe_file(path.c_str());
        // An assertion, not an expectation, because the lines after it read through `info`, which
        // holds a value only on success.
        ASSERT_TRUE(info.ok()) << info.error().reason;
        EXPECT_EQ(info->width, 37);
        EXPECT_EQ(info->height, 21);
        EXPECT_EQ(info->format, c.format);
        EXPECT_EQ(info->orientation, c.orientation);
    }
    // A header alone is enough: a 200-megapixel picture, which showing it
    // refuses, with a few bytes of its data.
    const fixtures::Bytes header_only = fixtures::png_header_only(20000, 10000);
    const std::string huge = folder + "/huge.png";
    ASSERT_TRUE(write_file(huge, header_only));
    const auto info = lcd2inch::images::probe_file(huge.c_str());
    // The limit on megapixels belongs to showing; a probe must still report the size of a picture
    // that is too large to show.
    ASSERT_TRUE(info.ok()) << info.error().reason;
    EXPECT_EQ(info->width, 20000);
    EXPECT_EQ(info->height, 10000);

    const std::string text = folder + "/not.txt";
    ASSERT_TRUE(write_file(text, fixtures::Bytes{'h', 'i'}));
    // Three ways to fail share one fault: a file of two bytes that match no format, a path that
    // does not exist, and a folder in place of a file.
    for (const std::string &path : {text, folder + "/missing.png", folder}) {
        const auto refused = lcd2inch::images::probe_file(path.c_str());
        ASSERT_FALSE(refused.ok()) << path;
        EXPECT_EQ(refused.error().fault, lcd2inch::Fault::file);
    }
}

TEST(ImagesProbe, FormatsHaveNames)
{
    EXPECT_STREQ(lcd2inch::images::format_name(Format::png), "png");
    EXPECT_STREQ(lcd2inch::images::format_name(Format::jpeg), "jpeg");
    EXPECT_STREQ(lcd2inch::images::format_name(Format::bmp), "bmp");
    // The value for no known format has a name too, so callers can print any of these four without
    // a special case.
    EXPECT_STREQ(lcd2inch::images::format_name(Format::unknown), "unknown");
}

}  // namespace
