// Pictures whose cost is far above their size: each shown or refused
// within the documented bounds, its peak memory measured in a child
// against the bound written beside it (not under a sanitizer, whose shadow
// memory is not the component's).
#include "images_canvas.h"
#include "support/peak_memory.h"
#include "support/scratch.h"

namespace {

using fixtures::Bytes;
using lcd2inch::images::Placement_kind;

lcd2inch::images::Options placed(Placement_kind kind)
{
    lcd2inch::images::Options options;
    options.placement.kind = kind;
    return options;
}

// The growth of the peak while `path` is shown; `reason` is what the
// showing gave ("" when shown), set in the parent from a run of its own.
uint64_t peak_of_showing(const std::string &path, Placement_kind kind, std::string &reason)
{
    const auto show = [&] {
        Images_canvas canvas;
        return lcd2inch::images::show_file(Image_surface(), path.c_str(), placed(kind));
    };
    const lcd2inch::images::Result result = show();
    reason = result.ok() ? "" : result.reason();
    return peak_growth_of([&] { (void)show(); });
}

void skip_under_sanitizers()
{
    if (!measured_memory_is_the_programs())
        GTEST_SKIP() << "a sanitized build or an emulator: the memory is theirs as much as the component's";
}

// RGB rows of one colour, each behind its filter byte (none).
Bytes plain_rows(uint32_t width, uint32_t height)
{
    Bytes rows;
    rows.reserve(size_t(height) * (1 + size_t(width) * 3));
    for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        for (uint32_t x = 0; x < width; ++x)
            rows.insert(rows.end(), {0x40, 0x80, 0xC0});
    }
    return rows;
}

// A shape at the pixel bound's edges: the scaler's weights and rows must
// follow the output, libpng's rows the bound before they are allocated.
TEST(ImagesBounds, PicturesOfExtremeShapeCostWhatTheirOutputDoes)
{
    skip_under_sanitizers();
    constexpr uint64_t TALL_BOUND = 24 * MIB;  // the scaler's old weights alone: some 120 MiB
    constexpr uint64_t WIDE_BOUND = 8 * MIB;   // before: libpng's 400 MB row and more
    const std::string folder = scratch_folder();
    const std::string tall = folder + "/tall.png", wide = folder + "/wide.png";
    ASSERT_TRUE(fixtures::write_bytes(tall, fixtures::png_of_image_data(1, 10000000, plain_rows(1, 10000000))));
    ASSERT_TRUE(fixtures::write_bytes(wide, fixtures::png_header_only(100000000, 1)));
    for (const auto kind : {Placement_kind::fit, Placement_kind::fill, Placement_kind::at}) {
        std::string reason;
        EXPECT_LE(peak_of_showing(tall, kind, reason), TALL_BOUND) << int(kind);
        EXPECT_EQ(reason, "") << int(kind);
        EXPECT_LE(peak_of_showing(wide, kind, reason), WIDE_BOUND) << int(kind);
        EXPECT_EQ(reason, "needs more than 128 MiB to decode") << int(kind);
    }
}

// The colour of the one column, filled across the canvas, undithered:
// the scaler's sums of a million rows give it back.
TEST(ImagesBounds, ATallPictureFilledIsItsColour)
{
    const Bytes tall = fixtures::png_of_image_data(1, 1000000, plain_rows(1, 1000000));
    Images_canvas canvas;
    lcd2inch::images::Options options = placed(Placement_kind::fill);
    options.dither = lcd2inch::images::Dither::off;
    ASSERT_TRUE(show_bytes(tall, options).ok());
    const uint16_t colour = Colour_rgb565(0x40, 0x80, 0xC0);
    for (const auto &[x, y] : {std::pair{0, 0}, {160, 120}, {319, 239}})
        EXPECT_EQ(canvas.at(x, y), colour) << x << "," << y;
}

// zTXt: a keyword, its end, the method (0, deflate), the text compressed.
// iTXt: a keyword, compressed (1), deflate, no language, no translation.
Bytes text_chunks(int each, const Bytes &compressed)
{
    Bytes z = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    z.insert(z.end(), compressed.begin(), compressed.end());
    Bytes i = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 1, 0, 0, 0};
    i.insert(i.end(), compressed.begin(), compressed.end());
    Bytes chunks;
    for (int n = 0; n < each; ++n) {
        const Bytes a = fixtures::png_chunk("zTXt", z), b = fixtures::png_chunk("iTXt", i);
        chunks.insert(chunks.end(), a.begin(), a.end());
        chunks.insert(chunks.end(), b.begin(), b.end());
    }
    return chunks;
}

