// The row writer against Gui_set_pix: a run of pixels written at once must
// leave exactly the stores and lines of the same pixels set one by one, on
// every rotation, at the canvas's and the panel's edges, and for canvases
// registered larger than the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lcd_gui.h"
#include "support/canvas.h"

namespace {

constexpr uint16_t GUARD = 0x5A5A;
constexpr size_t GUARD_ENTRIES = 16;

struct Pixel_Run {
    uint16_t x, y;
    uint32_t count;
};

// Columns and rows at and beside the canvas's and the panel's edges.
std::vector<Pixel_Run> edge_runs(uint16_t width, uint16_t height)
{
    const std::set<uint16_t> xs = {0, 1, 238, 239, 240, 319, 320, uint16_t(width - 1), width, 65535};
    const std::set<uint16_t> ys = {0, 1, 239, 240, 319, 320, uint16_t(height - 1), height};
    std::vector<Pixel_Run> runs;
    for (uint16_t y : ys)
        for (uint16_t x : xs)
            for (uint32_t count : {0u, 1u, 2u, 81u, 1000u, 65536u})  // at most to column 65535
                runs.push_back({x, y, std::min(count, 65536u - x)});
    return runs;
}

std::vector<uint16_t> run_colours(size_t run, uint32_t count)
{
    std::vector<uint16_t> colours(count);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<uint16_t>(run * 7919 + i * 31 + 1);
    return colours;
}

struct Registration {
    uint16_t width, height;  // the native size passed to Image_Init
};

TEST(RowWriter, StoresAndReportsWhatGuiSetPixDoesPixelByPixel)
{
    const Registration registrations[] = {{240, 320}, {240, 400}, {400, 300}, {300, 400}};
    std::vector<uint16_t> by_pixel(FRAME_ENTRIES + GUARD_ENTRIES, GUARD);
    std::vector<uint16_t> by_row(FRAME_ENTRIES + GUARD_ENTRIES, GUARD);
    for (uint16_t rotate : {0, 1, 2, 3, 6}) {
        for (const Registration &r : registrations) {
            SCOPED_TRACE(testing::Message() << "rotate " << rotate << ", " << r.width << " x " << r.height);
            captured_stdout([&] { Image_Init(by_pixel.data(), r.width, r.height, rotate, 0); });
            const std::vector<Pixel_Run> runs = edge_runs(Image.width, Image.height);
            by_row = by_pixel;

            // Both ways in one capture, each run's lines closed by a mark of
            // its own, so that the two texts can be told apart afterwards.
            std::vector<size_t> first_difference;
            const std::string out = captured_stdout([&] {
                for (size_t k = 0; k < runs.size(); ++k) {
                    const Pixel_Run &run = runs[k];
                    const std::vector<uint16_t> colours = run_colours(k, run.count);
                    Image.buffer = by_pixel.data();
                    for (uint32_t i = 0; i < run.count; ++i)
                        Gui_set_pix(static_cast<uint16_t>(run.x + i), run.y, colours[i]);
                    printf("|pixel\n");
                    Image.buffer = by_row.data();
                    Gui_write_row(run.x, run.y, colours.data(), run.count);
                    printf("|row\n");
                    if (by_pixel != by_row && first_difference.empty())
                        first_difference.push_back(k);
                }
            });
            if (!first_difference.empty()) {
                const Pixel_Run &run = runs[first_difference[0]];
                ADD_FAILURE() << "stores differ after the run at (" << run.x << ", " << run.y
                              << "), " << run.count << " pixels";
            }

            size_t at = 0;
            for (const Pixel_Run &run : runs) {
                const size_t pixel_end = out.find("|pixel\n", at);
                const size_t row_end = out.find("|row\n", pixel_end);
                ASSERT_NE(row_end, std::string::npos);
                const std::string pixel_lines = out.substr(at, pixel_end - at);
                const std::string row_lines = out.substr(pixel_end + 7, row_end - pixel_end - 7);
                EXPECT_EQ(row_lines, pixel_lines)
                    << "at (" << run.x << ", " << run.y << "), " << run.count << " pixels";
                at = row_end + 5;
            }
        }
    }
    for (size_t i = FRAME_ENTRIES; i < by_row.size(); ++i)
        ASSERT_EQ(by_row[i], GUARD) << "stored past the buffer at entry " << i;
}

// The writer's span itself on the demo's canvas: a canvas row runs up a
// native column, so one store a row of the panel.
TEST(RowWriter, ADemoRowRunsUpANativeColumn)
{
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    captured_stdout([&] { Image_Init(frame.data(), 240, 320, 3, 0); });
    const Gui_Row_Span span = Gui_row_span(0, 10, 320);
    EXPECT_EQ(span.first, frame.data() + 319 * 240 + 10);
    EXPECT_EQ(span.step, -240);
    EXPECT_EQ(span.direct, 320u);
    EXPECT_EQ(span.in_canvas, 320u);
    EXPECT_EQ(Gui_row_span(0, 240, 1).in_canvas, 0u);
    EXPECT_EQ(Gui_row_span(300, 0, 100).in_canvas, 20u);
}

// The native block against Gui_set_pix: where the block has a layout, each
// of its pixels set one by one lands at first + k * step + r * across,
// with no line and no other store; where it has none, the canvas is not
// turned a quarter or one of its pixels is dropped or reported.
TEST(RowWriter, NativeBlocksHoldTheEntriesGuiSetPixStores)
{
    const Registration registrations[] = {{240, 320}, {300, 400}, {400, 300}};
    std::vector<uint16_t> frame(FRAME_ENTRIES + GUARD_ENTRIES, GUARD);
    const std::vector<uint16_t> untouched = frame;
    size_t laid_out = 0, without = 0;
    for (uint16_t rotate : {0, 1, 2, 3, 6}) {
        for (const Registration &r : registrations) {
            SCOPED_TRACE(testing::Message() << "rotate " << rotate << ", " << r.width << " x " << r.height);
            captured_stdout([&] { Image_Init(frame.data(), r.width, r.height, rotate, 0); });
            const uint16_t w = Image.width, h = Image.height;
            const std::set<uint16_t> xs = {0, 1, 239, 240, 312, uint16_t(w - 8), uint16_t(w - 1)};
            const std::set<uint16_t> ys = {0, 1, 232, 238, 239, 240, 312, uint16_t(h - 8), uint16_t(h - 2)};
            for (uint16_t x : xs)
                for (uint16_t y : ys)
                    for (uint32_t count : {1u, 2u, 8u, 81u, 320u})
                        for (uint32_t rows : {2u, 3u, 8u}) {
                            SCOPED_TRACE(testing::Message() << "block (" << x << ", " << y << "), " << count
                                                            << " x " << rows);
                            auto colour_of = [&](uint32_t k, uint32_t j) { return uint16_t(j * count + k + 1); };
                            const std::string lines = captured_stdout([&] {
                                for (uint32_t j = 0; j < rows; ++j)
                                    for (uint32_t k = 0; k < count; ++k)
                                        Gui_set_pix(uint16_t(x + k), uint16_t(y + j), colour_of(k, j));
                            });
                            const Gui_Native_Block block = Gui_native_block(x, y, count, rows);
                            const bool quarter = rotate == 1 || rotate == 3;
                            EXPECT_TRUE(quarter || !block.first);
                            if (!block.first) {
                                ++without;
                                const size_t stored = size_t(std::count_if(frame.begin(), frame.end(),
                                                                           [](uint16_t e) { return e != GUARD; }));
                                EXPECT_TRUE(!quarter || !lines.empty() || stored < size_t(count) * rows);
                                frame = untouched;
                                continue;
                            }
                            ++laid_out;
                            EXPECT_EQ(lines, "");
                            for (uint32_t j = 0; j < rows; ++j)
                                for (uint32_t k = 0; k < count; ++k) {
                                    uint16_t &entry = block.first[int32_t(k) * block.step + int32_t(j) * block.across];
                                    ASSERT_EQ(entry, Gui_buffer_entry(colour_of(k, j))) << k << ", " << j;
                                    entry = GUARD;
                                }
                            ASSERT_TRUE(frame == untouched) << "a pixel stored outside the block's entries";
                        }
        }
    }
    EXPECT_GT(laid_out, 0u);
    EXPECT_GT(without, 0u);
}

}  // namespace
