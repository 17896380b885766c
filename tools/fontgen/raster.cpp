/*
 * Fetches a glyph's outline from a font face, warps its points onto a pixel cell and measures how
 * much ink each pixel receives. load_outline hands out the face's own outline, so a caller that
 * wants to embolden it, or keep it past the next load, copies it into an OwnedOutline first.
 * render_crisp runs render_coverage at a series of small shifts and keeps the result with the
 * lowest blur, which threshold can then turn into ink. The FreeType library must outlive every
 * OwnedOutline, whose destructor still uses it.
 */
#include "raster.h"

#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

VerticalMap::VerticalMap(std::vector<Pin> pins, double rows_per_unit)
    : pins_(std::move(pins)), rows_per_unit_(rows_per_unit)
{
    // row() reads front() and back() unchecked, so an empty list must not get past here.
    if (pins_.empty())
        throw std::invalid_argument("a vertical map needs a pin");
    std::sort(pins_.begin(), pins_.end(), [](const Pin &a, const Pin &b) { return a.font_y < b.font_y; });
}

double VerticalMap::row(double font_y) const
{
    // Rows count downwards while font_y rises, so an upright glyph needs a negative
    // rows_per_unit_. With the lowest pin at {0, 20} and -0.025 rows a unit, font_y -200 lands on
    // row 25.
    if (font_y <= pins_.front().font_y)
        return pins_.front().row + (font_y - pins_.front().font_y) * rows_per_unit_;
    for (size_t i = 1; i < pins_.size(); ++i) {
        const Pin &low = pins_[i - 1];
        const Pin &high = pins_[i];
        if (font_y <= high.font_y) {
            // Two pins of equal font_y cannot cause a division by zero: a height at or below the
            // first of them has already returned. Between {0, 20} and {700, 4}, font_y 350 gives t
            // = 0.5 and row 12.
            const double t = (font_y - low.font_y) / (high.font_y - low.font_y);
            return low.row + t * (high.row - low.row);
        }
    }
    return pins_.back().row + (font_y - pins_.back().font_y) * rows_per_unit_;
}

double Coverage::blur() const
{
    double sum = 0;
    for (double c : cells)
        sum += std::min(c, 1 - c);
    // Spilt coverage counts in full, so a shift cannot look crisp merely by pushing ink out of the
    // cell.
    return sum + outside;
}

namespace {

// Room around the cell, so that coverage spilling over the edges is seen.
constexpr int MARGIN = 8;

// FreeType's 26.6 fixed point has 64 steps to a pixel: 1.5 becomes 96.
FT_Pos to_26_6(double pixels) { return FT_Pos(std::lround(pixels * 64)); }

}  // namespace

Coverage render_coverage(FT_Library library, const FT_Outline &outline, const Placement &placement,
                         int width, int height)
{
    const int canvas_width = width + 2 * MARGIN;
    const int canvas_height = height + 2 * MARGIN;

    FT_Outline moved;
    if (FT_Outline_New(library, outline.n_points, outline.n_contours, &moved))
        throw std::runtime_error("no memory for an outline");
    FT_Outline_Copy(&outline, &moved);
    // The bitmap's origin is its bottom-left corner with y up; cell row
    // boundary r is at height + MARGIN - r.
    for (int i = 0; i < moved.n_points; ++i) {
        const FT_Vector p = outline.points[i];
        moved.points[i].x = to_26_6(p.x * placement.scale_x + placement.x_offset + MARGIN);
        const double row = placement.map.row(double(p.y)) + placement.row_shift;
        moved.points[i].y = to_26_6(height + MARGIN - row);
    }

    std::vector<uint8_t> gray(size_t(canvas_width) * canvas_height, 0);
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.rows = unsigned(canvas_height);
    bitmap.width = unsigned(canvas_width);
    // A positive pitch puts the top row first in the buffer, which is why y - MARGIN below is
    // directly the cell row.
    bitmap.pitch = canvas_width;
    bitmap.buffer = gray.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    const FT_Error error = FT_Outline_Get_Bitmap(library, &moved, &bitmap);
    // Released before the error is looked at, so the throw does not leak it.
    FT_Outline_Done(library, &moved);
    if (error)
        throw std::runtime_error("FreeType could not render an outline");

    Coverage coverage;
    coverage.width = width;
    coverage.height = height;
    coverage.cells.resize(size_t(width) * height);
    for (int y = 0; y < canvas_height; ++y)
        for (int x = 0; x < canvas_width; ++x) {
            const double c = gray[size_t(y) * canvas_width + x] / 255.0;
            const int column = x - MARGIN;
            const int row = y - MARGIN;
            if (column >= 0 && column < width && row >= 0 && row < height)
                coverage.cells[size_t(row) * width + column] = c;
            else
                coverage.outside += c;
        }
    return coverage;
}

