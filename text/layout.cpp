// Lines: paragraphs at '\n', each cut into grapheme clusters, each cluster
// given the first face of the chain that has all of it, runs of one face
// and one script shaped together by HarfBuzz, then wrapped greedily at the
// break opportunities and aligned; every step linear in the text's length.
#include <algorithm>

#include "text_internal.h"

namespace lcd_text {

namespace {

// Code points a font need not have: HarfBuzz draws them as nothing.
struct Range {
    char32_t first;
    char32_t last;
};
constexpr Range DEFAULT_IGNORABLE[] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x180B, 0x180E}, {0x200B, 0x200F}, {0x202A, 0x202E},
    {0x2060, 0x206F}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xE0000, 0xE0FFF},
};

// Wrapping may break between two characters of these (kana, CJK
// ideographs, Hangul syllables, compatibility ideographs) ...
constexpr Range BREAKABLE_WIDE[] = {
    {0x3040, 0x30FF}, {0x3400, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF},
};
// ... but never before these (ideographic comma and full stop, fullwidth
// comma and full stop), which may end a line, nor after this (the opening
// corner bracket), which may start one.
constexpr char32_t NO_BREAK_BEFORE[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E};
constexpr char32_t NO_BREAK_AFTER[] = {0x300C};

template <size_t N>
bool in_ranges(const Range (&ranges)[N], char32_t c)
{
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const Range &range) { return c >= range.first && c <= range.last; });
}