// Nothing reads a picture's texts: libpng skips them unread.
TEST(ImagesBounds, CompressedTextsAreNotDecompressed)
{
    skip_under_sanitizers();
    constexpr uint64_t BOUND = 8 * MIB;  // before: 100 MiB a text, inflated
    const Bytes picture = fixtures::png_of(fixtures::landscape(40, 30));
    const Bytes texts = text_chunks(1, fixtures::zlib_of_zeros(100 * MIB));
    const std::string path = scratch_folder() + "/texts.png";
    ASSERT_TRUE(fixtures::write_bytes(path, fixtures::png_with_chunks(picture, texts)));
    std::string reason;
    EXPECT_LE(peak_of_showing(path, Placement_kind::fit, reason), BOUND);
    EXPECT_EQ(reason, "");
}

// What libpng reports about the chunks that make the picture refuses it;
// a chunk the picture does not use is not read, whatever it holds.
TEST(ImagesBounds, LibpngsReportsOnThePicturesOwnChunksRefuseIt)
{
    const Bytes picture = fixtures::png_of(fixtures::landscape(40, 30));
    Images_canvas plain;
    ASSERT_TRUE(show_bytes(picture, {}).ok());
    const std::vector<uint16_t> shown = plain.frame;

    const Bytes gamma_zero = fixtures::png_chunk("gAMA", {0, 0, 0, 0});
    const Bytes texts = text_chunks(2, {0x78, 0x9C, 0xFF});  // a broken stream
    for (const Bytes &unused : {gamma_zero, texts}) {
        Images_canvas canvas;
        const auto result = show_bytes(fixtures::png_with_chunks(picture, unused), {});
        EXPECT_TRUE(result.ok()) << result.reason();
        EXPECT_EQ(canvas.frame, shown);
    }
    Bytes one_row_more = plain_rows(4, 5);
    expect_refused_untouched(fixtures::png_of_image_data(4, 4, one_row_more), "IDAT: Too much image data");
}

}  // namespace

namespace {

// Each scan is a pass over every coefficient of the picture: past the
// bound the file is refused before the scans are decoded.
TEST(ImagesBounds, AProgressiveJpegOfMoreScansThanAnyEncoderWritesIsRefused)
{
    const fixtures::Rgba grey = fixtures::picture(16, 16, [](int x, int y, uint8_t *p) {
        p[0] = p[1] = p[2] = uint8_t(x * 16 + y), p[3] = 255;
    });
    fixtures::Jpeg_spec spec;
    spec.space = fixtures::Jpeg_space::grey;
    spec.progressive = true;
    spec.scans = 100;
    Images_canvas canvas;
    EXPECT_TRUE(show_bytes(fixtures::jpeg_of(grey, spec), {}).ok());
    spec.scans = 101;
    expect_refused_untouched(fixtures::jpeg_of(grey, spec), "more than 100 scans, more than any encoder writes");
}

// Only the first EXIF APP1 is kept: an XMP marker before it and four
// hundred full markers after it change nothing and cost nothing, and an
// EXIF marker before another's orientation is the one that counts.
TEST(ImagesBounds, OnlyTheFirstExifMarkerIsKept)
{
    const fixtures::Rgba picture = fixtures::landscape(48, 32);
    fixtures::Jpeg_spec plain;
    plain.orientation = 6;
    Images_canvas reference;
    ASSERT_TRUE(show_bytes(fixtures::jpeg_of(picture, plain), {}).ok());

    fixtures::Jpeg_spec crowded = plain;
    const std::string xmp = "http://ns.adobe.com/xap/1.0/";
    crowded.app1_before = {Bytes(xmp.begin(), xmp.end() + 1)};
    crowded.full_app1_after = 400;
    const Bytes jpeg = fixtures::jpeg_of(picture, crowded);
    Images_canvas canvas;
    ASSERT_TRUE(show_bytes(jpeg, {}).ok());
    EXPECT_EQ(canvas.frame, reference.frame);

    fixtures::Jpeg_spec second = plain;
    second.app1_before = {fixtures::exif_payload(1, true)};
    Images_canvas first_wins;
    ASSERT_TRUE(show_bytes(fixtures::jpeg_of(picture, second), {}).ok());
    Images_canvas upright;
    ASSERT_TRUE(show_bytes(fixtures::jpeg_of(picture), {}).ok());
    EXPECT_EQ(first_wins.frame, upright.frame);

    skip_under_sanitizers();
    constexpr uint64_t BOUND = 8 * MIB;  // before: every marker kept, 25 MiB here
    const std::string path = scratch_folder() + "/markers.jpg";
    ASSERT_TRUE(fixtures::write_bytes(path, jpeg));
    std::string reason;
    EXPECT_LE(peak_of_showing(path, Placement_kind::fit, reason), BOUND);
    EXPECT_EQ(reason, "");
}

}  // namespace
