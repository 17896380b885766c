// Line breaks and alignment: exact lines and positions for a table of
// strings, widths and alignments, with DejaVu Sans at 20 px (Han
// characters, which it has not, are its missing glyph: the breaks
// between them are the same).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/lcd_text.h"
#include "text_fonts.h"

namespace {

// One line of a layout as the table writes it: its text without the spaces dropped at a break, and
// its place in pixels.
struct Expected_Line {
    std::string text;
    // Counted from the left edge of the box: for a line of 93 in a width of 100, right gives 100 -
    // 93 = 7 and centre gives half of that rounded down, 3.
    int x;
    int width;
};

struct Case {
    const char *label;
    std::string text;
    // The wrapping width in pixels. With 0 only new lines break the text, and the widest line sets
    // the box that the others are aligned in.
    int width;
    lcd_text::Align align;
    std::vector<Expected_Line> lines;
};

using lcd_text::Align;

// The numbers hold for DejaVu Sans at 20 px, hence the exact font check in the test. A line takes
// what fits: four Han characters of 12 px make 48 in a width of 50, a fifth would make 60. It
// takes one letter even where that is too wide, as the 20 px W in a width of 5, so that breaking
// moves on. A text that ends in a new line has an empty last line.
const std::vector<Case> CASES = {
    {"no width: one line", "two words", 0, Align::left, {{"two words", 0, 102}}},
    {"wrapped at spaces", "the quick brown fox jumps", 100, Align::left,
     {{"the quick", 0, 93}, {"brown fox", 0, 99}, {"jumps", 0, 61}}},
    {"centred", "the quick brown fox jumps", 100, Align::centre,
     {{"the quick", 3, 93}, {"brown fox", 0, 99}, {"jumps", 19, 61}}},
    {"right", "the quick brown fox jumps", 100, Align::right,
     {{"the quick", 7, 93}, {"brown fox", 1, 99}, {"jumps", 39, 61}}},
    {"spaces at a break are left out", "aa    bb", 30, Align::left, {{"aa", 0, 25}, {"bb", 0, 25}}},
    {"leading spaces stay", "  aa bb", 200, Align::left, {{"  aa bb", 0, 69}}},
    {"new lines, aligned in the widest line's box", "one\ntwo\n\nfour\n", 0, Align::right,
     {{"one", 3, 37}, {"two", 4, 36}, {"", 40, 0}, {"four", 0, 40}, {"", 40, 0}}},
    {"a word longer than the width", "abcdefghijklmnop", 60, Align::left,
     {{"abcd", 0, 49}, {"efghij", 0, 56}, {"klmn", 0, 49}, {"op", 0, 25}}},
    {"a long word after a short one", "ab abcdefghijklmnop", 60, Align::left,
     {{"ab", 0, 25}, {"abcd", 0, 49}, {"efghij", 0, 56}, {"klmn", 0, 49}, {"op", 0, 25}}},
    {"narrower than one letter", "WW", 5, Align::left, {{"W", 0, 20}, {"W", 0, 20}}},
    {"between Han characters", "\u4F60\u597D\u4E16\u754C\u4F60\u597D", 50, Align::left,
     {{"\u4F60\u597D\u4E16\u754C", 0, 48}, {"\u4F60\u597D", 0, 24}}},
    {"kana and Hangul", "\u3042\u3044\uAC00\uAC01", 30, Align::left,
     {{"\u3042\u3044", 0, 24}, {"\uAC00\uAC01", 0, 24}}},
    {"never before an ideographic full stop", "\u4F60\u597D\u3002\u4E16", 30, Align::left,
     {{"\u4F60", 0, 12}, {"\u597D\u3002", 0, 24}, {"\u4E16", 0, 12}}},
    {"never after an opening bracket", "\u4F60\u300C\u597D\u4E16", 30, Align::left,
     {{"\u4F60", 0, 12}, {"\u300C\u597D", 0, 24}, {"\u4E16", 0, 12}}},
    {"not between Han and Latin", "\u4F60ab", 30, Align::left,
     {{"\u4F60a", 0, 24}, {"b", 0, 13}}},
    {"a mark stays with its base", "e\u0301e\u0301e\u0301", 15, Align::left,
     {{"e\u0301", 0, 12}, {"e\u0301", 0, 12}, {"e\u0301", 0, 12}}},
};

TEST(TextLayout, MeasureIsTheLayoutsBox)
{
    SKIP_WITHOUT_FONTS(true, &DEJAVU_SANS);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS});
    lcd_text::Style style;
    style.size = 20;
    const lcd_text::Metrics one = lcd_text::measure(faces, "Hg", style);
    EXPECT_EQ(one.ascent, 19);
    EXPECT_EQ(one.descent, 5);
    EXPECT_EQ(one.height, 24);
    EXPECT_EQ(one.width, 28);
    const lcd_text::Metrics three = lcd_text::measure(faces, "Hg\n\nHg", style);
    // The empty middle line counts in full: two steps of a line height, then the 24 px of one
    // line's ascent and descent.
    EXPECT_EQ(three.height, 24 + 2 * lcd_text::lay_out(faces, "", style).line_height);
    style.width = 150;
    EXPECT_EQ(lcd_text::measure(faces, "Hg", style).width, 150) << "the box is the wrapping width";
}

TEST(TextLayout, LinesAndPositions)
{
    SKIP_WITHOUT_FONTS(true, &DEJAVU_SANS);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS});
    for (const Case &c : CASES) {
        lcd_text::Style style;
        style.size = 20;
        style.width = c.width;
        style.align = c.align;
        const lcd_text::Layout layout = lcd_text::lay_out(faces, c.text, style);
        ASSERT_TRUE(layout.result.ok()) << layout.result.reason();
        // All lines go into one string, so that a line too many or too few fails like a wrong
        // position, and the message shows the whole layout. Here begin and end are byte offsets
        // into the text.
        std::string got;
        for (const lcd_text::Line &line : layout.lines)
            got += "{\"" + c.text.substr(line.begin, line.end - line.begin) + "\", " + std::to_string(line.x) + ", " +
                   std::to_string(line.width) + "}, ";
        std::string want;
        for (const Expected_Line &line : c.lines)
            want += "{\"" + line.text + "\", " + std::to_string(line.x) + ", " + std::to_string(line.width) + "}, ";
        EXPECT_EQ(got, want) << c.label;
        // The first baseline lies the ascent below the top of the box, each later one a line
        // height further down.
        for (size_t i = 0; i < layout.lines.size(); ++i)
            EXPECT_EQ(layout.lines[i].baseline, layout.ascent + int(i) * layout.line_height) << c.label;
    }
}

}  // namespace
