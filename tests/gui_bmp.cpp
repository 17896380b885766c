// BMP pictures: every pixel format, bottom-up and top-down, the row layout,
// run-length streams, where the parts of a real file lie, and files that
// must be refused before anything is drawn.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lcd_gui.h"
#include "lcd_gui_bmp_convert.h"
#include "lcd_gui_bmp_rle.h"
#include "lcd_lines.h"
#include "support/bmp_writer.h"
#include "support/canvas.h"
#include "support/scratch.h"

namespace {

// Three longs are passed whatever the format uses; printf ignores surplus arguments, so a
// two-number format is fine. The conversions must be %ld, and text past 127 characters is cut off.
std::string line(const char *format, long a, long b, long c = 0)
{
    char text[128];
    snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The text's last line with its line end.
std::string last_line(const std::string &text)
{
    // The search starts before the final newline, so it finds the end of the line before the last.
    // For "a\r\nb\r\n" it starts at index 4, finds the newline at 2 and returns "b\r\n". With no
    // earlier newline the whole text is the last line.
    const size_t start = text.size() < 2 ? 0 : text.rfind('\n', text.size() - 2);
    return start == std::string::npos ? text : text.substr(start + 1);
}

// The spelling is the loader's own output, compared byte for byte, as is the one in size_line.
// Correcting a word here alone would fail the tests.
std::string opened(const std::string &path) { return "open file " + path + " sucess\r\n"; }

// The height goes in with its sign, so a top-down picture of 240 rows is expected to print -240.
std::string size_line(long w, long h, long bits)
{
    return line("bmp w*h: %ld x %ld bit_coun:%ld\r\n", w, h, bits);
}

// Takes the height without its sign and must be given at most 8 bits, since 8 / bits is 0 above
// that. The buffer size counts the whole picture in integer division: 3 x 2 pixels at 3 bits give
// 6 / 2 = 3, and 1 x 3 pixels at 1 bit give 3 / 8 = 0.
std::string palette_line(long bits, long w, long h)
{
    return line("palette:%ld buf_size:%ld \r\n", 4L << bits, (w * h) / (8 / bits));
}

// Each test writes its fixtures into its own scratch folder.
class BmpTest : public CanvasTest {
protected:
    // The base class sets up the canvas first; the folder is fresh for each test, so fixtures of
    // the same name in two tests do not meet.
    void SetUp() override
    {
        CanvasTest::SetUp();
        folder = scratch_folder();
    }

    std::string path_of(const std::string &name) const { return folder + "/" + name + ".bmp"; }

    // Writes the picture and shows it; the printed text goes to `out`.
    int show(const std::string &name, const Bmp_spec &spec)
    {
        // A failed write is reported with its path but does not stop the test, so the load that
        // follows then fails for a reason already printed.
        const std::string path = path_of(name);
        EXPECT_TRUE(write_file(path, bmp_bytes(spec))) << path;
        return show_path(path);
    }

    int show_path(const std::string &path)
    {
        // 99 is neither of the results the tests expect, 0 for drawn and -1 for refused, so a
        // result that was not assigned cannot pass for one.
        int result = 99;
        out = captured_stdout([&] { result = Gui_show_bmp(path.c_str()); });
        return result;
    }

    // The picture's w x h corner changed and nothing else: no sample is
    // yellow.
    void expect_only_picture_painted(int w, int h) const
    {
        // The caller must have cleared the canvas to yellow. The count and the bounds together
        // prove the claim: w * h different points that all lie inside the w x h corner must be the
        // whole corner.
        const PointSet changed = painted(YELLOW);
        EXPECT_EQ(changed.size(), size_t(w) * h);
        for (const Point &p : changed)
            ASSERT_TRUE(p.first < w && p.second < h) << p.first << "," << p.second;
    }

    std::string folder;
    // Replaced by each show or show_path, so a test has to check it before the next load.
    std::string out;
};

// One pixel as a format stores it, and the RGB565 colour it stands for.
struct Sample {
    Bytes bytes;  // a palette entry (blue, green, red) for palette formats
    uint16_t colour;
};

// One way of storing pixels together with the header fields that announce it. `masks` stays empty
// where the header carries none. For palette formats the samples become the first palette entries,
// in order, so a sample's position is also its index.
struct Format {
    const char *name;
    uint16_t bits;
    uint32_t header_size;
    uint32_t compression;
    std::vector<uint32_t> masks;
    std::vector<Sample> samples;
};

// Bytes run blue, green, red, and conversion cuts low bits instead of rounding. 10 20 30 keeps
// blue 2, green 8 and red 6, giving 0x3102. The last two samples sit on either side of the cut: 07
// 03 07 falls to black, while 08 04 08 is the smallest step in each channel, 0x0821.
const std::vector<Sample> BGR_SAMPLES = {
    {{0xFF, 0x00, 0x00}, 0x001F}, {{0x00, 0xFF, 0x00}, 0x07E0}, {{0x00, 0x00, 0xFF}, 0xF800},
    {{0xFF, 0xFF, 0xFF}, 0xFFFF}, {{0x00, 0x00, 0x00}, 0x0000}, {{0x10, 0x20, 0x30}, 0x3102},
    {{0x07, 0x03, 0x07}, 0x0000}, {{0x08, 0x04, 0x08}, 0x0821},
};

// Adds a fourth byte that is not zero, so a loader that let it into a colour would be caught. The
// vector comes in by value, which leaves BGR_SAMPLES as it was.
std::vector<Sample> with_fourth_byte(std::vector<Sample> samples)
{
    for (Sample &s : samples)
        s.bytes.push_back(0x77);
    return samples;
}

// The low byte comes first. Five green bits go to the top of the six in RGB565 and the lowest
// stays 0, so white 0x7FFF becomes 0xFFDF instead of 0xFFFF. The sample 0x8000 sets just the
// unused top bit and must come out black.
const std::vector<Sample> RGB555_SAMPLES = {
    {{0xFF, 0x7F}, 0xFFDF}, {{0xE0, 0x03}, 0x07C0}, {{0x1F, 0x00}, 0x001F},
    {{0x00, 0x7C}, 0xF800}, {{0x00, 0x80}, 0x0000}, {{0x21, 0x04}, 0x0841},
};
const std::vector<Sample> RGB565_SAMPLES = {
    {{0x00, 0xF8}, 0xF800}, {{0xE0, 0x07}, 0x07E0}, {{0x1F, 0x00}, 0x001F},
    {{0x34, 0x12}, 0x1234}, {{0xFF, 0xFF}, 0xFFFF},
};
// The same kind of colours with the bytes swapped. FORMATS expects this order for 16-bit pixels
// behind a 56-byte header, even when that header also carries the 5-6-5 masks.
const std::vector<Sample> HIGH_FIRST_SAMPLES = {
    {{0xF8, 0x00}, 0xF800}, {{0x07, 0xE0}, 0x07E0}, {{0x00, 0x1F}, 0x001F},
    {{0x12, 0x34}, 0x1234},
};

// Masks are listed red, green, blue, with alpha as an optional fourth, which is also the order
// model_colour reads them in.
const std::vector<uint32_t> MASKS_565 = {0xF800, 0x07E0, 0x001F};
const std::vector<uint32_t> MASKS_555 = {0x7C00, 0x03E0, 0x001F};
const std::vector<uint32_t> MASKS_888 = {0x00FF0000, 0x0000FF00, 0x000000FF};

const std::vector<uint32_t> MASKS_444 = {0x0F00, 0x00F0, 0x000F};
const std::vector<uint32_t> MASKS_RGB32 = {0x000000FF, 0x0000FF00, 0x00FF0000};

// 4-4-4 widens each channel by repeating its bits: 0x0F00 is red 0xFF.
const std::vector<Sample> RGB444_SAMPLES = {
    {{0x00, 0x0F}, 0xF800}, {{0xF0, 0x00}, 0x07E0}, {{0x0F, 0x00}, 0x001F},
    {{0xFF, 0xFF}, 0xFFFF}, {{0x00, 0xF0}, 0x0000}, {{0x84, 0x02}, 0x2448},
};
// Red in the first byte, blue in the third.
const std::vector<Sample> RGB32_SAMPLES = {
    {{0xFF, 0x00, 0x00, 0x77}, 0xF800}, {{0x00, 0xFF, 0x00, 0x77}, 0x07E0},
    {{0x00, 0x00, 0xFF, 0x77}, 0x001F}, {{0x30, 0x20, 0x10, 0x77}, 0x3102},
};

// The entries copy the sample and mask vectors above while the program starts, and objects in one
// source file are initialised from top to bottom. The table must therefore stay below them, or it
// would copy vectors that are not built yet. Formats with a 12-byte header are drawn bottom-up
// only.
const Format FORMATS[] = {
    {"palette1", 1, 40, 0, {}, {BGR_SAMPLES[0], BGR_SAMPLES[2]}},
    {"palette2", 2, 40, 0, {}, {BGR_SAMPLES[0], BGR_SAMPLES[1], BGR_SAMPLES[2], BGR_SAMPLES[5]}},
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
    {"masks444", 16, 40, 3, MASKS_444, RGB444_SAMPLES},
    {"masks_rgb32", 32, 40, 3, MASKS_RGB32, RGB32_SAMPLES},
    {"masks_rgb32_alpha", 32, 124, 6, {0xFF, 0xFF00, 0xFF0000, 0xFFFFFFFF}, RGB32_SAMPLES},
    {"core1", 1, 12, 0, {}, {BGR_SAMPLES[1], BGR_SAMPLES[5]}},
    {"core4", 4, 12, 0, {}, BGR_SAMPLES},
    {"core8", 8, 12, 0, {}, BGR_SAMPLES},
    {"core24", 24, 12, 0, {}, BGR_SAMPLES},
};

// Pixel k of file row j: neighbours differ, and so do pixels four apart
// in a row where there are only four samples.
size_t sample_of(int w, int j, int k, size_t count) { return (size_t(j) * w + k * 3 + k / 4) % count; }

// A picture w x h whose pixels cycle through the format's samples; palette
// formats keep the samples in a full palette. A negative h makes it
// top-down.
Bmp_spec picture(const Format &format, int w, int h)
{
    // The header keeps the signed height, while the loops need the number of rows, so the sign is
    // dropped only after it has been stored. Rows are produced in file order; whether row 0 is the
    // top or the bottom one is left to the header.
    Bmp_spec spec;
    spec.width = w;
    spec.height = h;
    h = std::abs(h);
    spec.bits = format.bits;
    spec.header_size = format.header_size;
    spec.compression = format.compression;
    spec.masks = format.masks;
    const size_t count = format.samples.size();
    if (format.bits <= 8) {
        for (const Sample &s : format.samples)
            spec.palette.push_back({s.bytes[0], s.bytes[1], s.bytes[2]});
        // Fills the palette up to 2^bits entries with a colour that no sample uses, so an index
        // read wrongly past the samples shows as a wrong colour.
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
            // Packed formats put the first pixel in the highest bits of a byte. At 4 bits, pixel 0
            // shifts by 8 - 4 x 1 = 4 and pixel 1 by 0; at 2 bits, pixel 1 shifts by 8 - 2 x 2 =
            // 4. A new zero byte starts whenever the previous one is full, which keeps the unused
            // bits at the end of a row 0.
            const int per_byte = 8 / format.bits;
            if (k % per_byte == 0)
                row.push_back(0);
            row.back() |= uint8_t(s << (8 - format.bits * (k % per_byte + 1)));
        }
        spec.rows.push_back(row);
    }
    return spec;
}

// The file's first row is the bottom row, or in a top-down picture the top
// one.
TEST_F(BmpTest, DrawsEveryFormatBothWaysUpWithEveryRowPadding)
{
    const int h = 3;
    for (const Format &format : FORMATS) {
        for (const bool top_down : {false, true}) {
            if (top_down && format.header_size == 12)
                continue;  // the OS/2 1.x sizes are unsigned
            // Widths 1 to 33 give rows of every length modulo 4 in every
            // format.
            for (int w = 1; w <= 33; ++w) {
                // The trace carries the format, direction and width, since a failed assertion
                // inside these loops names none of them.
                SCOPED_TRACE(std::string(format.name) + (top_down ? " top-down" : "") +
                             " width " + std::to_string(w));
                // Yellow is what expect_only_picture_painted compares with. Without the clearing,
                // pixels of the previous, narrower picture would count as painted.
                Gui_Clear(YELLOW);
                const std::string name = std::string(format.name) + "_" + std::to_string(w);
                const int signed_h = top_down ? -h : h;
                ASSERT_EQ(show(name, picture(format, w, signed_h)), 0);
                std::string expected = opened(path_of(name)) + size_line(w, signed_h, format.bits);
                if (format.bits <= 8)
                    expected += palette_line(format.bits, w, h);
                EXPECT_EQ(out, expected);
                // Reads each pixel back through the canvas. In a bottom-up picture of three rows,
                // file row 0 is expected at y = 3 - 1 - 0 = 2; top-down it is at y = 0.
                for (int j = 0; j < h; ++j)
                    for (int k = 0; k < w; ++k)
                        ASSERT_EQ(colour(k, top_down ? j : h - 1 - j),
                                  format.samples[sample_of(w, j, k, format.samples.size())].colour)
                            << "file row " << j << " pixel " << k;
                expect_only_picture_painted(w, h);
            }
        }
    }
}

// Samples of a direct format that change from one to the next in every
// channel: `make(p)` is sample p. 251, a prime, keeps neighbouring pixels
// of a picture (3 samples apart in a row, w apart across rows) apart.
std::vector<Sample> distinct_samples(Sample (*make)(unsigned p))
{
    std::vector<Sample> samples;
    for (unsigned p = 0; p < 251; ++p)
        samples.push_back(make(p));
    return samples;
}

Sample bgr24_sample(unsigned p)
{
    // Multiplying by an odd number is one-to-one modulo 256, so each of the three bytes differs
    // between any two of the samples. Sample 1 is blue 48, green 60, red 94, cut to 6, 15 and 11,
    // which makes 0x59E6.
    const uint8_t b = uint8_t(p * 37 + 11), g = uint8_t(p * 53 + 7), r = uint8_t(p * 91 + 3);
    return {{b, g, r}, uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)};
}

