// Shaping and faces: kerning, a combining mark over its base, a fallback
// chain, the missing glyph, and the refusals of fonts and sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "lcd_gui.h"
#include "text/lcd_text.h"
#include "support/scratch.h"
#include "text_box_font.h"
#include "text_fonts.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// A white canvas of the panel's own orientation (240 x 320) to draw on.
class TextCanvas : public ::testing::Test {
protected:
    // With rotation 0 the canvas and the frame buffer have the same coordinates, which lets the
    // tests index the frame by x and y directly.
    void SetUp() override { Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 0, 0); }

    // The pixels that `text` darkens, drawn alone at (x, y).
    Pixels inked(const lcd_text::Faces &faces, const std::string &text, const lcd_text::Style &style, int x = 20,
                 int y = 20)
    {
        // Wipes what an earlier call drew, so that the set holds this text alone and two calls can
        // be compared.
        Gui_Clear(WHITE);
        const lcd_text::Result drawn = lcd_text::draw(Image_surface(), faces, text, x, y, style);
        // An EXPECT, since gtest's ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(drawn.ok()) << drawn.reason();
        Pixels pixels;
        for (int py = 0; py < NATIVE_HEIGHT; ++py)
            for (int px = 0; px < NATIVE_WIDTH; ++px)
                if (frame[size_t(py) * NATIVE_WIDTH + px] != Gui_buffer_entry(WHITE))
                    pixels.insert({px, py});
        return pixels;
    }

    // The canvas draws into this storage after SetUp, so a test must not resize it. The count
    // stands in parentheses because braces would take it as an element.
    std::vector<uint16_t> frame = std::vector<uint16_t>(FRAME_ENTRIES);
};

// The smallest y, which is the topmost row on the canvas, since y grows downwards. An empty set
// gives 1 << 30, a row below any real pixel.
int lowest_row(const Pixels &pixels)
{
    int lowest = 1 << 30;
    for (const auto &p : pixels)
        lowest = std::min(lowest, p.second);
    return lowest;
}

lcd_text::Style sized(int size)
{
    lcd_text::Style style;
    style.size = size;
    return style;
}

// Compares whole widths: without kerning AV would be as wide as A and V together. It must be at
// least 2 px narrower, so a difference of a single pixel does not pass as kerning.
TEST_F(TextCanvas, KernedPairIsNarrowerThanItsGlyphs)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS});
    const lcd_text::Style style = sized(48);
    const int a = lcd_text::measure(faces, "A", style).width, v = lcd_text::measure(faces, "V", style).width;
    const int av = lcd_text::measure(faces, "AV", style).width;
    EXPECT_LT(av, a + v - 1) << "A " << a << ", V " << v << ", AV " << av;
}

// The mark, U+0301 after the e, must add no width, leave the pixels of the e as they were and put
// its own above them.
TEST_F(TextCanvas, CombiningMarkIsDrawnOverItsBase)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS});
    const lcd_text::Style style = sized(48);
    const Pixels e = inked(faces, "e", style);
    const Pixels accented = inked(faces, "e\xCC\x81", style);
    EXPECT_EQ(lcd_text::measure(faces, "e\xCC\x81", style).width, lcd_text::measure(faces, "e", style).width);
    // Everything of the e, and an accent above it within its columns.
    EXPECT_TRUE(std::includes(accented.begin(), accented.end(), e.begin(), e.end()));
    // Rows above this one can only be the accent's. Were the e drawn empty, the range below would
    // stay reversed (left 1 << 30, right -1) and each accent pixel would fail it.
    const int top_of_e = lowest_row(e);
    int left = 1 << 30, right = -1;
    for (const auto &p : e) {
        left = std::min(left, p.first);
        right = std::max(right, p.first);
    }
    size_t above = 0;
    for (const auto &p : accented)
        if (p.second < top_of_e) {
            ++above;
            EXPECT_TRUE(p.first >= left && p.first <= right) << "accent pixel at x " << p.first;
        }
    // Enough pixels for a real accent at 48 px; a stray dot or two is not one.
    EXPECT_GT(above, 20u);
}

