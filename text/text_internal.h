// What the text library's units share: the face, the glyph cache and the
// shaped lines.
#ifndef LCD_TEXT_INTERNAL_H
#define LCD_TEXT_INTERNAL_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lcd_text.h"

namespace lcd_text {

// The process's one FreeType library, made on first use and kept to the
// end: faces, which may outlive any object of ours, are made from it.
FT_Library freetype();

// Glyphs are loaded for light hinting (vertical only, so that advances
// keep their outline widths) and rendered in 8-bit coverage.
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
constexpr FT_Render_Mode RENDER_MODE = FT_RENDER_MODE_NORMAL;

// A glyph index no font has: the chain's own box for a missing glyph.
constexpr uint32_t BOX_GLYPH = 0xFFFFFFFFu;

// 26.6 fixed point to whole pixels, halves up.
inline int round_26_6(long value) { return static_cast<int>((value + 32) >> 6); }

class Face {
public:
    Face(FT_Face face, std::string path, long index);
    ~Face();
    Face(const Face &) = delete;
    Face &operator=(const Face &) = delete;

    // Sets the face and its HarfBuzz font to `size` pixels per em.
    void use_size(int size);
    bool has(char32_t code_point) const { return FT_Get_Char_Index(face_, code_point) != 0; }

    FT_Face ft() const { return face_; }
    hb_font_t *hb() const { return font_; }
    uint64_t serial() const { return serial_; }
    const std::string &path() const { return path_; }
    long index() const { return index_; }
    std::string family() const;

private:
    FT_Face face_;
    hb_font_t *font_;
    std::string path_;
    long index_;
    uint64_t serial_;  // the cache's key: never reused, unlike an address
    int size_ = 0;
};

// The cached rendering of `glyph` of `face` at `size`, the chain's box for
// BOX_GLYPH; valid until the next call.
const Coverage &rendered_glyph(Face &face, int size, uint32_t glyph);

// Drops every glyph of a face that goes.
void forget_face(uint64_t serial);

// One glyph placed on a line: pen position and offsets in 26.6 from the
// line's start, on its baseline.
struct Placed {
    Face *face;
    uint32_t glyph;
    long x;
    long y;
};

struct Shaped_Line {
    Line line;
    std::vector<Placed> glyphs;
};

struct Arrangement {
    Layout layout;
    std::vector<Shaped_Line> lines;
    // How far above and below its baseline a line's ink can reach, in
    // pixels: the faces' bounding boxes, and an em more for the offsets
    // marks are shaped with and the box of a missing glyph.
    long reach_up = 0;
    long reach_down = 0;
};

// Whether HarfBuzz draws `c` as nothing (a default-ignorable code point):
// a font need not have it.
bool default_ignorable(char32_t c);

// The whole layout of `text`, glyphs and all; a refusal in layout.result.
Arrangement arrange(const Faces &faces, std::string_view text, const Style &style);

}  // namespace lcd_text

#endif