Sample bgr32_sample(unsigned p)
{
    // The fourth byte changes from sample to sample too, so one that slipped into a neighbouring
    // channel would not look like a constant offset.
    Sample sample = bgr24_sample(p);
    sample.bytes.push_back(uint8_t(p * 13 + 5));
    return sample;
}

Sample rgb555_sample(unsigned p)
{
    // Bit 7 of the high byte varies and has to be ignored, and green is split across both bytes.
    // Sample 0 is 0x070B: red 1, green 24 and blue 11, which become 0x0E0B once green moves up
    // into its six-bit field.
    const uint8_t lo = uint8_t(p * 37 + 11), hi = uint8_t(p * 53 + 7);
    const unsigned red = (hi >> 2) & 0x1F, green = (hi & 0x03) << 3 | lo >> 5, blue = lo & 0x1F;
    return {{lo, hi}, uint16_t(red << 11 | green << 6 | blue)};
}

Sample rgb565_sample(unsigned p)
{
    // The stored value is already the colour, low byte first: sample 0 holds the bytes 0B 07 and
    // stands for 0x070B.
    const uint8_t lo = uint8_t(p * 37 + 11), hi = uint8_t(p * 53 + 7);
    return {{lo, hi}, uint16_t(hi << 8 | lo)};
}

Sample high_first_sample(unsigned p)
{
    // The same byte formulas read the other way round: the bytes 0B 07 stand for 0x0B07 here. A
    // loader mixing up the two byte orders fails on one of the formats.
    const uint8_t first = uint8_t(p * 37 + 11), second = uint8_t(p * 53 + 7);
    return {{first, second}, uint16_t(first << 8 | second)};
}

// A full palette of distinct colours.
std::vector<Sample> palette_samples(uint16_t bits)
{
    // There are as many samples as palette entries, so picture() needs no filler and its pixels
    // cycle through the complete palette.
    std::vector<Sample> samples;
    for (unsigned p = 0; p < (1u << bits); ++p)
        samples.push_back(bgr24_sample(p));
    return samples;
}

// Rows are stored eight at a time as tiles where their canvas rows lie
// across the native rows, and rows of direct pixels (16, 24 and 32 bits)
// two at a time where two canvas rows lie side by side. Whatever the
// format, the rotation, the registration, the size and the order of the
// rows, the frame buffer (and the entries past it) and every printed line
// must be those of each pixel set in turn with Gui_set_pix. Neighbouring
// pixels, in a row and across rows, differ (but for 1 bit, which has two
// colours), so a pixel stored in its neighbour's place shows.
TEST_F(BmpTest, PixelsLandWhereGuiSetPixPutsThemOnEveryRotation)
{
    // Unlike FORMATS, this table favours samples that differ between neighbours over odd header
    // sizes, because the test is about where pixels land. palette3 has a single sample, so
    // picture() stores index 0 in each of its pixels.
    const Format formats[] = {
        {"palette1", 1, 40, 0, {}, palette_samples(1)},
        {"palette2", 2, 40, 0, {}, palette_samples(2)},
        {"palette4", 4, 40, 0, {}, palette_samples(4)},
        {"palette8", 8, 40, 0, {}, palette_samples(8)},
        {"palette3", 3, 40, 0, {}, {bgr24_sample(0)}},  // entry 0 everywhere
        {"masks444", 16, 40, 3, MASKS_444, RGB444_SAMPLES},
        {"masks_rgb32", 32, 40, 3, MASKS_RGB32, RGB32_SAMPLES},
        {"bgr24", 24, 40, 0, {}, distinct_samples(bgr24_sample)},
        {"bgr32", 32, 40, 0, {}, distinct_samples(bgr32_sample)},
        {"bgr32_masks", 32, 40, 3, MASKS_888, distinct_samples(bgr32_sample)},
        {"rgb555", 16, 40, 0, {}, distinct_samples(rgb555_sample)},
        {"masks565", 16, 40, 3, MASKS_565, distinct_samples(rgb565_sample)},
        {"high_first", 16, 56, 0, {}, distinct_samples(high_first_sample)},
    };
    // Odd and even sizes, the panel's, and beyond it on both axes for the
    // registration larger than the panel.
    const std::pair<int, int> sizes[] = {{1, 1},     {2, 2},     {3, 3},     {2, 5},
                                         {7, 4},     {33, 6},    {319, 239}, {320, 240},
                                         {240, 320}, {330, 250}, {400, 300}, {300, 400}};
    const std::pair<uint16_t, uint16_t> registrations[] = {{240, 320}, {300, 400}};
    // Entries behind the frame that no drawing may touch. They are filled and compared like the
    // rest, so a store that runs past the end shows as a difference.
    constexpr size_t GUARD = 64;
    std::vector<uint16_t> loaded(FRAME_ENTRIES + GUARD), by_pixel(FRAME_ENTRIES + GUARD);
    // A picture is compared wherever it fits the canvas: on the panel's
    // own registration, the sizes up to 240 x 320 for the quarter turns
    // and up to 320 x 240 otherwise; on the larger one, all but 400 x 300
    // for the quarter turns and 300 x 400 otherwise.
    size_t compared = 0, meant = 0;
    // Counts the comparisons independently of the loader and of Image. With 240 x 320 registered,
    // a quarter turn makes the canvas 320 wide and 240 high, so the 320 x 240 picture counts for
    // rotations 1 and 3 but not for 0, 2 and 6. Over both registrations 81 combinations fit, and
    // 13 formats both ways up make 2106.
    for (const auto &[w, h] : sizes)
        for (const auto &[native_w, native_h] : registrations)
            for (const bool quarter : {false, true, false, true, false})  // rotations 0, 1, 2, 3, 6
                meant += (quarter ? w <= native_h && h <= native_w : w <= native_w && h <= native_h);
    meant *= std::size(formats) * 2;  // both ways up

    for (const Format &format : formats) {
        for (const auto &[w, h] : sizes) {
            for (const bool top_down : {false, true}) {
                // One file serves all rotations and registrations of this format, size and
                // direction, so it is written once, outside those loops.
                const Bmp_spec spec = picture(format, w, top_down ? -h : h);
                const std::string name = std::string(format.name) + "_" + std::to_string(w) + "x" +
                                         std::to_string(h) + (top_down ? "_top_down" : "");
                const std::string path = path_of(name);
                ASSERT_TRUE(write_file(path, bmp_bytes(spec))) << path;

                for (const uint16_t rotate : {0, 1, 2, 3, 6}) {
                    for (const auto &[native_w, native_h] : registrations) {
                        SCOPED_TRACE(name + " rotate " + std::to_string(rotate) + " registered " +
                                     std::to_string(native_w) + " x " + std::to_string(native_h));
                        // Registers the reference buffer first. The line that registering prints
                        // is thrown away, because it belongs to neither of the two texts compared
                        // below.
                        captured_stdout([&] { Image_Init(by_pixel.data(), native_w, native_h, rotate, 0); });
                        // Image holds the canvas as turned by the rotation, so this skips pictures
                        // the loader would refuse for their size. `compared` does not grow here;
                        // the check against `meant` at the end notices if too many are skipped.
                        if (w > Image.width || h > Image.height)
                            continue;
                        // Both buffers start with the same values, which change from entry to
                        // entry. Entries left alone then compare equal, while a stray write or a
                        // copied neighbour stands out in a way that a constant background could
                        // hide.
                        for (size_t i = 0; i < by_pixel.size(); ++i)
                            by_pixel[i] = loaded[i] = uint16_t(i * 7 + 1);
                        // The reference drawing: one Gui_set_pix for each pixel, rows in file
                        // order and left to right. The order matters because the printed text is
                        // compared as well, and the loader has to print its lines in the same
                        // sequence.
                        const std::string expected = captured_stdout([&] {
                            for (int j = 0; j < h; ++j)
                                for (int k = 0; k < w; ++k)
                                    Gui_set_pix(uint16_t(k), uint16_t(top_down ? j : h - 1 - j),
                                                format.samples[sample_of(w, j, k, format.samples.size())]
                                                    .colour);
                        });
                        // Swapping the pointer alone keeps the size and rotation exactly as they
                        // were for the reference drawing.
                        Image.buffer = loaded.data();
                        ASSERT_EQ(show_path(path), 0);
                        // The loader's own lines come first and are checked and cut off here. What
                        // remains has to equal the text of the drawing pixel by pixel.
                        const std::string head = opened(path) + size_line(w, spec.height, format.bits) +
                                                 (format.bits <= 8 ? palette_line(format.bits, w, h) : "");
                        ASSERT_EQ(out.substr(0, head.size()), head);
                        const std::string lines = out.substr(head.size());
                        // Finds where the texts part, for the message below. The search stops at
                        // the end of the shorter text, so the position can be used with substr in
                        // both even when one is a prefix of the other.
                        const size_t part = size_t(
                            std::mismatch(lines.begin(), lines.end(), expected.begin(), expected.end())
                                .first -
                            lines.begin());
                        ASSERT_TRUE(lines == expected)
                            << "the texts part at byte " << part << ": \"" << lines.substr(part, 60)
                            << "\" instead of \"" << expected.substr(part, 60) << "\"";
                        // Covers the whole vector, guard entries included, and reports the first
                        // entry that differs instead of printing two complete frames.
                        const auto differ = std::mismatch(loaded.begin(), loaded.end(), by_pixel.begin());
                        ASSERT_TRUE(differ.first == loaded.end())
                            << "entry " << differ.first - loaded.begin() << " holds " << *differ.first
                            << " instead of " << *differ.second;
                        ++compared;
                    }
                }
            }
        }
    }
    // Image still points into `loaded` or `by_pixel`, which are destroyed when this test returns,
    // so the fixture's own buffer is registered again.
    register_buffer(NATIVE_WIDTH, NATIVE_HEIGHT, 3);
    // Shows that the size check in the loop skipped exactly the pictures that do not fit. Without
    // it, a canvas that reported too small a size would let the test pass having compared little.
    EXPECT_EQ(compared, meant);
    EXPECT_GT(meant, 0u);
}

