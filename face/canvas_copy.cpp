// Copying between canvases: blit (a part, a key colour, an alpha mask),
// copy, views into a canvas's memory, and saving one as a PNG.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "face/blend.h"
#include "lcd2inch/lcd2inch.hpp"
#if LCD_FACE_IMAGES
#include "images/images.h"
#endif

namespace lcd2inch {
namespace {

// A rectangle clipped to [0, width) x [0, height) in 64-bit arithmetic, so
// that no coordinate or size of an int wraps.
struct Span {
    int64_t first;
    int64_t count;
};

// A negative count is taken as 0. With first -3, count 10 and extent 5, begin is 0 and end is
// min(7, 5) = 5, so five remain. When nothing remains, `first` may lie past the extent, so callers
// test `count` before they use it.
Span clipped(int64_t first, int64_t count, int64_t extent)
{
    const int64_t begin = std::max<int64_t>(first, 0);
    const int64_t end = std::min<int64_t>(first + std::max<int64_t>(count, 0), extent);
    return {begin, std::max<int64_t>(end - begin, 0)};
}

// The native rectangle a canvas rectangle lies on: under any rotation a
// rectangle maps onto one, its corners onto two of the native corners.
struct Native_rect {
    int x;
    int y;
    // Entries along a row of memory; under a quarter turn this is the canvas rectangle's height,
    // not its width.
    int columns;
    int rows;
};

// The rectangle must be clipped already and hold at least one pixel: the casts to uint16_t would
// wrap a negative coordinate, and the far corner is found by subtracting 1 from each size.
// Rotation can swap which corner comes first, hence the min and max.
Native_rect native_rect(const Surface &s, int x, int y, int width, int height)
{
    const Native_point a = native_point(s, uint16_t(x), uint16_t(y));
    const Native_point b = native_point(s, uint16_t(x + width - 1), uint16_t(y + height - 1));
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x, b.x) - x0 + 1, std::max(a.y, b.y) - y0 + 1};
}

// Compares the address ranges from the first pixel to just past the last one, leaving out the
// padding after the last row. The answer leans towards yes: two views side by side in one canvas
// interleave their rows and count as overlapping without sharing a pixel. That costs blit only its
// faster path.
bool overlaps(const Canvas &a, const Canvas &b)
{
    const auto span = [](const Canvas &c) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(c.data());
        return std::pair<uintptr_t, uintptr_t>(
            first, first + (c.stride() * std::size_t(c.native_height() - 1) + std::size_t(c.native_width())) *
                               sizeof(uint16_t));
    };
    const auto [a0, a1] = span(a);
    const auto [b0, b1] = span(b);
    return a0 < b1 && b0 < a1;
}

// What a blit moves once clipped: `width` x `height` pixels from source
// (sx, sy) to (dx, dy), the mask's pixel at (mx, my) going with the first.
struct Clip {
    int sx, sy, dx, dy, mx, my, width, height;
};

// Clips first against the source, then against the target, and moves the source start by whatever
// the target cut off. Take part.x = -5, width 20 and x = -8 on large canvases: the source keeps 15
// columns from 0, which land at -3; the target keeps 12 from 0, so skip_x is 3, sx is 3 and mx is
// 3 + 5 = 8. False means that no pixel is left to move.
bool clip_blit(const Canvas &source, const Canvas &target, const Rect &part, int x, int y, Clip &clip)
{
    const Span sx = clipped(part.x, part.width, source.width());
    const Span sy = clipped(part.y, part.height, source.height());
    // Where the part's visible columns land, and those of them on the target.
    const Span dx = clipped(int64_t(x) + (sx.first - part.x), sx.count, target.width());
    const Span dy = clipped(int64_t(y) + (sy.first - part.y), sy.count, target.height());
    if (dx.count == 0 || dy.count == 0)
        return false;
    const int64_t skip_x = dx.first - (int64_t(x) + (sx.first - part.x));
    const int64_t skip_y = dy.first - (int64_t(y) + (sy.first - part.y));
    clip.sx = int(sx.first + skip_x);
    clip.sy = int(sy.first + skip_y);
    clip.dx = int(dx.first);
    clip.dy = int(dy.first);
    // The mask is laid over the unclipped part, so its offset counts from part.x and includes
    // columns cut off at either canvas's edge.
    clip.mx = int(clip.sx - int64_t(part.x));
    clip.my = int(clip.sy - int64_t(part.y));
    clip.width = int(dx.count);
    clip.height = int(dy.count);
    return true;
}

