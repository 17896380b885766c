// Glyphs as the library renders and caches them: FreeType's own coverage,
// placed on the canvas in each rotation, and a cache that keeps to its
// bound.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <vector>

#include "lcd_gui.h"
#include "text/lcd_text.h"
#include "text_fonts.h"

namespace {

// FreeType on its own: a library and a face of the test's.
class Reference {
public:
    explicit Reference(const Font_File &font)
    {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, font.path, font.index, &face_), 0);
    }
    ~Reference()
    {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    uint32_t glyph(char32_t c) const { return FT_Get_Char_Index(face_, c); }

    // The glyph loaded for light hinting and rendered in 8-bit coverage.
    lcd_text::Coverage rendered(int size, uint32_t glyph) const
    {
        lcd_text::Coverage coverage;
        EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)), 0);
        EXPECT_EQ(FT_Load_Glyph(face_, glyph, FT_LOAD_TARGET_LIGHT), 0);
        EXPECT_EQ(FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap &bitmap = face_->glyph->bitmap;
        coverage.width = static_cast<int>(bitmap.width);
        coverage.rows = static_cast<int>(bitmap.rows);
        coverage.left = face_->glyph->bitmap_left;
        coverage.top = face_->glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            coverage.pixels.insert(coverage.pixels.end(), bitmap.buffer + static_cast<long>(row) * bitmap.pitch,
                                   bitmap.buffer + static_cast<long>(row) * bitmap.pitch + bitmap.width);
        return coverage;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

void expect_same(const lcd_text::Coverage &actual, const lcd_text::Coverage &expected, const std::string &label)
{
    EXPECT_EQ(actual.width, expected.width) << label;
    EXPECT_EQ(actual.rows, expected.rows) << label;
    EXPECT_EQ(actual.left, expected.left) << label;
    EXPECT_EQ(actual.top, expected.top) << label;
    EXPECT_EQ(actual.pixels, expected.pixels) << label;
}

TEST(TextGlyphs, CoverageIsFreeTypesOwnAt8_24And96)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS});
    const Reference reference(DEJAVU_SANS);
    for (const char32_t c : {U'g', U'@', U'\u00DF'})
        for (const int size : {8, 24, 96}) {
            const uint32_t glyph = reference.glyph(c);
            const std::string label = "U+" + std::to_string(uint32_t(c)) + " at " + std::to_string(size);
            const lcd_text::Coverage expected = reference.rendered(size, glyph);
            ASSERT_GT(expected.pixels.size(), 0u) << label;
            expect_same(lcd_text::glyph_coverage(faces, 0, size, glyph), expected, label);
            // Again, from the cache.
            expect_same(lcd_text::glyph_coverage(faces, 0, size, glyph), expected, label + ", cached");
        }
}

// One glyph drawn in each rotation: every canvas pixel is the blend of its
// coverage over the grey canvas, at the pen on the baseline, whatever the
// rotation does with the frame buffer.
TEST(TextGlyphs, DrawnPixelsAreTheCoverageBlendedInEveryRotation)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS});
    const Reference reference(DEJAVU_SANS);
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    constexpr uint16_t CANVAS = 0x8410, TEXT = 0x001F;
    lcd_text::Style style;
    style.size = 40;
    style.colour = TEXT;
    const lcd_text::Coverage glyph = reference.rendered(style.size, reference.glyph(U'&'));
    const int x = 30, y = 50;
    for (uint16_t rotate = 0; rotate < 4; ++rotate) {
        Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, rotate, 0);
        Gui_Clear(CANVAS);
        const lcd_text::Layout layout = lcd_text::lay_out(faces, "&", style);
        ASSERT_TRUE(lcd_text::draw(Image_surface(), faces, "&", x, y, style).ok());
        const int left = x + glyph.left, top = y + layout.ascent - glyph.top;
        size_t differing = 0;
        for (int cy = 0; cy < Image.height; ++cy)
            for (int cx = 0; cx < Image.width; ++cx) {
                const int gx = cx - left, gy = cy - top;
                const bool inside = gx >= 0 && gx < glyph.width && gy >= 0 && gy < glyph.rows;
                const uint8_t coverage = inside ? glyph.pixels[size_t(gy) * glyph.width + gx] : 0;
                const Gui_Native native = Gui_native_point(uint16_t(cx), uint16_t(cy));
                const uint16_t entry = frame[size_t(native.y) * NATIVE_WIDTH + native.x];
                if (entry != Gui_buffer_entry(lcd_text::blend(CANVAS, TEXT, coverage)))
                    ++differing;
            }
        EXPECT_EQ(differing, 0u) << "rotation " << rotate;
    }
}