template <size_t N>
bool one_of(const char32_t (&set)[N], char32_t c)
{
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

// The closing marks end a line as a wide character does (a break may
// follow them) but never start one; the opening bracket the other way
// round.
bool breaks_between(char32_t before, char32_t after)
{
    const bool may_end = in_ranges(BREAKABLE_WIDE, before) || one_of(NO_BREAK_BEFORE, before);
    const bool may_start = in_ranges(BREAKABLE_WIDE, after) || one_of(NO_BREAK_AFTER, after);
    return may_end && may_start;
}

constexpr char32_t SPACE = U' ';
constexpr char32_t ZERO_WIDTH_JOINER = 0x200D;

// A code point that belongs to the cluster before it: a combining mark, a
// joiner, a variation selector.
bool extends_cluster(hb_unicode_funcs_t *unicode, char32_t c)
{
    switch (hb_unicode_general_category(unicode, c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return c == ZERO_WIDTH_JOINER || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
    }
}

constexpr int MISSING = -1;

// The glyph drawn for a cluster no face has, and its advance.
struct Missing_Glyph {
    uint32_t glyph;
    long advance;
};

Missing_Glyph missing_glyph(Face &face, int size)
{
    face.use_size(size);
    FT_Face ft = face.ft();
    if (FT_Load_Glyph(ft, 0, LOAD_FLAGS) == 0 && ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
        ft->glyph->outline.n_contours > 0)
        return {0, ft->glyph->advance.x};
    const FT_UInt zero = FT_Get_Char_Index(ft, '0');
    if (zero != 0 && FT_Load_Glyph(ft, zero, LOAD_FLAGS) == 0)
        return {BOX_GLYPH, ft->glyph->advance.x};
    return {BOX_GLYPH, long(size) * 64 / 2};
}

// A paragraph shaped: its glyphs in order, each with the index of the code
// point its cluster starts at.
struct Shaped_Glyph {
    Face *face;
    uint32_t glyph;
    uint32_t cluster;
    long advance;
    long x_offset;
    long y_offset;
};

class Paragraph {
public:
    Paragraph(const std::vector<Face *> &chain, const char32_t *text, size_t length, int size)
        : text_(text), length_(length), size_(size)
    {
        face_of_.assign(length, MISSING);
        cluster_start_.assign(length + 1, false);
        cluster_start_[length] = true;
        pick_faces(chain);
        shape(chain);
        sum_advances();
    }

    size_t length() const { return length_; }
    char32_t at(size_t i) const { return text_[i]; }
    // True where a line may end: a cluster boundary of the shaped glyphs.
    bool boundary(size_t i) const { return cluster_start_[i]; }
    // Advance of code points [from, to), both boundaries, in 26.6.
    long width(size_t from, size_t to) const { return before_[to] - before_[from]; }
    const std::vector<Shaped_Glyph> &glyphs() const { return glyphs_; }
    const std::vector<Face *> &used() const { return used_; }

private:
    void pick_faces(const std::vector<Face *> &chain)
    {
        hb_unicode_funcs_t *unicode = hb_unicode_funcs_get_default();
        for (size_t start = 0; start < length_;) {
            size_t end = start + 1;
            while (end < length_ && extends_cluster(unicode, text_[end]))
                ++end;
            int chosen = MISSING;
            for (size_t f = 0; f < chain.size() && chosen == MISSING; ++f)
                if (has_all(*chain[f], start, end))
                    chosen = static_cast<int>(f);
            std::fill(face_of_.begin() + start, face_of_.begin() + end, chosen);
            start = end;
        }
    }

    bool has_all(const Face &face, size_t from, size_t to) const
    {
        for (size_t i = from; i < to; ++i)
            if (!face.has(text_[i]) && !default_ignorable(text_[i]))
                return false;
        return true;
    }

    // Runs of one face and one script; common and inherited code points
    // (spaces, punctuation, marks) go with the script around them.
    void shape(const std::vector<Face *> &chain)
    {
        hb_unicode_funcs_t *unicode = hb_unicode_funcs_get_default();
        std::vector<hb_script_t> scripts(length_, HB_SCRIPT_COMMON);
        hb_script_t current = HB_SCRIPT_COMMON;
        for (size_t i = 0; i < length_; ++i) {
            const hb_script_t script = hb_unicode_script(unicode, text_[i]);
            if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN)
                current = script;
            scripts[i] = current;
        }
        // Leading common code points take the first real script.
        for (size_t i = length_; i-- > 0;)
            if (scripts[i] == HB_SCRIPT_COMMON && i + 1 < length_)
                scripts[i] = scripts[i + 1];

        hb_buffer_t *buffer = hb_buffer_create();
        for (size_t start = 0; start < length_;) {
            size_t end = start + 1;
            while (end < length_ && face_of_[end] == face_of_[start] && scripts[end] == scripts[start])
                ++end;
            if (face_of_[start] == MISSING)
                add_missing(*chain.front(), start, end);
            else
                add_shaped(buffer, *chain[face_of_[start]], scripts[start], start, end);
            start = end;
        }
        hb_buffer_destroy(buffer);
        if (std::find(used_.begin(), used_.end(), chain.front()) == used_.end())
            used_.insert(used_.begin(), chain.front());
    }

    void add_shaped(hb_buffer_t *buffer, Face &face, hb_script_t script, size_t start, size_t end)
    {
        face.use_size(size_);
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_codepoints(buffer, reinterpret_cast<const hb_codepoint_t *>(text_),
                                 static_cast<int>(length_), static_cast<unsigned>(start),
                                 static_cast<int>(end - start));
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, script);
        hb_buffer_set_language(buffer, hb_language_get_default());
        hb_shape(face.hb(), buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t *position = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            glyphs_.push_back({&face, info[i].codepoint, info[i].cluster, position[i].x_advance,
                               position[i].x_offset, position[i].y_offset});
            cluster_start_[info[i].cluster] = true;
        }
        note_used(face);
    }

    // One glyph for each cluster no face has.
    void add_missing(Face &first, size_t start, size_t end)
    {
        const Missing_Glyph missing = missing_glyph(first, size_);
        hb_unicode_funcs_t *unicode = hb_unicode_funcs_get_default();
        for (size_t i = start; i < end; ++i) {
            if (i > start && extends_cluster(unicode, text_[i]))
                continue;
            glyphs_.push_back({&first, missing.glyph, static_cast<uint32_t>(i), missing.advance, 0, 0});
            cluster_start_[i] = true;
        }
        note_used(first);
    }

    void note_used(Face &face)
    {
        if (std::find(used_.begin(), used_.end(), &face) == used_.end())
            used_.push_back(&face);
    }

    // before_[i]: the advance of every glyph whose cluster starts before
    // code point i, for the boundaries i.
    void sum_advances()
    {
        before_.assign(length_ + 1, 0);
        long sum = 0;
        size_t next = 0;
        for (const Shaped_Glyph &glyph : glyphs_) {
            for (; next <= glyph.cluster; ++next)
                before_[next] = sum;
            sum += glyph.advance;
        }
        for (; next <= length_; ++next)
            before_[next] = sum;
    }

    const char32_t *text_;
    size_t length_;
    int size_;
    std::vector<int> face_of_;
    std::vector<bool> cluster_start_;
    std::vector<Shaped_Glyph> glyphs_;
    std::vector<long> before_;
    std::vector<Face *> used_;
};

