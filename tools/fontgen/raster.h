// Turns one outline glyph into a small monochrome bitmap: the outline's
// points are moved onto the pixel grid by a horizontal scale and a
// piecewise-linear vertical map, FreeType measures the coverage of every
// pixel, and a threshold decides ink.
#ifndef FONTGEN_RASTER_H
#define FONTGEN_RASTER_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

// A height of the design in font units (y up, 0 on the baseline) and the
// row boundary of the cell it is to land on (0 is the top edge of the
// cell, `height` its bottom edge).
struct Pin {
    double font_y;
    double row;
};

// Font heights to cell rows, through the pins; beyond the outermost pins
// the map goes on with `rows_per_unit`, the design's overall scale.
class VerticalMap {
public:
    VerticalMap(std::vector<Pin> pins, double rows_per_unit);
    double row(double font_y) const;

private:
    std::vector<Pin> pins_;  // by rising font_y
    double rows_per_unit_;
};

// Where the outline goes: x_pixel = font_x * scale_x + x_offset, and
// row = map.row(font_y) + row_shift.
struct Placement {
    double scale_x;
    double x_offset;
    VerticalMap map;
    double row_shift = 0;
};

// Coverage of each pixel of a width x height cell, 0 to 1, row-major, plus
// how much coverage fell outside the cell.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<double> cells;
    double outside = 0;

    double at(int column, int row) const { return cells[size_t(row) * width + column]; }
    // Sum over the pixels of how far each is from plain ink or plain ground:
    // the smaller, the better the strokes sit on the grid.
    double blur() const;
};

// One monochrome glyph, row-major, true for ink.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<bool> ink;

    bool at(int column, int row) const { return ink[size_t(row) * width + column]; }
};

Coverage render_coverage(FT_Library library, const FT_Outline &outline, const Placement &placement,
                         int width, int height);

// Tries horizontal (and, when `shift_rows` is set, vertical) shifts of up to
// half a pixel and keeps the one with the crispest strokes.
Coverage render_crisp(FT_Library library, const FT_Outline &outline, Placement placement, int width,
                      int height, bool shift_rows);

Bitmap threshold(const Coverage &coverage, double level);

// An outline of our own, freed with it.
class OwnedOutline {
public:
    OwnedOutline(FT_Library library, const FT_Outline &source);
    ~OwnedOutline();
    OwnedOutline(const OwnedOutline &) = delete;
    OwnedOutline &operator=(const OwnedOutline &) = delete;

    const FT_Outline &get() const { return outline_; }
    // Moves every edge by `units` (font units) outwards; negative thins.
    void embolden(double units);

private:
    FT_Library library_;
    FT_Outline outline_;
};

// The outline of one character, in font units, unhinted; valid until the
// face loads the next glyph.
const FT_Outline &load_outline(FT_Face face, unsigned long code_point);

// Ink extent of an outline in font units.
FT_BBox outline_box(const FT_Outline &outline);

#endif