// Same format and rotation: the part's native rows are the target's, entry
// for entry.
void copy_native_rows(const Canvas &source, Canvas &target, const Clip &c)
{
    // An equal rotation gives both rectangles the same columns and rows, so one set of counts
    // serves both. The two must not overlap, since memcpy does not allow it.
    const Native_rect from = native_rect(source.surface(), c.sx, c.sy, c.width, c.height);
    const Native_rect to = native_rect(target.surface(), c.dx, c.dy, c.width, c.height);
    const std::size_t bytes = std::size_t(from.columns) * sizeof(uint16_t);
    // Whole rows of memory that follow each other in both: one copy.
    if (from.columns == source.native_width() && to.columns == target.native_width() &&
        source.stride() == std::size_t(from.columns) && target.stride() == std::size_t(to.columns)) {
        memcpy(target.data() + std::size_t(to.y) * target.stride(), source.data() + std::size_t(from.y) * source.stride(),
               bytes * std::size_t(from.rows));
        return;
    }
    // Each side steps by its own stride, which for a view is that of the canvas it looks into.
    for (int row = 0; row < from.rows; ++row)
        memcpy(target.data() + std::size_t(to.y + row) * target.stride() + std::size_t(to.x),
               source.data() + std::size_t(from.y + row) * source.stride() + std::size_t(from.x), bytes);
}

// The part's colours, row after row, read before anything is written.
std::vector<uint16_t> read_part(const Surface &s, const Clip &c)
{
    std::vector<uint16_t> colours(std::size_t(c.width) * std::size_t(c.height));
    uint16_t *out = colours.data();
    for (int j = 0; j < c.height; ++j)
        for (int i = 0; i < c.width; ++i)
            *out++ = pixel(s, uint16_t(c.sx + i), uint16_t(c.sy + j));
    return colours;
}

}  // namespace

// Puts the part's top left corner at (x, y) of this canvas. Mask errors are reported before any
// clipping, even for a part that would land wholly outside.
Result<void> Canvas::blit(const Canvas &source, int x, int y, const Blit &options)
{
    if (!memory_ || !source.data())
        return Error{Fault::argument, "the canvas was moved away"};
    const Rect part = options.rect.value_or(Rect{0, 0, source.width(), source.height()});
    if (options.mask) {
        const Mask &mask = *options.mask;
        if (mask.width != part.width || mask.height != part.height)
            return Error{Fault::argument, "the mask is " + std::to_string(mask.width) + " x " +
                                              std::to_string(mask.height) + ", the part " +
                                              std::to_string(part.width) + " x " +
                                              std::to_string(part.height)};
        // The max keeps a negative width from turning into a huge size_t; such a part is then
        // dropped as empty below.
        if (!mask.alpha || mask.row_bytes < std::size_t(std::max(mask.width, 0)))
            return Error{Fault::argument, "a mask's row is shorter than its width"};
    }
    Clip c;
    // An empty part, or one wholly off either canvas, is a success that draws nothing.
    if (part.width <= 0 || part.height <= 0 || !clip_blit(source, *this, part, x, y, c))
        return {};
    const bool plain = !options.key && !options.mask;
    const bool shared = overlaps(source, *this);
    // Raw entries can be copied only when both sides store them alike and no source pixel can be
    // overwritten before it is read.
    if (plain && !shared && source.format() == format_ && source.rotation() == rotation_) {
        copy_native_rows(source, *this, c);
        return {};
    }
    const Surface from = source.surface(), to = surface();
    // Taken in full first, so that a canvas can be blitted onto itself, for example shifted by one
    // column, without reading pixels it has just written.
    const std::vector<uint16_t> colours = read_part(from, c);
    const uint16_t *colour = colours.data();
    // The 0 without a key is also black's value, so the loop tests `options.key` before it
    // compares.
    const uint16_t key = options.key ? options.key->rgb565() : 0;
    for (int j = 0; j < c.height; ++j, colour += c.width) {
        const uint16_t ty = uint16_t(c.dy + j);
        if (plain) {
            write_row(to, uint16_t(c.dx), ty, colour, uint32_t(c.width));
            continue;
        }
        // Mask rows are row_bytes apart, which may exceed the mask's width.
        const uint8_t *alpha =
            options.mask ? options.mask->alpha + std::size_t(c.my + j) * options.mask->row_bytes + std::size_t(c.mx)
                         : nullptr;
        for (int i = 0; i < c.width; ++i) {
            if (options.key && colour[i] == key)
                continue;
            // With a key but no mask, each pixel that is kept is opaque, and over_rgb565 then
            // returns the colour without mixing.
            const unsigned a = alpha ? alpha[i] : 255;
            if (a == 0)
                continue;
            const uint16_t tx = uint16_t(c.dx + i);
            // Each target pixel is written at most once, so the colour read here as the background
            // is still the one from before the blit.
            lcd2inch::set_pixel(to, tx, ty, face::over_rgb565(colour[i], a, lcd2inch::pixel(to, tx, ty)));
        }
    }
    return {};
}

