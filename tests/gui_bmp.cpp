// BMP pictures: every pixel format, the row layout, where the parts of a
// real file lie, and files that must be refused before anything is drawn.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lcd_gui.h"
#include "support/bmp_writer.h"
#include "support/canvas.h"
#include "support/scratch.h"

namespace {

std::string line(const char *format, long a, long b, long c = 0)
{
    char text[128];
    snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::string opened(const std::string &path) { return "open file " + path + " sucess\r\n"; }

std::string size_line(long w, long h, long bits)
{
    return line("bmp w*h: %ld x %ld bit_coun:%ld\r\n", w, h, bits);
}

std::string palette_line(long bits, long w, long h)
{
    return line("palette:%ld buf_size:%ld \r\n", 4L << bits, (w * h) / (8 / bits));
}

// Each test writes its fixtures into its own scratch folder.
class BmpTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        folder = scratch_folder();
    }

    std::string path_of(const std::string &name) const { return folder + "/" + name + ".bmp"; }

    // Writes the picture and shows it; the printed text goes to `out`.
    int show(const std::string &name, const Bmp_spec &spec)
    {
        const std::string path = path_of(name);
        EXPECT_TRUE(write_file(path, bmp_bytes(spec))) << path;
        return show_path(path);
    }

    int show_path(const std::string &path)
    {
        int result = 99;
        out = captured_stdout([&] { result = Gui_show_bmp(path.c_str()); });
        return result;
    }

    // The picture's w x h corner changed and nothing else: no sample is
    // yellow.
    void expect_only_picture_painted(int w, int h) const
    {
        const PointSet changed = painted(YELLOW);
        EXPECT_EQ(changed.size(), size_t(w) * h);
        for (const Point &p : changed)
            ASSERT_TRUE(p.first < w && p.second < h) << p.first << "," << p.second;
    }

    std::string folder;
    std::string out;
};

// One pixel as a format stores it, and the RGB565 colour it stands for.
struct Sample {
    Bytes bytes;  // a palette entry (blue, green, red) for palette formats
    uint16_t colour;
};

struct Format {
    const char *name;
    uint16_t bits;
    uint32_t header_size;
    uint32_t compression;
    std::vector<uint32_t> masks;
    std::vector<Sample> samples;
};

const std::vector<Sample> BGR_SAMPLES = {
    {{0xFF, 0x00, 0x00}, 0x001F}, {{0x00, 0xFF, 0x00}, 0x07E0}, {{0x00, 0x00, 0xFF}, 0xF800},
    {{0xFF, 0xFF, 0xFF}, 0xFFFF}, {{0x00, 0x00, 0x00}, 0x0000}, {{0x10, 0x20, 0x30}, 0x3102},
    {{0x07, 0x03, 0x07}, 0x0000}, {{0x08, 0x04, 0x08}, 0x0821},
};

std::vector<Sample> with_fourth_byte(std::vector<Sample> samples)
{
    for (Sample &s : samples)
        s.bytes.push_back(0x77);
    return samples;
}

const std::vector<Sample> RGB555_SAMPLES = {
    {{0xFF, 0x7F}, 0xFFDF}, {{0xE0, 0x03}, 0x07C0}, {{0x1F, 0x00}, 0x001F},
    {{0x00, 0x7C}, 0xF800}, {{0x00, 0x80}, 0x0000}, {{0x21, 0x04}, 0x0841},
};
const std::vector<Sample> RGB565_SAMPLES = {
    {{0x00, 0xF8}, 0xF800}, {{0xE0, 0x07}, 0x07E0}, {{0x1F, 0x00}, 0x001F},
    {{0x34, 0x12}, 0x1234}, {{0xFF, 0xFF}, 0xFFFF},
};
const std::vector<Sample> HIGH_FIRST_SAMPLES = {
    {{0xF8, 0x00}, 0xF800}, {{0x07, 0xE0}, 0x07E0}, {{0x00, 0x1F}, 0x001F},
    {{0x12, 0x34}, 0x1234},
};

