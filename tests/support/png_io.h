// PNG files as RGB888 pixels: reading a picture back (the stand-in's
// frames, golden frames) and writing one (difference images).
#ifndef TESTS_SUPPORT_PNG_IO_H
#define TESTS_SUPPORT_PNG_IO_H

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel
};

// Reads any PNG libpng can read, turned into 8-bit RGB (palette, grey and
// 16-bit widened or narrowed, alpha dropped). Returns false with the reason
// in `error`.
bool read_png(const std::string &path, RgbImage &image, std::string &error);

// Writes an 8-bit RGB PNG. Returns false with the reason in `error`.
bool write_png(const std::string &path, const RgbImage &image, std::string &error);

// False in a build without libpng, where the two calls above fail.
bool png_available();

#endif