Result<Canvas> Canvas::copy() const
{
    if (!memory_)
        return Error{Fault::argument, "the canvas was moved away"};
    // Rounded up to an even number of entries: 135 columns give a stride of 136, 240 stay 240.
    const std::size_t stride = std::size_t(native_width_ + (native_width_ & 1));
    // nothrow turns a failed allocation into the error below, and the trailing () zeroes the
    // buffer, padding included.
    std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[stride * std::size_t(native_height_)]());
    if (!buffer)
        return Error{Fault::argument, "no memory for a canvas's frame buffer"};
    // Row by row, because the strides can differ; the copy of a view is thus compact and
    // independent of the canvas behind it.
    for (int row = 0; row < native_height_; ++row)
        memcpy(buffer.get() + std::size_t(row) * stride, memory_ + std::size_t(row) * stride_,
               std::size_t(native_width_) * sizeof(uint16_t));
    // Fetched before the call: arguments are evaluated in no fixed order, and a buffer already
    // moved from would give null.
    uint16_t *memory = buffer.get();
    return Canvas(memory, std::move(buffer), native_width_, native_height_, stride, rotation_, format_);
}

// A rectangle partly outside is trimmed to the canvas, while one with no pixel on it is an error,
// unlike in blit.
Result<Canvas> Canvas::view(const Rect &area)
{
    if (!memory_)
        return Error{Fault::argument, "the canvas was moved away"};
    const Span across = clipped(area.x, area.width, width_);
    const Span down = clipped(area.y, area.height, height_);
    if (across.count == 0 || down.count == 0)
        return Error{Fault::argument, "the rectangle " + std::to_string(area.width) + " x " +
                                          std::to_string(area.height) + " at (" + std::to_string(area.x) +
                                          ", " + std::to_string(area.y) + ") has no pixel on the " +
                                          std::to_string(width_) + " x " + std::to_string(height_) +
                                          " canvas"};
    const Native_rect native =
        native_rect(surface(), int(across.first), int(down.first), int(across.count), int(down.count));
    // The null owner means that the view frees nothing: it draws into this canvas's memory and
    // must not outlive it. Keeping stride_ makes its rows step through the parent's, so a view of
    // a view works too. With stride 240, native (10, 5) starts at entry 1210.
    return Canvas(memory_ + std::size_t(native.y) * stride_ + std::size_t(native.x), nullptr, native.columns,
                  native.rows, stride_, rotation_, format_);
}

Result<void> Canvas::save(const std::string &path) const
{
#if LCD_FACE_IMAGES
    if (!memory_)
        return Error{Fault::argument, "the canvas was moved away"};
    // c_str() would end at the first NUL, and the picture would go to a file of a shorter name.
    if (path.find('\0') != std::string::npos)
        return Error{Fault::argument, "a path holds no NUL"};
    return images::save_png(surface(), path.c_str());
#else
    (void)path;
    // Without image support the method still exists and fails when called, so callers build
    // unchanged.
    return Error{Fault::argument, "this build writes no PNG pictures (Debian package libpng-dev)"};
#endif
}

}  // namespace lcd2inch
