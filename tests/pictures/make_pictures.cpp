// The project's picture generator for the images component:
//   make_pictures seeds FOLDER          small PNG and JPEG files of every
//                                       kind, the fuzzers' seeds
//   make_pictures photo W H FILE        the landscape as a JPEG (baseline,
//                                       4:2:0, quality 90)
//   make_pictures png W H FILE          the landscape as an RGB PNG
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/picture_maker.h"

namespace {

using fixtures::Bytes;

struct Seed {
    std::string name;
    Bytes bytes;
};

// Builds the whole set in memory: 15 type and depth pairs, each plain and interlaced, make 30
// PNGs, and five colour spaces, each baseline and progressive, make 10 JPEGs. Names carry the
// varied settings, so no seed overwrites another.
std::vector<Seed> seeds()
{
    const fixtures::Rgba small = fixtures::landscape(24, 16);
    std::vector<Seed> out;
    const int depths[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                             {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const auto &[type, depth] : depths)
        for (bool interlaced : {false, true}) {
            fixtures::Png_spec spec;
            // Thirteen pixels do not fill whole bytes below 8 bits: at 1 bit a row is 13 bits, two
            // bytes with three bits left over.
            spec.width = 13;
            spec.height = 7;
            spec.colour_type = type;
            spec.bit_depth = depth;
            spec.interlaced = interlaced;
            const unsigned top = (1u << depth) - 1;
            // The modulo keeps a sample within its depth: at 4 bits, x 12, y 6, c 0 gives 102 % 16
            // = 6. For type 3 it also keeps the index inside the palette built below.
            spec.sample = [top](int x, int y, int c) { return unsigned(x * 7 + y * 3 + c * 5) % (top + 1); };
            if (type == 3) {
                for (unsigned i = 0; i <= top; ++i)
                    spec.palette.insert(spec.palette.end(), {uint8_t(i * 37), uint8_t(i * 91), uint8_t(255 - i)});
                // Even 1 bit gives two palette entries, so this list always fits; later entries
                // stay opaque.
                spec.palette_alpha = {0, 128};
            }
            out.push_back({"png-" + std::to_string(type) + "-" + std::to_string(depth) +
                               (interlaced ? "-interlaced" : "") + ".png",
                           fixtures::png_bytes(spec)});
        }
    // Must keep the order of Jpeg_space, since s both picks the name and is cast to the
    // enumerator.
    const char *spaces[] = {"grey", "ycbcr", "cmyk-adobe", "cmyk-plain", "ycck"};
    for (int s = 0; s < 5; ++s)
        for (bool progressive : {false, true}) {
            fixtures::Jpeg_spec spec;
            spec.space = fixtures::Jpeg_space(s);
            spec.progressive = progressive;
            spec.quality = 75;
            // Covers 1 to 8 over the first four spaces, then starts again: s 3 progressive gives 1
            // + 7 = 8, s 4 baseline gives 1 + 8 % 8 = 1.
            spec.orientation = 1 + (s * 2 + progressive) % 8;
            spec.big_endian_exif = progressive;
            out.push_back({std::string("jpeg-") + spaces[s] + (progressive ? "-progressive" : "") + ".jpg",
                           fixtures::jpeg_of(small, spec)});
        }
    return out;
}

int usage()
{
    fprintf(stderr, "usage: make_pictures seeds FOLDER | photo W H FILE | png W H FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "seeds") {
        for (const Seed &seed : seeds())
            if (seed.bytes.empty() || !fixtures::write_bytes(args[1] + "/" + seed.name, seed.bytes)) {
                fprintf(stderr, "make_pictures: %s/%s could not be written\n", args[1].c_str(), seed.name.c_str());
                return 1;
            }
        return 0;
    }
    if (args.size() != 4 || (args[0] != "photo" && args[0] != "png"))
        return usage();
    // atoi gives 0 for text without a leading number, which the range check turns into the usage
    // message. 65500 is also libjpeg's limit for a side.
    const int width = atoi(args[1].c_str()), height = atoi(args[2].c_str());
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500)
        return usage();
    const fixtures::Rgba picture = fixtures::landscape(width, height);
    const Bytes bytes = args[0] == "photo" ? fixtures::jpeg_of(picture) : fixtures::png_of(picture);
    // Empty bytes mean the encoder failed; testing them first leaves an existing file alone.
    if (bytes.empty() || !fixtures::write_bytes(args[3], bytes)) {
        fprintf(stderr, "make_pictures: %s could not be written\n", args[3].c_str());
        return 1;
    }
    return 0;
}
