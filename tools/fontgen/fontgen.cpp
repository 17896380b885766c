// fontgen: writes the program's two bitmap fonts as C++ sources, rendered
// from outline fonts of Debian's font packages.
//
//   fontgen ascii OUTPUT.cpp [--font FILE] [--index N] [--package NAME]
//   fontgen cjk   OUTPUT.cpp [--font FILE] [--index N] [--package NAME]
//
// The font's package must carry a copyright file that puts the font under
// the SIL Open Font License; its copyright and licence go into the header
// of the generated source.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "lcd_lines.h"
#include "lcd_regular_file.h"
#include "parse_number.h"
#include "raster.h"

namespace {

// ---------------------------------------------------------------- sources

struct FontSource {
    std::string file;  // as the package installs it
    int face_index;    // within a font collection
    std::string package;
};

const FontSource ASCII_DEFAULT = {"/usr/share/fonts/opentype/courier-prime/Courier Prime Bold.otf", 0,
                                  "fonts-courier-prime"};
// Index 2 of the collection is the simplified Chinese face.
const FontSource CJK_DEFAULT = {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2,
                                "fonts-noto-cjk"};

// Licence names of Debian copyright files that mean the SIL Open Font
// License 1.1.
const char *const OFL_NAMES[] = {"OFL-1.1", "SIL-OFL-1.1", "SIL-1.1"};

struct Licence {
    std::string copyright;  // the holders, one per line
    std::string name;       // as the copyright file spells it
};

std::string trim(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The Copyright and License fields of the "Files: *" paragraph of the
// package's machine-readable copyright file.
Licence read_licence(const std::string &package)
{
    const std::string path = "/usr/share/doc/" + package + "/copyright";
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    Licence licence;
    bool in_paragraph = false;
    std::string field;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            if (in_paragraph)
                break;
            continue;
        }
        if (line.rfind("Files:", 0) == 0) {
            in_paragraph = trim(line.substr(6)) == "*";
            continue;
        }
        if (!in_paragraph)
            continue;
        if (line[0] == ' ' || line[0] == '\t') {
            if (field == "Copyright" && trim(line) != ".")
                licence.copyright += (licence.copyright.empty() ? "" : "\n") + trim(line);
            continue;
        }
        field = line.substr(0, line.find(':'));
        const std::string value = trim(line.substr(line.find(':') + 1));
        if (field == "Copyright" && !value.empty())
            licence.copyright += (licence.copyright.empty() ? "" : "\n") + value;
        if (field == "License")
            licence.name = value;
    }
    for (const char *ofl : OFL_NAMES)
        if (licence.name == ofl)
            return licence;
    throw std::runtime_error(path + ": the fonts are under \"" + licence.name +
                             "\", not the SIL Open Font License");
}

// The font's own name for itself (name table entry `id`), or "".
std::string sfnt_name(FT_Face face, FT_UShort id)
{
    for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) || name.name_id != id)
            continue;
        // Windows, US English: UTF-16BE, of which we keep the ASCII.
        if (name.platform_id != 3 || name.language_id != 0x409)
            continue;
        std::string text;
        for (FT_UInt j = 0; j + 1 < name.string_len; j += 2)
            if (name.string[j] == 0 && name.string[j + 1] < 0x80)
                text += char(name.string[j + 1]);
        return trim(text);
    }
    return "";
}