TEST_F(TextCanvas, FallbackChainDrawsHanFromTheSecondFace)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS, &NOTO_SANS_CJK);
    const lcd_text::Faces chain = faces_of({&DEJAVU_SANS, &NOTO_SANS_CJK});
    const lcd_text::Faces noto = faces_of({&NOTO_SANS_CJK});
    const lcd_text::Faces dejavu = faces_of({&DEJAVU_SANS});
    const lcd_text::Style style = sized(32);
    // Noto's ascent is the larger, so the two chains put the Han
    // character on the same baseline.
    ASSERT_EQ(lcd_text::measure(chain, "\xE4\xBD\xA0", style).ascent,
              lcd_text::measure(noto, "\xE4\xBD\xA0", style).ascent);
    // Equal pixels show that the glyphs and their positions are the second face's. The comparison
    // with DejaVu Sans alone shows that they are not the first face's missing glyphs.
    const Pixels from_chain = inked(chain, "\xE4\xBD\xA0\xE5\xA5\xBD", style);
    EXPECT_EQ(from_chain, inked(noto, "\xE4\xBD\xA0\xE5\xA5\xBD", style));
    EXPECT_NE(from_chain, inked(dejavu, "\xE4\xBD\xA0\xE5\xA5\xBD", style));
    // Latin stays with the first face.
    const int latin = lcd_text::measure(chain, "Hamburg", style).width;
    EXPECT_EQ(latin, lcd_text::measure(dejavu, "Hamburg", style).width);
    // Without this difference the equality above would not tell which face drew the Latin.
    EXPECT_NE(latin, lcd_text::measure(noto, "Hamburg", style).width);
}

// Builds the expected picture from the coverage of glyph 0 in face 0 and compares it pixel by
// pixel with what draw leaves on the canvas.
TEST_F(TextCanvas, MissingGlyphIsTheFirstFacesGlyphZero)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS});
    const lcd_text::Style style = sized(30);
    const Pixels missing = inked(faces, "\xF4\x8F\xBF\xBD", style);  // U+10FFFD, private use
    ASSERT_FALSE(missing.empty()) << "never skipped silently";
    const lcd_text::Coverage notdef = lcd_text::glyph_coverage(faces, 0, style.size, 0);
    const int ascent = lcd_text::measure(faces, "", style).ascent;
    // The text is drawn at (20, 20), so the baseline is at 20 + ascent and the glyph starts `top`
    // rows above it. Coverage too faint to change white is left out, as inked does not see it
    // either.
    Pixels expected;
    for (int y = 0; y < notdef.rows; ++y)
        for (int x = 0; x < notdef.width; ++x)
            if (lcd_text::blend(WHITE, BLACK, notdef.pixels[size_t(y) * notdef.width + x]) != WHITE)
                expected.insert({20 + notdef.left + x, 20 + ascent - notdef.top + y});
    EXPECT_EQ(missing, expected);
    // A missing base and its mark (which the face has) are one cluster,
    // drawn as the one missing glyph.
    EXPECT_EQ(inked(faces, "\xF4\x8F\xBF\xBD\xCC\x81", style), missing);
}

// A face whose glyph 0 has no outline: the missing glyph is the library's
// box, a 1-pixel outline one pixel inside the advance of `0`, from the
// baseline to the top of `0`.
TEST_F(TextCanvas, MissingGlyphWithoutAnOutlineIsABox)
{
    const std::string path = scratch_folder() + "/box.pfa";
    FILE *file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs(box_font::pfa().c_str(), file);
    // Closed before the face is added: until then part of the font may still be in the stream's
    // buffer and not in the file.
    fclose(file);
    lcd_text::Faces faces;
    const lcd_text::Result added = faces.add_file(path);
    ASSERT_TRUE(added.ok()) << added.reason();
    EXPECT_EQ(faces.describe(0), "Test Box (box.pfa)");
    const lcd_text::Style style = sized(20);  // the advance of 0: 12 px; its height 14 px
    const char *const missing = "\xE4\xBD\xA0";
    EXPECT_EQ(lcd_text::measure(faces, missing, style).width, 12);
    const int ascent = lcd_text::measure(faces, missing, style).ascent;
    // Ten columns, the advance of 12 less one pixel on each side, and 14 rows. The columns run
    // from 21 to 30, and the last row is the one just above the baseline.
    Pixels box;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 10; ++x)
            if (y == 0 || y == 13 || x == 0 || x == 9)
                box.insert({20 + 1 + x, 20 + ascent - 14 + y});
    EXPECT_EQ(inked(faces, missing, style), box);
    // Two of them side by side, an advance apart.
    Pixels two = box;
    // Walks `box` and fills its copy. Inserting into the set being walked would add pixels further
    // on, which would be shifted in their turn without end.
    for (const auto &p : box)
        two.insert({p.first + 12, p.second});
    EXPECT_EQ(inked(faces, "\xE4\xBD\xA0\xE5\xA5\xBD", style), two);
}

