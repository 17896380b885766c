// The trace's reading without a kernel: ring-buffer pages made here, byte
// by byte, as tracefs's header_page and gpio_value's format describe them
// on arm64 (an 8-byte commit) and on 32-bit ARM (a 4-byte one).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "realkernel/trace.h"

namespace {

using namespace realkernel;

// Text as the kernel prints these two files (trimmed to the fields read).
std::string header_page(int commit_size)
{
    // The data field follows the commit word, so an 8-byte commit puts it at 16 and a 4-byte one
    // at 12. Its size stays 4080 in both, since read_layout() takes only its offset.
    return "\tfield: u64 timestamp;\toffset:0;\tsize:8;\tsigned:0;\n\tfield: local_t commit;\toffset:8;\tsize:" +
           std::to_string(commit_size) + ";\tsigned:1;\n\tfield: char data;\toffset:" + std::to_string(8 + commit_size) +
           ";\tsize:4080;\tsigned:0;\n";
}
const char FORMAT[] =
    "name: gpio_value\nID: 123\nformat:\n\tfield:unsigned short common_type;\toffset:0;\tsize:2;\tsigned:0;\n"
    "\tfield:unsigned char common_flags;\toffset:2;\tsize:1;\tsigned:0;\n"
    "\tfield:unsigned gpio;\toffset:8;\tsize:4;\tsigned:0;\n\tfield:int get;\toffset:12;\tsize:4;\tsigned:1;\n"
    "\tfield:int value;\toffset:16;\tsize:4;\tsigned:1;\n";

// Builds one page for page_events(): each call appends at `at`, and finish() comes last because
// the commit length is taken from where `at` has got to. Nothing checks for the page's end, so a
// test has to stay within 4096 bytes.
struct Page_maker {
    Layout layout;
    std::vector<uint8_t> page = std::vector<uint8_t>(4096, 0);
    std::size_t at;
    // The page's own time stamp is 1000, from which the deltas count.
    explicit Page_maker(const Layout &l) : layout(l), at(l.data_offset) { put64(0, 1000); }

