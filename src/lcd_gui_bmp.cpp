// BMP pictures.
//
// The file comes from outside the program, so every size and offset is
// checked against the file before anything is read into memory, and every
// refusal happens before the first pixel is drawn: a picture is either
// drawn whole or not at all.
//
// A load goes in three steps: the headers are decoded and laid out against
// the file (Bmp_layout), the pixel data is read whole into memory (rows
// without their padding, or a run-length stream decoded into one palette
// index a pixel), and then each file row is handed, as a row of pixels, to
// the conversion of its format, which feeds the canvas through the row
// writer: every pixel lands where Gui_set_pix would put it.
#include "lcd_gui.h"
#include "lcd_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr long FILE_HEADER_BYTES = 14;
constexpr long INFO_HEADER_BYTES = 40;
constexpr long HEADERS_BYTES = FILE_HEADER_BYTES + INFO_HEADER_BYTES;
// The red, green and blue masks of a bit-mask picture (and the alpha mask)
// stand at this file offset, inside a long header or right behind a short
// one.
constexpr long MASKS_OFFSET = HEADERS_BYTES;

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

// The OS/2 1.x header: 16-bit sizes, no compression, 3-byte palette entries.
constexpr uint32_t CORE_HEADER = 12;
constexpr long CORE_HEADERS_BYTES = FILE_HEADER_BYTES + CORE_HEADER;
// The 16-bit picture whose first byte is the colour's high byte.
constexpr uint32_t HIGH_FIRST_HEADER = 56;
// The old OS/2 2.x form, whose compression codes mean other things.
constexpr uint32_t OS2_HEADER = 64;
// Wider than 4 bytes a pixel would not fit the pixel buffer.
constexpr uint16_t MAX_BITS = 39;

// The refusals' lines, each printed with "\r" behind it and kept, without
// it, for Gui_bmp_refusal.
const char OPEN_FAILED[] = "open bmp file failed";
const char TOO_LARGE[] = "bmp file size larger than the size of screen!";
const char TRUNCATED[] = "bmp file truncated!";
const char BAD_HEADER[] = "bmp info header not supported!";
const char BAD_BITS[] = "bmp bit count not supported!";
const char BAD_COMPRESSION[] = "bmp compression not supported!";
const char BAD_16_BIT[] = "bmp 16 bit format not supported!";
const char NO_MEMORY[] = "bmp memory allocation failed!";

const char *last_refusal = "";