std::string file_name(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

std::string comment_block(const std::string &text)
{
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
        out += line.empty() ? "//\n" : "// " + line + "\n";
    return out;
}

std::string source_notice(const FontSource &source, FT_Face face, const Licence &licence)
{
    std::ostringstream s;
    s << "Made by tools/fontgen from an outline font; do not edit by hand.\n"
      << "Regenerate with `make fonts` (needs libfreetype-dev and the font's package).\n\n"
      << "Font:      " << file_name(source.file) << " (face " << source.face_index << ", \""
      << sfnt_name(face, 4) << "\", " << sfnt_name(face, 5) << ")\n"
      << "Package:   " << source.package << " (Debian)\n";
    std::istringstream holders(licence.copyright);
    bool first = true;
    for (std::string holder; std::getline(holders, holder); first = false)
        s << (first ? "Copyright: " : "           ") << holder << "\n";
    // One name for the licence in every table, its SPDX identifier, however
    // the font package's copyright file spells it.
    s << "Licence:   OFL-1.1, the SIL Open Font License 1.1. The glyph images\n"
      << "           below are a rendering of that font and are under the same licence.\n";
    return s.str();
}

class FreeType {
public:
    FreeType()
    {
        if (FT_Init_FreeType(&library_))
            throw std::runtime_error("FreeType does not start");
    }
    ~FreeType()
    {
        if (face_)
            FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FreeType(const FreeType &) = delete;
    FreeType &operator=(const FreeType &) = delete;

    // The font read whole into memory first: FreeType would open whatever
    // the path names and wait for ever on a FIFO.
    FT_Face open(const FontSource &source)
    {
        font_ = read_font(source.file);
        if (FT_New_Memory_Face(library_, font_.data(), FT_Long(font_.size()), source.face_index, &face_))
            throw std::runtime_error("cannot open the font " + source.file);
        return face_;
    }
    FT_Library library() const { return library_; }

private:
    static std::vector<FT_Byte> read_font(const std::string &path);

    FT_Library library_ = nullptr;
    std::vector<FT_Byte> font_;  // the face reads from it as long as it lives
    FT_Face face_ = nullptr;
};

// A regular file's bytes; a FIFO or a device is refused rather than
// waited on (open_regular).
std::vector<FT_Byte> FreeType::read_font(const std::string &path)
{
    const lcd2inch::Regular_file file = lcd2inch::open_regular(path.c_str());
    if (file.error != 0)
        throw std::runtime_error("cannot open the font " + Lcd_printed_name(path) + ": " + std::strerror(file.error));
    if (file.fd < 0)
        throw std::runtime_error("the font " + path + " is not a regular file");
    const int fd = file.fd;
    std::vector<FT_Byte> bytes;
    std::string error;
    for (ssize_t n = 1; error.empty() && n > 0;) {
        FT_Byte block[65536];
        n = read(fd, block, sizeof block);
        if (n < 0 && errno != EINTR)
            error = "cannot read the font " + Lcd_printed_name(path) + ": " + std::strerror(errno);
        else if (n > 0)
            bytes.insert(bytes.end(), block, block + n);
        else if (n < 0)
            n = 1;
    }
    close(fd);
    if (!error.empty())
        throw std::runtime_error(error);
    return bytes;
}

// ---------------------------------------------------------------- output

// One glyph's rows as bytes, most significant bit leftmost, the unused low
// bits of a row's last byte zero, each row followed by a picture of it.
std::string glyph_rows(const Bitmap &glyph, const std::string &indent)
{
    const int row_bytes = (glyph.width + 7) / 8;
    std::string out;
    char hex[8];
    for (int row = 0; row < glyph.height; ++row) {
        std::string picture;
        out += indent;
        for (int b = 0; b < row_bytes; ++b) {
            unsigned value = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int column = b * 8 + bit;
                if (column < glyph.width && glyph.at(column, row))
                    value |= 0x80u >> bit;
            }
            std::snprintf(hex, sizeof hex, "0x%02X,", value);
            out += hex;
            out += b + 1 < row_bytes ? " " : "";
        }
        for (int column = 0; column < glyph.width; ++column)
            picture += glyph.at(column, row) ? '#' : '.';
        out += "  // " + picture + "\n";
    }
    return out;
}

void write_file(const std::string &path, const std::string &text)
{
    std::string error;
    if (!common::write_whole_file(path, text, error))
        throw std::runtime_error("cannot write " + error);
}

int ink_count(const Bitmap &glyph)
{
    int n = 0;
    for (bool ink : glyph.ink)
        n += ink;
    return n;
}

// ---------------------------------------------------------------- ASCII

constexpr int ASCII_WIDTH = 17;
constexpr int ASCII_HEIGHT = 24;

// Row boundaries of the design: the top edges of the capitals, the tall
// lower-case letters and digits, and the short lower-case letters; the
// baseline (bottom edge of row 16); the bottom edges of the descenders, of
// Q's tail and of the underscore.
constexpr double CAPITAL_TOP = 3;
constexpr double TALL_TOP = 2;
constexpr double SHORT_TOP = 6;
constexpr double BASELINE = 17;
constexpr double DESCENDER_BOTTOM = 22;
constexpr double TAIL_BOTTOM = 20;
constexpr double UNDERSCORE_TOP = 22;
constexpr double UNDERSCORE_BOTTOM = 24;

// Pixels per font unit across, against down: the typewriter cell is
// narrower in the font than 17 / 24, and a little width keeps the bowls
// open.
constexpr double WIDTH_STRETCH = 1.1;

// Coverage from which a pixel is ink.
constexpr double INK_LEVEL = 0.5;

// The bold face's strokes come out at about three pixels in this cell;
// taking a quarter pixel off each edge brings them to about two and keeps
// the counters of a, e and g open.
constexpr double ASCII_EDGE_SHIFT = -0.25;

enum class Shape {
    Capital,     // cap height on the baseline
    Tailed,      // a capital with a tail under the baseline (Q)
    Digit,       // a little taller than the capitals
    Short,       // x-height on the baseline
    Tall,        // an ascender, the bowl or arm at x-height
    Descending,  // x-height with a descender
    TallDescending,
    Underscore,  // the two bottom rows
    Other,       // punctuation and signs: the font's own proportions
};

struct ShapeOf {
    const char *characters;
    Shape shape;
};

const ShapeOf SHAPES[] = {
    {"ABCDEFGHIJKLMNOPRSTUVWXYZ", Shape::Capital},
    {"Q", Shape::Tailed},
    {"0123456789", Shape::Digit},
    {"acemnorsuvwxz", Shape::Short},
    {"bdfhiklt", Shape::Tall},
    {"gpqy", Shape::Descending},
    {"j", Shape::TallDescending},
    {"_", Shape::Underscore},
};

Shape shape_of(char c)
{
    for (const ShapeOf &s : SHAPES)
        if (std::strchr(s.characters, c))
            return s.shape;
    return Shape::Other;
}

struct DesignHeights {
    double x_height;  // font units
    double cap_height;
    double rows_per_unit;  // overall vertical scale
};

// Pins the glyph's own ink extent to the rows its shape stands in, so that
// overshoots and the font's small differences of height vanish on the grid.
std::vector<Pin> pins_for(Shape shape, const FT_BBox &box, const DesignHeights &h)
{
    const double top = double(box.yMax);
    const double bottom = double(box.yMin);
    switch (shape) {
    case Shape::Capital:
        return {{bottom, BASELINE}, {top, CAPITAL_TOP}};
    case Shape::Tailed:
        return {{bottom, TAIL_BOTTOM}, {0, BASELINE}, {top, CAPITAL_TOP}};
    case Shape::Digit:
        return {{bottom, BASELINE}, {top, TALL_TOP}};
    case Shape::Short:
        return {{bottom, BASELINE}, {top, SHORT_TOP}};
    case Shape::Tall:
        return {{bottom, BASELINE}, {h.x_height, SHORT_TOP}, {top, TALL_TOP}};
    case Shape::Descending:
        return {{bottom, DESCENDER_BOTTOM}, {0, BASELINE}, {top, SHORT_TOP}};
    case Shape::TallDescending:
        return {{bottom, DESCENDER_BOTTOM}, {0, BASELINE}, {h.x_height, SHORT_TOP}, {top, TALL_TOP}};
    case Shape::Underscore:
        return {{bottom, UNDERSCORE_BOTTOM}, {top, UNDERSCORE_TOP}};
    case Shape::Other:
        break;
    }
    return {{0, BASELINE}, {h.cap_height, CAPITAL_TOP}};
}

std::string character_name(int c)
{
    char name[32];
    if (c == '\'')
        std::snprintf(name, sizeof name, "0x%02X apostrophe", c);
    else if (c == '\\')
        std::snprintf(name, sizeof name, "0x%02X backslash", c);
    else if (c == ' ')
        std::snprintf(name, sizeof name, "0x%02X space", c);
    else
        std::snprintf(name, sizeof name, "0x%02X '%c'", c, c);
    return name;
}

Bitmap render_ascii_glyph(FreeType &ft, FT_Face face, int c, const DesignHeights &heights)
{
    if (c == ' ')
        return Bitmap{ASCII_WIDTH, ASCII_HEIGHT, std::vector<bool>(ASCII_WIDTH * ASCII_HEIGHT)};
    OwnedOutline outline(ft.library(), load_outline(face, FT_ULong(c)));
    outline.embolden(ASCII_EDGE_SHIFT / heights.rows_per_unit);
    const double advance = double(face->glyph->advance.x);
    const FT_BBox box = outline_box(outline.get());
    const double scale_x = heights.rows_per_unit * WIDTH_STRETCH;
    // The advance box centred on the cell keeps the font's side bearings.
    Placement placement{scale_x, ASCII_WIDTH / 2.0 - advance / 2 * scale_x,
                        VerticalMap(pins_for(shape_of(char(c)), box, heights), -heights.rows_per_unit)};
    const Coverage coverage = render_crisp(ft.library(), outline.get(), placement, ASCII_WIDTH, ASCII_HEIGHT, false);
    if (coverage.outside >= INK_LEVEL)
        std::cerr << "fontgen: " << character_name(c) << " spills " << coverage.outside
                  << " pixels over the cell\n";
    Bitmap glyph = threshold(coverage, INK_LEVEL);
    if (ink_count(glyph) == 0)
        throw std::runtime_error(character_name(c) + " renders empty");
    return glyph;
}

std::string ascii_source(const FontSource &source)
{
    const Licence licence = read_licence(source.package);
    FreeType ft;
    FT_Face face = ft.open(source);

    DesignHeights heights{};
    heights.cap_height = double(outline_box(load_outline(face, 'H')).yMax);
    heights.rows_per_unit = (BASELINE - CAPITAL_TOP) / heights.cap_height;
    // The bowls of b, d, h meet their stems at the x-height of the thinned
    // outlines.
    OwnedOutline x(ft.library(), load_outline(face, 'x'));
    x.embolden(ASCII_EDGE_SHIFT / heights.rows_per_unit);
    heights.x_height = double(outline_box(x.get()).yMax);

    std::string out = comment_block(
        "The 17 x 24 ASCII font: 95 glyphs for the codes 0x20 to 0x7E in code\n"
        "order, each 24 rows of 3 bytes, the leftmost pixel in the most\n"
        "significant bit and the last seven bits of every row zero.\n\n" +
        source_notice(source, face, licence));
    out += "#include \"font24.h\"\n\n";
    out += "const uint8_t Font24_Table[FONT24_GLYPHS * FONT24_GLYPH_BYTES] = {\n";
    for (int c = 0x20; c <= 0x7E; ++c) {
        out += "    // " + character_name(c) + "\n";
        out += glyph_rows(render_ascii_glyph(ft, face, c, heights), "    ");
    }
    out += "};\n\n";
    out += "const Font_Info Font24 = {Font24_Table, 0, 17, 24};\n";
    return out;
}

// ---------------------------------------------------------------- GB2312

constexpr int CJK_SIZE = 24;
// The six characters share one scale, so that their strokes match: the
// largest of them spans this many pixels, which leaves a pixel of room to
// the next character and the next line.
constexpr double CJK_SPAN = 23;
constexpr double CJK_CENTRE = 11.5;
// At this size the regular face's strokes fall between one and two pixels;
// a tenth of a pixel more on each edge makes them two nearly everywhere
// without closing the small counters of 晶.
constexpr double CJK_EDGE_SHIFT = 0.1;

struct GbCode {
    unsigned char bytes[2];
};

const GbCode CJK_CODES[] = {
    {{0xC4, 0xFA}},  // nin, "you" (polite)
    {{0xBA, 0xC3}},  // hao, "good"
    {{0xE1, 0xB0}},  // lan, "mountain mist"
    {{0xD3, 0xEC}},  // yu, "islet"
    {{0xBE, 0xA7}},  // jing, "crystal"
    {{0xC6, 0xC1}},  // ping, "screen"
};

std::string convert(const GbCode &code, const char *to)
{
    iconv_t cd = iconv_open(to, "GB2312");
    if (cd == iconv_t(-1))
        throw std::runtime_error(std::string("no GB2312 to ") + to + " conversion");
    char in[3] = {char(code.bytes[0]), char(code.bytes[1]), 0};
    char out[16] = {};
    char *in_p = in;
    char *out_p = out;
    size_t in_left = 2;
    size_t out_left = sizeof out;
    const size_t done = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    iconv_close(cd);
    if (done == size_t(-1))
        throw std::runtime_error("not a GB2312 code");
    return std::string(out, sizeof out - out_left);
}

unsigned long code_point(const GbCode &code)
{
    const std::string utf32 = convert(code, "UTF-32BE");
    unsigned long value = 0;
    for (unsigned char byte : utf32)
        value = value << 8 | byte;
    return value;
}

std::string cjk_source(const FontSource &source)
{
    const Licence licence = read_licence(source.package);
    FreeType ft;
    FT_Face face = ft.open(source);

    FT_BBox all{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (const GbCode &code : CJK_CODES) {
        const FT_BBox box = outline_box(load_outline(face, code_point(code)));
        all.xMin = std::min(all.xMin, box.xMin);
        all.yMin = std::min(all.yMin, box.yMin);
        all.xMax = std::max(all.xMax, box.xMax);
        all.yMax = std::max(all.yMax, box.yMax);
    }
    const double scale = CJK_SPAN / double(std::max(all.xMax - all.xMin, all.yMax - all.yMin));
    const double centre_x = (all.xMin + all.xMax) / 2.0;
    const double centre_y = (all.yMin + all.yMax) / 2.0;

    std::string out = comment_block(
        "The 24 x 24 GB2312 font: six characters, each entry the two code bytes\n"
        "as they stand in a string and 24 rows of 3 bytes, the leftmost pixel in\n"
        "the most significant bit.\n\n" +
        source_notice(source, face, licence));
    out += "#include \"font24x24_cn.h\"\n\n";
    out += "const CN_Glyph CN_GB_24[CN_FONT24_GLYPHS] = {\n";
    char line[96];
    for (const GbCode &code : CJK_CODES) {
        OwnedOutline outline(ft.library(), load_outline(face, code_point(code)));
        outline.embolden(CJK_EDGE_SHIFT / scale);
        Placement placement{scale, CJK_CENTRE - centre_x * scale,
                            VerticalMap({{centre_y, CJK_CENTRE}}, -scale)};
        const Bitmap glyph =
            threshold(render_crisp(ft.library(), outline.get(), placement, CJK_SIZE, CJK_SIZE, true), INK_LEVEL);
        std::snprintf(line, sizeof line, "    // %s U+%04lX, GB2312 %02X %02X\n", convert(code, "UTF-8").c_str(),
                      code_point(code), code.bytes[0], code.bytes[1]);
        out += line;
        std::snprintf(line, sizeof line, "    {{0x%02X, 0x%02X},\n     {\n", code.bytes[0], code.bytes[1]);
        out += line;
        out += glyph_rows(glyph, "         ");
        out += "     }},\n";
    }
    out += "};\n\n";
    out += "const Font_Info CN_Font24 = {reinterpret_cast<const uint8_t *>(CN_GB_24), CN_FONT24_GLYPHS, 24, 24};\n";
    return out;
}

// ---------------------------------------------------------------- main

int usage()
{
    std::cerr << "usage: fontgen ascii|cjk OUTPUT.cpp [--font FILE] [--index N] [--package NAME]\n";
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "ascii") != 0 && std::strcmp(argv[1], "cjk") != 0))
        return usage();
    const bool ascii = std::strcmp(argv[1], "ascii") == 0;
    FontSource source = ascii ? ASCII_DEFAULT : CJK_DEFAULT;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--font")
            source.file = argv[i + 1];
        else if (option == "--index") {
            long index = 0;
            if (!parse_number(argv[i + 1], 0, 0xFFFF, index)) {
                std::cerr << "fontgen: --index takes a face number from 0 to 65535, not \"" << argv[i + 1] << "\"\n";
                return 2;
            }
            source.face_index = int(index);
        }
        else if (option == "--package")
            source.package = argv[i + 1];
        else
            return usage();
    }
    if ((argc - 3) % 2 != 0)
        return usage();
    try {
        write_file(argv[2], ascii ? ascii_source(source) : cjk_source(source));
    } catch (const std::exception &e) {
        std::cerr << "fontgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
