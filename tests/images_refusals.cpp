// Pictures that are refused: each with its reason and line, and the
// canvas exactly as it was.
#include "images_canvas.h"
#include "pictures/refusals.h"
#include "support/scratch.h"

namespace {

TEST(ImagesRefusals, EachWithItsReasonAndAnUntouchedCanvas)
{
    for (const fixtures::Refusal &refusal : fixtures::make_refusals(scratch_folder())) {
        Images_canvas canvas(3, 0x1234);
        canvas.frame[1000] = 0x5678;
        const std::vector<uint16_t> before = canvas.frame;
        for (const auto kind : {lcd2inch::images::Placement_kind::fit, lcd2inch::images::Placement_kind::at}) {
            lcd2inch::images::Options options;
            options.placement.kind = kind;
            options.background = WHITE;
            const lcd2inch::images::Result result = lcd2inch::images::show_file(Image_surface(), refusal.path.c_str(), options);
            EXPECT_FALSE(result.ok()) << refusal.label;
            EXPECT_EQ(result.reason(), refusal.reason) << refusal.label;
            EXPECT_EQ(result.error().fault, lcd2inch::Fault::file) << refusal.label;
            EXPECT_EQ(canvas.frame, before) << refusal.label;
        }
    }
}

// Above the decoding bound: a progressive JPEG keeps its every
// coefficient; one of 12,000 x 8,000 would need 288 MiB.
TEST(ImagesRefusals, APictureBeyondTheMemoryBoundIsRefusedBeforeDecoding)
{
    const fixtures::Rgba tiny = fixtures::landscape(8, 8);
    fixtures::Jpeg_spec progressive;
    progressive.progressive = true;
    fixtures::Bytes jpeg = fixtures::jpeg_of(tiny, progressive);
    // The frame header's height and width (SOF2: FF C2, length, precision,
    // then height and width, big-endian).
    for (size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            jpeg[i + 5] = 8000 >> 8;
            jpeg[i + 6] = 8000 & 0xFF;
            jpeg[i + 7] = 12000 >> 8;
            jpeg[i + 8] = 12000 & 0xFF;
            break;
        }
    expect_refused_untouched(jpeg, "needs more than 128 MiB to decode");
}

}  // namespace