struct File_closer {
    void operator()(FILE *file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, File_closer>;

enum class Pixel_format {
    palette,     // 1 to 8 bits, an index into the palette
    rgb555,      // 16 bits, low byte first, 5-5-5
    high_first,  // 16 bits, the first byte is the colour's high byte
    masks,       // 16 or 32 bits, low byte first, channels by bit masks
    bgr,         // 24 to 39 bits, blue, green, red, then bytes ignored
    none,        // read, never drawn
};

// How the pixel data is stored.
enum class Encoding {
    rows,  // rows of packed pixels, each padded to 4 bytes
    rle8,  // runs of 8-bit indices
    rle4,  // runs of 4-bit indices
};

// What the headers say, decoded.
struct Bmp_header {
    uint32_t data_offset;  // bfOffBits
    uint32_t info_size;    // biSize
    int32_t width;
    int32_t height;  // negative: the rows are stored top row first
    uint16_t bits;
    uint32_t compression;
    uint32_t image_size;  // biSizeImage: the length of a run-length stream
    uint32_t colours_used;
};

// One colour channel of a bit-mask pixel: the bits of `mask`, `width` of
// them from bit `shift` up.
struct Channel {
    uint32_t mask;
    unsigned shift;
    unsigned width;
};

// Where the parts of the picture lie in the file, and how to read them.
struct Bmp_layout {
    uint16_t width;
    uint16_t height;
    bool top_down;
    uint16_t bits;
    Pixel_format format;
    Encoding encoding;
    Channel channels[3];  // red, green, blue of the masks format
    uint32_t palette_entries;
    unsigned palette_entry_bytes;  // 4, or 3 under the OS/2 1.x header
    long palette_offset;
    long data_offset;
    long row_bytes;  // without the padding
    long padding;
    long stream_bytes;  // of a run-length stream
};

uint16_t le16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t le32(const uint8_t *bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

Bmp_header decode_header(const uint8_t *bytes)
{
    Bmp_header header;
    header.data_offset = le32(bytes + 10);
    header.info_size = le32(bytes + 14);
    if (header.info_size == CORE_HEADER) {
        header.width = le16(bytes + 18);
        header.height = le16(bytes + 20);
        header.bits = le16(bytes + 24);
        header.compression = BI_RGB;
        header.image_size = 0;
        header.colours_used = 0;
        return header;
    }
    header.width = static_cast<int32_t>(le32(bytes + 18));
    header.height = static_cast<int32_t>(le32(bytes + 22));
    header.bits = le16(bytes + 28);
    header.compression = le32(bytes + 30);
    header.image_size = le32(bytes + 34);
    header.colours_used = le32(bytes + 46);
    return header;
}

int refuse(const char *line)
{
    last_refusal = line;
    Lcd_linef("%s\r\n", line);
    return -1;
}

bool has_masks(const Bmp_header &header)
{
    return header.compression == BI_BITFIELDS || header.compression == BI_ALPHABITFIELDS;
}

bool is_rle(const Bmp_header &header)
{
    return header.compression == BI_RLE8 || header.compression == BI_RLE4;
}

long mask_bytes(const Bmp_header &header)
{
    return header.compression == BI_ALPHABITFIELDS ? 16 : 12;
}

// The end of the info header and of the masks, wherever they stand.
long long headers_end(const Bmp_header &header)
{
    const long long end = FILE_HEADER_BYTES + (long long)header.info_size;
    if (!has_masks(header))
        return end;
    const long long masks_end = MASKS_OFFSET + mask_bytes(header);
    return end > masks_end ? end : masks_end;
}

// A colour mask must be one run of set bits inside the pixel's bits.
bool take_channel(uint32_t mask, uint16_t bits, Channel *channel)
{
    if (mask == 0 || (bits < 32 && mask >> bits != 0))
        return false;
    unsigned shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    const uint32_t run = mask >> shift;
    if ((run & (run + 1)) != 0)
        return false;
    unsigned width = 0;
    while (width < 32 && (run >> width & 1))
        ++width;
    *channel = {mask, shift, width};
    return true;
}

// The channels of a 16- or 32-bit bit-mask picture; false when a mask is
// empty, broken, outside the pixel or overlaps another. The alpha mask, if
// any, plays no part.
bool take_channels(const uint8_t *masks, uint16_t bits, Channel channels[3])
{
    const uint32_t red = le32(masks), green = le32(masks + 4), blue = le32(masks + 8);
    if ((red & green) | (red & blue) | (green & blue))
        return false;
    return take_channel(red, bits, &channels[0]) && take_channel(green, bits, &channels[1]) &&
           take_channel(blue, bits, &channels[2]);
}

// The format that a bit-mask picture's masks describe; false for a layout
// the loader does not draw.
bool format_by_masks(const Bmp_header &header, const uint8_t *masks, Bmp_layout *layout)
{
    if (header.bits == 16 && header.info_size == HIGH_FIRST_HEADER) {
        layout->format = Pixel_format::high_first;
        return true;
    }
    if (header.bits != 16 && header.bits != 32)
        return false;
    // 5-5-5 keeps its own rule, the same as without masks.
    if (header.bits == 16 && le32(masks) == 0x7C00 && le32(masks + 4) == 0x03E0 &&
        le32(masks + 8) == 0x001F) {
        layout->format = Pixel_format::rgb555;
        return true;
    }
    layout->format = Pixel_format::masks;
    return take_channels(masks, header.bits, layout->channels);
}

// The format of a picture without masks, or the line of refusal.
const char *format_plain(const Bmp_header &header, Pixel_format *format)
{
    if (header.bits <= 8) {
        *format = Pixel_format::palette;
    } else if (header.bits == 16) {
        if (header.info_size == HIGH_FIRST_HEADER)
            *format = Pixel_format::high_first;
        else if (header.info_size == 40 || header.info_size == 108 || header.info_size == 124)
            *format = Pixel_format::rgb555;
        else
            return BAD_16_BIT;
    } else if (header.bits >= 24) {
        *format = Pixel_format::bgr;
    } else {
        *format = Pixel_format::none;
    }
    return nullptr;
}

// Reads `count` bytes at `offset`; false when the file holds fewer.
bool read_at(FILE *file, long offset, void *bytes, size_t count)
{
    return fseek(file, offset, SEEK_SET) == 0 && fread(bytes, 1, count, file) == count;
}

// RLE8 holds 8-bit indices, RLE4 4-bit ones; a top-down picture cannot be
// run-length encoded.
const char *format_rle(const Bmp_header &header, Bmp_layout *layout)
{
    const bool eight = header.compression == BI_RLE8;
    if (header.bits != (eight ? 8 : 4) || header.height < 0)
        return BAD_COMPRESSION;
    layout->format = Pixel_format::palette;
    layout->encoding = eight ? Encoding::rle8 : Encoding::rle4;
    return nullptr;
}

// The pixel format and encoding, or the line of refusal. Reads the masks
// from the file.
const char *choose_format(FILE *file, long file_size, const Bmp_header &header,
                          Bmp_layout *layout)
{
    layout->format = Pixel_format::none;
    layout->encoding = Encoding::rows;
    if (header.bits == 0 || header.bits > MAX_BITS)
        return BAD_BITS;
    if (header.info_size == CORE_HEADER && header.bits != 1 && header.bits != 4 &&
        header.bits != 8 && header.bits != 24)
        return BAD_BITS;
    if (header.info_size == OS2_HEADER && header.compression != BI_RGB)
        return BAD_COMPRESSION;
    if (header.compression == BI_RGB)
        return format_plain(header, &layout->format);
    if (is_rle(header))
        return format_rle(header, layout);
    if (!has_masks(header))
        return BAD_COMPRESSION;

    uint8_t masks[12];
    if (MASKS_OFFSET + mask_bytes(header) > file_size ||
        !read_at(file, MASKS_OFFSET, masks, sizeof masks))
        return TRUNCATED;
    return format_by_masks(header, masks, layout) ? nullptr : BAD_COMPRESSION;
}

uint32_t palette_entries(const Bmp_header &header)
{
    if (header.bits > 8)
        return 0;
    const uint32_t full = 1u << header.bits;
    if (header.colours_used >= 1 && header.colours_used <= full)
        return header.colours_used;
    return full;
}

// Row sizes as the pixels are packed: a palette row starts on a fresh byte
// and is padded to 4; a wider pixel takes bits / 8 bytes, and the padding
// follows w x bits / 8, which differs only for the odd bit counts that are
// never drawn.
void set_row_sizes(Bmp_layout *layout)
{
    const long w = layout->width;
    if (layout->bits <= 8) {
        const long per_byte = 8 / layout->bits;
        layout->row_bytes = (w + per_byte - 1) / per_byte;
        layout->padding = (4 - layout->row_bytes % 4) % 4;
    } else {
        layout->row_bytes = w * (layout->bits / 8);
        layout->padding = (4 - (w * layout->bits / 8) % 4) % 4;
    }
}

// Where the rows end, or for a run-length stream where the file ends.
long long data_end(const Bmp_layout &layout, long long data_offset, long file_size)
{
    if (layout.encoding != Encoding::rows)
        return file_size;
    if (layout.height == 0 || layout.row_bytes == 0)
        return data_offset;
    return data_offset + (layout.row_bytes + layout.padding) * (layout.height - 1LL) +
           layout.row_bytes;
}

// The longest run-length stream a w x h picture can need, RLE8 and RLE4
// alike: every code moves the position on, and the dearest move is a
// delta of one pixel (4 bytes) for each pixel, where a run or an absolute
// stretch costs at most 2 bytes a pixel; then an end of line (2 bytes) for
// each row and the end of picture (2 bytes). A stream that needs more
// repeats codes that go nowhere (runs past the row's end, ends of line
// past the top), and reads as cut at this length.
long long rle_stream_bound(uint16_t w, uint16_t h)
{
    return 4LL * w * h + 2LL * h + 2;
}

// Lays the picture out in the file; false when the file is too short for
// what the headers announce.
bool lay_out(const Bmp_header &header, long file_size, Bmp_layout *layout)
{
    layout->width = static_cast<uint16_t>(header.width);
    layout->top_down = header.height < 0;
    layout->height = static_cast<uint16_t>(layout->top_down ? -(long long)header.height
                                                            : header.height);
    layout->bits = header.bits;
    layout->palette_entries = palette_entries(header);
    layout->palette_entry_bytes = header.info_size == CORE_HEADER ? 3 : 4;
    set_row_sizes(layout);

    const long long palette_offset = headers_end(header);
    const long long palette_end =
        palette_offset + (long long)layout->palette_entry_bytes * layout->palette_entries;
    // The offset of the file header is trusted only where it cannot point
    // into the headers or off the file; elsewhere the pixels follow the
    // palette.
    long long data_offset = palette_end;
    if (header.data_offset >= palette_end && (long long)header.data_offset < file_size)
        data_offset = header.data_offset;

    const long long end = data_end(*layout, data_offset, file_size);
    if (palette_end > file_size || end > file_size)
        return false;
    layout->palette_offset = static_cast<long>(palette_offset);
    layout->data_offset = static_cast<long>(data_offset);
    // A stream is as long as the header says, where the file holds that
    // much; many writers leave the length 0, and then it runs to the end.
    // Either way no more than the longest stream the picture can need is
    // read, so that memory and time follow the picture's size, not the
    // file's.
    const long long rest = file_size - data_offset;
    const long long announced =
        header.image_size > 0 && header.image_size < rest ? header.image_size : rest;
    layout->stream_bytes =
        static_cast<long>(std::min(announced, rle_stream_bound(layout->width, layout->height)));
    return true;
}

uint16_t rgb565(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}

// Entries the file does not hold stay black.
bool read_palette(FILE *file, const Bmp_layout &layout, uint16_t colours[256])
{
    const unsigned size = layout.palette_entry_bytes;
    uint8_t entries[256 * 4] = {};
    if (!read_at(file, layout.palette_offset, entries, size * layout.palette_entries))
        return false;
    for (unsigned i = 0; i < 256; ++i)
        colours[i] = rgb565(entries[size * i + 2], entries[size * i + 1], entries[size * i]);
    return true;
}

// The rows without their padding, one behind the other: in one read when
// there is no padding, else one read a row. A row's padding is read with
// it, into the start of the next row's place, which that row's own read
// then covers, so the file is where a seek over the padding would have
// left it; the last row's padding is not read, as it was never skipped.
// The buffer's 4 bytes a pixel always leave room for the 3 padding bytes.
bool read_pixels(FILE *file, const Bmp_layout &layout, uint8_t *pixels)
{
    if (fseek(file, layout.data_offset, SEEK_SET) != 0)
        return false;
    const size_t row = static_cast<size_t>(layout.row_bytes);
    if (layout.padding == 0)
        return fread(pixels, 1, row * layout.height, file) == row * layout.height;
    // The stream is taken once for all rows: each read then finds it ours
    // already instead of taking it anew.
    flockfile(file);
    bool whole = true;
    for (uint16_t j = 0; j < layout.height && whole; ++j) {
        const size_t take = j + 1 < layout.height ? row + size_t(layout.padding) : row;
        whole = fread(pixels + row * j, 1, take, file) == take;
    }
    funlockfile(file);
    return whole;
}

// A decoded run-length picture holds, for each pixel, its palette index or
// SKIPPED where the stream left the pixel alone: all ones, so that a
// memset marks the whole picture skipped at once.
constexpr uint16_t SKIPPED = 0xFFFF;

// Where a run-length stream is read and where its pixels go.
struct Rle_state {
    const uint8_t *stream;
    size_t size;
    size_t at;
    bool four_bits;
    uint32_t w, h;
    uint32_t x, y;  // y counts file rows, the bottom row 0
    uint16_t *indices;
    size_t stored;  // indices stored; the position never comes back, so
                    // w x h of them means no pixel was skipped
};

// Past the row's end or the top, the position stops at the edge: what
// lies beyond is never drawn, so nothing is lost.
void rle_move(Rle_state &rle, unsigned right, unsigned up)
{
    rle.x = rle.x + right < rle.w ? rle.x + right : rle.w;
    rle.y = rle.y + up < rle.h ? rle.y + up : rle.h;
}

constexpr unsigned SHORT_RUN = 8;

// A run of `count` pixels; at 4 bits its two nibbles alternate, high first.
// What falls past the row's end is dropped.
void rle_run(Rle_state &rle, unsigned count, uint8_t value)
{
    if (rle.y < rle.h) {
        const unsigned kept = count < rle.w - rle.x ? count : rle.w - rle.x;
        uint16_t *out = rle.indices + size_t(rle.y) * rle.w + rle.x;
        rle.stored += kept;
        if (rle.four_bits) {
            for (unsigned i = 0; i < kept; ++i)
                out[i] = i % 2 ? value & 0x0F : value >> 4;
        } else if (kept <= SHORT_RUN && rle.w - rle.x >= SHORT_RUN) {
            // Short runs, most of a photograph's, as one block of fixed
            // length without a branch: the places past the run are not
            // reached yet and stay skipped.
            for (unsigned i = 0; i < SHORT_RUN; ++i)
                out[i] = i < kept ? value : SKIPPED;
        } else {
            for (unsigned i = 0; i < kept; ++i)
                out[i] = value;
        }
    }
    rle_move(rle, count, 0);
}

// `count` indices given one by one, padded to an even number of bytes;
// false when the stream is cut inside them.
bool rle_absolute(Rle_state &rle, unsigned count)
{
    const size_t bytes = rle.four_bits ? (count + 1) / 2 : count;
    const size_t padded = bytes + bytes % 2;
    if (rle.at + padded > rle.size)
        return false;
    const uint8_t *data = rle.stream + rle.at;
    if (rle.y < rle.h) {
        // What falls past the row's end is dropped.
        const unsigned kept = count < rle.w - rle.x ? count : rle.w - rle.x;
        uint16_t *out = rle.indices + size_t(rle.y) * rle.w + rle.x;
        rle.stored += kept;
        if (rle.four_bits) {
            for (unsigned i = 0; i < kept; ++i)
                out[i] = i % 2 ? data[i / 2] & 0x0F : data[i / 2] >> 4;
        } else {
            for (unsigned i = 0; i < kept; ++i)
                out[i] = data[i];
        }
    }
    rle_move(rle, count, 0);
    rle.at += padded;
    return true;
}

enum class Rle_step { more, end_of_picture, cut };

// The escape that follows a zero count.
Rle_step rle_escape(Rle_state &rle, uint8_t code)
{
    switch (code) {
    case 0:  // end of line
        rle.x = 0;
        rle_move(rle, 0, 1);
        return Rle_step::more;
    case 1:
        return Rle_step::end_of_picture;
    case 2:  // delta: right, then up; one of (0, 0) goes nowhere
        if (rle.at + 2 > rle.size || (rle.stream[rle.at] == 0 && rle.stream[rle.at + 1] == 0))
            return Rle_step::cut;
        rle_move(rle, rle.stream[rle.at], rle.stream[rle.at + 1]);
        rle.at += 2;
        return Rle_step::more;
    default:
        return rle_absolute(rle, code) ? Rle_step::more : Rle_step::cut;
    }
}

// The stream's codes up to its end-of-picture code, or to where it is cut.
Rle_step decode_steps(Rle_state &rle)
{
    while (rle.at + 2 <= rle.size) {
        const uint8_t count = rle.stream[rle.at];
        const uint8_t value = rle.stream[rle.at + 1];
        rle.at += 2;
        if (count > 0) {
            rle_run(rle, count, value);
            continue;
        }
        const Rle_step step = rle_escape(rle, value);
        if (step != Rle_step::more)
            return step;
    }
    return Rle_step::cut;
}

// Decodes a run-length stream into w x h indices, file row 0 (the bottom)
// first. Runs past the end of a row and rows past the top are dropped.
// False when the stream ends before its end-of-picture code; `whole` says
// whether it left no pixel skipped.
bool decode_rle(const uint8_t *stream, size_t size, bool four_bits, uint16_t w, uint16_t h,
                uint16_t *indices, bool *whole)
{
    memset(indices, 0xFF, size_t(w) * h * sizeof *indices);
    Rle_state rle = {stream, size, 0, four_bits, w, h, 0, 0, indices, 0};
    const Rle_step step = decode_steps(rle);
    *whole = rle.stored == size_t(w) * h;
    return step == Rle_step::end_of_picture;
}

// The first pass stores a run as a block of RUN_BLOCK bytes and an
// absolute stretch as one of STRETCH_BLOCK, whatever their lengths: blocks
// of a fixed length are stored without a branch on the length, and what
// lies past the run or stretch is stored over by what follows it. Longer
// ones, and those near the end of the stream or of the buffer, are copied
// at their own length.
constexpr size_t RUN_BLOCK = 16;
constexpr size_t STRETCH_BLOCK = 32;

// The first pass over an RLE8 stream, for the streams most writers make:
// runs and absolute stretches that fill each row exactly, left to right,
// each row closed by its end of line (the last one's may be left out) and
// the picture by its end-of-picture code once every pixel is stored. Such
// a stream decodes to the picture's w x h indices in file order, without
// any position to clamp. True when the stream is one; on anything else (a
// delta, a row ended early or overrun, a cut stream) false, and the
// marked 16-bit pass decodes it from the start. `capacity` is the size of
// the buffer behind `indices`: a block goes past the last index only as
// far as the buffer reaches, and is never drawn there.
bool decode_rle8_plain(const uint8_t *stream, size_t size, uint16_t w, uint16_t h,
                       uint8_t *indices, size_t capacity)
{
    uint8_t *out = indices;
    uint8_t *const end = indices + size_t(w) * h;
    uint8_t *const buffer_end = indices + capacity;
    uint8_t *row_end = h > 0 ? indices + w : end;
    size_t at = 0;
    while (at + 2 <= size) {
        const unsigned count = stream[at], code = stream[at + 1];
        at += 2;
        const size_t room = size_t(row_end - out);
        if (count > 0) {
            if (count > room)
                return false;
            if (count <= RUN_BLOCK && size_t(buffer_end - out) >= RUN_BLOCK)
                memset(out, int(code), RUN_BLOCK);
            else
                memset(out, int(code), count);
            out += count;
        } else if (code == 0) {  // end of line
            if (room != 0)
                return false;
            row_end = out == end ? end : row_end + w;
        } else if (code == 1) {  // end of picture
            return out == end;
        } else if (code == 2) {  // delta
            return false;
        } else {
            const size_t padded = code + code % 2;
            if (code > room || at + padded > size)
                return false;
            if (code <= STRETCH_BLOCK && size_t(buffer_end - out) >= STRETCH_BLOCK &&
                size - at >= STRETCH_BLOCK)
                memcpy(out, stream + at, STRETCH_BLOCK);
            else
                memcpy(out, stream + at, code);
            out += code;
            at += padded;
        }
    }
    return false;
}

// The canvas row of file row j.
uint16_t canvas_row(const Bmp_layout &layout, uint16_t j)
{
    return layout.top_down ? j : static_cast<uint16_t>(layout.height - 1 - j);
}

// Each file row, left to right, onto its canvas row: one run of the row
// writer, which stores each pixel where Gui_set_pix would.
template <typename Colour_at>
void draw_rows(const Bmp_layout &layout, const uint8_t *pixels, Colour_at colour_at)
{
    for (uint16_t j = 0; j < layout.height; ++j) {
        const uint8_t *row = pixels + size_t(layout.row_bytes) * j;
        Gui_write_run(0, canvas_row(layout, j), layout.width,
                      [&](uint32_t k) { return colour_at(row, k); });
    }
}

void draw_palette(const Bmp_layout &layout, const uint8_t *pixels, const uint16_t colours[256])
{
    switch (layout.bits) {
    case 8:
        draw_rows(layout, pixels, [&](const uint8_t *row, uint32_t k) { return colours[row[k]]; });
        break;
    case 4:
        draw_rows(layout, pixels, [&](const uint8_t *row, uint32_t k) {
            return colours[(k % 2 ? row[k / 2] : row[k / 2] >> 4) & 0x0F];
        });
        break;
    case 2:
        draw_rows(layout, pixels, [&](const uint8_t *row, uint32_t k) {
            return colours[(row[k / 4] >> (6 - 2 * (k % 4))) & 3];
        });
        break;
    case 1:
        draw_rows(layout, pixels, [&](const uint8_t *row, uint32_t k) {
            return colours[(row[k / 8] >> (7 - k % 8)) & 1];
        });
        break;
    default:
        // 3, 5, 6 and 7 bits, which no writer produces: no index is taken
        // from the data.
        draw_rows(layout, pixels, [&](const uint8_t *, uint32_t) { return colours[0]; });
        break;
    }
}

// The indices of a decoded run-length picture; skipped pixels keep what
// the canvas holds. Each stretch of drawn pixels is one run of the row
// writer; with none skipped (`whole`), each row is one.
void draw_decoded(const Bmp_layout &layout, const uint16_t *indices, const uint16_t colours[256],
                  bool whole)
{
    for (uint16_t j = 0; j < layout.height; ++j) {
        const uint16_t *row = indices + size_t(layout.width) * j;
        const uint16_t y = canvas_row(layout, j);
        for (uint32_t k = 0; k < layout.width;) {
            if (row[k] == SKIPPED) {
                ++k;
                continue;
            }
            uint32_t end = whole ? layout.width : k + 1;
            while (end < layout.width && row[end] != SKIPPED)
                ++end;
            const uint16_t *run = row + k;
            Gui_write_run(static_cast<uint16_t>(k), y, end - k, [&](uint32_t i) { return colours[run[i]]; });
            k = end;
        }
    }
}

// 5-5-5 keeps its five green bits in 10 to 6 and leaves bit 5 clear, so
// one shift moves red and green together; the top bit drops out.
uint16_t rgb555(uint16_t pixel)
{
    return static_cast<uint16_t>(((pixel << 1) & 0xFFC0) | (pixel & 0x1F));
}

uint16_t bgr_at(const uint8_t *pixel)
{
    return static_cast<uint16_t>((pixel[2] & 0xF8) << 8 | (pixel[1] & 0xFC) << 3 | pixel[0] >> 3);
}

// The direct formats, converted two neighbouring pixels at a time: at(row,
// k) holds the RGB565 colour of pixel k in bits 0-15 and that of pixel
// k + 1 from bit SECOND up; one(row, k) is the colour of pixel k alone.

// Blue, green and red in a pixel's first three bytes, the rest ignored.
// The two pixels are one word built from bytes, so byte order does not
// matter, the second's bytes from bit 8 x BYTES up; three masked shifts
// convert both at once, and the bytes beyond each pixel's three fall
// outside the masks. For 3-byte pixels the word takes the two bytes after
// the second pixel too (PIXELS_TAIL).
template <unsigned BYTES>
struct Bgr_pairs {
    static constexpr unsigned SECOND = 8 * BYTES;
    static uint64_t at(const uint8_t *row, uint32_t k)
    {
        const uint8_t *pixels = row + BYTES * k;
        const uint64_t word = le32(pixels) | uint64_t(le32(pixels + 4)) << 32;
        return (word >> 8 & (0xF800 | uint64_t(0xF800) << SECOND)) |
               (word >> 5 & (0x07E0 | uint64_t(0x07E0) << SECOND)) |
               (word >> 3 & (0x001F | uint64_t(0x001F) << SECOND));
    }
    static uint16_t one(const uint8_t *row, uint32_t k) { return bgr_at(row + BYTES * k); }
};

// 16 bits, low byte first, 5-5-5: rgb555 on both halves of one word.
struct Rgb555_pairs {
    static constexpr unsigned SECOND = 16;
    static uint64_t at(const uint8_t *row, uint32_t k)
    {
        const uint32_t word = le32(row + 2 * k);
        return ((word << 1) & 0xFFC0FFC0) | (word & 0x001F001F);
    }
    static uint16_t one(const uint8_t *row, uint32_t k) { return rgb555(le16(row + 2 * k)); }
};

// 16 bits, low byte first, by the 5-6-5 masks: the pixels are the colours.
struct Rgb565_pairs {
    static constexpr unsigned SECOND = 16;
    static uint64_t at(const uint8_t *row, uint32_t k) { return le32(row + 2 * k); }
    static uint16_t one(const uint8_t *row, uint32_t k) { return le16(row + 2 * k); }
};

// 16 bits, the first byte the colour's high byte.
struct High_first_pairs {
    static constexpr unsigned SECOND = 16;
    static uint64_t at(const uint8_t *row, uint32_t k) { return one(row, k) | uint32_t(one(row, k + 1)) << 16; }
    static uint16_t one(const uint8_t *row, uint32_t k)
    {
        return static_cast<uint16_t>(row[2 * k] << 8 | row[2 * k + 1]);
    }
};

// The first and the second colour of such a pair.
inline uint16_t first_of(uint64_t pair) { return uint16_t(pair); }

template <typename Pairs>
inline uint16_t second_of(uint64_t pair) { return uint16_t(pair >> Pairs::SECOND); }

// Two neighbouring entries at once: `pair` holds the first entry's colour
// in its high half, the second's in its low half, each stored high byte
// first as the frame buffer keeps them.
inline void store_entry_pair(uint16_t *entries, uint32_t pair)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    memcpy(entries, &pair, sizeof pair);
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // GCC does not always see the bytes below as one swapped store.
    const uint32_t swapped = __builtin_bswap32(pair);
    memcpy(entries, &swapped, sizeof swapped);
#else
    const uint8_t bytes[4] = {uint8_t(pair >> 24), uint8_t(pair >> 16), uint8_t(pair >> 8),
                              uint8_t(pair)};
    memcpy(entries, bytes, sizeof bytes);
#endif
}

// Canvas row y through its span from the row writer, stored as
// Gui_write_run would store it, two pixels converted at a time.
template <typename Pairs>
void write_row_in_pairs(const Gui_Row_Span &span, uint16_t y, const uint8_t *row)
{
    const int32_t step = span.step;
    uint16_t *entry = span.first;
    uint32_t i = 0;
    for (; i + 2 <= span.direct; i += 2, entry += 2 * step) {
        const uint64_t pair = Pairs::at(row, i);
        entry[0] = Gui_buffer_entry(first_of(pair));
        entry[step] = Gui_buffer_entry(second_of<Pairs>(pair));
    }
    if (i < span.direct)
        *entry = Gui_buffer_entry(Pairs::one(row, i));
    for (i = span.direct; i < span.in_canvas; ++i)
        Gui_set_pix(static_cast<uint16_t>(i), y, Pairs::one(row, i));
}

// Whether two file rows can be stored side by side: both wholly on the
// panel, the same step across rows of entries (a quarter-turned canvas,
// where a canvas row is a native column), and one's first entry right
// after the other's, so that pixel k of the two rows are neighbouring
// entries; the lower of them at an even place, so that no pair of entries
// straddles a 4-byte boundary.
bool side_by_side(const Gui_Row_Span &a, const Gui_Row_Span &b, uint32_t count)
{
    const bool across = a.step == b.step && (a.step > 1 || a.step < -1);
    const uint16_t *lower = a.first < b.first ? a.first : b.first;
    return across && a.direct == count && b.direct == count &&
           (b.first == a.first + 1 || a.first == b.first + 1) && (lower - Image.buffer) % 2 == 0;
}

// Two file rows stored side by side, each pair of entries in one store:
// `left` the row whose entries come first in memory, from `first` on.
template <typename Pairs>
void write_columns(uint16_t *first, int32_t step, const uint8_t *left, const uint8_t *right,
                   uint32_t count)
{
    uint16_t *entry = first;
    uint32_t k = 0;
#pragma GCC unroll 4
    for (; k + 2 <= count; k += 2, entry += 2 * step) {
        const uint64_t l = Pairs::at(left, k), r = Pairs::at(right, k);
        if constexpr (Pairs::SECOND == 32) {
            // Pixel k of both rows in the low half, pixel k + 1 in the high.
            const uint64_t pairs = l << 16 | r;
            store_entry_pair(entry, uint32_t(pairs));
            store_entry_pair(entry + step, uint32_t(pairs >> 32));
        } else {
            store_entry_pair(entry, uint32_t(first_of(l)) << 16 | first_of(r));
            store_entry_pair(entry + step,
                             uint32_t(second_of<Pairs>(l)) << 16 | second_of<Pairs>(r));
        }
    }
    if (k < count)
        store_entry_pair(entry, uint32_t(Pairs::one(left, k)) << 16 | Pairs::one(right, k));
}

// Each file row onto its canvas row. Two file rows that can lie side by
// side on the panel are stored together; any other row goes on its own
// through the row writer's span, in file order, so that the lines of
// pixels off the panel come as before.
template <typename Pairs>
void draw_in_pairs(const Bmp_layout &layout, const uint8_t *pixels)
{
    const uint32_t w = layout.width;
    auto span_of = [&](uint32_t j) {
        return j < layout.height ? Gui_row_span(0, canvas_row(layout, uint16_t(j)), w)
                                 : Gui_Row_Span{nullptr, 0, 0, 0};
    };
    auto row_of = [&](uint32_t j) { return pixels + size_t(layout.row_bytes) * j; };
    Gui_Row_Span span = span_of(0);
    for (uint32_t j = 0; j < layout.height;) {
        const Gui_Row_Span next = span_of(j + 1);
        if (!side_by_side(span, next, w)) {
            write_row_in_pairs<Pairs>(span, canvas_row(layout, uint16_t(j)), row_of(j));
            span = next;
            j += 1;
            continue;
        }
        if (span.first < next.first)
            write_columns<Pairs>(span.first, span.step, row_of(j), row_of(j + 1), w);
        else
            write_columns<Pairs>(next.first, span.step, row_of(j + 1), row_of(j), w);
        span = span_of(j + 2);
        j += 2;
    }
}

// A channel's value as 8 bits: its top 8 bits when it is wider, its bits
// repeated from the top down when it is narrower (so that all ones stay
// all ones).
uint8_t channel_8(uint32_t pixel, const Channel &channel)
{
    const uint32_t value = (pixel & channel.mask) >> channel.shift;
    const int width = static_cast<int>(channel.width);
    if (width >= 8)
        return static_cast<uint8_t>(value >> (width - 8));
    uint32_t wide = 0;
    for (int at = 8 - width; at > -width; at -= width)
        wide |= at >= 0 ? value << at : value >> -at;
    return static_cast<uint8_t>(wide);
}

uint16_t by_masks(uint32_t pixel, const Channel channels[3])
{
    return rgb565(channel_8(pixel, channels[0]), channel_8(pixel, channels[1]),
                  channel_8(pixel, channels[2]));
}

bool channels_are(const Channel channels[3], uint32_t red, uint32_t green, uint32_t blue)
{
    return channels[0].mask == red && channels[1].mask == green && channels[2].mask == blue;
}

void draw_masks(const Bmp_layout &layout, const uint8_t *pixels)
{
    const Channel *channels = layout.channels;
    // The two layouts writers use most come out of by_masks as the pixel
    // itself (5-6-5) and as blue, green, red bytes (8-8-8).
    if (layout.bits == 16 && channels_are(channels, 0xF800, 0x07E0, 0x001F))
        draw_in_pairs<Rgb565_pairs>(layout, pixels);
    else if (layout.bits == 32 && channels_are(channels, 0x00FF0000, 0x0000FF00, 0x000000FF))
        draw_in_pairs<Bgr_pairs<4>>(layout, pixels);
    else if (layout.bits == 16)
        draw_rows(layout, pixels, [channels](const uint8_t *row, uint32_t k) {
            return by_masks(le16(row + 2 * k), channels);
        });
    else
        draw_rows(layout, pixels, [channels](const uint8_t *row, uint32_t k) {
            return by_masks(le32(row + 4 * k), channels);
        });
}

void draw_pixels(const Bmp_layout &layout, const uint8_t *pixels, const uint16_t colours[256])
{
    switch (layout.format) {
    case Pixel_format::palette:
        draw_palette(layout, pixels, colours);
        break;
    case Pixel_format::rgb555:
        draw_in_pairs<Rgb555_pairs>(layout, pixels);
        break;
    case Pixel_format::high_first:
        draw_in_pairs<High_first_pairs>(layout, pixels);
        break;
    case Pixel_format::masks:
        draw_masks(layout, pixels);
        break;
    case Pixel_format::bgr:
        // 24 to 31 bits take 3 bytes a pixel, 32 to 39 bits 4.
        if (layout.bits / 8 == 3)
            draw_in_pairs<Bgr_pairs<3>>(layout, pixels);
        else
            draw_in_pairs<Bgr_pairs<4>>(layout, pixels);
        break;
    case Pixel_format::none:
        break;
    }
}

template <typename T>
std::unique_ptr<T[]> allocate(size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count ? count : 1]);
}