TEST_F(BmpTest, FullCanvasPictureLandsFileFirstPixelBottomLeft)
{
    Bmp_spec spec;
    spec.width = 320;
    spec.height = 240;
    spec.rows.assign(240, Bytes(960, 0xFF));
    // The picture is white, 960 bytes for each row of 320 pixels, and two corner pixels are
    // marked. Byte 957 is 3 x 319, the blue of a row's last pixel; clearing it turns white into
    // yellow.
    spec.rows.front()[0] = spec.rows.front()[1] = spec.rows.front()[2] = 0;  // first: black
    spec.rows.back()[957] = 0;                                             // last: yellow
    EXPECT_EQ(show("full", spec), 0);
    EXPECT_EQ(out, opened(path_of("full")) + "bmp w*h: 320 x 240 bit_coun:24\r\n");
    EXPECT_EQ(colour(0, 239), BLACK);
    EXPECT_EQ(colour(319, 0), YELLOW);
    // White pixels count as unpainted here, so although the picture covers the canvas only its two
    // marked corners may be reported.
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
    // The two header bytes hold the pixel offset, low byte first: 14 bytes of file header, 40 of
    // info header and 256 x 4 of palette make 1078. This checks the fixture before the loader is
    // judged by it.
    ASSERT_EQ(bytes[10] | bytes[11] << 8, 1078);
    EXPECT_EQ(show("full8", spec), 0);
    EXPECT_EQ(out, opened(path_of("full8")) +
                       "bmp w*h: 320 x 240 bit_coun:8\r\npalette:1024 buf_size:76800 \r\n");
    EXPECT_EQ(painted(), (PointSet{{0, 239}}));
    // Entry 200 is red and the other entries are white. Finding red in one corner and nothing else
    // painted means that both the palette and the pixels were read from the right offset.
    EXPECT_EQ(colour(0, 239), RED);
}

// The demo's own picture, as committed: the 40-byte, 8-bit, full-palette
// form that needs none of the mends for other writers' files.
TEST_F(BmpTest, DrawsTheDemoPicture)
{
    const std::string path = std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp";
    FILE *file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << path;
    // 54 bytes are the 14-byte file header and the 40-byte info header. Checking them first
    // separates a replaced picture file from a broken loader.
    uint8_t header[54] = {};
    ASSERT_EQ(fread(header, 1, sizeof header, file), sizeof header);
    fclose(file);
    EXPECT_EQ(header[10] | header[11] << 8, 1078);  // bfOffBits
    EXPECT_EQ(header[14], 40);                      // biSize
    EXPECT_EQ(header[30] | header[31] << 8, 0);     // uncompressed

    EXPECT_EQ(show_path(path), 0);
    EXPECT_EQ(out, opened(path) +
                       "bmp w*h: 320 x 240 bit_coun:8\r\npalette:1024 buf_size:76800 \r\n");
    // The canvas has 76800 pixels. The margin leaves room for white ones in the picture, which
    // look the same as an unpainted canvas.
    EXPECT_GT(painted().size(), 76000u) << "the picture should cover the canvas";
}

// The demo's picture run-length encoded, and stored top-down, draws the
// very same canvas.
TEST_F(BmpTest, RunLengthAndTopDownCopiesOfTheDemoPictureDrawTheSame)
{
    FILE *file = fopen((std::string(LCD_SOURCE_DIR) + "/pictures/fruits8.bmp").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Reads the file in one piece: 1078 bytes up to the pixels, then 320 x 240 indices. A width of
    // 320 is a multiple of 4, so the rows have no padding and row j starts at 1078 + 320 j.
    Bytes eight(1078 + 320 * 240);
    ASSERT_EQ(fread(eight.data(), 1, eight.size(), file), eight.size());
    fclose(file);
    std::vector<Bgr> palette;
    // A palette entry takes four bytes in the file but three in Bgr, hence the step of 4 with the
    // fourth byte left out.
    for (size_t i = 0; i < 256; ++i)
        palette.push_back({eight[54 + 4 * i], eight[55 + 4 * i], eight[56 + 4 * i]});
    std::vector<std::vector<uint8_t>> rows;
    for (size_t j = 0; j < 240; ++j)
        rows.emplace_back(eight.begin() + 1078 + 320 * j, eight.begin() + 1078 + 320 * (j + 1));

    Bmp_spec top_down;
    top_down.width = 320;
    top_down.height = -240;
    top_down.bits = 8;
    top_down.palette = palette;
    // `rows` holds the bottom row first, as read from the file. Reversing it and making the height
    // negative describes the same picture from the top.
    top_down.rows.assign(rows.rbegin(), rows.rend());
    const Bmp_spec rle8 = rle_picture(320, 240, 8, palette, rle_encode(rows, 8));
    // rle_picture puts the stream in rows[0]. Were it not shorter than the plain pixels, the
    // encoder would hardly have used runs and the test would say little about them.
    ASSERT_LT(rle8.rows[0].size(), 320u * 240) << "the picture should compress";

    ASSERT_TRUE(write_file(path_of("fruits8"), eight));
    ASSERT_EQ(show_path(path_of("fruits8")), 0);
    // A copy of the frame as the plain file draws it, taken before the other two loads overwrite
    // it.
    const std::vector<uint16_t> picture = frame;
    for (const auto &[name, spec] : {std::pair{"fruits8_rle", rle8}, std::pair{"fruits8_top_down", top_down}}) {
        SCOPED_TRACE(name);
        // Without clearing, a load that drew nothing would leave the earlier picture in place and
        // pass.
        Gui_Clear(WHITE);
        ASSERT_EQ(show(name, spec), 0);
        EXPECT_EQ(out, opened(path_of(name)) + size_line(320, spec.height, 8) + palette_line(8, 320, 240));
        EXPECT_TRUE(frame == picture);
    }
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
        // Row lengths follow bits / 8 in integer division: 12 bits give 1 byte a pixel, 17 and 23
        // give 2. The load is expected to return 0 and print the size line, so these counts are
        // not refusals, yet the canvas stays untouched.
        spec.rows.assign(2, Bytes(5 * (bits / 8), 0x00));
        spec.padding = 8;  // more than the loader skips
        EXPECT_EQ(show("odd", spec), 0);
        EXPECT_EQ(out, opened(path_of("odd")) + size_line(5, 2, bits));
        EXPECT_TRUE(painted().empty());
    }
}

// Bit counts between the palette formats, which no writer produces, take
// no index from the data.
TEST_F(BmpTest, OtherPaletteBitCountsPaintEntryZero)
{
    for (uint16_t bits : {3, 5, 6, 7}) {
        SCOPED_TRACE(bits);
        Gui_Clear(YELLOW);
        Bmp_spec spec;
        spec.width = 3;
        spec.height = 2;
        spec.bits = bits;
        // Entry 0 is red and the others are white, and the data bytes are 0xFF. An index taken
        // from the data would therefore paint white instead of the red that is expected.
        spec.palette.assign(size_t(1) << bits, Bgr{0xFF, 0xFF, 0xFF});
        spec.palette[0] = {0x00, 0x00, 0xFF};
        // At 3 bits two pixels share a byte, so 3 pixels need 2 bytes; at 5, 6 and 7 bits each
        // pixel has its own byte and the row needs 3.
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
    // `colours_used` is what the header claims and `palette_entries` what the file really holds.
    // `gap` puts bytes between palette and pixels. An empty `data_offset` leaves the field to
    // bmp_bytes; a value overrides it.
    struct Case {
        const char *name;
        uint16_t bits;
        uint32_t header_size;
        uint32_t colours_used;
        size_t palette_entries;
        size_t gap;
        std::optional<uint32_t> data_offset;
    };
    // With 12 entries at 8 bits the palette ends at 54 + 48 = 102. Offsets of 0, 60 and 100000
    // point before, into and beyond the data, and the pixels must still be found right behind the
    // palette. A claim of 17 colours is more than 4 bits can index, so the full 16 entries are
    // expected.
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
        // All three forms store the same top row as far as their bits allow: 0x40 is binary 0100
        // 0000, indices 0, 1, 0, and the bytes 0x01 0x20 are the nibbles 0, 1, 2, then one unused.
        spec.rows = one_bit ? std::vector<Bytes>{{0x00}, {0x40}}
                            : std::vector<Bytes>{Bytes(c.bits == 8 ? 3 : 2, 0),
                                                 c.bits == 8 ? Bytes{0, 1, 2} : Bytes{0x01, 0x20}};
        EXPECT_EQ(show(c.name, spec), 0);
        EXPECT_EQ(out, opened(path_of(c.name)) + size_line(3, 2, c.bits) +
                           palette_line(c.bits, 3, 2));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(colour(k, 1), RED) << k;
        EXPECT_EQ(colour(0, 0), RED);
        // An index beyond the entries the file holds must come out black, not as whatever bytes
        // follow the palette. With one entry, index 1 is such a case.
        EXPECT_EQ(colour(1, 0), c.palette_entries > 1 ? WHITE : BLACK);
        EXPECT_EQ(colour(2, 0), one_bit ? RED : c.palette_entries > 2 ? WHITE : BLACK);
    }
}

