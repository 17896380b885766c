// BMP pictures: the loader's entry point.
//
// The file comes from outside the program, so every size and offset is
// checked against the file before anything is read into memory, and every
// refusal happens before the first pixel is drawn: a picture is either
// drawn whole or not at all.
//
// A load goes in three steps: the headers are decoded, the format decided
// and the picture laid out against the file (lcd_gui_bmp_layout.cpp); the
// pixel data is read whole into memory, the rows as the file holds them,
// or a run-length stream decoded into palette indices (lcd_gui_bmp_rle.cpp);
// then the rows are converted and stored where Gui_set_pix would put each
// pixel (lcd_gui_bmp_convert.cpp).
#include "lcd_gui_bmp.h"

#include "lcd2inch/drawing.hpp"
#include "lcd_gui_bmp_convert.h"
#include "lcd_gui_bmp_layout.h"
#include "lcd_gui_bmp_rle.h"
#include "lcd_lines.h"
#include "lcd_regular_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

using namespace bmp;

// A load's outcome: nullptr drawn, else the line of refusal.
using Outcome = const char *;
constexpr Outcome DRAWN = nullptr;

Outcome refuse(const lcd2inch::Surface &s, const char *line)
{
    s.lines.format("%s\r\n", line);
    return line;
}

// The pixels' buffer and the run-length pass's indices hold their data and
// this many bytes more, for the largest of the reads and stores past the
// data that the loader makes, and the conversions' reads before it.
constexpr size_t PIXELS_SLACK = std::max(CONVERSION_SLACK, PLAIN_PASS_SLACK);
static_assert(CONVERSION_SLACK <= PIXELS_SLACK && PLAIN_PASS_SLACK <= PIXELS_SLACK,
              "every read and store past the data stays inside the slack");
constexpr size_t PIXELS_HEAD = CONVERSION_HEAD;

// `data` bytes with the head before them and the slack behind them, both
// zeroed so that nothing unset is ever read; empty when the memory is not
// there. One block a load: after the first, glibc's raised mmap threshold
// keeps a block of a picture's size on the heap, so that a load in a loop
// costs no page faults.
class Pixel_block {
public:
    explicit Pixel_block(size_t data)
        : block_(new (std::nothrow) uint8_t[PIXELS_HEAD + data + PIXELS_SLACK]), data_(data)
    {
        if (block_) {
            memset(block_.get(), 0, PIXELS_HEAD);
            clear_slack();
        }
    }
    explicit operator bool() const { return block_ != nullptr; }
    uint8_t *get() const { return block_.get() + PIXELS_HEAD; }
    // Zeroes the slack again, after stores past the data.
    void clear_slack() const { memset(get() + data_, 0, PIXELS_SLACK); }

private:
    std::unique_ptr<uint8_t[]> block_;
    size_t data_;
};

// The rows as the file holds them, padding between them and all, in one
// read: the conversions step over the padding.
bool read_pixels(const Source &source, const Bmp_layout &layout, uint8_t *pixels)
{
    return read_at(source, layout.data_offset, pixels, static_cast<size_t>(rows_bytes(layout)));
}

void print_palette_line(const lcd2inch::Surface &s, const Bmp_layout &layout)
{
    s.lines.format("palette:%d buf_size:%d \r\n", 4 << layout.bits,
              (layout.width * layout.height) / (8 / layout.bits));
}

// Rows of packed pixels: read whole, then drawn.
Outcome show_rows(const lcd2inch::Surface &s, const Source &source, const Bmp_layout &layout)
{
    const Pixel_block pixels(static_cast<size_t>(rows_bytes(layout)));
    if (!pixels)
        return refuse(s, NO_MEMORY);

    uint16_t colours[256] = {};
    if (layout.bits <= 8) {
        print_palette_line(s, layout);
        if (!read_palette(source, layout, colours))
            return refuse(s, TRUNCATED);
    }
    if (!read_pixels(source, layout, pixels.get()))
        return refuse(s, TRUNCATED);
    draw_pixels(s, layout, pixels.get(), colours);
    return DRAWN;
}

template <typename T>
std::unique_ptr<T[]> allocate(size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count ? count : 1]);
}

// A run-length stream: read whole and decoded before the first pixel is
// drawn, so that a cut stream draws nothing.
Outcome show_rle(const lcd2inch::Surface &s, const Source &source, const Bmp_layout &layout)
{
    const size_t stream_bytes = static_cast<size_t>(layout.stream_bytes);
    const size_t pixel_count = size_t(layout.width) * layout.height;
    const auto stream = allocate<uint8_t>(stream_bytes);
    const Pixel_block bytes(pixel_count);
    const auto indices = allocate<uint16_t>(pixel_count);
    if (!stream || !bytes || !indices)
        return refuse(s, NO_MEMORY);

    print_palette_line(s, layout);
    uint16_t colours[256] = {};
    if (!read_palette(source, layout, colours) ||
        !read_at(source, layout.data_offset, stream.get(), stream_bytes))
        return refuse(s, TRUNCATED);
    // Most RLE8 streams fill the picture row by row: their 8-bit indices
    // are then drawn as a plain 8-bit picture's rows.
    if (layout.encoding == Encoding::rle8 &&
        decode_rle8_plain(stream.get(), stream_bytes, layout.width, layout.height, bytes.get())) {
        bytes.clear_slack();
        Bmp_layout rows = layout;
        rows.padding = 0;
        draw_pixels(s, rows, bytes.get(), colours);
        return DRAWN;
    }
    bool whole = false;
    if (!decode_rle(stream.get(), stream_bytes, layout.encoding == Encoding::rle4, layout.width,
                    layout.height, indices.get(), &whole))
        return refuse(s, TRUNCATED);
    draw_decoded(s, layout, indices.get(), colours, whole);
    return DRAWN;
}