void print_palette_line(const Bmp_layout &layout)
{
    Lcd_linef("palette:%d buf_size:%d \r\n", 4 << layout.bits,
           (layout.width * layout.height) / (8 / layout.bits));
}

// A conversion that takes a word at a time reads up to this many bytes
// past the last pixel: they are the pixel block's own (it holds 4 bytes a
// pixel), zeroed after the read so that nothing unset is ever read.
constexpr size_t PIXELS_TAIL = 4;

// Rows of packed pixels: read whole, then drawn.
int show_rows(FILE *file, const Bmp_layout &layout)
{
    const size_t buffer_bytes = size_t(layout.width) * layout.height * 4;
    const auto pixels = allocate<uint8_t>(buffer_bytes);
    if (!pixels)
        return refuse(NO_MEMORY);

    uint16_t colours[256] = {};
    if (layout.bits <= 8) {
        print_palette_line(layout);
        if (!read_palette(file, layout, colours))
            return refuse(TRUNCATED);
    }
    if (!read_pixels(file, layout, pixels.get()))
        return refuse(TRUNCATED);
    const size_t data_bytes = size_t(layout.row_bytes) * layout.height;
    memset(pixels.get() + data_bytes, 0, std::min(PIXELS_TAIL, buffer_bytes - data_bytes));
    draw_pixels(layout, pixels.get(), colours);
    return 0;
}

