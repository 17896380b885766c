// PNG, JPEG and BMP pictures on the canvas: decoded with libpng, libjpeg
// and the library's own BMP loader, scaled in linear light, placed,
// composited and dithered to RGB565.
//
// A picture is decoded and scaled into a buffer of the component's own
// first and drawn only once the whole of it was read, so that a refusal
// leaves the canvas as it was. The pixels go through the row writer
// (lcd2inch/surface.hpp), so the canvas's rotation applies as for every
// drawing call.
//
// Threads: each call works on its own decoders and buffers; two threads
// may show pictures at once on canvases whose memory does not overlap.
#ifndef LCD2INCH_IMAGES_H
#define LCD2INCH_IMAGES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lcd2inch/error.hpp"
#include "lcd2inch/surface.hpp"

namespace lcd2inch::images {

// Pictures above this are refused before any pixel is decoded.
constexpr uint64_t MAX_PIXELS = 100000000;
// The decoders' own memory (libjpeg's pools, libpng's rows kept) is held
// under this; beyond it a picture is refused.
constexpr uint64_t MAX_DECODE_BYTES = uint64_t(128) << 20;

enum class Placement_kind {
    fit,   // the whole picture, as large as it fits, centred; the rest of
           // the canvas filled with the background (black when none)
    fill,  // the canvas covered, the excess cropped equally on both sides
    at,    // one to one, its top-left pixel at canvas (x, y), clipped
};

struct Placement {
    Placement_kind kind = Placement_kind::fit;
    int x = 0;  // for `at`: the picture's top-left corner, may be negative
    int y = 0;
    // For fit and fill: false leaves a picture smaller than the canvas at
    // its size, centred, where it would be scaled up.
    bool enlarge = true;
};

enum class Dither {
    automatic,  // ordered 8 x 8 Bayer dithering for JPEGs and for any
                // picture that is scaled; none for a PNG or a BMP shown
                // one to one
    off,        // every channel truncated, as the BMP loader does
    on,         // always
};

struct Options {
    Placement placement;
    // Given: the canvas is filled with it first and transparent pixels are
    // composited over it. None: they are composited over what the canvas
    // already holds.
    std::optional<uint16_t> background;
    Dither dither = Dither::automatic;
};

enum class Format { unknown, png, jpeg, bmp, gif, webp };

// The kinds a picture may be, for the line that refuses any other.
constexpr const char *KNOWN_KINDS = "PNG, JPEG, BMP, GIF or WebP";

// An animation holds at most this many frames; one of more is refused
// before any frame is decoded.
constexpr int MAX_FRAMES = 5000;

// Shown, or refused (Fault::file) with why, in the decoder's words where it
// gave them; a caller's line of it is "<name>: <reason>".
using Result = lcd2inch::Result<void>;

// The picture in the file at `path`: a PNG, a JPEG or a BMP (by its
// content, whatever its name). Refused: a path that is not a regular file
// or cannot be read, anything else, a picture above MAX_PIXELS or needing
// more than MAX_DECODE_BYTES, and every error or warning of the decoder
// (truncated data, a bad checksum, a corrupt Huffman table); a BMP is
// refused where the library's loader refuses it, in its words, but for
// its size against the canvas: it is scaled as any picture is. A BMP
// shown whole and one to one from the canvas's (0, 0), undithered, is the
// loader's own drawing, at its speed; elsewhere the loader's pixels go
// through the component as every decoder's do.
Result show_file(const Surface &canvas, const char *path, const Options &options = {});

// The same for a picture in memory; `name` starts its line.
Result show_memory(const Surface &canvas, const uint8_t *data, size_t size,
                   const Options &options = {}, const char *name = "picture");

// Rows of 8-bit pixels in memory, 1 (grey), 3 (RGB) or 4 (RGBA, straight
// alpha) channels a pixel, `row_bytes` from one row's start to the next.
struct Pixels {
    const uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    int channels = 3;
    size_t row_bytes = 0;
};

// Pixels from memory shown exactly as a picture of them is (a PNG's
// rules: dithered when scaled, composited where translucent); refused
// (Fault::argument) before a pixel is read when the numbers do not fit:
// channels other than 1, 3 or 4, a side below 1, more than MAX_PIXELS, a
// row shorter than its pixels, no data.
Result show_pixels(const Surface &canvas, const Pixels &pixels, const Options &options = {});

// A picture's header: its stored size, format and EXIF orientation.
struct Info {
    int width = 0;
    int height = 0;
    Format format = Format::unknown;
    int orientation = 1;
};

// The header of the picture at `path`, no pixel decoded; refused as
// show_file refuses what it cannot identify or whose header it refuses.
lcd2inch::Result<Info> probe_file(const char *path);

// "png", "jpeg", "bmp", "gif", "webp"; "unknown".
const char *format_name(Format format);

// The canvas as drawn, a PNG of 8-bit RGB (each channel widened by bit
// replication), written whole or not at all by the house's writer;
// refused (Fault::file) with the path and the reason.
lcd2inch::Result<void> save_png(const Surface &canvas, const char *path);


// An animation (a GIF or a WebP of more than one frame): its frames
// composed in turn on its canvas, each with its delay.
class Animation {
public:
    virtual ~Animation() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int frame_count() const = 0;
    // The next frame (the first again after the last) as 8-bit RGBA rows of
    // size().width pixels, its delay in milliseconds; "" or the reason.
    virtual std::string next(std::vector<uint8_t> &rgba, int &delay_ms) = 0;
};

// The animation in `data` (which must outlive it), after its limits are
// checked (MAX_FRAMES, and its canvas and frames within MAX_PIXELS and
// MAX_DECODE_BYTES); null for a still picture or another kind, and null
// with the reason in `reason` for one refused.
std::unique_ptr<Animation> open_animation(const uint8_t *data, size_t size, std::string &reason);

// Composed RGBA pixels, `width` x `height`, as a picture, placed as a file's are
// (dithered where scaled); `name` starts its line.
Result show_rgba(const Surface &canvas, const uint8_t *rgba, int width, int height, const Options &options = {},
                 const char *name = "picture");

// What the first bytes of a picture say it is (12 bytes are enough).
Format format_of(const uint8_t *head, size_t size);

// The format of the file at `path` by its first bytes; unknown, with the
// reason in `reason`, when it is not a regular file or cannot be read.
Format format_of_file(const char *path, std::string &reason);

}  // namespace lcd2inch::images

#endif