const std::vector<uint32_t> MASKS_565 = {0xF800, 0x07E0, 0x001F};
const std::vector<uint32_t> MASKS_555 = {0x7C00, 0x03E0, 0x001F};
const std::vector<uint32_t> MASKS_888 = {0x00FF0000, 0x0000FF00, 0x000000FF};

const Format FORMATS[] = {
    {"palette1", 1, 40, 0, {}, {BGR_SAMPLES[0], BGR_SAMPLES[2]}},
    {"palette4", 4, 40, 0, {}, BGR_SAMPLES},
    {"palette8", 8, 40, 0, {}, BGR_SAMPLES},
    {"palette8_v5", 8, 124, 0, {}, BGR_SAMPLES},
    {"rgb555", 16, 40, 0, {}, RGB555_SAMPLES},
    {"rgb555_v4", 16, 108, 0, {}, RGB555_SAMPLES},
    {"rgb555_v5", 16, 124, 0, {}, RGB555_SAMPLES},
    {"high_first", 16, 56, 0, {}, HIGH_FIRST_SAMPLES},
    {"high_first_masks", 16, 56, 3, MASKS_565, HIGH_FIRST_SAMPLES},
    {"masks565", 16, 40, 3, MASKS_565, RGB565_SAMPLES},
    {"masks565_v5", 16, 124, 3, MASKS_565, RGB565_SAMPLES},
    {"masks565_alpha", 16, 40, 6, {0xF800, 0x07E0, 0x001F, 0}, RGB565_SAMPLES},
    {"masks555", 16, 40, 3, MASKS_555, RGB555_SAMPLES},
    {"masks555_v3", 16, 52, 3, MASKS_555, RGB555_SAMPLES},
    {"bgr24", 24, 40, 0, {}, BGR_SAMPLES},
    {"bgr24_v5", 24, 124, 0, {}, BGR_SAMPLES},
    {"bgr32", 32, 40, 0, {}, with_fourth_byte(BGR_SAMPLES)},
    {"bgr32_masks", 32, 40, 3, MASKS_888, with_fourth_byte(BGR_SAMPLES)},
    {"bgr32_masks_v4", 32, 108, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
     with_fourth_byte(BGR_SAMPLES)},
};

size_t sample_of(int w, int j, int k, size_t count) { return (size_t(j) * w + k * 3) % count; }

// A picture w x h whose pixels cycle through the format's samples; palette
// formats keep the samples in a full palette.
Bmp_spec picture(const Format &format, int w, int h)
{
    Bmp_spec spec;
    spec.width = w;
    spec.height = h;
    spec.bits = format.bits;
    spec.header_size = format.header_size;
    spec.compression = format.compression;
    spec.masks = format.masks;
    const size_t count = format.samples.size();
    if (format.bits <= 8) {
        for (const Sample &s : format.samples)
            spec.palette.push_back({s.bytes[0], s.bytes[1], s.bytes[2]});
        spec.palette.resize(size_t(1) << format.bits, Bgr{0x12, 0x34, 0x56});
    }
    for (int j = 0; j < h; ++j) {
        Bytes row;
        for (int k = 0; k < w; ++k) {
            const size_t s = sample_of(w, j, k, count);
            if (format.bits > 8) {
                row.insert(row.end(), format.samples[s].bytes.begin(), format.samples[s].bytes.end());
                continue;
            }
            const int per_byte = 8 / format.bits;
            if (k % per_byte == 0)
                row.push_back(0);
            row.back() |= uint8_t(s << (8 - format.bits * (k % per_byte + 1)));
        }
        spec.rows.push_back(row);
    }
    return spec;
}

TEST_F(BmpTest, DrawsEveryFormatBottomUpWithEveryRowPadding)
{
    const int h = 3;
    for (const Format &format : FORMATS) {
        // Widths 1 to 33 give rows of every length modulo 4 in every format.
        for (int w = 1; w <= 33; ++w) {
            SCOPED_TRACE(std::string(format.name) + " width " + std::to_string(w));
            Gui_Clear(YELLOW);
            const std::string name = std::string(format.name) + "_" + std::to_string(w);
            ASSERT_EQ(show(name, picture(format, w, h)), 0);
            std::string expected = opened(path_of(name)) + size_line(w, h, format.bits);
            if (format.bits <= 8)
                expected += palette_line(format.bits, w, h);
            EXPECT_EQ(out, expected);
            for (int j = 0; j < h; ++j)
                for (int k = 0; k < w; ++k)
                    ASSERT_EQ(colour(k, h - 1 - j),
                              format.samples[sample_of(w, j, k, format.samples.size())].colour)
                        << "file row " << j << " pixel " << k;
            expect_only_picture_painted(w, h);
        }
    }
}

