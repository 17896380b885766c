// A picture shown: identified, its header read and checked, laid out,
// decoded and scaled into the resampler's buffer, and only then drawn:
// composited over the background or the canvas, dithered or truncated to
// RGB565, row by row through the canvas.
#include "images/images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "images/decoder.h"
#include "images/dither.h"
#include "images/geometry.h"
#include "images/resample.h"
#include "lcd_colour.h"
#include "lcd_gui.h"

namespace lcd2inch::images {
namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t JPEG_SIGNATURE[3] = {0xFF, 0xD8, 0xFF};
constexpr size_t HEAD_BYTES = sizeof PNG_SIGNATURE;

Result refused(const char *name, const std::string &reason)
{
    return {false, reason, std::string(name) + ": " + reason};
}

// Closes what open_regular opened.
struct File_closer {
    void operator()(FILE *file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, File_closer>;

// The path opened for reading if it is a regular file; a FIFO is opened
// without waiting for a writer, and refused.
File open_regular(const char *path, std::string &reason)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot be opened: ") + strerror(errno);
        return nullptr;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? "a folder, not a picture" : "not a regular file";
        close(fd);
        return nullptr;
    }
    FILE *file = fdopen(fd, "rb");
    if (file == nullptr) {
        reason = std::string("cannot be read: ") + strerror(errno);
        close(fd);
    }
    return File(file);
}

// The canvas's colour at (x, y), read back through its own mapping.
Linear_pixel canvas_light(uint16_t x, uint16_t y)
{
    const Gui_Native native = Gui_native_point(x, y);
    if (native.x >= NATIVE_WIDTH || native.y >= NATIVE_HEIGHT)
        return {0, 0, 0, 65535};
    unsigned char bytes[2];
    memcpy(bytes, &Image.buffer[uint32_t(native.y) * NATIVE_WIDTH + native.x], sizeof bytes);
    const Colour_Rgb rgb = Colour_rgb888(static_cast<uint16_t>(bytes[0] << 8 | bytes[1]));
    return {Colour_to_linear(rgb.r), Colour_to_linear(rgb.g), Colour_to_linear(rgb.b), 65535};
}

// A premultiplied pixel over an opaque one.
inline uint16_t over(uint16_t top, uint16_t alpha, uint16_t under)
{
    return static_cast<uint16_t>(top + (uint32_t(under) * (65535u - alpha) + 32767u) / 65535u);
}

struct Drawing {
    const Layout &layout;
    Orientation orientation;
    const Resampler &picture;
    bool dither;
};

void draw(const Drawing &d)
{
    const Size stored = d.picture.size();
    std::vector<uint16_t> colours(size_t(d.layout.size.width));
    for (int v = 0; v < d.layout.size.height; ++v) {
        const uint16_t y = static_cast<uint16_t>(d.layout.y + v);
        for (int u = 0; u < d.layout.size.width; ++u) {
            const uint16_t x = static_cast<uint16_t>(d.layout.x + u);
            int sx, sy;
            stored_point(d.orientation, stored, u, v, sx, sy);
            Linear_pixel p = d.picture.pixels()[size_t(sy) * size_t(stored.width) + size_t(sx)];
            if (p.a != 65535) {
                const Linear_pixel under = canvas_light(x, y);
                p = {over(p.r, p.a, under.r), over(p.g, p.a, under.g), over(p.b, p.a, under.b), 65535};
            }
            const uint8_t r = Colour_to_srgb(p.r), g = Colour_to_srgb(p.g), b = Colour_to_srgb(p.b);
            colours[size_t(u)] = d.dither ? dithered_rgb565(r, g, b, x, y) : Colour_rgb565(r, g, b);
        }
        Gui_write_row(static_cast<uint16_t>(d.layout.x), y, colours.data(), colours.size());
    }
}

// The canvas outside the layout's rectangle, in `colour`.
void fill_around(const Layout &layout, uint16_t colour)
{
    for (int y = 0; y < Image.height; ++y) {
        const bool beside = y >= layout.y && y < layout.y + layout.size.height;
        for (int x = 0; x < Image.width; ++x)
            if (!beside || x < layout.x || x >= layout.x + layout.size.width)
                Gui_set_pix(static_cast<uint16_t>(x), static_cast<uint16_t>(y), colour);
    }
}

Result show(const Input &input, Format format, const char *name, const Options &options)
{
    std::unique_ptr<Decoder> decoder = format == Format::png    ? png_decoder(input)
                                       : format == Format::jpeg ? jpeg_decoder(input)
                                                                : nullptr;
    if (decoder == nullptr)
        return refused(name, format == Format::bmp ? "a BMP file: Gui_show_bmp shows those"
                                                   : "not a PNG or JPEG picture");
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
    const Layout layout = layout_of(options.placement, {Image.width, Image.height},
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
    // Off the canvas: still decoded whole, so that a broken file is refused
    // wherever it is placed.
    Resampler picture(decoded, visible ? scaled_crop : Area{0, 0, 1, 1},
                      visible ? target : Size{1, 1});
    reason = decoder->read_rows(picture);
    if (!reason.empty())
        return refused(name, reason);

    const bool dither = options.dither == Dither::on ||
                        (options.dither == Dither::automatic &&
                         (format == Format::jpeg || scale != 8 || layout_scales(layout)));
    if (options.background)
        Gui_Clear(*options.background);
    else if (options.placement.kind == Placement_kind::fit)
        fill_around(layout, BLACK);
    if (visible)
        draw({layout, orientation, picture, dither});
    return {true, "", ""};
}

Result guarded(const Input &input, Format format, const char *name, const Options &options)
{
    try {
        return show(input, format, name, options);
    } catch (const std::bad_alloc &) {
        return refused(name, "out of memory");
    }
}

}  // namespace

Format format_of(const uint8_t *head, size_t size)
{
    if (size >= sizeof PNG_SIGNATURE && memcmp(head, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0)
        return Format::png;
    if (size >= sizeof JPEG_SIGNATURE && memcmp(head, JPEG_SIGNATURE, sizeof JPEG_SIGNATURE) == 0)
        return Format::jpeg;
    if (size >= 2 && head[0] == 'B' && head[1] == 'M')
        return Format::bmp;
    return Format::unknown;
}

Format format_of_file(const char *path, std::string &reason)
{
    File file = open_regular(path, reason);
    if (!file)
        return Format::unknown;
    uint8_t head[HEAD_BYTES];
    const size_t got = fread(head, 1, sizeof head, file.get());
    return format_of(head, got);
}

Result show_file(const char *path, const Options &options)
{
    std::string reason;
    File file = open_regular(path, reason);
    if (!file)
        return refused(path, reason);
    uint8_t head[HEAD_BYTES];
    const size_t got = fread(head, 1, sizeof head, file.get());
    if (ferror(file.get()))
        return refused(path, std::string("cannot be read: ") + strerror(errno));
    rewind(file.get());
    Input input;
    input.file = file.get();
    return guarded(input, format_of(head, got), path, options);
}

Result show_memory(const uint8_t *data, size_t size, const Options &options, const char *name)
{
    Input input;
    input.data = data;
    input.size = size;
    return guarded(input, format_of(data, size), name, options);
}

}  // namespace lcd2inch::images
