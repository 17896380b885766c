// Text in any installed font: UTF-8 strings shaped with HarfBuzz, drawn
// from FreeType's anti-aliased outlines onto a canvas (lcd2inch/surface.hpp), at any
// pixel size from 6 to 200.
//
//   #include "text/lcd_text.h"
//   lcd_text::Faces faces;
//   faces.add("DejaVu Sans");                 // a fontconfig pattern
//   faces.add("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc:2");
//   lcd_text::Style style;
//   style.size = 24;
//   style.colour = BLUE;
//   lcd_text::Result drawn = lcd_text::draw(canvas, faces, "Grüße, 你好", 10, 10, style);
//   if (!drawn) fprintf(stderr, "%s\n", drawn.reason.c_str());
//
// A list of faces is a fallback chain: each grapheme cluster (a base and
// its combining marks) takes the first face that has every code point of
// it. Left to right only: right-to-left scripts are not laid out.
//
// Threads: the FreeType library handle and the glyph cache are the
// process's one each, so one thread at a time draws, measures or opens
// faces (the C++ face's font_text keeps to that with a lock of its own);
// the canvas is the caller's.
#ifndef LCD_TEXT_H
#define LCD_TEXT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcd2inch/error.hpp"
#include "lcd2inch/surface.hpp"

namespace lcd_text {

constexpr int MIN_SIZE = 6;    // pixels
constexpr int MAX_SIZE = 200;  // pixels
constexpr size_t DEFAULT_CACHE_BYTES = size_t(1) << 20;
// The longest string laid out: its box, in pixels, then stays well inside
// int's range (a million glyphs of 200 px).
constexpr size_t MAX_TEXT_BYTES = size_t(1) << 20;
constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// What a call did: ok, or refused with one line saying why; nothing is
// drawn on a refusal.
using Result = lcd2inch::Result<void>;

// A font that cannot be had (not found, not opened, not drawable).
inline lcd2inch::Error font_refused(std::string why)
{
    return {lcd2inch::Fault::file, std::move(why)};
}

// Text or a style the component does not draw.
inline lcd2inch::Error text_refused(std::string why)
{
    return {lcd2inch::Fault::argument, std::move(why)};
}

// UTF-8 to code points. Every invalid sequence (overlong forms, surrogates,
// code points above U+10FFFF, truncated sequences, stray continuation
// bytes, bytes C0, C1 and F5 to FF) becomes one U+FFFD for each maximal
// subpart, as Unicode's chapter 3 and the WHATWG decoder count them.
std::u32string decode_utf8(std::string_view bytes);

// The same with the offset of each code point's first byte, and one more
// entry at the end: bytes.size().
struct Decoded {
    std::u32string code_points;
    std::vector<size_t> offsets;
};
Decoded decode_utf8_offsets(std::string_view bytes);

class Face;  // one FreeType face with its HarfBuzz font (lcd_text.cpp)

// The default chain, the one the command, the C++ face and the Python
// module draw with when no font is named (an empty font name stands for
// it): fontconfig's sans-serif for the Latin, Greek and Cyrillic, then the
// face fontconfig matches to the language zh-cn, where one that has the
// language is installed, for the Han, kana and Hangul (WenQuanYi Micro Hei
// from Debian's fonts-wqy-microhei, or Noto Sans CJK).
constexpr const char *DEFAULT_FAMILY = "sans-serif";
constexpr const char *DEFAULT_FALLBACK_LANGUAGE = "zh-cn";

// A fallback chain of faces, first asked first. Copies share the faces.
class Faces {
public:
    // A face of a font file: TrueType, OpenType, or face `index` of a
    // collection (.ttc, .otc).
    Result add_file(const std::string &path, long index = 0);

    // The font fontconfig matches to `pattern` ("DejaVu Sans:bold",
    // "Noto Sans CJK SC"). fontconfig nearly always matches some font: a
    // match whose family is none of the families asked for is refused,
    // naming both; the generic families (sans-serif, serif, monospace, ...)
    // accept what fontconfig gives for them.
    Result add_pattern(const std::string &pattern);

    // A face of the first installed font fontconfig finds for `language`
    // ("zh-cn"), unless the chain has that face already; refused when no
    // installed font has the language.
    Result add_language(const std::string &language);

    // The default chain (DEFAULT_FAMILY, then DEFAULT_FALLBACK_LANGUAGE
    // where installed): refused only when the family cannot be had.
    Result add_default();