TEST_F(BmpTest, FullCanvasPictureLandsFileFirstPixelBottomLeft)
{
    Bmp_spec spec;
    spec.width = 320;
    spec.height = 240;
    spec.rows.assign(240, Bytes(960, 0xFF));
    spec.rows.front()[0] = spec.rows.front()[1] = spec.rows.front()[2] = 0;  // first: black
    spec.rows.back()[957] = 0;                                             // last: yellow
    EXPECT_EQ(show("full", spec), 0);
    EXPECT_EQ(out, opened(path_of("full")) + "bmp w*h: 320 x 240 bit_coun:24\r\n");
    EXPECT_EQ(colour(0, 239), BLACK);
    EXPECT_EQ(colour(319, 0), YELLOW);
    EXPECT_EQ(painted(), (PointSet{{0, 239}, {319, 0}}));
}

TEST_F(BmpTest, FullCanvasPaletteLineAndDataOffset)
{
    Bmp_spec spec;
    spec.width = 320;
    spec.height = 240;
    spec.bits = 8;
    spec.palette.assign(256, Bgr{0xFF, 0xFF, 0xFF});
    spec.palette[200] = {0x00, 0x00, 0xFF};
    spec.rows.assign(240, Bytes(320, 0));
    spec.rows[0][0] = 200;
    const Bytes bytes = bmp_bytes(spec);
    ASSERT_EQ(bytes[10] | bytes[11] << 8, 1078);
    EXPECT_EQ(show("full8", spec), 0);
    EXPECT_EQ(out, opened(path_of("full8")) +
                       "bmp w*h: 320 x 240 bit_coun:8\r\npalette:1024 buf_size:76800 \r\n");
    EXPECT_EQ(painted(), (PointSet{{0, 239}}));
    EXPECT_EQ(colour(0, 239), RED);
}

// The demo's own picture, as committed: the 40-byte, 8-bit, full-palette
// form that needs none of the mends for other writers' files.
TEST_F(BmpTest, DrawsTheDemoPicture)
{
    const std::string path = std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp";
    FILE *file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << path;
    uint8_t header[54] = {};
    ASSERT_EQ(fread(header, 1, sizeof header, file), sizeof header);
    fclose(file);
    EXPECT_EQ(header[10] | header[11] << 8, 1078);  // bfOffBits
    EXPECT_EQ(header[14], 40);                      // biSize
    EXPECT_EQ(header[30] | header[31] << 8, 0);     // uncompressed

    EXPECT_EQ(show_path(path), 0);
    EXPECT_EQ(out, opened(path) +
                       "bmp w*h: 320 x 240 bit_coun:8\r\npalette:1024 buf_size:76800 \r\n");
    EXPECT_GT(painted().size(), 76000u) << "the picture should cover the canvas";
}

TEST_F(BmpTest, SmallPictureLeavesTheRestOfTheCanvas)
{
    Gui_Clear(YELLOW);
    Bmp_spec spec;
    spec.width = 100;
    spec.height = 50;
    spec.rows.assign(50, Bytes(300, 0x00));
    EXPECT_EQ(show("small", spec), 0);
    PointSet picture;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            picture.insert({x, y});
    EXPECT_EQ(painted(YELLOW), picture);
    for (const Point &p : picture)
        ASSERT_EQ(colour(p.first, p.second), BLACK);
}