// A file that must be turned down, and the text it must produce. The last line of `lines` is also
// what Gui_bmp_refusal has to return, without its line end.
struct Refusal {
    const char *name;
    Bmp_spec spec;
    const char *lines;  // after the "open file" line
};

// The smallest useful picture, 2 x 2 and black, from which the refusal cases differ in one or two
// fields. Rows are 8 bytes, enough for two pixels of 32 bits and equal to a padded row of 24 bits.
// It has no palette; cases that need one add it.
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

// Works on its own copy and returns it, so a case fits in one table entry. The change is a plain
// function pointer, so the lambdas passed to it cannot capture anything.
Bmp_spec with(Bmp_spec spec, void (*change)(Bmp_spec &))
{
    change(spec);
    return spec;
}

TEST_F(BmpTest, RefusesBeforeDrawingAnything)
{
    // The texts also fix how far the loader gets before it gives up. An unsupported header size
    // stops it before the size line; a wrong size, bit count or compression is named after it. A
    // cut palette leaves out the palette line, while a broken run-length stream comes after it.
    // `cut` removes bytes from the end: the 70-byte 24-bit file cut by 60 breaks off in the file
    // header, by 20 in the info header and by 12 in the pixels.
    const Refusal cases[] = {
        {"too_wide", with(tiny(24), [](Bmp_spec &s) { s.width = 321; }),
         "bmp w*h: 321 x 2 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"too_high", with(tiny(24), [](Bmp_spec &s) { s.height = 241; }),
         "bmp w*h: 2 x 241 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"top_down_too_high", with(tiny(24), [](Bmp_spec &s) { s.height = -241; }),
         "bmp w*h: 2 x -241 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"top_down_lowest", with(tiny(24), [](Bmp_spec &s) { s.height = INT32_MIN; }),
         "bmp w*h: 2 x -2147483648 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        // Their low 16 bits are 320 and 240, and 2 for the negative ones.
        {"wide_past_16_bits", with(tiny(24), [](Bmp_spec &s) { s.width = 65856; }),
         "bmp w*h: 65856 x 2 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"high_past_16_bits", with(tiny(24), [](Bmp_spec &s) { s.height = 65776; }),
         "bmp w*h: 2 x 65776 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"top_down_past_16_bits", with(tiny(24), [](Bmp_spec &s) { s.height = -65534; }),
         "bmp w*h: 2 x -65534 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"negative_width", with(tiny(24), [](Bmp_spec &s) { s.width = -65534; }),
         "bmp w*h: -65534 x 2 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"core_too_wide", with(tiny(24, 0, 12), [](Bmp_spec &s) { s.width = 321; }),
         "bmp w*h: 321 x 2 bit_coun:24\r\nbmp file size larger than the size of screen!\r\n"},
        {"no_bits", tiny(0), "bmp w*h: 2 x 2 bit_coun:0\r\nbmp bit count not supported!\r\n"},
        {"forty_bits", tiny(40), "bmp w*h: 2 x 2 bit_coun:40\r\nbmp bit count not supported!\r\n"},
        {"header_11", tiny(24, 0, 11), "bmp info header not supported!\r\n"},
        {"header_16", tiny(24, 0, 16), "bmp info header not supported!\r\n"},
        {"header_39", tiny(24, 0, 39), "bmp info header not supported!\r\n"},
        {"core_16_bits", tiny(16, 0, 12), "bmp w*h: 2 x 2 bit_coun:16\r\nbmp bit count not supported!\r\n"},
        {"core_32_bits", tiny(32, 0, 12), "bmp w*h: 2 x 2 bit_coun:32\r\nbmp bit count not supported!\r\n"},
        {"core_2_bits", tiny(2, 0, 12), "bmp w*h: 2 x 2 bit_coun:2\r\nbmp bit count not supported!\r\n"},
        {"core_cut_in_header", with(tiny(24, 0, 12), [](Bmp_spec &s) { s.rows.clear(); s.cut = 1; }),
         "bmp file truncated!\r\n"},
        {"core_cut_in_palette",
         with(tiny(4, 0, 12), [](Bmp_spec &s) { s.palette.assign(15, Bgr{}); s.rows.clear(); }),
         "bmp w*h: 2 x 2 bit_coun:4\r\nbmp file truncated!\r\n"},
        {"core_cut_in_pixels", with(tiny(24, 0, 12), [](Bmp_spec &s) { s.cut = 3; }),
         "bmp w*h: 2 x 2 bit_coun:24\r\nbmp file truncated!\r\n"},
        {"rle8_on_4_bits", with(tiny(4, 1), [](Bmp_spec &s) { s.palette.assign(16, Bgr{}); }),
         "bmp w*h: 2 x 2 bit_coun:4\r\nbmp compression not supported!\r\n"},
        {"rle4_on_8_bits", with(tiny(8, 2), [](Bmp_spec &s) { s.palette.assign(256, Bgr{}); }),
         "bmp w*h: 2 x 2 bit_coun:8\r\nbmp compression not supported!\r\n"},
        {"rle8_on_24_bits", tiny(24, 1), "bmp w*h: 2 x 2 bit_coun:24\r\nbmp compression not supported!\r\n"},
        {"rle8_top_down", rle_picture(2, -2, 8, {}, Rle_stream(8).run(2, 0).end_of_picture().bytes()),
         "bmp w*h: 2 x -2 bit_coun:8\r\nbmp compression not supported!\r\n"},
        {"rle4_top_down", rle_picture(2, -2, 4, {}, Rle_stream(4).run(2, 0).end_of_picture().bytes()),
         "bmp w*h: 2 x -2 bit_coun:4\r\nbmp compression not supported!\r\n"},
        {"rle8_cut_in_palette", rle_picture(2, 2, 8, std::vector<Bgr>(255), {}),
         "bmp w*h: 2 x 2 bit_coun:8\r\nbmp file truncated!\r\n"},
        {"rle8_empty_stream", rle_picture(2, 2, 8, std::vector<Bgr>(256), {}),
         "bmp w*h: 2 x 2 bit_coun:8\r\npalette:1024 buf_size:4 \r\nbmp file truncated!\r\n"},
        {"rle8_no_end_of_picture",
         rle_picture(2, 2, 8, std::vector<Bgr>(256), Rle_stream(8).run(2, 1).end_of_line().run(2, 1).bytes()),
         "bmp w*h: 2 x 2 bit_coun:8\r\npalette:1024 buf_size:4 \r\nbmp file truncated!\r\n"},
        {"rle4_no_end_of_picture",
         rle_picture(2, 2, 4, std::vector<Bgr>(16), Rle_stream(4).run(2, 0x11).end_of_line().bytes()),
         "bmp w*h: 2 x 2 bit_coun:4\r\npalette:64 buf_size:2 \r\nbmp file truncated!\r\n"},
        {"rle8_cut_in_code",
         rle_picture(2, 2, 8, std::vector<Bgr>(256), Rle_stream(8).run(2, 1).raw({0}).bytes()),
         "bmp w*h: 2 x 2 bit_coun:8\r\npalette:1024 buf_size:4 \r\nbmp file truncated!\r\n"},
        {"rle8_cut_in_delta",
         rle_picture(2, 2, 8, std::vector<Bgr>(256), Rle_stream(8).run(2, 1).raw({0, 2, 1}).bytes()),
         "bmp w*h: 2 x 2 bit_coun:8\r\npalette:1024 buf_size:4 \r\nbmp file truncated!\r\n"},
        // Three indices and their padding byte are announced, two follow.
        {"rle8_cut_in_absolute",
         rle_picture(2, 2, 8, std::vector<Bgr>(256), Rle_stream(8).raw({0, 3, 1, 2}).bytes()),
         "bmp w*h: 2 x 2 bit_coun:8\r\npalette:1024 buf_size:4 \r\nbmp file truncated!\r\n"},
        {"rle8_absolute_without_padding",
         rle_picture(2, 2, 8, std::vector<Bgr>(256), Rle_stream(8).raw({0, 3, 1, 2, 3}).bytes()),
         "bmp w*h: 2 x 2 bit_coun:8\r\npalette:1024 buf_size:4 \r\nbmp file truncated!\r\n"},
        {"rle8_longer_than_its_length",
         with(rle_picture(2, 2, 8, std::vector<Bgr>(256), Rle_stream(8).run(2, 1).end_of_picture().bytes()),
              [](Bmp_spec &s) { s.image_size = 3; }),
         "bmp w*h: 2 x 2 bit_coun:8\r\npalette:1024 buf_size:4 \r\nbmp file truncated!\r\n"},
        {"rle4_cut_in_absolute",
         rle_picture(2, 2, 4, std::vector<Bgr>(16), Rle_stream(4).raw({0, 5, 0x12, 0x34}).bytes()),
         "bmp w*h: 2 x 2 bit_coun:4\r\npalette:64 buf_size:2 \r\nbmp file truncated!\r\n"},
        {"jpeg", tiny(24, 4), "bmp w*h: 2 x 2 bit_coun:24\r\nbmp compression not supported!\r\n"},
        {"png", tiny(24, 5), "bmp w*h: 2 x 2 bit_coun:24\r\nbmp compression not supported!\r\n"},
        {"os2_huffman", tiny(1, 3, 64), "bmp w*h: 2 x 2 bit_coun:1\r\nbmp compression not supported!\r\n"},
        {"masks_no_red", with(tiny(16, 3), [](Bmp_spec &s) { s.masks = {0, 0x07E0, 0x001F}; }),
         "bmp w*h: 2 x 2 bit_coun:16\r\nbmp compression not supported!\r\n"},
        {"masks_no_blue", with(tiny(32, 6), [](Bmp_spec &s) { s.masks = {0xFF0000, 0xFF00, 0, 0}; }),
         "bmp w*h: 2 x 2 bit_coun:32\r\nbmp compression not supported!\r\n"},
        {"masks_broken_green", with(tiny(16, 3), [](Bmp_spec &s) { s.masks = {0xF800, 0x06E0, 0x001F}; }),
         "bmp w*h: 2 x 2 bit_coun:16\r\nbmp compression not supported!\r\n"},
        {"masks_overlap", with(tiny(16, 3), [](Bmp_spec &s) { s.masks = {0xFC00, 0x07E0, 0x001F}; }),
         "bmp w*h: 2 x 2 bit_coun:16\r\nbmp compression not supported!\r\n"},
        {"masks_same", with(tiny(32, 3), [](Bmp_spec &s) { s.masks = {0xFF, 0xFF00, 0xFF}; }),
         "bmp w*h: 2 x 2 bit_coun:32\r\nbmp compression not supported!\r\n"},
        {"masks_past_pixel", with(tiny(16, 3), [](Bmp_spec &s) { s.masks = {0x1F0000, 0x07E0, 0x001F}; }),
         "bmp w*h: 2 x 2 bit_coun:16\r\nbmp compression not supported!\r\n"},
        {"masks_across_pixel_end", with(tiny(16, 3), [](Bmp_spec &s) { s.masks = {0x1F800, 0x07E0, 0x001F}; }),
         "bmp w*h: 2 x 2 bit_coun:16\r\nbmp compression not supported!\r\n"},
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
        // The huge header size cannot go through bmp_bytes, so the file is written with a 40-byte
        // header and the field is patched afterwards. Bytes 14 to 17 hold it low byte first, which
        // gives 0xFFFFFFF0.
        if (spec.header_size > 1000)  // the writer would fill the header out
            spec.header_size = 40;
        Bytes bytes = bmp_bytes(spec);
        if (c.spec.header_size > 1000)
            bytes[14] = 0xF0, bytes[15] = bytes[16] = bytes[17] = 0xFF;
        const std::string path = path_of(c.name);
        ASSERT_TRUE(write_file(path, bytes));
        EXPECT_EQ(show_path(path), -1);
        EXPECT_EQ(out, opened(path) + c.lines);
        // Ties the stored reason to the printed one, so the two cannot drift apart.
        EXPECT_EQ(std::string(Gui_bmp_refusal()) + "\r\n", last_line(c.lines));
        // The canvas is not cleared between cases, so a pixel drawn by one refused file would also
        // fail the cases after it; the first trace in the output is the one to look at.
        EXPECT_TRUE(painted().empty());
    }
}

// With the lines off a program still learns why a picture was refused;
// a load that draws, or the next one, leaves no stale reason behind.
TEST_F(BmpTest, TheRefusalIsKeptWithTheLinesOff)
{
    const std::string missing = folder + "/missing.bmp";
    struct Load {
        const char *name;
        std::optional<Bmp_spec> spec;  // none: the missing file
        int result;
        const char *refusal;
    };
    // The order matters. "whole" follows a refusal and has to leave an empty reason, and the later
    // failures each have to replace the text before them. Both passes use the same list.
    const Load loads[] = {
        {"cut", with(tiny(24), [](Bmp_spec &s) { s.cut = 12; }), -1, "bmp file truncated!"},
        {"whole", tiny(24), 0, ""},
        {"too_wide", with(tiny(24), [](Bmp_spec &s) { s.width = 321; }), -1,
         "bmp file size larger than the size of screen!"},
        {"missing", std::nullopt, -1, "open bmp file failed"},
        {"jpeg", tiny(24, 4), -1, "bmp compression not supported!"},
    };
    for (const bool quiet : {true, false}) {
        Lcd_Set_Quiet(quiet);
        for (const Load &load : loads) {
            SCOPED_TRACE(std::string(load.name) + (quiet ? " quiet" : " printed"));
            EXPECT_EQ(load.spec ? show(load.name, *load.spec) : show_path(missing), load.result);
            EXPECT_STREQ(Gui_bmp_refusal(), load.refusal);
            // Quiet silences the loader completely, the "open file" line included, so nothing at
            // all may be captured.
            if (quiet) {
                EXPECT_EQ(out, "");
            } else if (*load.refusal) {
                EXPECT_EQ(last_line(out), std::string(load.refusal) + "\r\n");
            }
        }
    }
    // The setting outlives the test, and the other tests in this program compare printed lines, so
    // it has to be switched back.
    Lcd_Set_Quiet(false);
}

TEST_F(BmpTest, FileThatCannotBeReadIsNotOpened)
{
    // A folder exists but is no picture. It must give the same answer as a missing file, without
    // the "open file" line that precedes other refusals.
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
    // The file ends at byte 54 + 8 + 6 = 68, exactly behind the last pixel. Cutting one byte more
    // takes a pixel byte, which is the cut_in_padded_rows refusal above.
    spec.cut = 2;                      // the last row's padding is missing
    EXPECT_EQ(show("no_last_padding", spec), 0);
    EXPECT_EQ(painted().size(), 4u);
}

// Counts the entries of /proc/self/fd. The descriptor that opendir itself holds is among them, so
// the number is one too high each time, which does not matter because callers just compare counts.
// -1 means the folder could not be opened.
int open_descriptors()
{
    int count = 0;
    DIR *folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    // Skips "." and "..", the entries whose names start with a dot.
    while (const dirent *entry = readdir(folder))
        count += entry->d_name[0] != '.';
    closedir(folder);
    return count;
}

TEST_F(BmpTest, ClosesTheFileOnEveryReturn)
{
    if (open_descriptors() < 0)
        GTEST_SKIP() << "no /proc/self/fd on this system";
    const Bytes rle8 = Rle_stream(8).run(2, 1).end_of_line().delta(1, 0).run(1, 2).end_of_picture().bytes();
    // The first eight files draw and the rest are refused at different stages, from the header
    // size to the pixel data, so the loader leaves by many of its exits with the file open.
    const std::vector<std::pair<std::string, Bmp_spec>> files = {
        {"fd_good", tiny(24)},
        {"fd_palette", with(tiny(8), [](Bmp_spec &s) { s.palette.assign(256, Bgr{}); })},
        {"fd_top_down", with(tiny(24), [](Bmp_spec &s) { s.height = -2; })},
        {"fd_masks", with(tiny(16, 3), [](Bmp_spec &s) { s.masks = MASKS_444; })},
        {"fd_rle8", rle_picture(2, 2, 8, std::vector<Bgr>(256), rle8)},
        {"fd_rle4", rle_picture(2, 2, 4, std::vector<Bgr>(16), rle_encode({{1, 2}, {3, 3}}, 4))},
        {"fd_core", with(tiny(4, 0, 12), [](Bmp_spec &s) { s.palette.assign(16, Bgr{}); })},
        {"fd_two_bits", with(tiny(2), [](Bmp_spec &s) { s.palette.assign(4, Bgr{}); })},
        {"fd_large", with(tiny(24), [](Bmp_spec &s) { s.width = 400; })},
        {"fd_bits", tiny(0)},
        {"fd_rle_cut", rle_picture(2, 2, 8, std::vector<Bgr>(256), Rle_stream(8).run(2, 1).bytes())},
        {"fd_rle_top_down", rle_picture(2, -2, 8, std::vector<Bgr>(256), rle8)},
        {"fd_bad_masks", with(tiny(16, 3), [](Bmp_spec &s) { s.masks = {0xFC00, 0x07E0, 0x001F}; })},
        {"fd_cut", with(tiny(24), [](Bmp_spec &s) { s.cut = 5; })},
        {"fd_header", tiny(24, 0, 16)},
    };
    std::vector<std::string> paths;
    for (const auto &[name, spec] : files) {
        paths.push_back(path_of(name));
        ASSERT_TRUE(write_file(paths.back(), bmp_bytes(spec)));
    }
    // A FIFO is left to OnlyARegularFileIsOpened, which cannot hang.
    paths.push_back(folder);
    // Counted outside the capture, to be compared with the count after the last one.
    const int before = open_descriptors();
    for (const std::string &path : paths) {
        int changed = 0;
        captured_stdout([&] {
            // The capture holds a descriptor of its own.
            const int held = open_descriptors();
            // Counts the loads after which the number of open descriptors was not the starting
            // one. One leaked descriptor shifts the number from then on, so even a rare leak gives
            // a result above 0. The check sits outside the capture.
            for (int i = 0; i < 1000; ++i) {
                Gui_show_bmp(path.c_str());
                changed += open_descriptors() != held;
            }
        });
        EXPECT_EQ(changed, 0) << path;
    }
    EXPECT_EQ(open_descriptors(), before);
}

// A palette of distinct colours for the run-length pictures: index i has
// red i % 32 and blue i / 32 (and some green), so every index has its own
// colour, and none is yellow.
std::vector<Bgr> index_palette(size_t entries)
{
    // The channels are shifted up so that converting them to RGB565 loses nothing, which lets
    // index_colour compute the expected colour directly. Index 33 has blue 1, green 33 x 7 % 64 =
    // 39 and red 1 before the shift.
    std::vector<Bgr> palette;
    for (size_t i = 0; i < entries; ++i)
        palette.push_back({uint8_t((i / 32) << 3), uint8_t((i * 7 % 64) << 2), uint8_t((i % 32) << 3)});
    return palette;
}

// Must stay in step with index_palette. Index 33 gives 1 << 11 | 39 << 5 | 1 = 0x0CE1.
uint16_t index_colour(size_t i) { return uint16_t((i % 32) << 11 | (i * 7 % 64) << 5 | i / 32); }

// The run-length tests rely on both facts: two indices with one colour would hide a wrong index,
// and a yellow one would look like a pixel the stream had skipped.
TEST(BmpPalette, IndexPaletteGivesEveryIndexItsOwnColour)
{
    std::set<uint16_t> colours;
    for (size_t i = 0; i < 256; ++i)
        colours.insert(index_colour(i));
    EXPECT_EQ(colours.size(), 256u);
    EXPECT_EQ(colours.count(YELLOW), 0u);
}

// Rows of indices that mix long runs, short runs and stretches without
// repeats, so that an encoder uses every kind of code.
std::vector<std::vector<uint8_t>> mixed_rows(int w, int h, unsigned entries)
{
    std::vector<std::vector<uint8_t>> rows(h);
    for (int j = 0; j < h; ++j)
        for (int k = 0; k < w; ++k) {
            // The kind of content changes after 7 pixels and shifts by one from row to row. In row
            // 0, pixels 0 to 6 are all 0, pixels 7 to 13 climb 35, 40, 45 and so on, and pixels 14
            // to 20 come in pairs: 21, 21, 24, 24. The modulo in the push keeps each index inside
            // the palette.
            const int stretch = (k + j) / 7 % 3;
            const unsigned index = stretch == 0 ? j : stretch == 1 ? k * 5 + j : (k / 2) * 3;
            rows[j].push_back(uint8_t(index % entries));
        }
    return rows;
}

TEST_F(BmpTest, DrawsRunLengthPicturesOfEveryWidth)
{
    for (const uint16_t bits : {8, 4}) {
        // Goes through odd and even widths, since absolute runs are padded to an even number of
        // bytes and 4-bit ones hold two pixels a byte.
        for (int w = 1; w <= 40; ++w) {
            const int h = 4;
            SCOPED_TRACE("RLE" + std::to_string(bits) + " width " + std::to_string(w));
            Gui_Clear(YELLOW);
            // The rows are in file order, bottom row first, which is why the check below reads
            // canvas row h - 1 - j for rows[j].
            const auto rows = mixed_rows(w, h, 1u << bits);
            const std::string name = "rle" + std::to_string(bits) + "_" + std::to_string(w);
            ASSERT_EQ(show(name, rle_picture(w, h, bits, index_palette(1u << bits),
                                             rle_encode(rows, bits))),
                      0);
            EXPECT_EQ(out, opened(path_of(name)) + size_line(w, h, bits) + palette_line(bits, w, h));
            for (int j = 0; j < h; ++j)
                for (int k = 0; k < w; ++k)
                    ASSERT_EQ(colour(k, h - 1 - j), index_colour(rows[j][k]))
                        << "file row " << j << " pixel " << k;
            expect_only_picture_painted(w, h);
        }
    }
}

// The encoder above uses runs and absolute runs of every length up to 255.
TEST_F(BmpTest, DrawsTheLongestRunsAndAbsoluteRuns)
{
    // Wider than 255, the highest count a code's single byte can hold, so both rows have to be
    // split into several codes.
    const int w = 300;
    std::vector<std::vector<uint8_t>> rows(2);
    for (int k = 0; k < w; ++k) {
        rows[0].push_back(k < 280 ? 7 : 9);  // runs of 255, 25 and 20
        rows[1].push_back(uint8_t(k % 13));  // absolute runs of 255 and 45
    }
    for (const uint16_t bits : {8, 4}) {
        SCOPED_TRACE(bits);
        const Bytes stream = rle_encode(rows, bits);
        // These two checks make sure the encoder produced what the test is about. Row 0 takes
        // three runs of two bytes and an end of line, 8 bytes in total; the absolute run then
        // starts with its 0 at index 8 and has its count at index 9.
        ASSERT_EQ(stream[0], 255);
        ASSERT_EQ(stream[4 * 2 + 1], 255) << "an absolute run of 255 pixels";
        ASSERT_EQ(show("long_runs", rle_picture(w, 2, bits, index_palette(1u << bits), stream)), 0);
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < w; ++k)
                ASSERT_EQ(colour(k, 1 - j), index_colour(rows[j][k])) << j << " " << k;
    }
}

