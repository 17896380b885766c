// Reduces a true-colour picture to a palette of at most 256 colours:
// median cut for the palette, whose colours are moved onto the RGB565 grid
// that the panel shows, and Floyd-Steinberg error diffusion for the indices.
#ifndef TOOLS_PICTURE_QUANTISE_H
#define TOOLS_PICTURE_QUANTISE_H

#include <array>
#include <cstdint>
#include <vector>

using Rgb8 = std::array<uint8_t, 3>;  // red, green, blue

struct Indexed_picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb8> palette;     // 256 entries
    std::vector<uint8_t> indices;  // row-major, top row first
};

Indexed_picture quantise(const std::vector<Rgb8> &pixels, int width, int height);

#endif
