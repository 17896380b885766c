// The driver with more rows a transfer and another clock: the same bytes
// as the default's 320 row transfers, in fewer transfers of at most 4,096
// bytes, at the clock asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "board_io.h"
#include "lcd_2inch.h"
#include "standin/st7789.h"
#include "standin/standin.h"

namespace {

using standin::Call;
using standin::Event;

constexpr size_t FRAME_BYTES = 153600;
// One row is 240 pixels of two bytes, and 320 such rows make the 153,600 bytes of a frame.
constexpr int ROW_BYTES = 480;

class WireSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::reset();
        // What the init prints is captured and dropped, to keep it out of the test's own output.
        testing::internal::CaptureStdout();
        Lcd_Init();
        testing::internal::GetCapturedStdout();
        standin::record_on(10000);
        // Emptied after the init, so that a test's record holds only what the test itself sends.
        standin::clear_record();
    }
    void TearDown() override { standin::reset(); }

    // The pixel transfers after the window's 11 bytes.
    static std::vector<Event> pixel_transfers()
    {
        // Transfers of one byte are passed over. Even a single pixel is two bytes, so no pixel
        // data is lost, and the record's order is kept for the tests that join the bytes again.
        std::vector<Event> transfers;
        for (const Event &e : standin::record())
            if (e.call == Call::Transfer && e.bytes.size() > 1)
                transfers.push_back(e);
        return transfers;
    }

    static void expect_grouped_rows(const std::vector<Event> &transfers)
    {
        const size_t rows = LCD_TRANSFER_ROWS;
        // Rounded up: at 7 rows a transfer, 320 rows take 46 transfers, 45 of 3,360 bytes and a
        // last one of 2,400. The count is asserted first because the subtraction below is unsigned
        // and would wrap if there were more transfers than this.
        ASSERT_EQ(transfers.size(), (320 + rows - 1) / rows);
        for (size_t i = 0; i < transfers.size(); ++i) {
            const size_t expected = i + 1 < transfers.size() ? rows * ROW_BYTES : FRAME_BYTES - i * rows * ROW_BYTES;
            EXPECT_EQ(transfers[i].bytes.size(), expected) << "transfer " << i;
            EXPECT_LE(transfers[i].bytes.size(), size_t(LCD_MAX_TRANSFER_BYTES));
            // Data/command high marks the bytes as data, and chip select is active low.
            EXPECT_TRUE(transfers[i].dc);
            EXPECT_FALSE(transfers[i].cs);
        }
    }
};

TEST_F(WireSettings, APushSendsTheFramesBytesInGroupsOfRows)
{
    std::vector<uint16_t> frame(FRAME_BYTES / 2);
    // The cast keeps bits 7 to 22 of the product, so neighbouring pixels differ and a lost or
    // swapped group of rows would show.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    Display(frame.data());

    const std::vector<Event> transfers = pixel_transfers();
    expect_grouped_rows(transfers);
    std::vector<uint8_t> sent;
    for (const Event &e : transfers)
        sent.insert(sent.end(), e.bytes.begin(), e.bytes.end());
    // The frame is compared as it lies in memory, since a push does not swap its bytes. The panel
    // takes the first byte of each pair as the high one, hence the shift further down.
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(frame.data());
    EXPECT_EQ(sent, std::vector<uint8_t>(bytes, bytes + FRAME_BYTES));

    // The buffer keeps the scene, and the glass shows it.
    EXPECT_EQ(frame[1], static_cast<uint16_t>(2654435761u >> 7));
    const standin::St7789 &panel = standin::panel();
    EXPECT_EQ(panel.misuse_total(), 0u);
    // At eight rows a transfer, rows 7 and 8 lie on either side of the first boundary.
    for (int row : {0, 7, 8, 319})
        for (int col : {0, 239}) {
            const uint8_t *pixel = bytes + row * ROW_BYTES + col * 2;
            EXPECT_EQ(panel.memory_pixel(col, row), pixel[0] << 8 | pixel[1]) << col << ", " << row;
        }
}