// A run-length picture drawn over a canvas whose pixels are all `.`, the
// expected canvas given top row first: `.` a pixel the stream left alone,
// a hexadecimal digit the palette index drawn there.
struct Rle_case {
    const char *name;
    uint16_t bits;
    Bytes stream;
    std::vector<std::string> expected;
};

TEST_F(BmpTest, RunLengthStreamsSkipClipAndEndEarly)
{
    // Worked through for delta_right_and_up: the run leaves the position at x = 1 in the bottom
    // row, delta(1, 1) moves it to x = 2 one row up, the next run ends at x = 3, and delta(0, 1)
    // goes straight up. In the 4-bit cases a run alternates the two nibbles of its byte, so three
    // pixels of 0xAB are A, B, A. Codes that pass the row's end lose the surplus, and the next end
    // of line still starts the next row at x = 0.
    const Rle_case cases[] = {
        {"runs_and_lines", 8,
         Rle_stream(8).run(4, 1).end_of_line().run(2, 2).run(2, 3).end_of_line().run(1, 4).run(3, 5)
             .end_of_picture().bytes(),
         {"4555", "2233", "1111"}},
        {"delta_right_and_up", 8,
         Rle_stream(8).run(1, 1).delta(1, 1).run(1, 2).delta(0, 1).run(1, 3).end_of_picture().bytes(),
         {"...3", "..2.", "1..."}},
        {"delta_then_end_of_line", 8,
         Rle_stream(8).delta(1, 0).run(1, 6).end_of_line().run(1, 7).end_of_picture().bytes(),
         {"....", "7...", ".6.."}},
        {"early_end_of_line", 8,
         Rle_stream(8).run(1, 1).end_of_line().end_of_line().run(4, 2).end_of_picture().bytes(),
         {"2222", "....", "1..."}},
        {"early_end_of_picture", 8, Rle_stream(8).run(3, 1).end_of_picture().bytes(),
         {"....", "....", "111."}},
        {"run_past_row_end", 8,
         Rle_stream(8).run(6, 1).run(1, 2).end_of_line().run(1, 3).end_of_picture().bytes(),
         {"....", "3...", "1111"}},
        {"absolute_past_row_end", 8,
         Rle_stream(8).absolute({1, 2, 3, 4, 5, 6}).end_of_line().run(1, 7).end_of_picture().bytes(),
         {"....", "7...", "1234"}},
        {"delta_past_row_end", 8,
         Rle_stream(8).delta(200, 0).run(1, 1).end_of_line().run(1, 2).end_of_picture().bytes(),
         {"....", "2...", "...."}},
        {"rows_past_the_top", 8,
         Rle_stream(8).end_of_line().end_of_line().run(1, 1).end_of_line().run(4, 2).delta(0, 200)
             .run(4, 3).end_of_picture().bytes(),
         {"1...", "....", "...."}},
        {"absolute_odd_padded", 8,
         Rle_stream(8).absolute({1, 2, 3}).run(1, 4).end_of_picture().bytes(),
         {"....", "....", "1234"}},
        {"bytes_after_the_end", 8,
         Rle_stream(8).run(1, 9).end_of_picture().run(4, 1).raw({0}).bytes(),
         {"....", "....", "9..."}},
        {"rle4_runs_alternate", 4,
         Rle_stream(4).run(4, 0x12).end_of_line().run(3, 0xAB).end_of_line().run(1, 0xCD)
             .end_of_picture().bytes(),
         {"C...", "ABA.", "1212"}},
        {"rle4_absolute_odd", 4,
         Rle_stream(4).absolute({1, 2, 3}).run(1, 0x40).end_of_line().absolute({5, 6, 7, 8, 9})
             .end_of_picture().bytes(),
         {"....", "5678", "1234"}},
        {"rle4_absolute_padded", 4,
         Rle_stream(4).absolute({0xF, 0xE, 0xD, 0xC, 0xB, 0xA}).end_of_picture().bytes(),
         {"....", "....", "FEDC"}},
        {"rle4_delta", 4,
         Rle_stream(4).delta(3, 2).run(2, 0x55).end_of_picture().bytes(),
         {"...5", "....", "...."}},
    };
    const int w = 4, h = 3;
    for (const Rle_case &c : cases) {
        SCOPED_TRACE(c.name);
        Gui_Clear(YELLOW);
        // Incomplete and overlong rows are no reason for refusal: these streams all end properly,
        // so the load has to return 0.
        ASSERT_EQ(show(c.name, rle_picture(w, h, c.bits, index_palette(1u << c.bits), c.stream)), 0);
        EXPECT_EQ(out, opened(path_of(c.name)) + size_line(w, h, c.bits) + palette_line(c.bits, w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const char pixel = c.expected[y][x];
                // Yellow can stand for "left alone" because no entry of index_palette is yellow.
                // Other characters are read as one hexadecimal digit.
                const uint16_t expected =
                    pixel == '.' ? YELLOW : index_colour(std::stoul(std::string(1, pixel), nullptr, 16));
                EXPECT_EQ(colour(x, y), expected) << "canvas " << x << "," << y;
            }
        // Nothing outside the picture: a run past the row never wraps.
        for (const Point &p : painted(YELLOW))
            ASSERT_TRUE(p.first < w && p.second < h) << p.first << "," << p.second;
    }
}

// This program runs the conversion it was built for: the scalar one where
// it is forced (the scalar test program) or where the target has no vector
// unit at its baseline; the tiles where it has one, those of 24 and 32-bit
// pixels in AVX2's vectors where x86-64's processor has it, unless the
// baseline's are forced (the baseline test program).
TEST(BmpBuild, RunsTheConversionOfItsTarget)
{
#if defined(LCD_BMP_SCALAR) || !(defined(__SSE2__) || defined(__ARM_NEON)) || \
    __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
    // 0 stands for the scalar conversion, which handles no vectors.
    EXPECT_EQ(bmp::tile_vector_bytes(), 0u);
#elif defined(__x86_64__) && !defined(LCD_BMP_BASELINE)
    // The width is chosen while the program runs, so the test asks the processor the same
    // question: 32 bytes with AVX2, otherwise the 16 of SSE2.
    EXPECT_EQ(bmp::tile_vector_bytes(), __builtin_cpu_supports("avx2") ? 32u : 16u);
#else
    EXPECT_EQ(bmp::tile_vector_bytes(), 16u);
#endif
}

// RLE8 has one grammar and two passes: the plain one for streams that fill
// every row exactly, the marked one for any stream. Wherever the plain
// pass takes a stream, the marked pass must take it too and give the
// same indices, none skipped; the table pins which streams the plain pass
// leaves to the other.
struct Rle_grammar_case {
    const char *name;
    uint16_t w, h;
    Bytes stream;
    bool plain;  // taken by the plain pass
};

TEST(BmpRle, BothPassesReadTheSameStreamsAlike)
{
    std::vector<uint8_t> forty(40);
    for (size_t i = 0; i < forty.size(); ++i)
        forty[i] = uint8_t(i * 3 + 1);
    // The first nine pixels of a row repeat and the others change, so rle_encode has to use runs
    // as well as absolute runs while still filling each row exactly.
    std::vector<std::vector<uint8_t>> rows(5, std::vector<uint8_t>(37));
    for (size_t j = 0; j < rows.size(); ++j)
        for (size_t k = 0; k < rows[j].size(); ++k)
            rows[j][k] = uint8_t(k < 9 ? j : k * 7 + j);
    // The accepted streams end each row exactly at its width and finish with an end of picture; an
    // end of line after the last row is allowed as well. The others each break one of these rules,
    // by a delta, a row that is short or too long, a missing end, or data that breaks off. Setting
    // `plain` wrongly here would hide a change in which pass handles a stream.
    const Rle_grammar_case cases[] = {
        {"rows_filled", 4, 3,
         Rle_stream(8).run(4, 1).end_of_line().run(2, 2).run(2, 3).end_of_line().run(1, 4).run(3, 5)
             .end_of_picture().bytes(),
         true},
        {"last_end_of_line_kept", 2, 2,
         Rle_stream(8).run(2, 1).end_of_line().run(2, 2).end_of_line().end_of_picture().bytes(), true},
        {"absolute_rows", 4, 2,
         Rle_stream(8).absolute({1, 2, 3, 4}).end_of_line().absolute({5, 6, 7}).run(1, 8).end_of_picture()
             .bytes(),
         true},
        {"longer_than_the_blocks", 40, 2,
         Rle_stream(8).run(40, 7).end_of_line().run(3, 1).absolute(std::vector<uint8_t>(forty.begin(), forty.begin() + 37))
             .end_of_picture().bytes(),
         true},
        {"an_encoders_output", 37, 5, rle_encode(rows, 8), true},
        {"empty_picture", 0, 0, Rle_stream(8).end_of_picture().bytes(), true},
        {"delta", 4, 3, Rle_stream(8).run(1, 1).delta(1, 1).run(1, 2).end_of_picture().bytes(), false},
        {"delta_nowhere", 4, 1, Rle_stream(8).run(2, 1).delta(0, 0).run(2, 1).end_of_picture().bytes(), false},
        {"early_end_of_line", 4, 2, Rle_stream(8).run(1, 1).end_of_line().run(4, 2).end_of_picture().bytes(),
         false},
        {"early_end_of_picture", 4, 3, Rle_stream(8).run(3, 1).end_of_picture().bytes(), false},
        {"run_past_row_end", 4, 2, Rle_stream(8).run(6, 1).end_of_line().run(4, 3).end_of_picture().bytes(),
         false},
        {"absolute_past_row_end", 4, 1, Rle_stream(8).absolute({1, 2, 3, 4, 5, 6}).end_of_picture().bytes(),
         false},
        {"no_end_of_picture", 2, 2, Rle_stream(8).run(2, 1).end_of_line().run(2, 1).bytes(), false},
        {"cut_in_absolute", 4, 1, Rle_stream(8).raw({0, 3, 1, 2}).bytes(), false},
        {"absolute_without_padding", 3, 1, Rle_stream(8).raw({0, 3, 1, 2, 3}).bytes(), false},
        {"rows_past_the_top", 2, 1,
         Rle_stream(8).run(2, 1).end_of_line().run(2, 2).end_of_picture().bytes(), false},
    };
    size_t plain_taken = 0;
    for (const Rle_grammar_case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t count = size_t(c.w) * c.h;
        // The plain pass is given PLAIN_PASS_SLACK bytes beyond the picture, which a caller of
        // decode_rle8_plain has to provide. The 0xEE filling makes an index that was not written
        // likely to differ from the marked pass's.
        std::vector<uint8_t> bytes(count + bmp::PLAIN_PASS_SLACK, 0xEE);
        // At least one element, so that the empty picture also hands over a real address.
        std::vector<uint16_t> indices(std::max<size_t>(count, 1));
        const bool plain = bmp::decode_rle8_plain(c.stream.data(), c.stream.size(), c.w, c.h, bytes.data());
        bool whole = false;
        const bool marked = bmp::decode_rle(c.stream.data(), c.stream.size(), false, c.w, c.h, indices.data(), &whole);
        EXPECT_EQ(plain, c.plain);
        // The promise runs in one direction. A stream the plain pass turns down may still be valid
        // for the marked pass, or be broken, so nothing is asked of it here.
        if (!plain)
            continue;
        ++plain_taken;
        EXPECT_TRUE(marked);
        // `whole` starts as false, so this holds only if the marked pass reports that no index was
        // skipped.
        EXPECT_TRUE(whole);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(indices[i], bytes[i]) << "index " << i;
    }
    // Six cases expect the plain pass. The count guards against a loop that compares nothing
    // because each case took the early way out.
    EXPECT_EQ(plain_taken, 6u);
}

// The pixel data of a run-length picture also stands where bfOffBits says,
// behind a long header and a short palette.
TEST_F(BmpTest, FindsTheRunLengthStreamInRealFiles)
{
    // The run uses index 4, the last of the five entries, so a palette read from the wrong place
    // or cut short would show. The stream starts at 14 + 124 + 5 x 4 + 10 = 168, behind the gap.
    Bmp_spec spec = rle_picture(3, 1, 8, index_palette(5), Rle_stream(8).run(3, 4).end_of_picture().bytes());
    spec.header_size = 124;
    spec.colours_used = 5;
    spec.gap = 10;
    EXPECT_EQ(show("rle_v5", spec), 0);
    EXPECT_EQ(out, opened(path_of("rle_v5")) + size_line(3, 1, 8) + palette_line(8, 3, 1));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(colour(k, 0), index_colour(4));
}

// biSizeImage gives the stream's length; past the end of the file, or 0,
// the stream runs to the end of the file (or as far as the picture can
// need, below).
TEST_F(BmpTest, TheRunLengthStreamIsAsLongAsTheHeaderSays)
{
    const Bytes stream = Rle_stream(8).run(2, 1).end_of_picture().bytes();
    // The stream itself is 4 bytes: a run and the end of picture. The lengths are unknown (0),
    // exact, one byte into what follows, and far past the end of the file; all of them have to
    // draw the same two pixels.
    for (const uint32_t length : {0u, 4u, 5u, 1000000u}) {
        SCOPED_TRACE(length);
        Gui_Clear(YELLOW);
        Bmp_spec spec = rle_picture(2, 1, 8, index_palette(256), stream);
        spec.image_size = length;
        // These two bytes would be a run of index 2. Both pixels must keep index 1, which shows
        // that decoding stops at the end of picture.
        spec.rows[0].insert(spec.rows[0].end(), {2, 2});  // behind the end of picture
        EXPECT_EQ(show("rle_length", spec), 0);
        EXPECT_EQ(colour(0, 0), index_colour(1));
        EXPECT_EQ(colour(1, 0), index_colour(1));
    }
}

// A w x h picture's stream is read no further than 4 w h + 2 h + 2 bytes
// (a one-pixel delta for every pixel, an end of line a row, the end of
// picture), whatever biSizeImage says and however much file follows it: a
// stream that needs more is cut there. Its ends of line past the top go
// nowhere, so the number of them sets the stream's length; the file goes
// on past every stream.
struct Rle_bound_case {
    const char *name;
    uint16_t bits;
    Bytes stream;
    bool drawn;
};

// Fills two rows of three pixels, then adds `ends` ends of line above the picture. Each code is 2
// bytes, so the length is 8 + 2 x ends + 2: 30 bytes for 10 ends and 32 for 11. For 4-bit streams
// both nibbles of `first` and `second` should be equal, so that a row has one colour.
Bytes ends_of_line_then_end(uint16_t bits, uint8_t first, uint8_t second, int ends)
{
    Rle_stream stream(bits);
    stream.run(3, first).end_of_line().run(3, second).end_of_line();
    for (int i = 0; i < ends; ++i)
        stream.end_of_line();
    return stream.end_of_picture().bytes();
}

TEST_F(BmpTest, TheRunLengthStreamIsReadNoFurtherThanThePictureCanNeed)
{
    const int w = 3, h = 2;
    // 4 x 6 + 2 x 2 + 2 = 30 for this picture.
    const size_t bound = 4 * w * h + 2 * h + 2;
    // The longest stream with a use for each code: a delta costs 4 bytes and moves by one pixel,
    // so a row takes 3 x 4 + 2 = 14 bytes and the picture 2 x 14 + 2 = 30. It paints nothing but
    // has to be accepted.
    Rle_stream dearest(8);
    for (int j = 0; j < h; ++j)
        dearest.delta(1, 0).delta(1, 0).delta(1, 0).end_of_line();
    dearest.end_of_picture();
    // The pairs differ by a single end of line. At 32 bytes the end of picture lies behind the
    // bound of 30 and is cut off, so the stream counts as truncated. The delta_nowhere streams are
    // far shorter than the bound and are refused all the same, since a delta of 0, 0 makes no
    // progress.
    const Rle_bound_case cases[] = {
        {"rle8_as_long_as_the_bound", 8, ends_of_line_then_end(8, 1, 2, 10), true},
        {"rle8_past_the_bound", 8, ends_of_line_then_end(8, 1, 2, 11), false},
        {"rle4_as_long_as_the_bound", 4, ends_of_line_then_end(4, 0x11, 0x22, 10), true},
        {"rle4_past_the_bound", 4, ends_of_line_then_end(4, 0x11, 0x22, 11), false},
        {"rle8_a_delta_a_pixel", 8, dearest.bytes(), true},
        {"rle8_delta_nowhere", 8, Rle_stream(8).run(1, 1).delta(0, 0).run(2, 1).end_of_picture().bytes(),
         false},
        {"rle4_delta_nowhere", 4, Rle_stream(4).delta(0, 0).end_of_picture().bytes(), false},
    };
    ASSERT_EQ(cases[0].stream.size(), bound);
    ASSERT_EQ(cases[4].stream.size(), bound);
    for (const Rle_bound_case &c : cases) {
        for (const uint32_t length : {0u, uint32_t(c.stream.size()), 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::string(c.name) + " biSizeImage " + std::to_string(length));
            Gui_Clear(YELLOW);
            Bmp_spec spec = rle_picture(w, h, c.bits, index_palette(1u << c.bits), c.stream);
            spec.image_size = length;
            // Pairs of zeros read as ends of line, so a decoder that went on past the stream would
            // find valid codes but no end of picture.
            spec.rows[0].insert(spec.rows[0].end(), 64, 0);  // more file behind the stream
            ASSERT_EQ(show(c.name, spec), c.drawn ? 0 : -1);
            EXPECT_EQ(out, opened(path_of(c.name)) + size_line(w, h, c.bits) +
                               palette_line(c.bits, w, h) + (c.drawn ? "" : "bmp file truncated!\r\n"));
            // The stream made of deltas is accepted but leaves the canvas alone, so it is checked
            // together with the refused ones.
            if (!c.drawn || c.stream == dearest.bytes())
                EXPECT_TRUE(painted(YELLOW).empty());
            else
                for (int k = 0; k < w; ++k) {
                    EXPECT_EQ(colour(k, 1), index_colour(1)) << k;
                    EXPECT_EQ(colour(k, 0), index_colour(2)) << k;
                }
        }
    }
}

// Bit masks, modelled bit by bit: a channel's bits read as a string from
// its top down, repeated until there are 8 or cut to the first 8.
uint8_t model_channel(uint32_t pixel, uint32_t mask)
{
    // Collects the channel's bits as text, highest first, so the model shares no arithmetic with
    // the loader. The mask must have at least one bit, or the loop below would not end. With mask
    // 0x0F00 the pixel 0x0A00 gives "1010", repeated to "10101010" = 0xAA. A channel of 10 bits is
    // already long enough and loses its last two.
    std::string bits;
    for (int b = 31; b >= 0; --b)
        if (mask >> b & 1)
            bits += (pixel >> b & 1) ? '1' : '0';
    std::string wide;
    while (wide.size() < 8)
        wide += bits;
    return uint8_t(std::stoul(wide.substr(0, 8), nullptr, 2));
}

uint16_t model_colour(uint32_t pixel, const std::vector<uint32_t> &masks)
{
    // Channels are first brought to 8 bits and then cut to 5, 6 and 5. A fourth mask, for alpha,
    // is not looked at.
    const unsigned red = model_channel(pixel, masks[0]) >> 3;
    const unsigned green = model_channel(pixel, masks[1]) >> 2;
    const unsigned blue = model_channel(pixel, masks[2]) >> 3;
    return uint16_t(red << 11 | green << 5 | blue);
}

// A top-down picture of `values` laid over the canvas, rows of 320.
Bmp_spec mask_picture(uint16_t bits, const std::vector<uint32_t> &masks,
                      const std::vector<uint32_t> &values)
{
    const int w = 320;
    // Rounds up to whole rows: 65536 values need 204.8 rows and so get 205. The places left over
    // in the last row are filled with 0 and are not checked by the callers.
    const int h = int((values.size() + w - 1) / w);
    Bmp_spec spec;
    spec.width = w;
    // Top-down, so value i lands at x = i % 320, y = i / 320 and callers need no flipping.
    spec.height = -h;
    spec.bits = bits;
    // 6 announces four masks, the last one for alpha, and 3 announces three. Deriving it from the
    // list keeps header and masks in agreement.
    spec.compression = masks.size() == 4 ? 6 : 3;
    spec.masks = masks;
    for (int j = 0; j < h; ++j) {
        Bytes row;
        for (int k = 0; k < w; ++k) {
            const size_t i = size_t(j) * w + k;
            const uint32_t value = i < values.size() ? values[i] : 0;
            if (bits == 16)
                append_le16(row, uint16_t(value));
            else
                append_le32(row, value);
        }
        spec.rows.push_back(row);
    }
    return spec;
}

TEST_F(BmpTest, BitMasksOfEveryShapeGiveTheModelsColours)
{
    struct Case {
        const char *name;
        uint16_t bits;
        std::vector<uint32_t> masks;
    };
    // The shapes cover reversed channel order, channels of a single bit, which must become either
    // 0 or full brightness, and channels wider than 8 bits. In alpha_ignored the alpha mask
    // overlaps all three colours, which is refused between colours but must not matter for alpha.
    const Case cases[] = {
        {"rgb444", 16, {0x0F00, 0x00F0, 0x000F}},
        {"bgr565", 16, {0x001F, 0x07E0, 0xF800}},
        {"rgb1_5_10", 16, {0x8000, 0x7C00, 0x03FF}},
        {"rgb_1_1_1", 16, {0x0004, 0x0002, 0x0001}},
        {"alpha4444", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"rgb101010", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}},
        {"rgb16_8_8", 32, {0xFFFF0000, 0x0000FF00, 0x000000FF}},
        {"rgb888_high", 32, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}},
        {"rgb_3_2_27", 32, {0x00000007, 0x00000018, 0xFFFFFFE0}},
        {"alpha_ignored", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF}},
    };
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < 76800; ++i)
        values.push_back(i * 0x9E3779B1u);  // spread over all 32 bits
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bits == 16)
            for (uint32_t i = 0; i < values.size(); ++i)
                values[i] = i * 40503u & 0xFFFF;
        Gui_Clear(YELLOW);
        ASSERT_EQ(show(c.name, mask_picture(c.bits, c.masks, values)), 0);
        EXPECT_EQ(out, opened(path_of(c.name)) + size_line(320, -240, c.bits));
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(colour(int(i % 320), int(i / 320)), model_colour(values[i], c.masks))
                << std::hex << values[i];
    }
}

