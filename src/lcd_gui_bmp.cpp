// BMP pictures.
//
// The file comes from outside the program, so every size and offset is
// checked against the file before anything is read into memory, and every
// refusal happens before the first pixel is drawn: a picture is either
// drawn whole or not at all.
#include "lcd_gui.h"

#include <cstdio>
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
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

// The 16-bit picture whose first byte is the colour's high byte.
constexpr uint32_t HIGH_FIRST_HEADER = 56;
// The old OS/2 form, whose compression codes mean other things.
constexpr uint32_t OS2_HEADER = 64;
// Wider than 4 bytes a pixel would not fit the pixel buffer.
constexpr uint16_t MAX_BITS = 39;

const char TRUNCATED[] = "bmp file truncated!\r";
const char BAD_HEADER[] = "bmp info header not supported!\r";
const char BAD_BITS[] = "bmp bit count not supported!\r";
const char BAD_COMPRESSION[] = "bmp compression not supported!\r";
const char BAD_16_BIT[] = "bmp 16 bit format not supported!\r";
const char NO_MEMORY[] = "bmp memory allocation failed!\r";

struct File_closer {
    void operator()(FILE *file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, File_closer>;

enum class Pixel_format {
    palette,     // 1 to 8 bits, an index into the palette
    rgb555,      // 16 bits, low byte first, 5-5-5
    rgb565,      // 16 bits, low byte first, 5-6-5
    high_first,  // 16 bits, the first byte is the colour's high byte
    bgr,         // 24 to 39 bits, blue, green, red, then bytes ignored
    none,        // read, never drawn
};

// What the headers say, decoded.
struct Bmp_header {
    uint32_t data_offset;  // bfOffBits
    uint32_t info_size;    // biSize
    int32_t width;
    int32_t height;
    uint16_t bits;
    uint32_t compression;
    uint32_t colours_used;
};

// Where the parts of the picture lie in the file.
struct Bmp_layout {
    uint16_t width;
    uint16_t height;
    uint16_t bits;
    Pixel_format format;
    uint32_t palette_entries;
    long palette_offset;
    long data_offset;
    long row_bytes;  // without the padding
    long padding;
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
    header.width = static_cast<int32_t>(le32(bytes + 18));
    header.height = static_cast<int32_t>(le32(bytes + 22));
    header.bits = le16(bytes + 28);
    header.compression = le32(bytes + 30);
    header.colours_used = le32(bytes + 46);
    return header;
}

int refuse(const char *line)
{
    puts(line);
    return -1;
}

bool has_masks(const Bmp_header &header)
{
    return header.compression == BI_BITFIELDS || header.compression == BI_ALPHABITFIELDS;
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

bool masks_are(const uint8_t *masks, uint32_t red, uint32_t green, uint32_t blue)
{
    return le32(masks) == red && le32(masks + 4) == green && le32(masks + 8) == blue;
}

// The format that a bit-mask picture's masks describe; false for a layout
// the loader does not draw.
bool format_by_masks(const Bmp_header &header, const uint8_t *masks, Pixel_format *format)
{
    if (header.bits == 16 && header.info_size == HIGH_FIRST_HEADER) {
        *format = Pixel_format::high_first;
        return true;
    }
    if (header.bits == 16 && masks_are(masks, 0xF800, 0x07E0, 0x001F)) {
        *format = Pixel_format::rgb565;
        return true;
    }
    if (header.bits == 16 && masks_are(masks, 0x7C00, 0x03E0, 0x001F)) {
        *format = Pixel_format::rgb555;
        return true;
    }
    if (header.bits == 32 && masks_are(masks, 0x00FF0000, 0x0000FF00, 0x000000FF)) {
        *format = Pixel_format::bgr;
        return true;
    }
    return false;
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

// The pixel format, or the line of refusal. Reads the masks from the file.
const char *choose_format(FILE *file, long file_size, const Bmp_header &header,
                          Pixel_format *format)
{
    if (header.bits == 0 || header.bits > MAX_BITS)
        return BAD_BITS;
    if (header.info_size == OS2_HEADER && header.compression != BI_RGB)
        return BAD_COMPRESSION;
    if (header.compression == BI_RGB)
        return format_plain(header, format);
    if (!has_masks(header))
        return BAD_COMPRESSION;

    uint8_t masks[12];
    if (MASKS_OFFSET + mask_bytes(header) > file_size ||
        !read_at(file, MASKS_OFFSET, masks, sizeof masks))
        return TRUNCATED;
    return format_by_masks(header, masks, format) ? nullptr : BAD_COMPRESSION;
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

// Lays the picture out in the file; false when the file is too short for
// what the headers announce.
bool lay_out(const Bmp_header &header, Pixel_format format, long file_size, Bmp_layout *layout)
{
    layout->width = static_cast<uint16_t>(header.width);
    layout->height = static_cast<uint16_t>(header.height);
    layout->bits = header.bits;
    layout->format = format;
    layout->palette_entries = palette_entries(header);
    set_row_sizes(layout);

    const long long palette_offset = headers_end(header);
    const long long palette_end = palette_offset + 4LL * layout->palette_entries;
    // The offset of the file header is trusted only where it cannot point
    // into the headers or off the file; elsewhere the pixels follow the
    // palette.
    long long data_offset = palette_end;
    if (header.data_offset >= palette_end && static_cast<long>(header.data_offset) < file_size)
        data_offset = header.data_offset;

    long long data_end = data_offset;
    if (layout->height > 0 && layout->row_bytes > 0)
        data_end += (layout->row_bytes + layout->padding) * (layout->height - 1LL) +
                    layout->row_bytes;
    if (palette_end > file_size || data_end > file_size)
        return false;
    layout->palette_offset = static_cast<long>(palette_offset);
    layout->data_offset = static_cast<long>(data_offset);
    return true;
}

uint16_t rgb565(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}

// Entries the file does not hold stay black.
bool read_palette(FILE *file, const Bmp_layout &layout, uint16_t colours[256])
{
    uint8_t entries[256 * 4] = {};
    if (!read_at(file, layout.palette_offset, entries, 4 * layout.palette_entries))
        return false;
    for (int i = 0; i < 256; ++i)
        colours[i] = rgb565(entries[4 * i + 2], entries[4 * i + 1], entries[4 * i]);
    return true;
}

// The rows without their padding, one behind the other: in one read when
// there is no padding, else one read and one seek a row.
bool read_pixels(FILE *file, const Bmp_layout &layout, uint8_t *pixels)
{
    if (fseek(file, layout.data_offset, SEEK_SET) != 0)
        return false;
    const size_t row = static_cast<size_t>(layout.row_bytes);
    if (layout.padding == 0)
        return fread(pixels, 1, row * layout.height, file) == row * layout.height;
    for (uint16_t j = 0; j < layout.height; ++j) {
        if (fread(pixels + row * j, 1, row, file) != row)
            return false;
        if (j + 1 < layout.height && fseek(file, layout.padding, SEEK_CUR) != 0)
            return false;
    }
    return true;
}

// The file's first row is the picture's bottom row.
template <typename Colour_at>
void draw_rows(const Bmp_layout &layout, const uint8_t *pixels, Colour_at colour_at)
{
    for (uint16_t j = 0; j < layout.height; ++j) {
        const uint8_t *row = pixels + size_t(layout.row_bytes) * j;
        const uint16_t y = static_cast<uint16_t>(layout.height - 1 - j);
        for (uint16_t k = 0; k < layout.width; ++k)
            Gui_set_pix(k, y, colour_at(row, k));
    }
}

void draw_palette(const Bmp_layout &layout, const uint8_t *pixels, const uint16_t colours[256])
{
    switch (layout.bits) {
    case 8:
        draw_rows(layout, pixels, [&](const uint8_t *row, uint16_t k) { return colours[row[k]]; });
        break;
    case 4:
        draw_rows(layout, pixels, [&](const uint8_t *row, uint16_t k) {
            return colours[(k % 2 ? row[k / 2] : row[k / 2] >> 4) & 0x0F];
        });
        break;
    case 1:
        draw_rows(layout, pixels, [&](const uint8_t *row, uint16_t k) {
            return colours[(row[k / 8] >> (7 - k % 8)) & 1];
        });
        break;
    default:
        // 2, 3, 5, 6 and 7 bits: no index is taken from the data.
        draw_rows(layout, pixels, [&](const uint8_t *, uint16_t) { return colours[0]; });
        break;
    }
}

// 5-5-5 keeps its five green bits in 10 to 6 and leaves bit 5 clear.
uint16_t rgb555(uint8_t lo, uint8_t hi)
{
    const unsigned red = (hi >> 2) & 0x1F;
    const unsigned green = (hi & 0x03) << 3 | lo >> 5;
    const unsigned blue = lo & 0x1F;
    return static_cast<uint16_t>(red << 11 | green << 6 | blue);
}

void draw_pixels(const Bmp_layout &layout, const uint8_t *pixels, const uint16_t colours[256])
{
    const unsigned step = layout.bits / 8;
    switch (layout.format) {
    case Pixel_format::palette:
        draw_palette(layout, pixels, colours);
        break;
    case Pixel_format::rgb555:
        draw_rows(layout, pixels, [](const uint8_t *row, uint16_t k) {
            return rgb555(row[2 * k], row[2 * k + 1]);
        });
        break;
    case Pixel_format::rgb565:
        draw_rows(layout, pixels,
                  [](const uint8_t *row, uint16_t k) { return le16(row + 2 * k); });
        break;
    case Pixel_format::high_first:
        draw_rows(layout, pixels, [](const uint8_t *row, uint16_t k) {
            return static_cast<uint16_t>(row[2 * k] << 8 | row[2 * k + 1]);
        });
        break;
    case Pixel_format::bgr:
        draw_rows(layout, pixels, [step](const uint8_t *row, uint16_t k) {
            const uint8_t *pixel = row + size_t(step) * k;
            return rgb565(pixel[2], pixel[1], pixel[0]);
        });
        break;
    case Pixel_format::none:
        break;
    }
}

long file_size_of(FILE *file)
{
    if (fseek(file, 0, SEEK_END) != 0)
        return -1;
    return ftell(file);
}

int show_file(FILE *file, long file_size, const uint8_t *header_bytes)
{
    const Bmp_header header = decode_header(header_bytes);
    printf("bmp w*h: %d x %d bit_coun:%d\r\n", int(header.width), int(header.height),
           int(header.bits));

    const uint16_t w = static_cast<uint16_t>(header.width);
    const uint16_t h = static_cast<uint16_t>(header.height);
    if (w > Image.width || h > Image.height)
        return refuse("bmp file size larger than the size of screen!\r");

    Pixel_format format = Pixel_format::none;
    if (const char *refusal = choose_format(file, file_size, header, &format))
        return refuse(refusal);
    Bmp_layout layout;
    if (!lay_out(header, format, file_size, &layout))
        return refuse(TRUNCATED);

    const size_t buffer_bytes = size_t(w) * h * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[buffer_bytes ? buffer_bytes : 1]);
    if (!pixels)
        return refuse(NO_MEMORY);

    uint16_t colours[256] = {};
    if (layout.bits <= 8) {
        printf("palette:%d buf_size:%d \r\n", 4 << layout.bits, (w * h) / (8 / layout.bits));
        if (!read_palette(file, layout, colours))
            return refuse(TRUNCATED);
    }
    if (!read_pixels(file, layout, pixels.get()))
        return refuse(TRUNCATED);
    draw_pixels(layout, pixels.get(), colours);
    return 0;
}

}  // namespace

int Gui_show_bmp(const char *path)
{
    File file(fopen(path, "rb"));
    if (!file)
        return refuse("open bmp file failed\r");

    // A directory opens but cannot be read: it counts as not opened.
    uint8_t header[HEADERS_BYTES];
    const size_t got = fread(header, 1, FILE_HEADER_BYTES, file.get()) +
                       fread(header + FILE_HEADER_BYTES, 1, INFO_HEADER_BYTES, file.get());
    if (ferror(file.get()))
        return refuse("open bmp file failed\r");
    printf("open file %s sucess\r\n", path);

    if (got < FILE_HEADER_BYTES + 4)
        return refuse(TRUNCATED);
    if (le32(header + FILE_HEADER_BYTES) < INFO_HEADER_BYTES)
        return refuse(BAD_HEADER);
    const long file_size = file_size_of(file.get());
    if (got < size_t(HEADERS_BYTES) || file_size < HEADERS_BYTES)
        return refuse(TRUNCATED);
    return show_file(file.get(), file_size, header);
}