// 3,000 Han characters at 24 px are some 1.7 MB of glyphs: the cache
// drops the oldest and its count never passes the bound.
TEST(TextGlyphs, CacheKeepsToItsBoundThrough3000HanCharacters)
{
    SKIP_WITHOUT_FONTS(false, &NOTO_SANS_CJK);
    const lcd_text::Faces faces = faces_of({&NOTO_SANS_CJK});
    std::vector<uint16_t> frame(FRAME_ENTRIES);
    Image_Init(frame.data(), NATIVE_WIDTH, NATIVE_HEIGHT, 0, 0);
    lcd_text::clear_cache();
    lcd_text::set_cache_limit(lcd_text::DEFAULT_CACHE_BYTES);
    lcd_text::Style style;
    style.size = 24;
    size_t most = 0;
    for (char32_t c = 0x4E00; c < 0x4E00 + 3000; ++c) {
        const char utf8[4] = {char(0xE0 | c >> 12), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F)), 0};
        ASSERT_TRUE(lcd_text::draw(Image_surface(), faces, utf8, 0, 0, style).ok());
        ASSERT_LE(lcd_text::cache_bytes(), lcd_text::DEFAULT_CACHE_BYTES) << "after U+" << std::hex << c;
        most = std::max(most, lcd_text::cache_bytes());
    }
    EXPECT_LT(lcd_text::cache_glyphs(), 3000u);
    EXPECT_GT(most, lcd_text::DEFAULT_CACHE_BYTES * 9 / 10);  // it was full, not merely small

    // A lower bound drops glyphs at once; the most recent stay.
    lcd_text::set_cache_limit(64 * 1024);
    EXPECT_LE(lcd_text::cache_bytes(), 64u * 1024);
    EXPECT_GT(lcd_text::cache_glyphs(), 0u);
    lcd_text::set_cache_limit(lcd_text::DEFAULT_CACHE_BYTES);
}

TEST(TextGlyphs, LeastRecentlyUsedGoesFirst)
{
    SKIP_WITHOUT_FONTS(false, &DEJAVU_SANS);
    const lcd_text::Faces faces = faces_of({&DEJAVU_SANS});
    const Reference reference(DEJAVU_SANS);
    lcd_text::clear_cache();
    const uint32_t a = reference.glyph(U'A'), b = reference.glyph(U'B'), c = reference.glyph(U'C');
    lcd_text::glyph_coverage(faces, 0, 100, a);
    const size_t one = lcd_text::cache_bytes();
    lcd_text::glyph_coverage(faces, 0, 100, b);
    // Room for A, B and little more: C pushes out one of them.
    lcd_text::set_cache_limit(lcd_text::cache_bytes() + one / 2);
    lcd_text::glyph_coverage(faces, 0, 100, a);  // A is now the most recent
    lcd_text::glyph_coverage(faces, 0, 100, c);  // B goes
    EXPECT_EQ(lcd_text::cache_glyphs(), 2u);
    const size_t renders = lcd_text::cache_renders();
    lcd_text::glyph_coverage(faces, 0, 100, a);
    lcd_text::glyph_coverage(faces, 0, 100, c);
    EXPECT_EQ(lcd_text::cache_renders(), renders) << "A and C were kept";
    lcd_text::glyph_coverage(faces, 0, 100, b);
    EXPECT_EQ(lcd_text::cache_renders(), renders + 1) << "B was dropped";
    EXPECT_EQ(lcd_text::cache_glyphs(), 2u);
    lcd_text::set_cache_limit(lcd_text::DEFAULT_CACHE_BYTES);
}

}  // namespace