// 5-6-5 and 8-8-8 by masks give exactly what the loader always gave them:
// the value itself, and each byte cut to its top bits.
TEST_F(BmpTest, BitMasksKeepTheExactFiveSixFiveAndEightEightEight)
{
    // All values 16 bits can hold, so this check is exhaustive for 5-6-5.
    std::vector<uint32_t> all(65536);
    for (uint32_t v = 0; v < all.size(); ++v)
        all[v] = v;
    ASSERT_EQ(show("all565", mask_picture(16, MASKS_565, all)), 0);
    for (uint32_t v = 0; v < all.size(); ++v)
        ASSERT_EQ(colour(int(v % 320), int(v / 320)), v) << std::hex << v;

    std::vector<uint32_t> spread(76800);
    for (uint32_t i = 0; i < spread.size(); ++i)
        spread[i] = i * 0x01010101u ^ i << 7;
    ASSERT_EQ(show("all888", mask_picture(32, MASKS_888, spread)), 0);
    for (uint32_t i = 0; i < spread.size(); ++i) {
        const uint32_t v = spread[i];
        // Shifts bind tighter than &, so each term cuts out a byte's top bits: 19 to 23 for red,
        // 10 to 15 for green, 3 to 7 for blue. 0x00102030 gives 2, 8 and 6, which is 0x1106.
        const uint16_t expected = uint16_t((v >> 19 & 0x1F) << 11 | (v >> 10 & 0x3F) << 5 | (v >> 3 & 0x1F));
        ASSERT_EQ(colour(int(i % 320), int(i / 320)), expected) << std::hex << v;
    }
}

