#include "images/geometry.h"

#include <algorithm>
#include <cmath>

namespace lcd2inch::images {
namespace {

// Indexed by the EXIF value: 1 upright, 2 mirrored left to right, 3 turned
// half a turn, 4 mirrored top to bottom, 5 transposed, 6 to be turned a
// quarter clockwise, 7 transposed the other way, 8 to be turned a quarter
// anticlockwise.
constexpr Orientation ORIENTATIONS[9] = {
    {false, false, false},  // 0: not an EXIF value, taken as 1
    {false, false, false}, {false, true, false}, {false, true, true}, {false, false, true},
    {true, false, false},  {true, false, true},  {true, true, true},  {true, true, false},
};

// A span [start, start + length) seen mirrored in [0, extent).
double mirrored(double extent, double start, double length)
{
    return extent - start - length;
}

// A stored point mirrored as the orientation mirrors it; mirroring twice
// gives the point back, so it serves both ways.
void mirror_point(Orientation orientation, Size stored, int &x, int &y)
{
    if (orientation.mirror_x)
        x = stored.width - 1 - x;
    if (orientation.mirror_y)
        y = stored.height - 1 - y;
}

// One axis of a fit or fill: `scale` canvas pixels a picture pixel.
int scaled_extent(int extent, double scale, int canvas)
{
    const long value = std::lround(extent * scale);
    return static_cast<int>(std::clamp<long>(value, 1, canvas));
}

// One axis of `at`: the canvas span [0, canvas) against the picture's
// [offset, offset + extent).
void clip_axis(long offset, long extent, long canvas, int &position, int &length, double &crop)
{
    const long first = std::max(0L, offset), last = std::min(canvas, offset + extent);
    position = static_cast<int>(first);
    length = static_cast<int>(std::max(0L, last - first));
    crop = static_cast<double>(first - offset);
}

}  // namespace

Orientation orientation_of(int exif_value)
{
    return ORIENTATIONS[exif_value >= 1 && exif_value <= 8 ? exif_value : 0];
}

Size upright_size(Orientation orientation, Size stored)
{
    return orientation.transposed ? Size{stored.height, stored.width} : stored;
}

void stored_point(Orientation orientation, Size stored, int u, int v, int &x, int &y)
{
    x = orientation.transposed ? v : u;
    y = orientation.transposed ? u : v;
    mirror_point(orientation, stored, x, y);
}

void upright_point(Orientation orientation, Size stored, int x, int y, int &u, int &v)
{
    mirror_point(orientation, stored, x, y);
    u = orientation.transposed ? y : x;
    v = orientation.transposed ? x : y;
}

Area stored_area(Orientation orientation, Size stored, const Area &upright)
{
    Area area = orientation.transposed
                    ? Area{upright.y, upright.x, upright.height, upright.width}
                    : upright;
    if (orientation.mirror_x)
        area.x = mirrored(stored.width, area.x, area.width);
    if (orientation.mirror_y)
        area.y = mirrored(stored.height, area.y, area.height);
    return area;
}

Layout layout_of(const Placement &placement, Size canvas, Size upright)
{
    Layout layout{0, 0, {0, 0}, {0, 0, double(upright.width), double(upright.height)}};
    if (canvas.width <= 0 || canvas.height <= 0 || upright.width <= 0 || upright.height <= 0)
        return layout;
    const double across = double(canvas.width) / upright.width;
    const double down = double(canvas.height) / upright.height;
    switch (placement.kind) {
    case Placement_kind::fit: {
        const double scale = placement.enlarge ? std::min(across, down) : std::min({across, down, 1.0});
        layout.size = {scaled_extent(upright.width, scale, canvas.width),
                       scaled_extent(upright.height, scale, canvas.height)};
        layout.x = (canvas.width - layout.size.width) / 2;
        layout.y = (canvas.height - layout.size.height) / 2;
        break;
    }
    case Placement_kind::fill: {
        const double scale = std::max(across, down);
        if (!placement.enlarge && scale > 1) {
            // At its size, centred, cropped only where it exceeds.
            layout.size = {std::min(canvas.width, upright.width), std::min(canvas.height, upright.height)};
            layout.x = (canvas.width - layout.size.width) / 2;
            layout.y = (canvas.height - layout.size.height) / 2;
            layout.crop = {double((upright.width - layout.size.width) / 2),
                           double((upright.height - layout.size.height) / 2), double(layout.size.width),
                           double(layout.size.height)};
            break;
        }
        layout.size = canvas;
        layout.crop.width = canvas.width / scale;
        layout.crop.height = canvas.height / scale;
        layout.crop.x = (upright.width - layout.crop.width) / 2;
        layout.crop.y = (upright.height - layout.crop.height) / 2;
        break;
    }
    case Placement_kind::at:
        clip_axis(placement.x, upright.width, canvas.width, layout.x, layout.size.width,
                  layout.crop.x);
        clip_axis(placement.y, upright.height, canvas.height, layout.y, layout.size.height,
                  layout.crop.y);
        layout.crop.width = layout.size.width;
        layout.crop.height = layout.size.height;
        break;
    }
    return layout;
}

int jpeg_scale_for(const Area &crop, Size target)
{
    for (int n = 1; n < 8; ++n)
        if (crop.width * n / 8 >= target.width && crop.height * n / 8 >= target.height)
            return n;
    return 8;
}

}  // namespace lcd2inch::images
