// Where a picture lands: the EXIF orientations as data, the placements as
// rectangles, and the JPEG scale that suffices for a target size.
#ifndef LCD2INCH_IMAGES_GEOMETRY_H
#define LCD2INCH_IMAGES_GEOMETRY_H

#include <cstdint>

#include "images/images.h"

namespace lcd2inch::images {

// How a stored pixel (x, y) of a W x H picture is seen at (u, v) when it
// is shown upright: x and y are taken from (u, v) or, transposed, from
// (v, u), then each mirrored or not. Orientations 5 to 8 swap the sizes.
struct Orientation {
    bool transposed;
    bool mirror_x;  // x = W - 1 - ...
    bool mirror_y;  // y = H - 1 - ...
};

// EXIF's values 1 to 8; anything else is taken as 1.
Orientation orientation_of(int exif_value);

struct Size {
    int width;
    int height;
};

// A rectangle in continuous coordinates, [x, x + width) x [y, y + height).
struct Area {
    double x;
    double y;
    double width;
    double height;
};

// The picture's upright size.
Size upright_size(Orientation orientation, Size stored);

// The stored pixel seen at upright (u, v), for a stored size `stored`.
void stored_point(Orientation orientation, Size stored, int u, int v, int &x, int &y);

// Where stored pixel (x, y) is seen upright: stored_point's inverse.
void upright_point(Orientation orientation, Size stored, int x, int y, int &u, int &v);

// The stored area seen as upright area `upright`.
Area stored_area(Orientation orientation, Size stored, const Area &upright);

// A placement worked out on a canvas: the canvas rectangle the picture
// covers (`x`, `y`, `size`, all on the canvas; size 0 when none of it is
// there), and the upright part of the picture it shows (`crop`).
struct Layout {
    int x;
    int y;
    Size size;
    Area crop;
};

Layout layout_of(const Placement &placement, Size canvas, Size upright);

// The least of libjpeg's scales n/8 (n = 1 ... 8) at which `crop` of a
// `stored` picture decodes to at least `target` pixels each way.
int jpeg_scale_for(const Area &crop, Size target);

}  // namespace lcd2inch::images

#endif
