// BMP through the library's own loader (src/lcd_gui_bmp*.cpp), not a
// reader of the component's own: a picture the demo shows comes out the
// same here, pixel for pixel, and one it refuses is refused in its words.
//
// The loader draws RGB565 onto a surface; here onto one of the picture's
// own size, unturned and in the machine's byte order, whose rows go on to
// the sink widened to RGBA by bit replication, so that truncating them
// again gives the loader's colours back exactly. The price is that a 24
// or 32-bit picture is scaled from its 5-6-5 colours rather than its 8-bit
// ones: shown one to one it loses nothing (the panel keeps no more), and
// a second reader of every format the loader knows would have to keep
// its rules in step for ever.
//
// A run-length picture may leave pixels alone (a delta, a row ended
// early), and one of an odd bit count draws none: those pixels are
// transparent, as the loader leaves the canvas under them. They are told
// apart by a colour the picture cannot draw, filled in before the load.
#include <algorithm>
#include <climits>
#include <memory>

#include "images/decoder.h"
#include "lcd_colour.h"
#include "lcd_gui_bmp.h"

namespace lcd2inch::images {
namespace {

// The loader's layout holds 16-bit sizes, and so does a surface.
constexpr int64_t MAX_SIDE = 0xFFFF;

bmp::Source source_of(const Input &input)
{
    bmp::Source source;
    if (input.file == nullptr)
        source.data = input.data;
    else
        source.fd = fileno(input.file);
    source.size = long(std::min<size_t>(input.size, LONG_MAX));
    return source;
}

// RGB565 to RGBA by bit replication (Colour_rgb888), opaque: in a loop
// plain enough for the compiler to widen many pixels at once.
void widen(const uint16_t *colours, size_t count, uint8_t *rgba)
{
    for (size_t x = 0; x < count; ++x, rgba += 4) {
        const unsigned c = colours[x], r = c >> 11, g = c >> 5 & 0x3F, b = c & 0x1F;
        rgba[0] = uint8_t(r << 3 | r >> 2);
        rgba[1] = uint8_t(g << 2 | g >> 4);
        rgba[2] = uint8_t(b << 3 | b >> 2);
        rgba[3] = 255;
    }
}

class Bmp_decoder : public Decoder {
public:
    explicit Bmp_decoder(const Input &input) : source_(source_of(input)) {}

    std::string read_header(Header &header) override
    {
        const long got = bmp::read_headers(source_, headers_);
        if (got < 0)
            return bmp::OPEN_FAILED;
        headers_got_ = size_t(got);
        if (const char *refusal = bmp::headers_refusal(headers_, headers_got_, source_.size))
            return refusal;
        const bmp::Bmp_header stored = bmp::decode_header(headers_);
        const int64_t width = stored.width;
        const int64_t height = stored.height < 0 ? -int64_t(stored.height) : stored.height;
        if (width < 0)
            return "a negative width (" + std::to_string(width) + ")";
        if (width > MAX_SIDE || height > MAX_SIDE)
            return "larger than 65535 pixels across or down (" + std::to_string(width) + " x " +
                   std::to_string(height) + ")";
        if (const char *refusal = bmp::lay_out_picture(source_, stored, &layout_))
            return refusal;
        size_ = {int(width), int(height)};
        skips_ = layout_.encoding != bmp::Encoding::rows || layout_.format == bmp::Pixel_format::none;
        header.size = size_;
        header.orientation = 1;
        header.opaque = !skips_;
        return "";
    }

    std::string start(int, Size &decoded) override
    {
        decoded = size_;
        return "";
    }

    std::string read_rows(Row_sink &rows) override
    {
        const size_t width = size_t(size_.width), count = width * size_t(size_.height);
        if (count * sizeof(uint16_t) + bmp::load_bytes(layout_) + width * 4 + rows.kept_bytes() >
            MAX_DECODE_BYTES)
            return "needs more than 128 MiB to decode";
        // Every pixel is stored by the load, but where it skips some.
        const std::unique_ptr<uint16_t[]> colours(new uint16_t[count]);
        const uint16_t unused = skips_ ? unused_colour() : 0;
        if (skips_)
            std::fill(colours.get(), colours.get() + count, unused);
        Surface scratch;
        scratch.buffer = colours.get();
        scratch.stride = uint32_t(width);
        scratch.native_width = scratch.width = uint16_t(size_.width);
        scratch.native_height = scratch.height = uint16_t(size_.height);
        scratch.rotate = 0;
        scratch.format = Pixel_format::rgb565;
        if (const char *refusal = bmp::draw_source(scratch, source_, headers_, headers_got_))
            return refusal;

        std::vector<uint8_t> rgba(width * 4);
        for (int y = 0; y < size_.height; ++y) {
            if (!rows.wants_row(y))
                continue;
            const uint16_t *row = colours.get() + size_t(y) * width;
            if (!skips_ && rows.takes_colours()) {
                rows.push_colours(y, row);
                continue;
            }
            widen(row, width, rgba.data());
            if (skips_)
                for (size_t x = 0; x < width; ++x)
                    if (row[x] == unused)
                        std::fill_n(&rgba[x * 4], 4, uint8_t(0));
            rows.push_row(y, rgba.data());
        }
        return "";
    }

    // The loader's own stores, at its own speed; it says nothing here, the
    // component being quiet on every path.
    bool draw_at_origin(const Surface &canvas, std::string &reason) override
    {
        if (bmp::load_bytes(layout_) > MAX_DECODE_BYTES) {
            reason = "needs more than 128 MiB to decode";
            return true;
        }
        Surface quiet = canvas;
        quiet.lines = Lines{};
        const char *refusal = bmp::draw_source(quiet, source_, headers_, headers_got_);
        reason = refusal ? refusal : "";
        return true;
    }

private:
    // The least colour that no palette entry has: the only colours a
    // palette picture draws are its 256 entries (those the file leaves out
    // are black).
    uint16_t unused_colour() const
    {
        uint16_t palette[256] = {};
        if (!bmp::read_palette(source_, layout_, palette))
            return 0;  // the load is refused for it
        std::sort(palette, palette + 256);
        uint16_t colour = 0;
        for (const uint16_t used : palette)
            if (used == colour)
                ++colour;
        return colour;
    }

    bmp::Source source_;
    // Read once: the loader takes them from here.
    uint8_t headers_[bmp::HEADERS_BYTES] = {};
    size_t headers_got_ = 0;
    bmp::Bmp_layout layout_{};
    Size size_{0, 0};
    bool skips_ = false;
};

}  // namespace

std::unique_ptr<Decoder> bmp_decoder(const Input &input)
{
    return std::make_unique<Bmp_decoder>(input);
}

}  // namespace lcd2inch::images