Coverage render_crisp(FT_Library library, const FT_Outline &outline, Placement placement, int width,
                      int height, bool shift_rows)
{
    // Ordered by size, so earlier means smaller. -0.5 is left out because it meets the grid just
    // as 0.5 does, one whole pixel away.
    const double steps[] = {0, 0.125, -0.125, 0.25, -0.25, 0.375, -0.375, 0.5};
    const double base_x = placement.x_offset;
    Coverage best;
    double best_blur = INFINITY;
    for (double dy : steps) {
        if (!shift_rows && dy != 0)
            continue;
        for (double dx : steps) {
            placement.x_offset = base_x + dx;
            // Replaces whatever row_shift the caller set, whereas x_offset is shifted from the
            // caller's value.
            placement.row_shift = dy;
            Coverage c = render_coverage(library, outline, placement, width, height);
            // Strictly better only, so that among equals the smallest shift wins.
            if (c.blur() < best_blur - 1e-9) {
                best_blur = c.blur();
                best = std::move(c);
            }
        }
    }
    return best;
}

Bitmap threshold(const Coverage &coverage, double level)
{
    Bitmap bitmap;
    bitmap.width = coverage.width;
    bitmap.height = coverage.height;
    bitmap.ink.resize(coverage.cells.size());
    // The level itself counts as ink: at 0.5, a grey of 128 (0.502) is ink and 127 (0.498) is not.
    for (size_t i = 0; i < coverage.cells.size(); ++i)
        bitmap.ink[i] = coverage.cells[i] >= level;
    return bitmap;
}

OwnedOutline::OwnedOutline(FT_Library library, const FT_Outline &source) : library_(library)
{
    if (FT_Outline_New(library, source.n_points, source.n_contours, &outline_))
        throw std::runtime_error("no memory for an outline");
    FT_Outline_Copy(&source, &outline_);
}

OwnedOutline::~OwnedOutline() { FT_Outline_Done(library_, &outline_); }

void OwnedOutline::embolden(double units)
{
    // FreeType's strength is the growth of the whole stroke, both edges.
    const FT_Pos strength = FT_Pos(std::lround(2 * units));
    // Units nearer to zero than 0.25 round to no strength and leave the outline as it was.
    if (strength != 0)
        FT_Outline_EmboldenXY(&outline_, strength, strength);
}

const FT_Outline &load_outline(FT_Face face, unsigned long code_point)
{
    // Index 0 is the font's missing-glyph shape, which would otherwise be drawn in place of the
    // character.
    const FT_UInt index = FT_Get_Char_Index(face, code_point);
    if (index == 0)
        throw std::runtime_error("the font has no glyph for U+" + std::to_string(code_point));
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        throw std::runtime_error("no outline for U+" + std::to_string(code_point));
    return face->glyph->outline;
}

FT_BBox outline_box(const FT_Outline &outline)
{
    FT_BBox box;
    // Measures the curves themselves, not their control points, which may lie outside the ink.
    FT_Outline_Get_BBox(const_cast<FT_Outline *>(&outline), &box);
    return box;
}