// A line as code points [begin, end) of its paragraph.
struct Span {
    size_t begin;
    size_t end;
};

bool opportunity(const Paragraph &paragraph, size_t i)
{
    if (i == 0 || i >= paragraph.length() || !paragraph.boundary(i))
        return false;
    const char32_t before = paragraph.at(i - 1), after = paragraph.at(i);
    return (before == SPACE && after != SPACE) || breaks_between(before, after);
}

size_t without_trailing_spaces(const Paragraph &paragraph, size_t begin, size_t end)
{
    while (end > begin && paragraph.at(end - 1) == SPACE)
        --end;
    return end;
}

bool fits(const Paragraph &paragraph, size_t begin, size_t end, long width)
{
    return round_26_6(paragraph.width(begin, end)) <= width;
}

// A word wider than the line, cut after the last cluster that fits (one
// cluster at least).
size_t forced_break(const Paragraph &paragraph, size_t begin, long width)
{
    size_t cut = begin + 1;
    while (cut < paragraph.length() && !paragraph.boundary(cut))
        ++cut;
    for (size_t next = cut + 1; next <= paragraph.length(); ++next)
        if (paragraph.boundary(next)) {
            if (!fits(paragraph, begin, next, width))
                break;
            cut = next;
        }
    return cut;
}

// next[i]: the first break opportunity at or after i, else the
// paragraph's end; a line's candidates are then visited one per
// opportunity, not one per code point, and wrapping is linear.
std::vector<size_t> next_opportunities(const Paragraph &paragraph)
{
    const size_t length = paragraph.length();
    std::vector<size_t> next(length + 1, length);
    for (size_t i = length; i-- > 1;)
        next[i] = opportunity(paragraph, i) ? i : next[i + 1];
    return next;
}

std::vector<Span> wrap(const Paragraph &paragraph, int width)
{
    const size_t length = paragraph.length();
    if (width <= 0 || length == 0)
        return {{0, length}};
    const std::vector<size_t> next = next_opportunities(paragraph);
    std::vector<Span> lines;
    for (size_t begin = 0; begin < length;) {
        size_t best = 0;
        for (size_t i = next[begin + 1];; i = next[i + 1]) {
            if (!fits(paragraph, begin, without_trailing_spaces(paragraph, begin, i), width))
                break;
            best = i;
            if (i == length)
                break;
        }
        if (best == 0) {
            const size_t cut = forced_break(paragraph, begin, width);
            lines.push_back({begin, cut});
            begin = cut;
        } else {
            lines.push_back({begin, without_trailing_spaces(paragraph, begin, best)});
            begin = best;
        }
    }
    return lines;
}

std::vector<Face *> chain_of(const Faces &faces)
{
    std::vector<Face *> chain;
    for (const auto &face : faces.faces())
        chain.push_back(face.get());
    return chain;
}

struct Vertical {
    int ascent = 0;
    int descent = 0;
    int line_height = 0;
    long reach_up = 0;
    long reach_down = 0;
};

void include_face(Vertical &vertical, Face &face, int size)
{
    face.use_size(size);
    const FT_Size_Metrics &metrics = face.ft()->size->metrics;
    vertical.ascent = std::max(vertical.ascent, round_26_6(metrics.ascender));
    vertical.descent = std::max(vertical.descent, round_26_6(-metrics.descender));
    vertical.line_height = std::max(vertical.line_height, round_26_6(metrics.height));
    const FT_BBox &box = face.ft()->bbox;
    const long up = FT_MulFix(box.yMax, metrics.y_scale), down = -FT_MulFix(box.yMin, metrics.y_scale);
    vertical.reach_up = std::max(vertical.reach_up, (up + 63) / 64 + size);
    vertical.reach_down = std::max(vertical.reach_down, (down + 63) / 64 + size);
}

int aligned_x(Align align, int box, int line)
{
    switch (align) {
    case Align::centre:
        return std::max(0, (box - line) / 2);
    case Align::right:
        return std::max(0, box - line);
    default:
        return 0;
    }
}