// A run-length stream: read whole and decoded before the first pixel is
// drawn, so that a cut stream draws nothing.
int show_rle(FILE *file, const Bmp_layout &layout)
{
    const size_t stream_bytes = static_cast<size_t>(layout.stream_bytes);
    const auto stream = allocate<uint8_t>(stream_bytes);
    const size_t pixel_count = size_t(layout.width) * layout.height;
    const auto indices = allocate<uint16_t>(pixel_count);
    if (!stream || !indices)
        return refuse(NO_MEMORY);

    print_palette_line(layout);
    uint16_t colours[256] = {};
    if (!read_palette(file, layout, colours) ||
        !read_at(file, layout.data_offset, stream.get(), stream_bytes))
        return refuse(TRUNCATED);
    // Most RLE8 streams fill the picture row by row: their 8-bit indices
    // are then drawn as a plain 8-bit picture's rows.
    if (layout.encoding == Encoding::rle8) {
        uint8_t *bytes = reinterpret_cast<uint8_t *>(indices.get());
        if (decode_rle8_plain(stream.get(), stream_bytes, layout.width, layout.height, bytes,
                              pixel_count * sizeof *indices.get())) {
            draw_palette(layout, bytes, colours);
            return 0;
        }
    }
    bool whole = false;
    if (!decode_rle(stream.get(), stream_bytes, layout.encoding == Encoding::rle4, layout.width,
                    layout.height, indices.get(), &whole))
        return refuse(TRUNCATED);
    draw_decoded(layout, indices.get(), colours, whole);
    return 0;
}

