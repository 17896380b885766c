// The decoders behind one interface: a picture's header first (its size
// and orientation, before any pixel), then its rows at a scale, pushed into
// a row sink. Every error of the field's library comes back as its
// reason; none leaves by exit() or prints anything.
#ifndef LCD2INCH_IMAGES_DECODER_H
#define LCD2INCH_IMAGES_DECODER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "images/images.h"

#include "images/geometry.h"
#include "images/resample.h"
#include "lcd2inch/surface.hpp"

namespace lcd2inch::images {

// Where the bytes come from: a file open for reading, or memory.
struct Input {
    FILE *file = nullptr;
    const uint8_t *data = nullptr;
    size_t size = 0;  // the data's length, or the file's when it was opened
};

struct Header {
    Size size{0, 0};    // as stored
    int orientation = 1;  // EXIF's value, 1 when there is none
    bool opaque = false;  // no pixel can be translucent
};

class Decoder {
public:
    virtual ~Decoder() = default;
    // "" with the header, or the reason the picture is refused.
    virtual std::string read_header(Header &header) = 0;
    // Starts decoding at scale_eighths / 8 (PNG: always 8) and gives the
    // decoded size; "" or the reason.
    virtual std::string start(int scale_eighths, Size &decoded) = 0;
    // Every row into `rows`, in order, then the rest of the data
    // checked; "" or the reason.
    virtual std::string read_rows(Row_sink &rows) = 0;
    // In place of start and read_rows, for a picture shown whole and one
    // to one from the canvas's (0, 0), undithered: draws it by a way of
    // the decoder's own, over what the canvas holds, and gives "" or the
    // reason, the canvas untouched on a refusal. False where it has none.
    virtual bool draw_at_origin(const Surface &canvas, std::string &reason)
    {
        (void)canvas, (void)reason;
        return false;
    }
};

std::unique_ptr<Decoder> png_decoder(const Input &input);
std::unique_ptr<Decoder> jpeg_decoder(const Input &input);
// Through the library's BMP loader, whose drawing is its own way.
std::unique_ptr<Decoder> bmp_decoder(const Input &input);
// The first frame of a GIF (giflib) or a WebP (libwebp), composed.
std::unique_ptr<Decoder> gif_decoder(const Input &input);
std::unique_ptr<Decoder> webp_decoder(const Input &input);
// Any GIF's or WebP's frames after their limits, a still one's one; null
// with the reason when refused (or when the build lacks the library).
using Frames_opener = std::unique_ptr<Animation> (*)(const uint8_t *data, size_t size, std::string &reason);
std::unique_ptr<Animation> gif_frames(const uint8_t *data, size_t size, std::string &reason);
// A decoder of the first frame that `open` gives.
std::unique_ptr<Decoder> first_frame_decoder(const Input &input, Frames_opener open);
// Rows of 8-bit RGBA already in memory.
std::unique_ptr<Decoder> rgba_decoder(const uint8_t *rgba, Size size);

// The animations of each kind (images.h's open_animation).
std::unique_ptr<Animation> gif_animation(const uint8_t *data, size_t size, std::string &reason);
std::unique_ptr<Animation> webp_animation(const uint8_t *data, size_t size, std::string &reason);
std::unique_ptr<Animation> webp_frames(const uint8_t *data, size_t size, std::string &reason);

// The whole input in memory: `data` as it is, or the file read from its
// start; "" or the reason (MAX_DECODE_BYTES bounds it).
std::string whole_input(const Input &input, std::vector<uint8_t> &kept, const uint8_t *&data, size_t &size);

// Over rows in memory (images.h's Pixels), which pixels_refusal accepts:
// "" or why they are not pixels the component takes.
std::string pixels_refusal(const Pixels &pixels);
std::unique_ptr<Decoder> pixels_decoder(const Pixels &pixels);

// The orientation (1 to 8) in an APP1 marker's payload ("Exif\0\0", then a
// TIFF header in either byte order and its first directory); 1 when there
// is none or the data is not understood. Reads nothing outside
// [data, data + size).
int exif_orientation(const uint8_t *data, size_t size);

}  // namespace lcd2inch::images

#endif