    void put32(std::size_t where, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            page[where + i] = uint8_t(v >> (8 * i));
    }
    void put64(std::size_t where, uint64_t v)
    {
        put32(where, uint32_t(v));
        put32(where + 4, uint32_t(v >> 32));
    }
    // An event of 20 bytes (five words, type_len 5) `delta` ns after the
    // one before.
    void event(uint32_t gpio, int value, uint32_t delta = 10)
    {
        // The low five bits hold type_len and the delta sits above them, so it must stay below
        // 2^27: a delta of 10 gives 5 | 320 = 325.
        put32(at, 5u | delta << 5);
        // The 4 skips the event's header word; 8, 12 and 16 repeat FORMAT's offsets and must
        // change with them.
        put32(at + 4 + 8, gpio);
        // A get of 0 marks a write; Wire_decoder drops the rest.
        put32(at + 4 + 12, 0);
        put32(at + 4 + 16, uint32_t(value));
        at += 24;
    }
    void time_extend(uint64_t delta)
    {
        // The low 27 bits go in the header and the rest in the next word: 5 << 27 is stored as 0
        // and 5.
        put32(at, 30u | uint32_t(delta & ((1u << 27) - 1)) << 5);
        put32(at + 4, uint32_t(delta >> 27));
        at += 8;
    }
    // `length` counts its own word but not the header, so padding(8) takes 12 bytes.
    void padding(uint32_t length)
    {
        // The delta is 1 because page_events() takes 0 to mean that the rest of the page is
        // padding, and would stop there.
        put32(at, 29u | 1u << 5);
        put32(at + 4, length);
        at += 4 + length;
    }
    void finish(uint64_t flags = 0)
    {
        const uint64_t commit = (at - layout.data_offset) | flags;
        if (layout.commit_size == 8)
            put64(layout.commit_offset, commit);
        else
            put32(layout.commit_offset, uint32_t(commit));
    }
};

constexpr unsigned BASE = 458;

// One byte's bits (highest first) on MOSI, each followed by a rising clock
// edge, the data line's level given first.
void send_byte(Page_maker &page, uint8_t byte)
{
    const Wire_lines lines;
    // No falling edge is written between the bits: the decoder shifts at every clock write of 1,
    // whatever came before.
    for (int bit = 7; bit >= 0; --bit) {
        page.event(BASE + lines.mosi, byte >> bit & 1);
        page.event(BASE + lines.sclk, 1);
    }
}

TEST(RealKernelTrace, LayoutComesFromTheKernelsOwnDescriptions)
{
    // Only the 4-byte case differs from Layout's defaults, so it is the one that shows the commit
    // size and data offset were really read.
    for (int commit_size : {8, 4}) {
        Layout layout;
        ASSERT_EQ(read_layout(header_page(commit_size), FORMAT, layout), "");
        EXPECT_EQ(layout.commit_size, std::size_t(commit_size));
        EXPECT_EQ(layout.data_offset, std::size_t(8 + commit_size));
        EXPECT_EQ(layout.gpio_offset, 8u);
        EXPECT_EQ(layout.value_offset, 16u);
    }
    Layout layout;
    EXPECT_NE(read_layout(header_page(8), "field:unsigned gpio;\toffset:8;\tsize:4;", layout), "");
}

TEST(RealKernelTrace, DecodesDcTaggedBytesUnderEachChipSelect)
{
    for (int commit_size : {8, 4}) {
        Layout layout;
        ASSERT_EQ(read_layout(header_page(commit_size), FORMAT, layout), "");
        const Wire_lines lines;
        Page_maker page(layout);
        page.event(BASE + lines.ce0, 0);  // CE0 selected
        page.event(BASE + lines.dc, 0);
        send_byte(page, 0x2A);
        page.time_extend(uint64_t(5) << 27);
        page.padding(8);
        page.event(BASE + lines.dc, 1);
        send_byte(page, 0xC5);
        // CE0 rises before CE1 falls: with both low, selected() gives -1 and clock edges are
        // dropped.
        page.event(BASE + lines.ce0, 1);
        page.event(BASE + lines.ce1, 0);  // CE1 selected
        page.event(BASE + lines.ce1_dc, 1);
        send_byte(page, 0x81);
        page.event(BASE + 99, 1);  // not a header line: ignored
        page.finish();

        std::vector<Gpio_event> events;
        std::string error;
        ASSERT_TRUE(page_events(page.page.data(), page.page.size(), layout, events, error)) << error;
        ASSERT_EQ(events.size(), 2u + 16 + 1 + 16 + 3 + 16 + 1);
        EXPECT_EQ(events[0].ns, 1010u);
        // Event 18 is the 19th, the data/command line's rise: 19 deltas of 10 and the extend; the
        // padding's delta adds nothing.
        EXPECT_EQ(events[18].ns, 1000u + 19 * 10 + (uint64_t(5) << 27));  // after the time extend

        Wire_decoder decoder(BASE, lines);
        std::vector<Wire_item> items;
        for (const Gpio_event &e : events)
            decoder.take(e, items);
        std::string bytes;
        for (const Wire_item &item : items)
            if (item.kind == Wire_item::Byte)
                bytes += std::to_string(item.chip_select) + (item.dc ? "D" : "C") + std::to_string(item.byte) + " ";
        // Chip select, C or D for the data/command level, then the byte in decimal: 0x2A is 42,
        // 0xC5 is 197, 0x81 is 129.
        EXPECT_EQ(bytes, "0C42 0D197 1D129 ");
        EXPECT_EQ(decoder.broken_bytes(), 0u);
    }
}

TEST(RealKernelTrace, APageThatLostEventsIsRefused)
{
    Layout layout;
    ASSERT_EQ(read_layout(header_page(8), FORMAT, layout), "");
    Page_maker page(layout);
    page.event(BASE, 1);
    // The flag shares the commit word with the length and is tested first, so the page's one sound
    // event is not read either.
    page.finish(MISSED_EVENTS);
    std::vector<Gpio_event> events;
    std::string error;
    EXPECT_FALSE(page_events(page.page.data(), page.page.size(), layout, events, error));
    EXPECT_NE(error.find("lost events"), std::string::npos);
}

TEST(RealKernelTrace, AByteCutShortByItsChipSelectIsCounted)
{
    Layout layout;
    ASSERT_EQ(read_layout(header_page(8), FORMAT, layout), "");
    const Wire_lines lines;
    Page_maker page(layout);
    page.event(BASE + lines.ce0, 0);
    page.event(BASE + lines.mosi, 1);
    // One edge leaves a single bit in the shift register, which the chip select's rise then
    // discards and counts. Its fall at the start counts nothing, as no bits were pending.
    page.event(BASE + lines.sclk, 1);
    page.event(BASE + lines.ce0, 1);
    page.finish();
    std::vector<Gpio_event> events;
    std::string error;
    ASSERT_TRUE(page_events(page.page.data(), page.page.size(), layout, events, error));
    Wire_decoder decoder(BASE, lines);
    std::vector<Wire_item> items;
    for (const Gpio_event &e : events)
        decoder.take(e, items);
    EXPECT_EQ(decoder.broken_bytes(), 1u);
}

}  // namespace