// The OS/2 1.x header leaves a small picture shorter than the 54 bytes of
// the usual headers.
TEST_F(BmpTest, DrawsAnOs2PictureShorterThanTheUsualHeaders)
{
    Bmp_spec spec;
    spec.width = 2;
    spec.height = 1;
    spec.bits = 1;
    spec.header_size = 12;
    // Entry 0 is red and entry 1 is blue, and the row stores 1 before 0. Blue on the left
    // therefore shows that the highest bit is the first pixel.
    spec.palette = {{0x00, 0x00, 0xFF}, {0xFF, 0x00, 0x00}};
    spec.rows = {packed_row({1, 0}, 1)};
    const Bytes bytes = bmp_bytes(spec);
    // 14 + 12 + 2 x 3 + 4 = 36 bytes: this header is 12 bytes long and its palette entries are 3.
    // A loader that insisted on 54 bytes before looking at the header size would call the file
    // truncated.
    ASSERT_EQ(bytes.size(), 36u);
    ASSERT_TRUE(write_file(path_of("core_small"), bytes));
    EXPECT_EQ(show_path(path_of("core_small")), 0);
    EXPECT_EQ(out, opened(path_of("core_small")) + size_line(2, 1, 1) + palette_line(1, 2, 1));
    EXPECT_EQ(colour(0, 0), BLUE);
    EXPECT_EQ(colour(1, 0), RED);
    EXPECT_EQ(painted().size(), 2u);
}