TEST_F(BmpTest, OddBitCountsReadAndDrawNothing)
{
    for (uint16_t bits : {12, 9, 15, 17, 23}) {
        SCOPED_TRACE(bits);
        Bmp_spec spec;
        spec.width = 5;
        spec.height = 2;
        spec.bits = bits;
        spec.rows.assign(2, Bytes(5 * (bits / 8), 0x00));
        spec.padding = 8;  // more than the loader skips
        EXPECT_EQ(show("odd", spec), 0);
        EXPECT_EQ(out, opened(path_of("odd")) + size_line(5, 2, bits));
        EXPECT_TRUE(painted().empty());
    }
}

// Bit counts between the palette formats take no index from the data.
TEST_F(BmpTest, OtherPaletteBitCountsPaintEntryZero)
{
    for (uint16_t bits : {2, 3, 5, 6, 7}) {
        SCOPED_TRACE(bits);
        Gui_Clear(YELLOW);
        Bmp_spec spec;
        spec.width = 3;
        spec.height = 2;
        spec.bits = bits;
        spec.palette.assign(size_t(1) << bits, Bgr{0xFF, 0xFF, 0xFF});
        spec.palette[0] = {0x00, 0x00, 0xFF};
        spec.rows.assign(2, Bytes(8 / bits == 1 ? 3 : 2, 0xFF));
        EXPECT_EQ(show("between", spec), 0);
        EXPECT_EQ(out, opened(path_of("between")) + size_line(3, 2, bits) + palette_line(bits, 3, 2));
        expect_only_picture_painted(3, 2);
        for (const Point &p : painted(YELLOW))
            EXPECT_EQ(colour(p.first, p.second), RED);
    }
}

