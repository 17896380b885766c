// What no face of a chain has, and the Debian packages that bring it.
#include <algorithm>
#include <cstdio>

#include "text_internal.h"

namespace lcd_text {

namespace {

// Scripts and the Debian package of a font that has them (Debian 12's
// packages): WenQuanYi Micro Hei has the Han of GB2312 and beyond, kana,
// Hangul and the CJK marks; Noto's core fonts the other scripts here.
struct Script_package {
    char32_t first;
    char32_t last;
    const char *package;
};
constexpr const char *CJK_PACKAGE = "fonts-wqy-microhei";
constexpr const char *NOTO_PACKAGE = "fonts-noto-core";
constexpr Script_package SCRIPT_PACKAGES[] = {
    {0x0530, 0x058F, NOTO_PACKAGE},   // Armenian
    {0x0590, 0x05FF, NOTO_PACKAGE},   // Hebrew
    {0x0600, 0x06FF, NOTO_PACKAGE},   // Arabic
    {0x0900, 0x097F, NOTO_PACKAGE},   // Devanagari
    {0x0980, 0x09FF, NOTO_PACKAGE},   // Bengali
    {0x0B80, 0x0BFF, NOTO_PACKAGE},   // Tamil
    {0x0E00, 0x0E7F, NOTO_PACKAGE},   // Thai
    {0x10A0, 0x10FF, NOTO_PACKAGE},   // Georgian
    {0x1100, 0x11FF, CJK_PACKAGE},    // Hangul jamo
    {0x1200, 0x137F, NOTO_PACKAGE},   // Ethiopic
    {0x2E80, 0x2FDF, CJK_PACKAGE},    // CJK radicals
    {0x3000, 0x303F, CJK_PACKAGE},    // CJK symbols and punctuation
    {0x3040, 0x30FF, CJK_PACKAGE},    // Hiragana, Katakana
    {0x3100, 0x312F, CJK_PACKAGE},    // Bopomofo
    {0x3130, 0x318F, CJK_PACKAGE},    // Hangul compatibility jamo
    {0x3400, 0x4DBF, CJK_PACKAGE},    // CJK extension A
    {0x4E00, 0x9FFF, CJK_PACKAGE},    // CJK unified ideographs
    {0xAC00, 0xD7AF, CJK_PACKAGE},    // Hangul syllables
    {0xF900, 0xFAFF, CJK_PACKAGE},    // CJK compatibility ideographs
    {0xFF00, 0xFFEF, CJK_PACKAGE},    // halfwidth and fullwidth forms
};

constexpr size_t NAMED_AT_MOST = 5;

bool drawn_as_something(char32_t c)
{
    return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !default_ignorable(c);
}

bool some_face_has(const Faces &faces, char32_t c)
{
    return std::any_of(faces.faces().begin(), faces.faces().end(),
                       [c](const std::shared_ptr<Face> &face) { return face->has(c); });
}

std::string code_point_name(char32_t c)
{
    char name[16];
    snprintf(name, sizeof name, "U+%04X", unsigned(c));
    return name;
}

std::string listed(const std::vector<std::string> &names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

}  // namespace

std::vector<char32_t> missing_characters(const Faces &faces, std::string_view text)
{
    std::vector<char32_t> missing;
    for (const char32_t c : decode_utf8(text))
        if (drawn_as_something(c) && std::find(missing.begin(), missing.end(), c) == missing.end() &&
            !some_face_has(faces, c))
            missing.push_back(c);
    return missing;
}

const char *package_for(char32_t code_point)
{
    for (const Script_package &script : SCRIPT_PACKAGES)
        if (code_point >= script.first && code_point <= script.last)
            return script.package;
    return nullptr;
}

std::string missing_line(const Faces &faces, std::string_view text)
{
    const std::vector<char32_t> missing = missing_characters(faces, text);
    if (missing.empty())
        return "";
    std::string line = "no font of the chain has";
    for (size_t i = 0; i < std::min(missing.size(), NAMED_AT_MOST); ++i)
        line += " " + code_point_name(missing[i]);
    if (missing.size() > NAMED_AT_MOST)
        line += " and " + std::to_string(missing.size() - NAMED_AT_MOST) + " more";
    std::vector<std::string> packages;
    bool unknown = false;
    for (const char32_t c : missing) {
        const char *package = package_for(c);
        if (package == nullptr)
            unknown = true;
        else if (std::find(packages.begin(), packages.end(), package) == packages.end())
            packages.push_back(package);
    }
    if (packages.empty())
        return line + ": no installed font has them";
    const std::string them = unknown ? " some" : " them";
    line += packages.size() == 1 ? ": the Debian package " + packages[0] + " brings" + them
                                 : ": the Debian packages " + listed(packages) + " bring" + them;
    return unknown ? line + "; no installed font has the others" : line;
}

}  // namespace lcd_text
