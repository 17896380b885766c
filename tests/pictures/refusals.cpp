#include "pictures/refusals.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "pictures/picture_maker.h"

namespace fixtures {
namespace {

// Offset of the first match, or bytes.size() when there is none. Adding to i instead of
// subtracting from the size avoids unsigned wrap when the pattern is longer.
size_t find(const Bytes &bytes, std::initializer_list<uint8_t> pattern)
{
    const Bytes p(pattern);
    for (size_t i = 0; i + p.size() <= bytes.size(); ++i)
        if (memcmp(&bytes[i], p.data(), p.size()) == 0)
            return i;
    return bytes.size();
}

void put_le(Bytes &bytes, size_t at, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// A BMP by hand, to keep the generator free of the tests' own writer: the
// file header and a 40-byte info header (biSize `info_size`, two palette
// entries used), then `behind` (palette and pixels); the pixels' offset
// says they start right behind the palette.
Bytes bmp_file(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const Bytes &behind,
               uint32_t info_size = 40)
{
    Bytes bytes(54 + behind.size(), 0);
    std::copy(behind.begin(), behind.end(), bytes.begin() + 54);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put_le(bytes, 2, uint32_t(54 + behind.size()), 4);
    put_le(bytes, 10, bits <= 8 ? 54 + 8 : 54, 4);
    put_le(bytes, 14, info_size, 4);
    put_le(bytes, 18, uint32_t(width), 4);
    put_le(bytes, 22, uint32_t(height), 4);
    put_le(bytes, 26, 1, 2);
    put_le(bytes, 28, bits, 2);
    put_le(bytes, 30, compression, 4);
    put_le(bytes, 46, bits <= 8 ? 2 : 0, 4);
    return bytes;
}

}  // namespace

std::vector<Refusal> make_refusals(const std::string &folder)
{
    const Rgba picture = landscape(40, 30);
    const Bytes png = png_of(picture);
    const Bytes jpeg = jpeg_of(picture);

    Bytes bad_crc = png;
    const size_t idat = find(bad_crc, {'I', 'D', 'A', 'T'});
    const size_t idat_length = size_t(bad_crc[idat - 4]) << 24 | size_t(bad_crc[idat - 3]) << 16 |
                               size_t(bad_crc[idat - 2]) << 8 | bad_crc[idat - 1];
    bad_crc[idat + 4 + idat_length] ^= 0x55;  // the data intact, its checksum not

    // The first Huffman table's sixteen counts, all 255: more codes than
    // the table can hold.
    Bytes bad_huffman = jpeg;
    const size_t dht = find(bad_huffman, {0xFF, 0xC4});
    for (size_t i = 0; i < 16; ++i)
        bad_huffman[dht + 5 + i] = 0xFF;

#if LCD_TESTS_GIF
    const Bytes gif = gif_of_frames(2, 2, 3);
#endif
    const std::vector<std::pair<Refusal, Bytes>> files = {
        {{"truncated PNG", "truncated.png", "truncated: the file ends early"},
         Bytes(png.begin(), png.begin() + long(png.size() / 2))},
        {{"truncated JPEG", "truncated.jpg", "Premature end of JPEG file"},
         Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2))},
        {{"bad CRC", "bad-crc.png", "IDAT: CRC error"}, bad_crc},
        {{"100,000 x 100,000 PNG", "huge.png", "larger than 100 megapixels (100000 x 100000)"},
         png_header_only(100000, 100000)},
        {{"0 x 0 PNG", "empty.png", "Invalid IHDR data"}, png_header_only(0, 0)},
        {{"corrupt Huffman table", "bad-huffman.jpg", "Bogus Huffman table definition"}, bad_huffman},
        {{"text named .jpg", "text.jpg", "not a PNG, JPEG, BMP, GIF or WebP picture"},
         Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'}},
        // The BMP loader's refusals, in its words: in the headers, where
        // the rows should be, and in a run-length stream that ends before
        // its end, which only decoding it finds.
        {{"BMP header of 20 bytes", "short-header.bmp", "bmp info header not supported!"},
         bmp_file(40, 30, 24, 0, Bytes(3600, 0x40), 20)},
        {{"BMP of 0 bits a pixel", "no-bits.bmp", "bmp bit count not supported!"},
         bmp_file(40, 30, 0, 0, Bytes(3600, 0x40))},
        {{"truncated BMP", "truncated.bmp", "bmp file truncated!"}, bmp_file(40, 30, 24, 0, Bytes(1800, 0x40))},
        {{"cut run-length stream", "cut-stream.bmp", "bmp file truncated!"},
         bmp_file(4, 2, 8, 1, Bytes{0, 0, 255, 0, 255, 255, 255, 0, 4, 1, 0, 0, 4, 0})},
#if LCD_TESTS_GIF
        // Counted before any frame is decoded.
        {{"GIF of 10,000 frames", "many.gif", "more than 5000 frames"}, gif_of_frames(1, 1, 10000)},
        {{"GIF of 65535 x 65535", "huge.gif",
          "a GIF screen of 65535 x 65535 needs more than the 128 MiB a picture may"},
         gif_of_frames(65535, 65535, 1)},
        {{"truncated GIF", "truncated.gif", "truncated: the file ends early"},
         Bytes(gif.begin(), gif.begin() + long(gif.size() - 6))},
#endif
#if LCD_TESTS_WEBP
        {{"truncated WebP", "truncated.webp", "not a WebP libwebp can read"},
         Bytes{'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '}},
#endif
    };
    std::vector<Refusal> cases;
    for (const auto &[refusal, bytes] : files) {
        Refusal made = refusal;
        made.path = folder + "/" + refusal.path;
        write_bytes(made.path, bytes);
        cases.push_back(made);
    }
    const std::string fifo = folder + "/fifo.png", directory = folder + "/folder.jpg";
    mkfifo(fifo.c_str(), 0600);
    mkdir(directory.c_str(), 0700);
    cases.push_back({"FIFO", fifo, "not a regular file"});
    cases.push_back({"folder", directory, "a folder, not a picture"});
    return cases;
}

}  // namespace fixtures