// The palette follows a long header, holds biClrUsed entries, and the pixels
// stand where bfOffBits says when that makes sense, else right behind it.
TEST_F(BmpTest, FindsPaletteAndPixelsInRealFiles)
{
    struct Case {
        const char *name;
        uint16_t bits;
        uint32_t header_size;
        uint32_t colours_used;
        size_t palette_entries;
        size_t gap;
        std::optional<uint32_t> data_offset;
    };
    const Case cases[] = {
        {"short_palette8", 8, 40, 12, 12, 0, {}},
        {"short_palette8_no_offset", 8, 40, 12, 12, 0, 0},
        {"short_palette4_v5", 4, 124, 12, 12, 0, {}},
        {"short_palette1", 1, 40, 1, 1, 0, {}},
        {"gap_before_pixels", 8, 40, 0, 256, 6, {}},
        {"offset_past_file", 8, 40, 12, 12, 0, 100000},
        {"offset_inside_palette", 8, 40, 12, 12, 0, 60},
        {"too_many_colours_used", 4, 40, 17, 16, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bmp_spec spec;
        spec.width = 3;
        spec.height = 2;
        spec.bits = c.bits;
        spec.header_size = c.header_size;
        spec.colours_used = c.colours_used;
        spec.palette.assign(c.palette_entries, Bgr{0xFF, 0xFF, 0xFF});
        spec.palette[0] = {0x00, 0x00, 0xFF};  // red
        spec.gap = c.gap;
        spec.data_offset = c.data_offset;
        // Bottom row: all palette entry 0, top row: entries 0, 1, 2 (2 is
        // black when the file holds only one entry).
        const bool one_bit = c.bits == 1;
        spec.rows = one_bit ? std::vector<Bytes>{{0x00}, {0x40}}
                            : std::vector<Bytes>{Bytes(c.bits == 8 ? 3 : 2, 0),
                                                 c.bits == 8 ? Bytes{0, 1, 2} : Bytes{0x01, 0x20}};
        EXPECT_EQ(show(c.name, spec), 0);
        EXPECT_EQ(out, opened(path_of(c.name)) + size_line(3, 2, c.bits) +
                           palette_line(c.bits, 3, 2));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(colour(k, 1), RED) << k;
        EXPECT_EQ(colour(0, 0), RED);
        EXPECT_EQ(colour(1, 0), c.palette_entries > 1 ? WHITE : BLACK);
        EXPECT_EQ(colour(2, 0), one_bit ? RED : c.palette_entries > 2 ? WHITE : BLACK);
    }
}

struct Refusal {
    const char *name;
    Bmp_spec spec;
    const char *lines;  // after the "open file" line
};

Bmp_spec tiny(uint16_t bits, uint32_t compression = 0, uint32_t header_size = 40)
{
    Bmp_spec spec;
    spec.width = 2;
    spec.height = 2;
    spec.bits = bits;
    spec.compression = compression;
    spec.header_size = header_size;
    spec.rows.assign(2, Bytes(8, 0x00));
    return spec;
}

Bmp_spec with(Bmp_spec spec, void (*change)(Bmp_spec &))
{
    change(spec);
    return spec;
}

TEST_F(BmpTest, RefusesBeforeDrawingAnything)
{
    const Refusal cases[] = {
        {"too_wide", with(tiny(24), [](Bmp_spec &s) { s.width = 321; }),
         "bmp w*h: 321 x 2 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"too_high", with(tiny(24), [](Bmp_spec &s) { s.height = 241; }),
         "bmp w*h: 2 x 241 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"top_down", with(tiny(24), [](Bmp_spec &s) { s.height = -2; }),
         "bmp w*h: 2 x -2 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"no_bits", tiny(0), "bmp w*h: 2 x 2 bit_coun:0\r\nbmp bit count not supported!\r\n"},
        {"forty_bits", tiny(40), "bmp w*h: 2 x 2 bit_coun:40\r\nbmp bit count not supported!\r\n"},
        {"os2_header", tiny(24, 0, 12), "bmp info header not supported!\r\n"},
        {"header_39", tiny(24, 0, 39), "bmp info header not supported!\r\n"},
        {"rle8", tiny(8, 1), "bmp w*h: 2 x 2 bit_coun:8\r\nbmp compression not supported!\r\n"},
        {"rle4", tiny(4, 2), "bmp w*h: 2 x 2 bit_coun:4\r\nbmp compression not supported!\r\n"},
        {"jpeg", tiny(24, 4), "bmp w*h: 2 x 2 bit_coun:24\r\nbmp compression not supported!\r\n"},
        {"png", tiny(24, 5), "bmp w*h: 2 x 2 bit_coun:24\r\nbmp compression not supported!\r\n"},
        {"os2_huffman", tiny(1, 3, 64), "bmp w*h: 2 x 2 bit_coun:1\r\nbmp compression not supported!\r\n"},
        {"masks_444", with(tiny(16, 3), [](Bmp_spec &s) { s.masks = {0x0F00, 0x00F0, 0x000F}; }),
         "bmp w*h: 2 x 2 bit_coun:16\r\nbmp compression not supported!\r\n"},
        {"masks_rgb32", with(tiny(32, 3), [](Bmp_spec &s) { s.masks = {0xFF, 0xFF00, 0xFF0000}; }),
         "bmp w*h: 2 x 2 bit_coun:32\r\nbmp compression not supported!\r\n"},
        {"masks_on_24", with(tiny(24, 3), [](Bmp_spec &s) { s.masks = MASKS_888; }),
         "bmp w*h: 2 x 2 bit_coun:24\r\nbmp compression not supported!\r\n"},
        {"plain16_v3", tiny(16, 0, 52),
         "bmp w*h: 2 x 2 bit_coun:16\r\nbmp 16 bit format not supported!\r\n"},
        {"plain16_os2", tiny(16, 0, 64),
         "bmp w*h: 2 x 2 bit_coun:16\r\nbmp 16 bit format not supported!\r\n"},
        {"cut_in_file_header", with(tiny(24), [](Bmp_spec &s) { s.cut = 60; }),
         "bmp file truncated!\r\n"},
        {"cut_in_info_header", with(tiny(24), [](Bmp_spec &s) { s.cut = 20; }),
         "bmp file truncated!\r\n"},
        {"cut_in_long_header", with(tiny(24, 0, 124), [](Bmp_spec &s) { s.rows.clear(); s.cut = 1; }),
         "bmp w*h: 2 x 2 bit_coun:24\r\nbmp file truncated!\r\n"},
        {"cut_in_masks", with(tiny(16, 3), [](Bmp_spec &s) { s.masks = {0xF800}; s.rows.clear(); }),
         "bmp w*h: 2 x 2 bit_coun:16\r\nbmp file truncated!\r\n"},
        {"cut_in_palette",
         with(tiny(8), [](Bmp_spec &s) { s.palette.assign(255, Bgr{1, 2, 3}); s.rows.clear(); }),
         "bmp w*h: 2 x 2 bit_coun:8\r\nbmp file truncated!\r\n"},
        {"cut_in_pixels", with(tiny(24), [](Bmp_spec &s) { s.cut = 12; }),
         "bmp w*h: 2 x 2 bit_coun:24\r\nbmp file truncated!\r\n"},
        {"cut_in_padded_rows", with(tiny(24), [](Bmp_spec &s) { s.rows.assign(2, Bytes(6, 0)); s.cut = 3; }),
         "bmp w*h: 2 x 2 bit_coun:24\r\nbmp file truncated!\r\n"},
        {"cut_in_odd_bits", with(tiny(12), [](Bmp_spec &s) { s.rows.assign(1, Bytes(2, 0)); }),
         "bmp w*h: 2 x 2 bit_coun:12\r\nbmp file truncated!\r\n"},
        {"huge_header", tiny(24, 0, 0xFFFFFFF0u),
         "bmp w*h: 2 x 2 bit_coun:24\r\nbmp file truncated!\r\n"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        Bmp_spec spec = c.spec;
        if (spec.header_size > 1000)  // the writer would fill the header out
            spec.header_size = 40;
        Bytes bytes = bmp_bytes(spec);
        if (c.spec.header_size > 1000)
            bytes[14] = 0xF0, bytes[15] = bytes[16] = bytes[17] = 0xFF;
        const std::string path = path_of(c.name);
        ASSERT_TRUE(write_file(path, bytes));
        EXPECT_EQ(show_path(path), -1);
        EXPECT_EQ(out, opened(path) + c.lines);
        EXPECT_TRUE(painted().empty());
    }
}

TEST_F(BmpTest, FileThatCannotBeReadIsNotOpened)
{
    for (const std::string &path : {folder + "/missing.bmp", folder}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(show_path(path), -1);
        EXPECT_EQ(out, "open bmp file failed\r\n");
        EXPECT_TRUE(painted().empty());
    }
}

TEST_F(BmpTest, PaddedRowsEndingAtTheLastPixelAreWhole)
{
    Bmp_spec spec = tiny(24);
    spec.rows.assign(2, Bytes(6, 0));  // 2 padding bytes a row
    spec.cut = 2;                      // the last row's padding is missing
    EXPECT_EQ(show("no_last_padding", spec), 0);
    EXPECT_EQ(painted().size(), 4u);
}

int open_descriptors()
{
    int count = 0;
    DIR *folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    while (const dirent *entry = readdir(folder))
        count += entry->d_name[0] != '.';
    closedir(folder);
    return count;
}

TEST_F(BmpTest, ClosesTheFileOnEveryReturn)
{
    if (open_descriptors() < 0)
        GTEST_SKIP() << "no /proc/self/fd on this system";
    const std::vector<std::pair<std::string, Bmp_spec>> files = {
        {"fd_good", tiny(24)},
        {"fd_palette", with(tiny(8), [](Bmp_spec &s) { s.palette.assign(256, Bgr{}); })},
        {"fd_large", with(tiny(24), [](Bmp_spec &s) { s.width = 400; })},
        {"fd_bits", tiny(0)},
        {"fd_rle", tiny(8, 1)},
        {"fd_cut", with(tiny(24), [](Bmp_spec &s) { s.cut = 5; })},
        {"fd_header", tiny(24, 0, 12)},
    };
    std::vector<std::string> paths;
    for (const auto &[name, spec] : files) {
        paths.push_back(path_of(name));
        ASSERT_TRUE(write_file(paths.back(), bmp_bytes(spec)));
    }
    paths.push_back(folder);
    const int before = open_descriptors();
    captured_stdout([&] {
        for (int i = 0; i < 1000; ++i)
            Gui_show_bmp(paths[i % paths.size()].c_str());
    });
    EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
