// The UTF-8 decoder: valid sequences of every length and edge, and every
// kind of invalid sequence, each maximal subpart one U+FFFD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/lcd_text.h"

namespace {

constexpr char32_t R = lcd_text::REPLACEMENT_CHARACTER;

struct Case {
    const char *label;
    std::string bytes;
    std::u32string code_points;
};

const std::vector<Case> CASES = {
    {"empty", "", U""},
    {"ASCII", "A\x7F", U"A\x7F"},
    {"NUL is a code point", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    {"two bytes, lowest and highest", "\xC2\x80\xDF\xBF", U"\x80\x7FF"},
    {"three bytes, lowest and highest", "\xE0\xA0\x80\xEF\xBF\xBF", U"\x800\xFFFF"},
    {"three bytes around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", U"\xD7FF\xE000"},
    {"four bytes, lowest and highest", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", U"\x10000\x10FFFF"},
    {"Gr\u00FC\u00DFe", "Gr\xC3\xBC\xC3\x9F" "e", U"Gr\u00FC\u00DFe"},
    {"Han", "\xE4\xBD\xA0\xE5\xA5\xBD", U"\u4F60\u597D"},
    {"lone continuation bytes", "\x80\xBF", {R, R}},
    {"C0 and C1 never start a sequence", "\xC0\xAF\xC1\xBF", {R, R, R, R}},
    {"overlong three-byte slash", "\xE0\x80\xAF", {R, R, R}},
    {"overlong four-byte form", "\xF0\x80\x80\xAF", {R, R, R, R}},
    {"surrogate D800", "\xED\xA0\x80", {R, R, R}},
    {"surrogate DFFF", "\xED\xBF\xBF", {R, R, R}},
    {"above U+10FFFF from F4", "\xF4\x90\x80\x80", {R, R, R, R}},
    {"F5 to FF never start a sequence", "\xF5\x80\xF8\xFE\xFF", {R, R, R, R, R}},
    {"truncated two-byte at the end", "a\xC3", {U'a', R}},
    {"truncated three-byte at the end", "\xE4\xBD", {R}},
    {"truncated four-byte at the end", "\xF0\x9F\x98", {R}},
    {"truncated sequence before ASCII", "\xE4\xBD" "A", {R, U'A'}},
    {"truncated sequence before a lead byte", "\xF0\x9F\xC3\xBC", {R, U'\u00FC'}},
    {"two truncated sequences", "\xE4\xF0\x9F", {R, R}},
    // The example of Unicode's chapter 3 (table 3-8).
    {"chapter 3 example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
};

TEST(TextUtf8, DecodesEveryCase)
{
    for (const Case &c : CASES)
        EXPECT_EQ(lcd_text::decode_utf8(c.bytes), c.code_points) << c.label;
}

TEST(TextUtf8, OffsetsNameEachCodePointsFirstByte)
{
    const lcd_text::Decoded decoded = lcd_text::decode_utf8_offsets("a\xC3\xBC\xE4\xBD\xA0\xF0\x9F\x98\x80\xE4\xBD");
    EXPECT_EQ(decoded.code_points, (std::u32string{U'a', 0xFC, 0x4F60, 0x1F600, R}));
    EXPECT_EQ(decoded.offsets, (std::vector<size_t>{0, 1, 3, 6, 10, 12}));
}

TEST(TextUtf8, ReadsNothingPastTheEnd)
{
    // A lead byte at the very end of a buffer that holds more: the view's
    // length bounds the read (AddressSanitizer would catch a read past a
    // heap buffer of exactly these bytes).
    const std::string bytes = "\xF0\x9F\x98\x80";
    for (size_t length = 1; length < bytes.size(); ++length) {
        std::vector<char> exact(bytes.begin(), bytes.begin() + static_cast<long>(length));
        EXPECT_EQ(lcd_text::decode_utf8(std::string_view(exact.data(), exact.size())), std::u32string{R})
            << length << " bytes";
    }
}

}  // namespace