// Sizes are compared whole: a width of 65,856 is not 320, and a negative
// width is never drawn. A negative height is a top-down picture of that
// many rows.
bool fits_canvas(const Bmp_header &header)
{
    const long long height = header.height < 0 ? -(long long)header.height : header.height;
    return header.width >= 0 && header.width <= Image.width && height <= Image.height;
}

int show_file(FILE *file, long file_size, const uint8_t *header_bytes)
{
    const Bmp_header header = decode_header(header_bytes);
    Lcd_linef("bmp w*h: %d x %d bit_coun:%d\r\n", int(header.width), int(header.height),
           int(header.bits));
    if (!fits_canvas(header))
        return refuse(TOO_LARGE);

    Bmp_layout layout;
    if (const char *refusal = choose_format(file, file_size, header, &layout))
        return refuse(refusal);
    if (!lay_out(header, file_size, &layout))
        return refuse(TRUNCATED);
    if (layout.encoding != Encoding::rows)
        return show_rle(file, layout);
    return show_rows(file, layout);
}

// Opens a regular file for reading, or nothing. The open does not wait:
// a FIFO would block it until a writer came, and a device would be read
// without end, so anything but a regular file is not opened.
FILE *open_regular(const char *path, long *file_size)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status;
    FILE *file = nullptr;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return nullptr;
    }
    *file_size = static_cast<long>(status.st_size);
    return file;
}

}  // namespace

