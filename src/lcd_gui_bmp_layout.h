// BMP pictures, the loader's first step: the headers decoded, the pixel
// format and every fast layout decided once, and the parts of the picture
// laid out against the file. Everything here is the loader's own
// (lcd_gui_bmp*.cpp); draw_bmp (lcd2inch/drawing.hpp) is its entry for a
// path, lcd_gui_bmp.h for the images component, which reads a picture's
// headers here before it asks the loader for its pixels.
#ifndef LCD_GUI_BMP_LAYOUT_H
#define LCD_GUI_BMP_LAYOUT_H

#include <cstddef>
#include <cstdint>

namespace bmp {

// The refusals' lines, each printed with "\r" behind it and kept, without
// it, for Gui_bmp_refusal.
inline constexpr char OPEN_FAILED[] = "open bmp file failed";
inline constexpr char TOO_LARGE[] = "bmp file size larger than the size of screen!";
inline constexpr char TRUNCATED[] = "bmp file truncated!";
inline constexpr char BAD_HEADER[] = "bmp info header not supported!";
inline constexpr char BAD_BITS[] = "bmp bit count not supported!";
inline constexpr char BAD_COMPRESSION[] = "bmp compression not supported!";
inline constexpr char BAD_16_BIT[] = "bmp 16 bit format not supported!";
inline constexpr char NO_MEMORY[] = "bmp memory allocation failed!";

constexpr long FILE_HEADER_BYTES = 14;
constexpr long INFO_HEADER_BYTES = 40;
constexpr long HEADERS_BYTES = FILE_HEADER_BYTES + INFO_HEADER_BYTES;
// The OS/2 1.x header: 16-bit sizes, no compression, 3-byte palette entries.
constexpr uint32_t CORE_HEADER = 12;
constexpr long CORE_HEADERS_BYTES = FILE_HEADER_BYTES + CORE_HEADER;

// How a pixel is stored, each layout that has a conversion of its own
// named apart, so that drawing is one conversion a format.
enum class Pixel_format {
    palette1,       // palette indices of 1, 2, 4 and 8 bits
    palette2,
    palette4,
    palette8,
    palette_first,  // 3, 5, 6 and 7 bits, which no writer makes: entry 0
    rgb555,         // 16 bits, low byte first, 5-5-5
    rgb565,         // 16 bits, low byte first, the 5-6-5 masks
    high_first,     // 16 bits, the first byte the colour's high byte
    masks16,        // 16 bits, low byte first, channels by other masks
    masks32,        // 32 bits, the same
    bgr24,          // 24 to 31 bits: blue, green, red, the rest ignored
    bgr32,          // 32 to 39 bits, and 32 bits by the 8-8-8 masks
    none,           // read, never drawn
};

// How the pixel data is stored.
enum class Encoding {
    rows,  // rows of packed pixels, each padded to 4 bytes
    rle8,  // runs of 8-bit indices
    rle4,  // runs of 4-bit indices
};

// One colour channel of a bit-mask pixel: the bits of `mask`, `width` of
// them from bit `shift` up.
struct Channel {
    uint32_t mask;
    unsigned shift;
    unsigned width;
};

// Where a picture's bytes are read from: a regular file open for reading,
// at offsets through its descriptor, or bytes in memory. `size` is the
// file's length or the data's.
struct Source {
    int fd = -1;
    const uint8_t *data = nullptr;  // when given, read in place of the file
    long size = 0;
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

// Where the parts of the picture lie in the file, and how to read them.
struct Bmp_layout {
    uint16_t width;
    uint16_t height;
    bool top_down;
    uint16_t bits;
    Pixel_format format;
    Encoding encoding;
    Channel channels[3];  // red, green, blue of the masks formats
    uint32_t palette_entries;
    unsigned palette_entry_bytes;  // 4, or 3 under the OS/2 1.x header
    long palette_offset;
    long data_offset;
    long row_bytes;  // without the padding
    long padding;    // behind every row but the last
    long stream_bytes;  // of a run-length stream
};

inline uint16_t le16(const uint8_t *bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t le32(const uint8_t *bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// From one row's start to the next, in the file and in memory.
inline long row_stride(const Bmp_layout &layout) { return layout.row_bytes + layout.padding; }

// The bytes of the rows in the file, from the first row's start to the
// last row's end (its padding is not part of the picture).
inline long long rows_bytes(const Bmp_layout &layout)
{
    if (layout.height == 0 || layout.row_bytes == 0)
        return 0;
    return (long long)row_stride(layout) * (layout.height - 1) + layout.row_bytes;
}

// The headers' first `got` bytes, of a source of `size` bytes, checked as
// far as they can be before they are decoded: nullptr, or the line of
// refusal.
const char *headers_refusal(const uint8_t *bytes, size_t got, long size);

Bmp_header decode_header(const uint8_t *bytes);

// The pixel format and encoding, or the line of refusal. Reads the masks
// from the source.
const char *choose_format(const Source &source, const Bmp_header &header, Bmp_layout *layout);

// Lays the picture out in the file; false when the file is too short for
// what the headers announce.
bool lay_out(const Bmp_header &header, long file_size, Bmp_layout *layout);

// Both of them: the format chosen and the picture laid out in the source,
// or the line of refusal. The picture's size is not checked: it must fit
// the layout's 16 bits.
const char *lay_out_picture(const Source &source, const Bmp_header &header, Bmp_layout *layout);

// The longest run-length stream a w x h picture can need.
long long rle_stream_bound(uint16_t w, uint16_t h);

// Reads `count` bytes at `offset`, a file's stream position left where it
// was; false when the source holds fewer or cannot be read.
bool read_at(const Source &source, long offset, void *bytes, size_t count);

// The palette's colours (RGB565); entries the file does not hold stay
// black.
bool read_palette(const Source &source, const Bmp_layout &layout, uint16_t colours[256]);

}  // namespace bmp

#endif