TEST_F(WireSettings, AClearFillsEveryTransferWithTheColour)
{
    Lcd_Clear(0x001F);
    const std::vector<Event> transfers = pixel_transfers();
    expect_grouped_rows(transfers);
    // Unlike a push, a clear takes the colour as a value and sends its high byte first: 0x001F
    // goes out as 00 1F.
    for (const Event &e : transfers)
        for (size_t i = 0; i < e.bytes.size(); i += 2)
            ASSERT_TRUE(e.bytes[i] == 0x00 && e.bytes[i + 1] == 0x1F) << "byte " << i;
    EXPECT_EQ(standin::panel().memory_pixel(239, 319), 0x001F);
}

// A window of changes goes out in transfers of no more bytes than a
// push's (LCD_TRANSFER_ROWS rows of 240): as many of its rows a transfer as
// that allows, the last taking what is left.
TEST_F(WireSettings, AWindowOfChangesIsGroupedInTransfersNoLargerThanAPushs)
{
    std::vector<uint16_t> frame(FRAME_BYTES / 2, 0x1234);
    Display_changes(frame.data());
    const int columns = 17, rows = 20;  // columns 30..46, rows 100..119
    // The new values run from 1030 to 1545 and so never equal the old 0x1234 (4660): every pixel
    // of the window changes.
    for (int y = 100; y < 100 + rows; ++y)
        for (int x = 30; x < 30 + columns; ++x)
            frame[y * 240 + x] = static_cast<uint16_t>(x * 31 + y);
    standin::clear_record();
    EXPECT_EQ(Display_changes(frame.data()), 11u + columns * rows * 2);

    const std::vector<Event> transfers = pixel_transfers();
    // With one row a transfer, 240 / 17 gives 14 rows at once, so the 20 rows go out as 14 and 6.
    // With eight, 112 would fit and one transfer takes them all.
    const int at_once = std::max(1, LCD_TRANSFER_ROWS * 240 / columns);
    ASSERT_EQ(transfers.size(), size_t((rows + at_once - 1) / at_once));
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(frame.data());
    int row = 100;
    for (const Event &e : transfers) {
        EXPECT_LE(e.bytes.size(), size_t(LCD_TRANSFER_ROWS) * 480);
        const int count = std::min(at_once, 100 + rows - row);
        std::vector<uint8_t> expected;
        // `row` runs on from one transfer to the next. Each row adds only the window's 34 bytes,
        // skipping the rest of the frame's row.
        for (int i = 0; i < count; ++i, ++row)
            expected.insert(expected.end(), bytes + (row * 240 + 30) * 2,
                            bytes + (row * 240 + 30 + columns) * 2);
        EXPECT_EQ(e.bytes, expected) << "rows up to " << row;
        EXPECT_TRUE(e.dc);
        EXPECT_FALSE(e.cs);
    }
    for (int y : {100, 119})
        for (int x : {30, 46}) {
            const uint8_t *pixel = bytes + (y * 240 + x) * 2;
            EXPECT_EQ(standin::panel().memory_pixel(x, y), pixel[0] << 8 | pixel[1]);
        }
}

TEST_F(WireSettings, TheLinkRunsAtTheClockAskedForAndAPushTakesItsTime)
{
    EXPECT_EQ(standin::spi_speed(0), LCD_SPI_SPEED);
    standin::set_paced_wire(true);
    std::vector<uint16_t> frame(FRAME_BYTES / 2);
    Display(frame.data());
    // The window's 11 bytes take wire time too. Multiplying in 64 bits before dividing keeps the
    // nanoseconds: at 40 MHz, 153,611 bytes take 30,722,200 ns.
    EXPECT_EQ(standin::wire_ns(), (11 + FRAME_BYTES) * 8 * 1000000000ull / uint64_t(LCD_SPI_SPEED));
}

}  // namespace