// What a load in a child process printed and returned, or nothing when it
// did not end within its time.
struct Child_load {
    // Stays false when the pipe could not be made, the deadline passed or the child died from a
    // signal. The other fields mean something only when it is true.
    bool ended = false;
    int result = 0;
    bool drew = false;
    std::string out;
};

Child_load load_in_child(const std::string &path, std::chrono::milliseconds deadline)
{
    Child_load load;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return load;
    // Text still waiting in stdout's buffer would be copied into the child by fork and end up in
    // the pipe with the loader's lines.
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // Points the child's standard output at the pipe, so what the loader prints reaches the
        // parent.
        dup2(pipe_ends[1], 1);
        close(pipe_ends[0]);
        // A canvas of the child's own, filled with one known value so that a changed entry can be
        // recognised afterwards. The line Image_Init prints goes into the pipe too, ahead of the
        // loader's.
        std::vector<uint16_t> frame(FRAME_ENTRIES, 0x5555);
        Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 3, 0);
        const int result = Gui_show_bmp(path.c_str());
        // _exit does not flush stdio, so the text would be lost without this.
        fflush(stdout);
        bool drew = false;
        for (uint16_t entry : frame)
            drew |= entry != 0x5555;
        // The exit status carries both answers: bit 0 for a result of -1 and bit 1 for a changed
        // canvas. Leaving by _exit also keeps the child from running the exit handlers it
        // inherited from the test program.
        _exit((result == -1 ? 1 : 0) | (drew ? 2 : 0));
    }
    // The parent has to give up its copy of the writing end, or the reads below would wait for
    // more text after the child is gone.
    close(pipe_ends[1]);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + deadline;
    // Polls instead of waiting, so the deadline can be noticed; waitpid returns 0 while the child
    // still runs. The text is read only afterwards, which works as long as it fits the pipe's
    // buffer. A child that printed more would block and be counted as not ended.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            // The second waitpid collects the killed child, so no zombie stays behind, and `ended`
            // is left false.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            close(pipe_ends[0]);
            return load;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    char text[512];
    ssize_t got;
    // Reads until end of file, which comes because both copies of the writing end are closed by
    // now.
    while ((got = read(pipe_ends[0], text, sizeof text)) > 0)
        load.out.append(text, size_t(got));
    close(pipe_ends[0]);
    // False for a child that crashed, so a crash fails the caller's check just as a hang does.
    load.ended = WIFEXITED(status);
    load.result = WEXITSTATUS(status) & 1 ? -1 : 0;
    load.drew = WEXITSTATUS(status) & 2;
    return load;
}

// A FIFO would block the open until a writer came, a device would be read
// without end: neither is a picture file. Each load runs in a child
// process, so that one that blocks fails this test instead of hanging the
// suite.
TEST_F(BmpTest, OnlyARegularFileIsOpened)
{
    const std::string fifo = path_of("fifo");
    // Nobody opens the FIFO for writing, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> paths = {fifo, folder};
    // Devices that this system does not have are left out, for instance in a container without a
    // full /dev.
    for (const char *device : {"/dev/zero", "/dev/null", "/dev/tty"})
        if (access(device, F_OK) == 0)
            paths.push_back(device);
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        const Child_load load = load_in_child(path, std::chrono::seconds(10));
        // Has to come first and stop the test: without an ended child the result is still its
        // default 0 and says nothing about the loader.
        ASSERT_TRUE(load.ended) << "the load did not end within 10 s";
        EXPECT_EQ(load.result, -1);
        // The first line is the child's Image_Init, the second the refusal. With no "open file"
        // line between them, the loader has turned the path down before announcing it as open.
        EXPECT_EQ(load.out, "img w*h-320*240 \r\nopen bmp file failed\r\n");
        EXPECT_FALSE(load.drew);
    }
}

}  // namespace
