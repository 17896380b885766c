// BMP pictures: the headers decoded, the format decided and the picture
// laid out against the file. Every size and offset is checked against
// the file before anything is read into memory.
#include "lcd_gui_bmp_layout.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lcd_colour.h"

namespace bmp {

namespace {

// The red, green and blue masks of a bit-mask picture (and the alpha mask)
// stand at this file offset, inside a long header or right behind a short
// one.
constexpr long MASKS_OFFSET = HEADERS_BYTES;

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

// The 16-bit picture whose first byte is the colour's high byte.
constexpr uint32_t HIGH_FIRST_HEADER = 56;
// The old OS/2 2.x form, whose compression codes mean other things.
constexpr uint32_t OS2_HEADER = 64;
// Wider than 4 bytes a pixel would not fit a conversion.
constexpr uint16_t MAX_BITS = 39;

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

bool channels_are(const Channel channels[3], uint32_t red, uint32_t green, uint32_t blue)
{
    return channels[0].mask == red && channels[1].mask == green && channels[2].mask == blue;
}

// The format that a bit-mask picture's masks describe; false for a layout
// the loader does not draw. 5-5-5 keeps its own rule, the same as without
// masks; the two layouts writers use most come out of the masks as the
// pixel itself (5-6-5) and as blue, green, red bytes (8-8-8).
bool format_by_masks(const Bmp_header &header, const uint8_t *masks, Bmp_layout *layout)
{
    if (header.bits == 16 && header.info_size == HIGH_FIRST_HEADER) {
        layout->format = Pixel_format::high_first;
        return true;
    }
    if (header.bits != 16 && header.bits != 32)
        return false;
    if (header.bits == 16 && le32(masks) == 0x7C00 && le32(masks + 4) == 0x03E0 &&
        le32(masks + 8) == 0x001F) {
        layout->format = Pixel_format::rgb555;
        return true;
    }
    if (!take_channels(masks, header.bits, layout->channels))
        return false;
    const Channel *channels = layout->channels;
    if (header.bits == 16)
        layout->format = channels_are(channels, 0xF800, 0x07E0, 0x001F) ? Pixel_format::rgb565
                                                                         : Pixel_format::masks16;
    else
        layout->format = channels_are(channels, 0x00FF0000, 0x0000FF00, 0x000000FF)
                             ? Pixel_format::bgr32
                             : Pixel_format::masks32;
    return true;
}

Pixel_format palette_by_depth(uint16_t bits)
{
    switch (bits) {
    case 1:
        return Pixel_format::palette1;
    case 2:
        return Pixel_format::palette2;
    case 4:
        return Pixel_format::palette4;
    case 8:
        return Pixel_format::palette8;
    default:
        return Pixel_format::palette_first;
    }
}

// The format of a picture without masks, or the line of refusal.
const char *format_plain(const Bmp_header &header, Pixel_format *format)
{
    if (header.bits <= 8) {
        *format = palette_by_depth(header.bits);
    } else if (header.bits == 16) {
        if (header.info_size == HIGH_FIRST_HEADER)
            *format = Pixel_format::high_first;
        else if (header.info_size == 40 || header.info_size == 108 || header.info_size == 124)
            *format = Pixel_format::rgb555;
        else
            return BAD_16_BIT;
    } else if (header.bits >= 24) {
        // 24 to 31 bits take 3 bytes a pixel, 32 to 39 bits 4.
        *format = header.bits / 8 == 3 ? Pixel_format::bgr24 : Pixel_format::bgr32;
    } else {
        *format = Pixel_format::none;
    }
    return nullptr;
}

// RLE8 holds 8-bit indices, RLE4 4-bit ones; a top-down picture cannot be
// run-length encoded.
const char *format_rle(const Bmp_header &header, Bmp_layout *layout)
{
    const bool eight = header.compression == BI_RLE8;
    if (header.bits != (eight ? 8 : 4) || header.height < 0)
        return BAD_COMPRESSION;
    layout->format = eight ? Pixel_format::palette8 : Pixel_format::palette4;
    layout->encoding = eight ? Encoding::rle8 : Encoding::rle4;
    return nullptr;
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
    return data_offset + rows_bytes(layout);
}

}  // namespace

// The OS/2 1.x header needs its 12 bytes; every other one is read as the
// 40-byte form, which a shorter size cannot be.
const char *headers_refusal(const uint8_t *bytes, size_t got, long size)
{
    if (got < FILE_HEADER_BYTES + 4)
        return TRUNCATED;
    const uint32_t info_size = le32(bytes + FILE_HEADER_BYTES);
    if (info_size == CORE_HEADER)
        return got < size_t(CORE_HEADERS_BYTES) ? TRUNCATED : nullptr;
    if (info_size < INFO_HEADER_BYTES)
        return BAD_HEADER;
    if (got < size_t(HEADERS_BYTES) || size < HEADERS_BYTES)
        return TRUNCATED;
    return nullptr;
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

// Reads `count` bytes at `offset`; false when the source holds fewer.
// Straight from the file into `bytes`, past the stream and its position:
// each part is read once, so a copy through the stream's buffer would only
// cost (and a seek drops what the buffer holds, read again after it).
bool read_at(const Source &source, long offset, void *bytes, size_t count)
{
    if (source.data) {
        if (offset < 0 || offset > source.size || count > size_t(source.size - offset))
            return false;
        memcpy(bytes, source.data + offset, count);
        return true;
    }
    uint8_t *at = static_cast<uint8_t *>(bytes);
    while (count > 0) {
        const ssize_t got = pread(source.fd, at, count, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        count -= size_t(got);
        offset += long(got);
    }
    return true;
}

const char *choose_format(const Source &source, const Bmp_header &header, Bmp_layout *layout)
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
    if (MASKS_OFFSET + mask_bytes(header) > source.size ||
        !read_at(source, MASKS_OFFSET, masks, sizeof masks))
        return TRUNCATED;
    return format_by_masks(header, masks, layout) ? nullptr : BAD_COMPRESSION;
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

const char *lay_out_picture(const Source &source, const Bmp_header &header, Bmp_layout *layout)
{
    if (const char *refusal = choose_format(source, header, layout))
        return refusal;
    return lay_out(header, source.size, layout) ? nullptr : TRUNCATED;
}

// Entries the file does not hold stay black.
bool read_palette(const Source &source, const Bmp_layout &layout, uint16_t colours[256])
{
    const unsigned size = layout.palette_entry_bytes;
    uint8_t entries[256 * 4] = {};
    if (!read_at(source, layout.palette_offset, entries, size * layout.palette_entries))
        return false;
    for (unsigned i = 0; i < 256; ++i)
        colours[i] = Colour_rgb565(entries[size * i + 2], entries[size * i + 1], entries[size * i]);
    return true;
}

}  // namespace bmp