// Sizes are compared whole: a width of 65,856 is not 320, and a negative
// width is never drawn. A negative height is a top-down picture of that
// many rows.
bool fits_canvas(const lcd2inch::Surface &s, const Bmp_header &header)
{
    const long long height = header.height < 0 ? -(long long)header.height : header.height;
    return header.width >= 0 && header.width <= s.width && height <= s.height;
}

Outcome show_file(const lcd2inch::Surface &s, const Source &source, const uint8_t *header_bytes)
{
    const Bmp_header header = decode_header(header_bytes);
    s.lines.format("bmp w*h: %d x %d bit_coun:%d\r\n", int(header.width), int(header.height),
                   int(header.bits));
    if (!fits_canvas(s, header))
        return refuse(s, TOO_LARGE);

    Bmp_layout layout;
    if (const char *refusal = lay_out_picture(source, header, &layout))
        return refuse(s, refusal);
    if (layout.encoding != Encoding::rows)
        return show_rle(s, source, layout);
    return show_rows(s, source, layout);
}

// Everything after the headers' bytes are read, the `got` of them there are.
Outcome load(const lcd2inch::Surface &s, const Source &source, const uint8_t *header, size_t got)
{
    if (const char *refusal = headers_refusal(header, got, source.size))
        return refuse(s, refusal);
    return show_file(s, source, header);
}

// The picture's file and its stream buffer in one object, so that the
// buffer outlives the stream whatever the order of declarations. The
// headers come through it in one system call (the masks, the palette and
// the pixels are read where they lie, with read_at), and it lives where
// the object does (on the stack), so that the pixels stay the call's one
// large heap block.
class Picture_file {
public:
    // Opens a regular file for reading, or nothing (open_regular).
    explicit Picture_file(const char *path)
    {
        const lcd2inch::Regular_file regular = lcd2inch::open_regular(path);
        if (regular.fd < 0)
            return;
        file_ = fdopen(regular.fd, "rb");
        if (!file_) {
            close(regular.fd);
            return;
        }
        size_ = static_cast<long>(regular.status.st_size);
        setvbuf(file_, buffer_, _IOFBF, sizeof buffer_);
    }
    ~Picture_file()
    {
        if (file_)
            fclose(file_);
    }
    Picture_file(const Picture_file &) = delete;
    Picture_file &operator=(const Picture_file &) = delete;

    FILE *get() const { return file_; }
    long size() const { return size_; }

private:
    FILE *file_ = nullptr;
    long size_ = 0;
    char buffer_[HEADERS_BYTES];
};

}  // namespace

namespace lcd2inch {

const char *draw_bmp(const Surface &s, const char *path)
{
    const Picture_file picture(path);
    FILE *file = picture.get();
    if (!file)
        return refuse(s, OPEN_FAILED);

    uint8_t header[HEADERS_BYTES] = {};
    const size_t got = fread(header, 1, FILE_HEADER_BYTES, file) +
                       fread(header + FILE_HEADER_BYTES, 1, INFO_HEADER_BYTES, file);
    if (ferror(file))
        return refuse(s, OPEN_FAILED);
    s.lines.format("open file %s sucess\r\n", Lcd_printed_name(path).c_str());

    return load(s, Source{fileno(file), nullptr, picture.size()}, header, got);
}

}  // namespace lcd2inch

namespace bmp {

const char *draw_source(const lcd2inch::Surface &s, const Source &source, const uint8_t *header,
                        size_t got)
{
    return load(s, source, header, got);
}

// The headers come in one read, as draw_bmp's stream takes them; a
// source shorter than them gives what it holds.
long read_headers(const Source &source, uint8_t bytes[HEADERS_BYTES])
{
    const long wanted = std::min<long>(HEADERS_BYTES, std::max<long>(source.size, 0));
    if (source.data) {
        memcpy(bytes, source.data, size_t(wanted));
        return wanted;
    }
    long got = 0;
    while (got < wanted) {
        const ssize_t read = pread(source.fd, bytes + got, size_t(wanted - got), off_t(got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        got += long(read);
    }
    return got;
}

uint64_t load_bytes(const Bmp_layout &layout)
{
    const uint64_t block = PIXELS_HEAD + PIXELS_SLACK;
    if (layout.encoding == Encoding::rows)
        return block + uint64_t(rows_bytes(layout));
    const uint64_t pixels = uint64_t(layout.width) * layout.height;
    return uint64_t(std::max(layout.stream_bytes, 1L)) + block + pixels + pixels * sizeof(uint16_t);
}

}  // namespace bmp