    // A file when `name` is one (an existing path, or "PATH:INDEX" for a
    // face of a collection, or a name with a '/'), the default chain when
    // it is empty, else a pattern.
    Result add(const std::string &name);

    size_t size() const { return faces_.size(); }
    bool empty() const { return faces_.empty(); }

    // "DejaVu Sans (DejaVuSans.ttf)": the family and the file of face i.
    std::string describe(size_t i) const;

    const std::vector<std::shared_ptr<Face>> &faces() const { return faces_; }

private:
    std::vector<std::shared_ptr<Face>> faces_;
};

enum class Align { left, centre, right };

struct Style {
    int size = 24;                           // pixels per em, MIN_SIZE to MAX_SIZE
    uint16_t colour = 0x0000;                // RGB565
    std::optional<uint16_t> background;      // fills the text's box first
    int width = 0;                           // wrapping width in pixels; 0: none
    Align align = Align::left;
};

// One line of a layout: bytes [begin, end) of the string (the spaces where
// it was wrapped and the '\n' left out), its left edge from the box's left
// and its baseline from the box's top, in pixels.
struct Line {
    size_t begin = 0;
    size_t end = 0;
    int x = 0;
    int baseline = 0;
    int width = 0;
};

// A string's box: the wrapping width when one is given, else the widest
// line; height from the first line's ascent to the last line's descent.
// Ascent and descent are the largest of the faces the string uses.
struct Metrics {
    Result result;
    int width = 0;
    int height = 0;
    int ascent = 0;
    int descent = 0;
};

// The box with its lines, `line_height` apart.
struct Layout : Metrics {
    int line_height = 0;
    std::vector<Line> lines;
};

// The lines and the box of `text` without drawing.
Layout lay_out(const Faces &faces, std::string_view text, const Style &style);

// The measuring call: the box lay_out gives.
Metrics measure(const Faces &faces, std::string_view text, const Style &style);

// Draws `text` with its box's top-left corner at canvas (x, y), in the
// canvas's rotation; pixels off the canvas are left out. Each glyph's
// coverage blends the colour over what the canvas holds, in linear light.
Result draw(const lcd2inch::Surface &canvas, const Faces &faces, std::string_view text, int x,
            int y, const Style &style);

// What fontconfig printed while it started (its lines never reach
// standard error), in the component's words, each given once: a program
// says them with its own prefix. "fontconfig can write its font cache in
// no folder: font look-ups will be slow ..." when no cache folder is
// writable (a read-only home).
std::vector<std::string> take_fontconfig_notes();

// The code points of `text` that no face of the chain has and that are
// drawn as something (not a line feed, a control or a default-ignorable
// code point), each once, in the order they first come.
std::vector<char32_t> missing_characters(const Faces &faces, std::string_view text);

// The Debian package of a font that has `code_point`, from a small table
// of scripts, or nullptr.
const char *package_for(char32_t code_point);

// One line naming what missing_characters finds (the first few as
// U+XXXX) and the packages that bring them, or "no installed font has
// them": "no font of the chain has U+4F60 U+597D: the Debian package
// fonts-wqy-microhei brings them"; "" when nothing is missing.
std::string missing_line(const Faces &faces, std::string_view text);

// `colour` over `canvas` (both RGB565) at coverage 0 to 255, mixed in
// linear light with the library's colour conversion (lcd_colour.h).
uint16_t blend(uint16_t canvas, uint16_t colour, uint8_t coverage);

// A rendered glyph: 8-bit coverage, `width` x `rows`, row-major; `left` and
// `top` place its top-left pixel from the pen on the baseline (y up).
struct Coverage {
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    std::vector<uint8_t> pixels;
};

// Glyph `glyph` of face `face` of the chain at `size` pixels, as drawing
// takes it (through the cache).
Coverage glyph_coverage(const Faces &faces, size_t face, int size, uint32_t glyph);

// The cache of rendered glyphs (by face, size and glyph index), one for the
// process: its counted bytes never exceed the limit, the least recently
// used glyphs going first.
void set_cache_limit(size_t bytes);
size_t cache_limit();
size_t cache_bytes();
size_t cache_glyphs();
size_t cache_renders();  // glyphs rendered since the start: the misses
void clear_cache();

}  // namespace lcd_text

#endif