// The glyphs are in the order of their clusters (left to right, runs in
// order), and so are the lines: `next_glyph` goes through them once for
// all of a paragraph's lines.
Shaped_Line line_of(const Paragraph &paragraph, const Span &span, const std::vector<size_t> &offsets,
                    size_t first, size_t &next_glyph)
{
    Shaped_Line shaped;
    shaped.line.begin = offsets[first + span.begin];
    shaped.line.end = offsets[first + span.end];
    shaped.line.width = round_26_6(paragraph.width(span.begin, span.end));
    const std::vector<Shaped_Glyph> &glyphs = paragraph.glyphs();
    while (next_glyph < glyphs.size() && glyphs[next_glyph].cluster < span.begin)
        ++next_glyph;
    long pen = 0;
    for (; next_glyph < glyphs.size() && glyphs[next_glyph].cluster < span.end; ++next_glyph) {
        const Shaped_Glyph &glyph = glyphs[next_glyph];
        shaped.glyphs.push_back({glyph.face, glyph.glyph, pen + glyph.x_offset, glyph.y_offset});
        pen += glyph.advance;
    }
    return shaped;
}

}  // namespace

bool default_ignorable(char32_t c)
{
    return in_ranges(DEFAULT_IGNORABLE, c);
}

Arrangement arrange(const Faces &faces, std::string_view text, const Style &style)
{
    Arrangement arrangement;
    Layout &layout = arrangement.layout;
    if (faces.empty()) {
        layout.result = text_refused("no font to draw the text with");
        return arrangement;
    }
    if (style.size < MIN_SIZE || style.size > MAX_SIZE) {
        layout.result = text_refused("text size " + std::to_string(style.size) + " px is out of range (" +
                                        std::to_string(MIN_SIZE) + " to " + std::to_string(MAX_SIZE) + ")");
        return arrangement;
    }
    if (text.size() > MAX_TEXT_BYTES) {
        layout.result = text_refused("text of " + std::to_string(text.size()) + " bytes is longer than " +
                                        std::to_string(MAX_TEXT_BYTES));
        return arrangement;
    }
    const Decoded decoded = decode_utf8_offsets(text);
    const std::vector<Face *> chain = chain_of(faces);
    Vertical vertical;
    include_face(vertical, *chain.front(), style.size);
    const std::u32string &code_points = decoded.code_points;
    for (size_t first = 0;;) {
        size_t last = code_points.find(U'\n', first);
        if (last == std::u32string::npos)
            last = code_points.size();
        const Paragraph paragraph(chain, code_points.data() + first, last - first, style.size);
        for (Face *face : paragraph.used())
            include_face(vertical, *face, style.size);
        size_t next_glyph = 0;
        for (const Span &span : wrap(paragraph, style.width))
            arrangement.lines.push_back(line_of(paragraph, span, decoded.offsets, first, next_glyph));
        if (last == code_points.size())
            break;
        first = last + 1;
    }

    int widest = 0;
    for (const Shaped_Line &line : arrangement.lines)
        widest = std::max(widest, line.line.width);
    layout.width = style.width > 0 ? style.width : widest;
    layout.ascent = vertical.ascent;
    layout.descent = vertical.descent;
    layout.line_height = vertical.line_height;
    arrangement.reach_up = std::max(long(vertical.ascent), vertical.reach_up);
    arrangement.reach_down = std::max(long(vertical.descent), vertical.reach_down);
    layout.height = vertical.ascent + vertical.descent +
                    static_cast<int>(arrangement.lines.size() - 1) * vertical.line_height;
    for (size_t i = 0; i < arrangement.lines.size(); ++i) {
        Line &line = arrangement.lines[i].line;
        line.x = aligned_x(style.align, layout.width, line.width);
        line.baseline = vertical.ascent + static_cast<int>(i) * vertical.line_height;
        layout.lines.push_back(line);
    }
    return arrangement;
}

Layout lay_out(const Faces &faces, std::string_view text, const Style &style)
{
    return arrange(faces, text, style).layout;
}

Metrics measure(const Faces &faces, std::string_view text, const Style &style)
{
    return lay_out(faces, text, style);  // the box without its lines
}

}  // namespace lcd_text
