// Writes the fuzzer's seed corpus into a folder: small pictures of every
// format, header size and compression code that the loader tells apart,
// bottom-up and top-down, with short palettes, masks of many shapes,
// run-length streams with every kind of code, odd data offsets and cut
// ends.
//
//   bmp_seed_corpus FOLDER
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/bmp_writer.h"

namespace {

// Builds a spec with matching header, palette and rows, which main then saves as it is or spoils
// field by field. No masks are set here, so callers using compression 3 or 6 add their own. A bit
// count of 0 still yields one palette entry, from 1 << 0, and rows of no bytes.
Bmp_spec picture(int w, int h, uint16_t bits, uint32_t header_size, uint32_t compression)
{
    Bmp_spec spec;
    spec.width = w;
    spec.height = h;
    spec.bits = bits;
    spec.header_size = header_size;
    spec.compression = compression;
    if (bits <= 8)
        for (unsigned i = 0; i < (1u << bits); ++i)
            spec.palette.push_back({uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i)});
    // Packed rows round up to whole bytes: 5 pixels of 1 bit take (5 + 7) / 8 = 1 byte, 3 pixels
    // of 4 bits take 2. Above 8 bits the division comes first, so 12 bits store 1 byte a pixel.
    const size_t row = bits <= 8 ? (size_t(w) * bits + 7) / 8 : size_t(w) * (bits / 8);
    for (int j = 0; j < h; ++j) {
        Bytes bytes;
        for (size_t k = 0; k < row; ++k)
            bytes.push_back(uint8_t(j * 31 + k * 7));
        spec.rows.push_back(bytes);
    }
    return spec;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int count = 0;
    // The number goes up with each file, so names never clash and the final count is the number of
    // seeds written. A failed write ends the program with status 1.
    auto save = [&](const Bmp_spec &spec) {
        const std::string path = folder + "/seed_" + std::to_string(count++) + ".bmp";
        if (!write_file(path, bmp_bytes(spec))) {
            perror(path.c_str());
            exit(1);
        }
    };

    const uint16_t bit_counts[] = {1, 2, 4, 8, 12, 16, 24, 32, 0, 40};
    const uint32_t headers[] = {12, 40, 52, 56, 64, 108, 124};
    for (uint16_t bits : bit_counts)
        for (uint32_t header : headers)
            for (int w : {1, 3, 5})
                save(picture(w, 3, bits, header, 0));

    const std::vector<uint32_t> masks[] = {
        {0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F},
        {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {0x0F00, 0x00F0, 0x000F},
        {0x3FF00000, 0x000FFC00, 0x000003FF}, {0x8000, 0x7C00, 0x03FF},
        {0x0004, 0x0002, 0x0001, 0}, {0xFC00, 0x07E0, 0x001F}, {0xF800, 0x06E0, 0}};
    // Each mask set goes out under both compressions whether it holds three masks or four, so some
    // headers promise a different number of masks than follows. That makes 2 x 4 x 2 x 9 = 144
    // seeds.
    for (uint16_t bits : {16, 32})
        for (uint32_t header : {40u, 56u, 108u, 124u})
            for (uint32_t compression : {3u, 6u})
                for (const auto &m : masks) {
                    Bmp_spec spec = picture(3, 2, bits, header, compression);
                    spec.masks = m;
                    save(spec);
                }
    for (uint32_t compression : {1u, 2u, 4u, 5u, 7u})
        save(picture(4, 2, 8, 40, compression));

    // The palette shrinks to the claimed count, except that 300 is more than 8 bits can index and
    // keeps 256 entries.
    for (uint32_t used : {1u, 12u, 200u, 300u}) {
        Bmp_spec spec = picture(7, 2, 8, 40, 0);
        spec.colours_used = used;
        spec.palette.resize(used < 256 ? used : 256);
        save(spec);
    }
    for (uint32_t offset : {0u, 60u, 5000u, 0xFFFFFFFFu}) {
        Bmp_spec spec = picture(5, 2, 24, 40, 0);
        spec.data_offset = offset;
        save(spec);
    }
    // The file is 54 header bytes, 64 of palette and three rows of 4. Cutting 1 byte takes
    // padding, 4 the last row, and 20 or 60 reach back into the palette.
    for (size_t cut : {1, 4, 20, 60}) {
        Bmp_spec spec = picture(6, 3, 4, 40, 0);
        spec.cut = cut;
        save(spec);
    }
    // Only the header's height changes; the two stored rows stay, so the header and the data
    // disagree.
    for (int32_t h : {-3, 241, 0, -241, 65538, INT32_MIN}) {
        Bmp_spec spec = picture(2, 2, 24, 40, 0);
        spec.height = h;
        save(spec);
    }
    for (int32_t w : {65856, -2}) {
        Bmp_spec spec = picture(2, 2, 24, 40, 0);
        spec.width = w;
        save(spec);
    }
    for (uint16_t bits : {1, 2, 4, 8, 16, 24, 32}) {
        Bmp_spec spec = picture(5, 3, bits, 40, 0);
        spec.height = -3;
        save(spec);
    }

    // Run-length streams: an encoder's output, and every code by hand.
    for (uint16_t bits : {8, 4}) {
        // The first four pixels of a row repeat and the rest vary, so the encoder meets both a run
        // and a stretch without repeats. The modulo keeps each index within the palette.
        std::vector<std::vector<uint8_t>> rows(3);
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 9; ++k)
                rows[j].push_back(uint8_t((k < 4 ? j : k * 3 + j) % (1 << bits)));
        const std::vector<Bgr> palette = picture(1, 1, bits, 40, 0).palette;
        save(rle_picture(9, 3, bits, palette, rle_encode(rows, bits)));
        save(rle_picture(5, 4, bits, palette,
                         Rle_stream(bits).run(7, 0x12).end_of_line().delta(2, 1).absolute({1, 2, 3})
                             .end_of_line().absolute({4, 5, 6, 7, 8, 9}).run(3, 0x34).end_of_picture()
                             .bytes()));
        save(rle_picture(5, 4, bits, palette, Rle_stream(bits).run(2, 1).absolute({1, 2, 3}).bytes()));
        save(rle_picture(5, -4, bits, palette, Rle_stream(bits).run(2, 1).end_of_picture().bytes()));
        // A delta that goes nowhere, and a stream longer than the picture
        // can need behind a biSizeImage that claims still more.
        save(rle_picture(5, 4, bits, palette, Rle_stream(bits).run(2, 1).delta(0, 0).end_of_picture().bytes()));
        Rle_stream idle(bits);
        for (int i = 0; i < 60; ++i)
            idle.end_of_line();
        Bmp_spec long_stream = rle_picture(2, 2, bits, palette, idle.end_of_picture().bytes());
        long_stream.image_size = 0xFFFFFFF0u;
        save(long_stream);
    }

    // The OS/2 1.x header at every bit count it has.
    for (uint16_t bits : {1, 4, 8, 24})
        save(picture(3, 2, bits, 12, 0));
    save(picture(320, 240, 1, 40, 0));
    printf("%d seeds in %s\n", count, folder.c_str());
    return 0;
}