const char *Gui_bmp_refusal(void) { return last_refusal; }

int Gui_show_bmp(const char *path)
{
    last_refusal = "";
    // Padded rows are read one at a time: through a stream buffer this
    // large, a 320 x 240 picture takes 8 system calls rather than 57 with
    // the default 4 KiB. It lives on the stack, so the pixels stay the
    // call's one heap block, and outlives the stream.
    char stream_buffer[32768];
    long file_size = 0;
    File file(open_regular(path, &file_size));
    if (!file)
        return refuse(OPEN_FAILED);
    setvbuf(file.get(), stream_buffer, _IOFBF, sizeof stream_buffer);

    uint8_t header[HEADERS_BYTES] = {};
    const size_t got = fread(header, 1, FILE_HEADER_BYTES, file.get()) +
                       fread(header + FILE_HEADER_BYTES, 1, INFO_HEADER_BYTES, file.get());
    if (ferror(file.get()))
        return refuse(OPEN_FAILED);
    Lcd_linef("open file %s sucess\r\n", path);

    if (got < FILE_HEADER_BYTES + 4)
        return refuse(TRUNCATED);
    const uint32_t info_size = le32(header + FILE_HEADER_BYTES);
    if (info_size == CORE_HEADER) {
        if (got < size_t(CORE_HEADERS_BYTES))
            return refuse(TRUNCATED);
        return show_file(file.get(), file_size, header);
    }
    if (info_size < INFO_HEADER_BYTES)
        return refuse(BAD_HEADER);
    if (got < size_t(HEADERS_BYTES) || file_size < HEADERS_BYTES)
        return refuse(TRUNCATED);
    return show_file(file.get(), file_size, header);
}
