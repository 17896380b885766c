// Rendered glyphs, cached by face, size and glyph index under a bound on
// their bytes, the least recently used dropped first.
#include <list>
#include <unordered_map>

#include "text_internal.h"

namespace lcd_text {

namespace {

struct Key {
    uint64_t face;
    int size;
    uint32_t glyph;
    bool operator==(const Key &other) const
    {
        return face == other.face && size == other.size && glyph == other.glyph;
    }
};

struct Key_Hash {
    size_t operator()(const Key &key) const
    {
        uint64_t h = key.face * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(uint32_t(key.size)) << 32 | key.glyph) + 0x7F4A7C15ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

// What an entry costs beyond its pixels: the coverage record, the key and
// the nodes of the list and the index, counted so that a cache of tiny
// glyphs keeps to its bound too.
constexpr size_t ENTRY_OVERHEAD = sizeof(Key) + sizeof(Coverage) + 8 * sizeof(void *);

size_t cost_of(const Coverage &coverage) { return coverage.pixels.size() + ENTRY_OVERHEAD; }

class Glyph_Cache {
public:
    const Coverage *find(const Key &key)
    {
        const auto found = index_.find(key);
        if (found == index_.end())
            return nullptr;
        entries_.splice(entries_.begin(), entries_, found->second);
        return &found->second->second;
    }

    // Keeps `coverage` when it fits under the limit at all, else holds it
    // outside the count until the next glyph.
    const Coverage &insert(const Key &key, Coverage coverage)
    {
        ++renders_;
        const size_t cost = cost_of(coverage);
        if (cost > limit_) {
            oversized_ = std::move(coverage);
            return oversized_;
        }
        while (bytes_ + cost > limit_)
            drop_last();
        entries_.emplace_front(key, std::move(coverage));
        index_[key] = entries_.begin();
        bytes_ += cost;
        return entries_.front().second;
    }

    void set_limit(size_t limit)
    {
        limit_ = limit;
        while (bytes_ > limit_)
            drop_last();
    }

    void forget(uint64_t face)
    {
        for (auto entry = entries_.begin(); entry != entries_.end();) {
            const auto here = entry++;
            if (here->first.face == face)
                drop(here);
        }
    }

    void clear()
    {
        entries_.clear();
        index_.clear();
        bytes_ = 0;
    }

    size_t limit() const { return limit_; }
    size_t bytes() const { return bytes_; }
    size_t glyphs() const { return entries_.size(); }
    size_t renders() const { return renders_; }

private:
    using Entries = std::list<std::pair<Key, Coverage>>;

    void drop(Entries::iterator entry)
    {
        bytes_ -= cost_of(entry->second);
        index_.erase(entry->first);
        entries_.erase(entry);
    }
    void drop_last() { drop(std::prev(entries_.end())); }

    Entries entries_;  // most recently used first
    std::unordered_map<Key, Entries::iterator, Key_Hash> index_;
    size_t bytes_ = 0;
    size_t limit_ = DEFAULT_CACHE_BYTES;
    size_t renders_ = 0;
    Coverage oversized_;
};

Glyph_Cache &cache()
{
    static Glyph_Cache *one = new Glyph_Cache;  // faces in static objects may still go after main
    return *one;
}

// FreeType's bitmap as 8-bit coverage rows: grey copied, 1-bit (a font's
// own bitmap strike) spread to 0 and 255.
Coverage coverage_of(const FT_GlyphSlot slot)
{
    const FT_Bitmap &bitmap = slot->bitmap;
    Coverage coverage;
    coverage.width = static_cast<int>(bitmap.width);
    coverage.rows = static_cast<int>(bitmap.rows);
    coverage.left = slot->bitmap_left;
    coverage.top = slot->bitmap_top;
    coverage.pixels.resize(size_t(bitmap.width) * bitmap.rows);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char *in = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        uint8_t *out = coverage.pixels.data() + size_t(row) * bitmap.width;
        for (unsigned column = 0; column < bitmap.width; ++column)
            out[column] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                              ? ((in[column / 8] >> (7 - column % 8)) & 1 ? 255 : 0)
                              : in[column];
    }
    return coverage;
}

Coverage render(Face &face, int size, uint32_t glyph)
{
    face.use_size(size);
    FT_GlyphSlot slot = face.ft()->glyph;
    if (FT_Load_Glyph(face.ft(), glyph, LOAD_FLAGS) != 0 || FT_Render_Glyph(slot, RENDER_MODE) != 0)
        return {};
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return {};  // colour bitmaps and LCD modes are not drawn
    return coverage_of(slot);
}

// The box of a missing glyph: a 1-pixel outline as wide as the advance of
// `0` less a pixel each side, from the baseline to the top of `0`.
Coverage box(Face &face, int size)
{
    face.use_size(size);
    FT_Face ft = face.ft();
    long advance = size * 64 / 2;
    int top = size * 7 / 10;
    const FT_UInt zero = FT_Get_Char_Index(ft, '0');
    if (zero != 0 && FT_Load_Glyph(ft, zero, LOAD_FLAGS) == 0) {
        advance = ft->glyph->advance.x;
        if (ft->glyph->metrics.horiBearingY > 0)
            top = round_26_6(ft->glyph->metrics.horiBearingY);
    }
    Coverage coverage;
    coverage.width = std::max(round_26_6(advance) - 2, 2);
    coverage.rows = std::max(top, 2);
    coverage.left = 1;
    coverage.top = coverage.rows;
    coverage.pixels.assign(size_t(coverage.width) * coverage.rows, 0);
    for (int y = 0; y < coverage.rows; ++y)
        for (int x = 0; x < coverage.width; ++x)
            if (y == 0 || y == coverage.rows - 1 || x == 0 || x == coverage.width - 1)
                coverage.pixels[size_t(y) * coverage.width + x] = 255;
    return coverage;
}

}  // namespace

const Coverage &rendered_glyph(Face &face, int size, uint32_t glyph)
{
    const Key key{face.serial(), size, glyph};
    if (const Coverage *cached = cache().find(key))
        return *cached;
    return cache().insert(key, glyph == BOX_GLYPH ? box(face, size) : render(face, size, glyph));
}

void forget_face(uint64_t serial) { cache().forget(serial); }

void set_cache_limit(size_t bytes) { cache().set_limit(bytes); }
size_t cache_limit() { return cache().limit(); }
size_t cache_bytes() { return cache().bytes(); }
size_t cache_glyphs() { return cache().glyphs(); }
size_t cache_renders() { return cache().renders(); }
void clear_cache() { cache().clear(); }

Coverage glyph_coverage(const Faces &faces, size_t face, int size, uint32_t glyph)
{
    if (face >= faces.size() || size < MIN_SIZE || size > MAX_SIZE)
        return {};
    return rendered_glyph(*faces.faces()[face], size, glyph);
}

}  // namespace lcd_text