// Each refusal is checked by its full message, and the frame is compared once after all of them.
TEST_F(TextCanvas, RefusalsNameWhatWasRefusedAndDrawNothing)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS});
    Gui_Clear(WHITE);
    const std::vector<uint16_t> before = frame;
    // 5 and 201 lie just outside the range; the two draws at the end take its limits, 6 and 200,
    // which are allowed.
    for (const int size : {5, 201, 0, -3}) {
        const lcd_text::Result drawn = lcd_text::draw(Image_surface(), faces, "x", 10, 10, sized(size));
        EXPECT_FALSE(drawn.ok());
        EXPECT_EQ(drawn.reason(), "text size " + std::to_string(size) + " px is out of range (6 to 200)");
    }
    EXPECT_EQ(lcd_text::draw(Image_surface(), lcd_text::Faces(), "x", 10, 10, sized(20)).reason(), "no font to draw the text with");
    EXPECT_EQ(lcd_text::draw(Image_surface(), faces, std::string(lcd_text::MAX_TEXT_BYTES + 1, 'x'), 10, 10, sized(20)).reason(),
              "text of 1048577 bytes is longer than 1048576");
    // Must come before the two draws below, which are accepted and may change the frame.
    EXPECT_EQ(frame, before);
    EXPECT_TRUE(lcd_text::draw(Image_surface(), faces, "x", 10, 10, sized(6)).ok());
    EXPECT_TRUE(lcd_text::draw(Image_surface(), faces, "x", 10, 10, sized(200)).ok());
}

// Positions within 5 of the limits of int, where adding the size of the box would overflow, and
// one plainly off the canvas. By the 20 px of a W at size 20, WWW at 200 is some 600 px wide, so
// from -2000 it ends well before column 0.
TEST_F(TextCanvas, BoxesFarOffTheCanvasDrawNothing)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS});
    lcd_text::Style style = sized(200);
    // A background fills the box, so a box wrongly placed on the canvas shows even where no letter
    // falls.
    style.background = RED;
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{
             {INT_MAX - 5, 0}, {INT_MIN + 5, 0}, {0, INT_MAX - 5}, {0, INT_MIN + 5}, {-2000, -2000}})
        EXPECT_TRUE(inked(faces, "WWW\nWWW", style, x, y).empty()) << x << ", " << y;
}

// The refusals come first, on one chain that must still be empty after them; the names that are
// found then fill it in order, which gives the indices used at the end.
TEST(TextFaces, FontsThatCannotBeOpenedOrFound)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    lcd_text::Faces faces;
    EXPECT_EQ(faces.add_file("/no/such/font.ttf").reason(),
              "font file \"/no/such/font.ttf\" cannot be opened: No such file or directory");
    EXPECT_EQ(faces.add("/no/such/font.ttf").reason(),
              "font file \"/no/such/font.ttf\" cannot be opened: No such file or directory");
    // This file exists and can be read, so the refusal comes from its content and not from opening
    // it.
    EXPECT_EQ(faces.add_file(LCD_SOURCE_DIR "/README.md").reason(),
              "font file \"" LCD_SOURCE_DIR "/README.md\" cannot be opened: unknown file format");
    EXPECT_EQ(faces.add_file(DEJAVU_SANS.path, 3).reason(),
              std::string("font file \"") + DEJAVU_SANS.path + "\" has no face 3 (it has 1)");
    // Only the start and the end of the message are compared, because the font that fontconfig
    // offers instead depends on the machine. rfind with position 0 tests for a prefix.
    const lcd_text::Result unknown = faces.add("Quite Unheard Of Sans");
    EXPECT_EQ(unknown.reason().rfind("font \"Quite Unheard Of Sans\" not found: fontconfig offers \"", 0), 0u)
        << unknown.reason();
    EXPECT_NE(unknown.reason().find(" instead of \"Quite Unheard Of Sans\""), std::string::npos) << unknown.reason();
    EXPECT_TRUE(faces.empty());

    EXPECT_TRUE(faces.add("DejaVu Sans").ok());
    EXPECT_TRUE(faces.add("dejavusans:bold").ok()) << "families compared without case and blanks";
    EXPECT_TRUE(faces.add("sans-serif").ok()) << "a generic family takes what fontconfig gives";
    EXPECT_TRUE(faces.add(std::string(DEJAVU_SANS.path) + ":0").ok());
    // Stops the test here if an add failed, since the indices below would then name other faces or
    // none. Face 2 is not described: what sans-serif gives differs between machines.
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_EQ(faces.describe(0), "DejaVu Sans (DejaVuSans.ttf)");
    EXPECT_EQ(faces.describe(1), "DejaVu Sans (DejaVuSans-Bold.ttf)");
}

// Reaches the same face in two ways, by path with its index after a colon and by family name,
// where the index has to come from fontconfig. The description shows the index 2, while a face 0
// is described by its file name alone.
TEST(TextFaces, CollectionFaceByIndex)
{
    SKIP_WITHOUT_FONTS(false, &NOTO_SANS_CJK);
    lcd_text::Faces faces;
    ASSERT_TRUE(faces.add(std::string(NOTO_SANS_CJK.path) + ":2").ok());
    ASSERT_TRUE(faces.add("Noto Sans CJK SC").ok());
    EXPECT_EQ(faces.describe(0), "Noto Sans CJK SC (NotoSansCJK-Regular.ttc:2)");
    EXPECT_EQ(faces.describe(1), "Noto Sans CJK SC (NotoSansCJK-Regular.ttc:2)");
}

}  // namespace
