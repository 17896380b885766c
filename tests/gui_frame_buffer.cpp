// The frame buffer: registration, the rotated canvas and the byte order.
#include <gtest/gtest.h>

#include <vector>

#include "lcd_gui.h"
#include "support/canvas.h"

namespace {

// One call of Image_Init with the canvas size and the exact line that must follow from it.
struct Registration {
    uint16_t rotate;
    uint16_t width, height;  // native size passed in
    uint16_t canvas_width, canvas_height;
    const char *line;
};

TEST(ImageInit, SwapsSizesForQuarterTurnsAndPrintsThem)
{
    // Only rotations 1 and 3 swap width and height; 0, 2 and the out-of-range 7 keep the native
    // order, and 7 is still stored as given. The last argument, 9, must simply turn up in aux.
    const Registration cases[] = {
        {3, 240, 320, 320, 240, "img w*h-320*240 \r\n"},
        {1, 240, 320, 320, 240, "img w*h-320*240 \r\n"},
        {0, 240, 320, 240, 320, "img w*h-240*320 \r\n"},
        {2, 240, 320, 240, 320, "img w*h-240*320 \r\n"},
        {7, 240, 320, 240, 320, "img w*h-240*320 \r\n"},
    };
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    for (const Registration &c : cases) {
        SCOPED_TRACE(c.rotate);
        std::string out = captured_stdout([&] { Image_Init(frame.data(), c.width, c.height, c.rotate, 9); });
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(Image.buffer, frame.data());
        EXPECT_EQ(Image.width, c.canvas_width);
        EXPECT_EQ(Image.height, c.canvas_height);
        EXPECT_EQ(Image.rotate, c.rotate);
        EXPECT_EQ(Image.aux, 9);
    }
}

struct Mapping {
    uint16_t rotate;
    uint16_t x, y;
    // 32 bits, because entries go up to 76799, past what 16 bits hold.
    uint32_t entry;
};

class PixelMapping : public CanvasTest {};

// Where a canvas point lands in the buffer, for each rotation; the buffer is
// checked whole, so a pixel stored twice or in the wrong place shows.
TEST_F(PixelMapping, EachRotationStoresOnePixelAtItsEntry)
{
    // With 240 entries to a native row, rotation 3 stores at (319 - x) * 240 + y, so (10, 80)
    // gives 309 * 240 + 80 = 74240. Rotation 1 stores at x * 240 + 239 - y, rotation 2 counts back
    // from 76799, and 0 stores at y * 240 + x, as does the unknown value 5.
    const Mapping cases[] = {
        {3, 0, 0, 76560}, {3, 319, 0, 0},    {3, 319, 239, 239}, {3, 0, 239, 76799},
        {3, 10, 80, 74240}, {1, 0, 0, 239},  {1, 319, 239, 76560}, {2, 0, 0, 76799},
        {2, 239, 319, 0},  {0, 0, 0, 0},     {0, 17, 3, 3 * 240 + 17}, {5, 17, 3, 3 * 240 + 17},
    };
    for (const Mapping &c : cases) {
        SCOPED_TRACE(testing::Message() << "rotate " << c.rotate << " (" << c.x << ", " << c.y << ")");
        // Must come before the clear and the pixel, since both work on whatever canvas is
        // registered at that moment.
        register_buffer(240, 320, c.rotate);
        Gui_Clear(WHITE);
        EXPECT_EQ(captured_stdout([&] { Gui_set_pix(c.x, c.y, RED); }), "");
        for (uint32_t entry = 0; entry < FRAME_ENTRIES; ++entry) {
            // Reading single bytes keeps the check independent of the machine's own byte order.
            const uint8_t *b = bytes() + 2 * entry;
            if (entry == c.entry) {
                EXPECT_EQ(b[0], 0xF8);
                EXPECT_EQ(b[1], 0x00);
            } else if (b[0] != 0xFF || b[1] != 0xFF) {
                ADD_FAILURE() << "entry " << entry << " written";
                // One stray entry is enough to fail the case; going on could report tens of
                // thousands more.
                break;
            }
        }
    }
}

TEST_F(PixelMapping, StoresTheHighByteFirst)
{
    Gui_set_pix(0, 0, RED);
    Gui_set_pix(1, 0, GREEN);
    // Two neighbours on a canvas row lie 240 entries apart, 76560 and 76320, because the row runs
    // up a native column.
    EXPECT_EQ(bytes()[2 * 76560], 0xF8);
    EXPECT_EQ(bytes()[2 * 76560 + 1], 0x00);
    EXPECT_EQ(bytes()[2 * 76320], 0x07);
    EXPECT_EQ(bytes()[2 * 76320 + 1], 0xE0);
}

TEST_F(PixelMapping, PointsOffTheCanvasAreDroppedSilently)
{
    // 320 and 240 are the first column and row outside the canvas; the pixel set further down is
    // the last one inside.
    std::string out = captured_stdout([] {
        Gui_set_pix(320, 0, BLACK);
        Gui_set_pix(0, 240, BLACK);
        Gui_set_pix(65535, 65535, BLACK);
    });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(painted().empty());

    Gui_set_pix(319, 239, BLACK);
    EXPECT_EQ(painted(), (PointSet{{319, 239}}));
}

TEST_F(PixelMapping, AnOversizedRegistrationReportsThePanelsEdge)
{
    register_buffer(240, 400, 3);  // a 400 x 240 canvas on a 240 x 320 panel
    // Column 320 is inside the registered canvas, but the native row is 319 - 320 = -1, printed as
    // 65535 in 16 bits. Column 399 gives -80, printed as 65456.
    EXPECT_EQ(captured_stdout([] { Gui_set_pix(320, 7, BLACK); }), "exceed screen area x:7 y:65535\r\n");
    EXPECT_EQ(captured_stdout([] { Gui_set_pix(399, 7, BLACK); }), "exceed screen area x:7 y:65456\r\n");
    // The normal canvas has to be back before painted() looks for stray pixels.
    register_buffer(240, 320, 3);
    EXPECT_TRUE(painted().empty());
}

TEST(GuiClear, FillsEveryEntryInTheBuffersByteOrder)
{
    std::vector<uint16_t> frame(FRAME_ENTRIES + 1, 0x1234);  // one guard entry past the end
    captured_stdout([&] { Image_Init(frame.data(), 240, 320, 3, 0); });
    // The first two colours have unequal bytes, so a swapped order would show, and each clear has
    // to overwrite the colour before it.
    for (uint16_t colour : {uint16_t(0xF800), uint16_t(0x07E0), uint16_t(0xFFFF)}) {
        Gui_Clear(colour);
        const uint8_t *b = reinterpret_cast<const uint8_t *>(frame.data());
        for (uint32_t i = 0; i < FRAME_ENTRIES; ++i) {
            ASSERT_EQ(b[2 * i], colour >> 8) << i;
            ASSERT_EQ(b[2 * i + 1], colour & 0xFF) << i;
        }
    }
    EXPECT_EQ(frame[FRAME_ENTRIES], 0x1234);
}

TEST(GuiClear, StopsAtTheEndOfTheBufferForAnOversizedCanvas)
{
    // The 400 x 240 canvas below would need 96000 entries, but the buffer has only 76800 and this
    // guard.
    std::vector<uint16_t> frame(FRAME_ENTRIES + 1, 0x1234);
    captured_stdout([&] { Image_Init(frame.data(), 240, 400, 3, 0); });
    Gui_Clear(BLACK);
    EXPECT_EQ(frame[FRAME_ENTRIES - 1], 0x0000);
    EXPECT_EQ(frame[FRAME_ENTRIES], 0x1234);
}

TEST(GuiClear, MatchesWhatSetPixStores)
{
    // Two buffers, filled one after the other by registering each in turn, then compared whole, so
    // byte order and coverage must both agree.
    std::vector<uint16_t> cleared(FRAME_ENTRIES), drawn(FRAME_ENTRIES);
    captured_stdout([&] { Image_Init(cleared.data(), 240, 320, 3, 0); });
    Gui_Clear(0xF800);
    captured_stdout([&] { Image_Init(drawn.data(), 240, 320, 3, 0); });
    for (uint16_t y = 0; y < 240; ++y)
        for (uint16_t x = 0; x < 320; ++x)
            Gui_set_pix(x, y, 0xF800);
    EXPECT_EQ(cleared, drawn);
}

TEST(ImageBeforeInit, AZeroCanvasStoresNothing)
{
    Image_Info saved = Image;
    std::vector<uint16_t> frame(FRAME_ENTRIES, 0x5555);
    // The buffer pointer is valid, so a store that ignored the zero size would change an entry and
    // be seen, not crash.
    Image = Image_Info{frame.data(), 0, 0, 0, 0};
    Gui_set_pix(0, 0, BLACK);
    Gui_Clear(BLACK);
    // Put back before the checks, because a failing ASSERT leaves the test at once and would leave
    // Image pointing at a frame that is gone.
    Image = saved;
    for (uint16_t entry : frame)
        ASSERT_EQ(entry, 0x5555);
}

}  // namespace
