// A Type 1 font written here for the one case no installed font shows: a
// .notdef (glyph 0) without an outline, which the library replaces with a
// box of its own. Its `0` and `A` are a 500 x 700 rectangle on an advance
// of 600 (font units of 1/1000 em); .notdef advances 500 and draws nothing.
#ifndef TESTS_TEXT_BOX_FONT_H
#define TESTS_TEXT_BOX_FONT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace box_font {

using Bytes = std::vector<uint8_t>;

// Type 1's encryption: eexec (key 55665) for the private part, 4330 for
// each charstring, both after four bytes that only seed it.
inline Bytes encrypted(const Bytes &plain, uint16_t key)
{
    Bytes out;
    for (const uint8_t p : plain) {
        const uint8_t c = static_cast<uint8_t>(p ^ (key >> 8));
        key = static_cast<uint16_t>((c + key) * 52845u + 22719u);
        out.push_back(c);
    }
    return out;
}

inline void number(Bytes &out, int v)
{
    if (v >= -107 && v <= 107) {
        out.push_back(static_cast<uint8_t>(v + 139));
    } else if (v >= 108 && v <= 1131) {
        out.push_back(static_cast<uint8_t>(((v - 108) >> 8) + 247));
        out.push_back(static_cast<uint8_t>((v - 108) & 0xFF));
    } else {
        out.push_back(static_cast<uint8_t>(((-v - 108) >> 8) + 251));
        out.push_back(static_cast<uint8_t>((-v - 108) & 0xFF));
    }
}

enum : uint8_t { RLINETO = 5, HLINETO = 6, VLINETO = 7, CLOSEPATH = 9, HSBW = 13, ENDCHAR = 14, RMOVETO = 21 };

inline Bytes charstring(int advance, bool rectangle)
{
    Bytes plain = {0, 0, 0, 0};  // lenIV 4
    number(plain, 50);
    number(plain, advance);
    plain.push_back(HSBW);
    if (rectangle) {
        number(plain, 0);
        number(plain, 0);
        plain.push_back(RMOVETO);
        number(plain, 500);
        plain.push_back(HLINETO);
        number(plain, 700);
        plain.push_back(VLINETO);
        number(plain, -500);
        plain.push_back(HLINETO);
        plain.push_back(CLOSEPATH);
    }
    plain.push_back(ENDCHAR);
    return encrypted(plain, 4330);
}

inline void append(Bytes &out, const std::string &text) { out.insert(out.end(), text.begin(), text.end()); }

inline void glyph(Bytes &out, const std::string &name, int advance, bool rectangle)
{
    const Bytes strokes = charstring(advance, rectangle);
    append(out, "/" + name + " " + std::to_string(strokes.size()) + " RD ");
    out.insert(out.end(), strokes.begin(), strokes.end());
    append(out, " ND\n");
}

// The font as a PFA file's text.
inline std::string pfa()
{
    Bytes secret = {0x11, 0x22, 0x33, 0x44};
    append(secret,
           "dup /Private 8 dict dup begin\n"
           "/RD{string currentfile exch readstring pop}executeonly def\n"
           "/ND{noaccess def}executeonly def\n"
           "/NP{noaccess put}executeonly def\n"
           "/MinFeature{16 16}def\n/password 5839 def\n/lenIV 4 def\n/BlueValues [] def\n"
           "2 index /CharStrings 3 dict dup begin\n");
    glyph(secret, ".notdef", 500, false);
    glyph(secret, "zero", 600, true);
    glyph(secret, "A", 600, true);
    append(secret, "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
                   "mark currentfile closefile\n");
    std::string text =
        "%!PS-AdobeFont-1.0: TestBox 001.000\n"
        "11 dict begin\n"
        "/FontInfo 2 dict dup begin /FamilyName (Test Box) readonly def end readonly def\n"
        "/FontName /TestBox def\n"
        "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for dup 48 /zero put dup 65 /A put "
        "readonly def\n"
        "/PaintType 0 def\n/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
        "/FontBBox {0 0 600 700} readonly def\n"
        "currentdict end\ncurrentfile eexec\n";
    const Bytes hidden = encrypted(secret, 55665);
    char hex[3];
    for (size_t i = 0; i < hidden.size(); ++i) {
        snprintf(hex, sizeof hex, "%02x", hidden[i]);
        text += hex;
        if (i % 32 == 31)
            text += "\n";
    }
    text += "\n";
    for (int line = 0; line < 8; ++line)
        text += std::string(64, '0') + "\n";
    return text + "cleartomark\n";
}

}  // namespace box_font

#endif
