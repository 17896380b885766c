// A picture shown: identified, its header read and checked, laid out,
// decoded and scaled into the resampler's buffer, and only then drawn:
// composited over the background or the canvas, dithered or truncated to
// RGB565, row by row through the canvas. A BMP shown whole and one to one
// from the corner is the loader's own drawing, straight onto the canvas.
#include "images/images.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "images/decoder.h"
#include "images/dither.h"
#include "images/geometry.h"
#include "images/panel_colours.h"
#include "images/resample.h"
#include "lcd_colour.h"
#include "lcd_regular_file.h"

namespace lcd2inch::images {
namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t JPEG_SIGNATURE[3] = {0xFF, 0xD8, 0xFF};
constexpr uint8_t GIF_SIGNATURES[2][6] = {{'G', 'I', 'F', '8', '7', 'a'}, {'G', 'I', 'F', '8', '9', 'a'}};
// "RIFF", the chunk's length, "WEBP".
constexpr size_t WEBP_HEAD = 12;
constexpr size_t HEAD_BYTES = WEBP_HEAD;

Result refused(const char *, const std::string &reason)
{
    return Error{Fault::file, reason};
}

// Closes what open_picture opened.
struct File_closer {
    void operator()(FILE *file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, File_closer>;

// The path opened for reading if it is a regular file (open_regular), its
// length in `size`.
File open_picture(const char *path, std::string &reason, size_t *size = nullptr)
{
    const Regular_file regular = open_regular(path);
    if (regular.fd < 0) {
        if (regular.error != 0)
            reason = std::string("cannot be opened: ") + strerror(regular.error);
        else
            reason = S_ISDIR(regular.status.st_mode) ? "a folder, not a picture" : "not a regular file";
        return nullptr;
    }
    if (size)
        *size = size_t(regular.status.st_size);
    FILE *file = fdopen(regular.fd, "rb");
    if (file == nullptr) {
        reason = std::string("cannot be read: ") + strerror(errno);
        close(regular.fd);
    }
    return File(file);
}

// The canvas's colour at (x, y), read back through its own mapping.
Colour_Rgb canvas_colour(const Surface &s, uint16_t x, uint16_t y)
{
    return Colour_rgb888(pixel(s, x, y));
}

// A translucent channel over an opaque one, in linear light.
inline uint8_t over(uint8_t top, unsigned alpha, uint8_t under)
{
    const uint32_t mixed = (uint32_t(Colour_to_linear(top)) * alpha +
                            uint32_t(Colour_to_linear(under)) * (255 - alpha) + 127) / 255;
    return Colour_to_srgb(static_cast<uint16_t>(mixed));
}

struct Drawing {
    const Layout &layout;
    Orientation orientation;
    const Resampler &picture;
    bool dither;
};

// Row by row; along a row the stored pixel moves by one fixed step, which
// the orientation gives. The row is converted as if opaque, then the
// pixels that are not are composited and converted again.
void draw(const Surface &s, const Drawing &d)
{
    const Size stored = d.picture.size();
    const uint8_t *pixels = d.picture.pixels().data();
    const size_t width = size_t(d.layout.size.width);
    std::vector<uint16_t> colours(width);
    for (int v = 0; v < d.layout.size.height; ++v) {
        const uint16_t y = static_cast<uint16_t>(d.layout.y + v);
        int x0, y0, x1, y1;
        stored_point(d.orientation, stored, 0, v, x0, y0);
        stored_point(d.orientation, stored, 1, v, x1, y1);
        const ptrdiff_t step = (ptrdiff_t(y1 - y0) * stored.width + (x1 - x0)) * 4;
        const uint8_t *row = pixels + (size_t(y0) * size_t(stored.width) + size_t(x0)) * 4;
        if (d.dither)
            dithered_row(row, step, row_phases(unsigned(d.layout.x), y), width, colours.data());
        else
            truncated_row(row, step, width, colours.data());
        const uint8_t *p = row;
        for (size_t u = 0; u < width; ++u, p += step) {
            if (p[3] == 255)
                continue;
            const uint16_t x = static_cast<uint16_t>(d.layout.x + int(u));
            const Colour_Rgb under = canvas_colour(s, x, y);
            const uint8_t r = over(p[0], p[3], under.r), g = over(p[1], p[3], under.g),
                          b = over(p[2], p[3], under.b);
            colours[u] = d.dither ? dithered_rgb565(r, g, b, x, y) : Colour_rgb565(r, g, b);
        }
        write_row(s, static_cast<uint16_t>(d.layout.x), y, colours.data(), uint32_t(width));
    }
}

// The canvas outside the layout's rectangle, in `colour`.
void fill_around(const Surface &s, const Layout &layout, uint16_t colour)
{
    for (int y = 0; y < s.height; ++y) {
        const bool beside = y >= layout.y && y < layout.y + layout.size.height;
        for (int x = 0; x < s.width; ++x)
            if (!beside || x < layout.x || x >= layout.x + layout.size.width)
                set_pixel(s, static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
    }
}

// What the picture is drawn over: the background, or black around a fit.
void prepare_canvas(const Surface &s, const Options &options, const Layout &layout)
{
    if (options.background)
        clear(s, *options.background);
    else if (options.placement.kind == Placement_kind::fit)
        fill_around(s, layout, 0x0000);
}

// The same after the picture, for one drawn over every pixel of its
// rectangle: the canvas is touched only once the picture was read.
void surround(const Surface &s, const Options &options, const Layout &layout)
{
    if (options.background)
        fill_around(s, layout, *options.background);
    else if (options.placement.kind == Placement_kind::fit)
        fill_around(s, layout, 0x0000);
}

// Whether every canvas pixel maps into the memory: on a canvas larger
// than its layout a store would be set_pixel's, with its line.
bool canvas_in_layout(const Surface &s)
{
    const bool turned = s.rotate == 1 || s.rotate == 3;
    return (turned ? s.height : s.width) <= s.native_width &&
           (turned ? s.width : s.height) <= s.native_height;
}

// The whole stored picture, one to one, its top-left pixel at the
// canvas's (0, 0).
bool whole_at_origin(const Header &header, const Layout &layout, const Area &crop, Size decoded)
{
    return header.orientation == 1 && layout.x == 0 && layout.y == 0 && crop.x == 0 && crop.y == 0 &&
           layout.size.width == decoded.width && layout.size.height == decoded.height;
}

std::unique_ptr<Decoder> decoder_for(Format format, const Input &input)
{
    switch (format) {
    case Format::png:
        return png_decoder(input);
    case Format::jpeg:
        return jpeg_decoder(input);
    case Format::bmp:
        return bmp_decoder(input);
    case Format::gif:
        return gif_decoder(input);
    case Format::webp:
        return webp_decoder(input);
    default:
        return nullptr;
    }
}

Result show_decoded(const Surface &s, std::unique_ptr<Decoder> decoder, Format format, const char *name,
                    const Options &options)
{
    if (decoder == nullptr)
        return refused(name, std::string("not a ") + KNOWN_KINDS + " picture");
    Header header;
    std::string reason = decoder->read_header(header);
    if (!reason.empty())
        return refused(name, reason);
    if (header.size.width <= 0 || header.size.height <= 0)
        return refused(name, "a picture of no pixels");
    if (uint64_t(header.size.width) * uint64_t(header.size.height) > MAX_PIXELS)
        return refused(name, "larger than 100 megapixels (" + std::to_string(header.size.width) +
                                 " x " + std::to_string(header.size.height) + ")");

    const Orientation orientation = orientation_of(header.orientation);
    const Layout layout = layout_of(options.placement, {s.width, s.height},
                                    upright_size(orientation, header.size));
    const Size target = upright_size(orientation, layout.size);  // stored orientation
    const Area crop = stored_area(orientation, header.size, layout.crop);
    const int scale = format == Format::jpeg ? jpeg_scale_for(crop, target) : 8;
    Size decoded;
    reason = decoder->start(scale, decoded);
    if (!reason.empty())
        return refused(name, reason);

    const bool visible = layout.size.width > 0 && layout.size.height > 0;
    const double kx = double(decoded.width) / header.size.width;
    const double ky = double(decoded.height) / header.size.height;
    const Area scaled_crop{crop.x * kx, crop.y * ky, crop.width * kx, crop.height * ky};
    const bool copy = visible && copies_pixels(scaled_crop, target);
    // The loader's speed for the loader's own pixels. Over a background
    // only where it draws every pixel: the background comes after it.
    if (copy && whole_at_origin(header, layout, scaled_crop, decoded) && options.dither != Dither::on &&
        (header.opaque || !options.background) && canvas_in_layout(s)) {
        std::string drawn;
        if (decoder->draw_at_origin(s, drawn)) {
            if (!drawn.empty())
                return refused(name, drawn);
            surround(s, options, layout);
            return {};
        }
    }
    if (header.opaque && copy) {
        // Opaque and one to one: no light is worked out, the colours are
        // made as the rows come; dithered as a copy is below.
        const bool dither = options.dither == Dither::on ||
                            (options.dither == Dither::automatic && format == Format::jpeg);
        Panel_colours colours(s, layout, orientation, target, int(scaled_crop.x), int(scaled_crop.y), dither);
        reason = decoder->read_rows(colours);
        if (!reason.empty())
            return refused(name, reason);
        prepare_canvas(s, options, layout);
        colours.draw();
        return {};
    }
    // Off the canvas: still decoded whole, so that a broken file is refused
    // wherever it is placed.
    Resampler picture(decoded, visible ? scaled_crop : Area{0, 0, 1, 1},
                      visible ? target : Size{1, 1});
    reason = decoder->read_rows(picture);
    if (!reason.empty())
        return refused(name, reason);

    const bool dither = options.dither == Dither::on ||
                        (options.dither == Dither::automatic && (format == Format::jpeg || !picture.copies()));
    prepare_canvas(s, options, layout);
    if (visible)
        draw(s, {layout, orientation, picture, dither});
    return {};
}

Result guarded(const Surface &s, const Input &input, Format format, const char *name, const Options &options)
{
    try {
        return show_decoded(s, decoder_for(format, input), format, name, options);
    } catch (const std::bad_alloc &) {
        return refused(name, "out of memory");
    }
}

}  // namespace

Result show_pixels(const Surface &s, const Pixels &pixels, const Options &options)
{
    const std::string refusal = pixels_refusal(pixels);
    if (!refusal.empty())
        return Error{Fault::argument, refusal};
    try {
        return show_decoded(s, pixels_decoder(pixels), Format::unknown, "pixels", options);
    } catch (const std::bad_alloc &) {
        return refused("pixels", "out of memory");
    }
}

lcd2inch::Result<Info> probe_file(const char *path)
{
    std::string reason;
    size_t size = 0;
    File file = open_picture(path, reason, &size);
    if (!file)
        return refused(path, reason).error();
    uint8_t head[HEAD_BYTES];
    const size_t got = fread(head, 1, sizeof head, file.get());
    if (ferror(file.get()))
        return refused(path, std::string("cannot be read: ") + strerror(errno)).error();
    rewind(file.get());
    Input input;
    input.file = file.get();
    input.size = size;
    const Format format = format_of(head, got);
    try {
        std::unique_ptr<Decoder> decoder = decoder_for(format, input);
        if (decoder == nullptr)
            return refused(path, std::string("not a ") + KNOWN_KINDS + " picture").error();
        Header header;
        reason = decoder->read_header(header);
        if (!reason.empty())
            return refused(path, reason).error();
        return Info{header.size.width, header.size.height, format, header.orientation};
    } catch (const std::bad_alloc &) {
        return refused(path, "out of memory").error();
    }
}

const char *format_name(Format format)
{
    switch (format) {
    case Format::png:
        return "png";
    case Format::jpeg:
        return "jpeg";
    case Format::bmp:
        return "bmp";
    case Format::gif:
        return "gif";
    case Format::webp:
        return "webp";
    default:
        return "unknown";
    }
}

Format format_of(const uint8_t *head, size_t size)
{
    if (size >= sizeof PNG_SIGNATURE && memcmp(head, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0)
        return Format::png;
    if (size >= sizeof JPEG_SIGNATURE && memcmp(head, JPEG_SIGNATURE, sizeof JPEG_SIGNATURE) == 0)
        return Format::jpeg;
    if (size >= 2 && head[0] == 'B' && head[1] == 'M')
        return Format::bmp;
    for (const uint8_t(&signature)[6] : GIF_SIGNATURES)
        if (size >= sizeof signature && memcmp(head, signature, sizeof signature) == 0)
            return Format::gif;
    if (size >= WEBP_HEAD && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WEBP", 4) == 0)
        return Format::webp;
    return Format::unknown;
}

Format format_of_file(const char *path, std::string &reason)
{
    File file = open_picture(path, reason);
    if (!file)
        return Format::unknown;
    uint8_t head[HEAD_BYTES];
    const size_t got = fread(head, 1, sizeof head, file.get());
    return format_of(head, got);
}

Result show_file(const Surface &s, const char *path, const Options &options)
{
    std::string reason;
    size_t size = 0;
    File file = open_picture(path, reason, &size);
    if (!file)
        return refused(path, reason);
    uint8_t head[HEAD_BYTES];
    const size_t got = fread(head, 1, sizeof head, file.get());
    if (ferror(file.get()))
        return refused(path, std::string("cannot be read: ") + strerror(errno));
    rewind(file.get());
    Input input;
    input.file = file.get();
    input.size = size;
    return guarded(s, input, format_of(head, got), path, options);
}

Result show_memory(const Surface &s, const uint8_t *data, size_t size, const Options &options, const char *name)
{
    Input input;
    input.data = data;
    input.size = size;
    return guarded(s, input, format_of(data, size), name, options);
}

Result show_rgba(const Surface &s, const uint8_t *rgba, int width, int height, const Options &options,
                 const char *name)
{
    try {
        return show_decoded(s, rgba_decoder(rgba, {width, height}), Format::png, name, options);
    } catch (const std::bad_alloc &) {
        return refused(name, "out of memory");
    }
}

std::unique_ptr<Animation> open_animation(const uint8_t *data, size_t size, std::string &reason)
{
    reason.clear();
    switch (format_of(data, size)) {
    case Format::gif:
        return gif_animation(data, size, reason);
    case Format::webp:
        return webp_animation(data, size, reason);
    default:
        return nullptr;
    }
}

std::string whole_input(const Input &input, std::vector<uint8_t> &kept, const uint8_t *&data, size_t &size)
{
    if (input.data) {
        data = input.data;
        size = input.size;
        return "";
    }
    if (input.size > MAX_DECODE_BYTES)
        return "larger than the " + std::to_string(MAX_DECODE_BYTES >> 20) + " MiB a picture may need";
    kept.resize(input.size);
    rewind(input.file);
    if (fread(kept.data(), 1, kept.size(), input.file) != kept.size())
        return std::string("cannot be read: ") + (ferror(input.file) ? strerror(errno) : "cut short");
    data = kept.data();
    size = kept.size();
    return "";
}

}  // namespace lcd2inch::images
