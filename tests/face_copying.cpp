// The face's copying (blit with a part, a key and a mask, between every
// format and rotation; copy; views), saving, pixels from memory against a
// picture of them, translucent colours, and the panel's frame clock and
// power on the stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lcd2inch/lcd2inch.hpp"
#include "lcd_colour.h"
#include "standin/st7789.h"
#include "standin/standin.h"
#include "support/png_io.h"
#include "support/scratch.h"

namespace {

using lcd2inch::Blit;
using lcd2inch::Canvas;
using lcd2inch::Colour;
using lcd2inch::Fault;
using lcd2inch::Mask;
using lcd2inch::Panel;
using lcd2inch::Picture;
using lcd2inch::Pixel_format;
using lcd2inch::Rect;
using lcd2inch::Rotation;

// The quarter and three-quarter entries are the turns at which a canvas's columns and rows change
// places in memory, as patterned() works out below.
const Rotation ROTATIONS[] = {Rotation::none, Rotation::quarter, Rotation::half, Rotation::three_quarters};

// Every pixel its own colour: (x, y) gives a value no other pixel near it has.
Colour pattern(int x, int y)
{
    // One step right adds 37 and one step down adds 1009, so a copy that is off by a pixel, or
    // that swaps x and y, shows up: (0, 0) gives 11, (1, 0) gives 48, (0, 1) gives 1020. The sum
    // is cut to 16 bits, so colours do come round again on a large canvas.
    return Colour(uint16_t((x * 37 + y * 1009 + 11) & 0xFFFF));
}

// Fills through set_pixel in the canvas's own coordinates, so pixel(x, y) should read back
// pattern(x, y) whatever the rotation or byte order underneath.
Canvas patterned(int width, int height, Rotation rotation, Pixel_format format)
{
    Canvas canvas = Canvas::make(width, height, rotation).value();
    if (format == Pixel_format::rgb565_wire) {
        // The same canvas over memory of its own in the wire's byte order.
        static std::vector<std::vector<uint16_t>> memories;
        // Memory does not turn with the canvas: a 33 x 21 canvas at a quarter turn lies in memory
        // as 21 columns by 33 rows.
        const bool turned = rotation == Rotation::quarter || rotation == Rotation::three_quarters;
        const int columns = turned ? height : width, rows = turned ? width : height;
        // Three spare entries end each row, so code that takes rows as following each other
        // without a gap goes wrong here. The list is static because a borrowing canvas does not
        // own its memory; when the list grows, the inner vectors are moved and their buffers stay
        // where they are, so earlier canvases keep valid pointers.
        memories.emplace_back(size_t(columns + 3) * size_t(rows));
        // The stride is passed in bytes, hence the 2 for a 16-bit entry: 21 columns plus 3 spare
        // make 48.
        canvas = Canvas::borrow(memories.back().data(), columns, rows, size_t(columns + 3) * 2, rotation,
                                Pixel_format::rgb565_wire)
                     .value();
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.set_pixel(x, y, pattern(x, y));
    return canvas;
}

// The colour a blit leaves at target (x, y), worked out pixel by pixel.
struct Model {
    // Held by reference, so the source has to outlive the model.
    const Canvas &source;
    // In the source's coordinates; it may start below zero or reach past the source's edges.
    Rect part;
    // Where the part's top left corner lands on the target, which may lie off the canvas.
    int x, y;
    // One alpha byte for each pixel of the part, not of the source; null stands for opaque
    // throughout.
    const uint8_t *mask = nullptr;
    // Entries from the start of one mask row to the start of the next.
    int mask_row = 0;
    std::optional<Colour> key;
};

// An 8-bit colour at `alpha` over an RGB565 one, in linear light worked out
// in floating point.
uint16_t mixed(Colour_Rgb t, unsigned alpha, uint16_t under)
{
    const Colour_Rgb u = Colour_rgb888(under);
    auto channel = [alpha](uint8_t a, uint8_t b) {
        // A weighted mean of the two linear values: alpha 100 takes 100/255 of the top and 155/255
        // of what lies under it. It stays in floating point until the one rounding below, so no
        // error builds up from step to step.
        const double linear = (Colour_to_linear(a) * double(alpha) + Colour_to_linear(b) * double(255 - alpha)) / 255;
        return Colour_to_srgb(uint16_t(std::lround(linear)));
    };
    return Colour_rgb565(channel(t.r, u.r), channel(t.g, u.g), channel(t.b, u.b));
}

// Widens an RGB565 top colour to 8 bits a channel first, so both overloads share one calculation.
uint16_t mixed(uint16_t top, unsigned alpha, uint16_t under)
{
    return mixed(Colour_rgb888(top), alpha, under);
}

// `before` has to be the target as it was ahead of the blit, since both the untouched and the
// mixed pixels depend on the old colour.
uint16_t expected_after(const Model &m, const Canvas &before, int tx, int ty)
{
    const uint16_t under = before.pixel(tx, ty).rgb565();
    // With the part {3, 2, 20, 9} placed at (40, 1), target (45, 3) is (5, 2) in the part and so
    // (8, 4) in the source.
    const int px = tx - m.x, py = ty - m.y;  // in the part
    const int sx = m.part.x + px, sy = m.part.y + py;
    // Two clips, first to the part and then to the source. For the part {-4, 10, 100, 100} at (2,
    // 3), target columns 2 to 5 fall on source columns -4 to -1 and stay as they were; column 6 is
    // the first to change.
    if (px < 0 || py < 0 || px >= m.part.width || py >= m.part.height || sx < 0 || sy < 0 ||
        sx >= m.source.width() || sy >= m.source.height())
        return under;
    const uint16_t top = m.source.pixel(sx, sy).rgb565();
    // The key is tested ahead of the mask, so a keyed pixel stays out at any alpha. Both sides are
    // compared as RGB565, the precision a canvas holds.
    if (m.key && top == m.key->rgb565())
        return under;
    // Indexed by the position in the part, so a part that starts inside the source still begins at
    // mask entry 0.
    const unsigned alpha = m.mask ? m.mask[py * m.mask_row + px] : 255;
    // The two ends skip the mixing: alpha 0 must leave the pixel and 255 must replace it bit for
    // bit, with no trip through linear light.
    return alpha == 0 ? under : alpha == 255 ? top : mixed(top, alpha, under);
}

// Checks the whole target against the model, so a pixel changed outside the part counts as wrong
// too. The model and the options describe the same blit separately, and the caller has to keep
// them in step.
void expect_blit(Canvas &target, const Model &m, const Blit &options)
{
    // Copied ahead of the blit, which overwrites the colours the model needs.
    const Canvas before = target.copy().value();
    // A failed ASSERT in a helper returns from the helper alone; the calling test goes on to its
    // next case.
    ASSERT_TRUE(target.blit(m.source, m.x, m.y, options).ok());
    // Mismatches are counted, so a broken blit gives one failure for the case instead of one for
    // each pixel.
    int wrong = 0;
    for (int ty = 0; ty < target.height(); ++ty)
        for (int tx = 0; tx < target.width(); ++tx)
            wrong += target.pixel(tx, ty).rgb565() != expected_after(m, before, tx, ty);
    EXPECT_EQ(wrong, 0);
}

TEST(FaceBlit, EveryFormatAndRotationOntoEvery)
{
    const Pixel_format formats[] = {Pixel_format::rgb565, Pixel_format::rgb565_wire};
    // An empty rect asks for the whole source; x and y are where the part's corner lands.
    const struct {
        const char *name;
        std::optional<Rect> rect;
        int x, y;
    } places[] = {
        {"whole, inside", std::nullopt, 5, 7},
        {"a part", Rect{3, 2, 20, 9}, 40, 1},
        {"off the top left", Rect{0, 0, 30, 20}, -11, -6},
        {"off the bottom right", std::nullopt, 50, 30},
        {"a part reaching past the source", Rect{-4, 10, 100, 100}, 2, 3},
        {"nowhere", std::nullopt, 1 << 30, -(1 << 30)},
    };
    // Two formats and four rotations on either side and six places make 384 blits. The place
    // called nowhere sits at 2 to the 30th, far off the canvas yet small enough that the model's
    // own sums stay within an int.
    for (const Pixel_format from_format : formats)
        for (const Pixel_format to_format : formats)
            for (const Rotation from : ROTATIONS)
                for (const Rotation to : ROTATIONS)
                    for (const auto &place : places) {
                        SCOPED_TRACE(std::string(place.name) + " from " + std::to_string(int(from)) + "/" +
                                     std::to_string(int(from_format)) + " to " + std::to_string(int(to)) + "/" +
                                     std::to_string(int(to_format)));
                        const Canvas source = patterned(33, 21, from, from_format);
                        Canvas target = patterned(64, 40, to, to_format);
                        // patterned() is called here for its memory layout; the white ground then
                        // replaces its colours, so what the blit leaves alone must still be white.
                        target.clear(Colour::white);
                        Blit options;
                        options.rect = place.rect;
                        // The fallback rectangle repeats the source's 33 x 21; change the size in
                        // both places together.
                        expect_blit(target,
                                    {source, place.rect.value_or(Rect{0, 0, 33, 21}), place.x, place.y, nullptr, 0, std::nullopt},
                                    options);
                    }
}

// Parts that are whole rows of memory following each other in both
// canvases, which go as one copy.
TEST(FaceBlit, WholeRowsOfMemory)
{
    // Each part spans a full row of the target's memory. At none and half that is the canvas's
    // width, 64; at the quarter turns a canvas column is a row of memory, so it is the height, 40,
    // that has to match.
    const struct {
        Rotation rotation;
        int width, height, x, y;
    } cases[] = {{Rotation::none, 64, 10, 0, 7}, {Rotation::half, 64, 10, 0, 25}, {Rotation::quarter, 10, 40, 3, 0},
                 {Rotation::three_quarters, 12, 40, 50, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.rotation));
        const Canvas source = patterned(c.width, c.height, c.rotation, Pixel_format::rgb565);
        Canvas target = patterned(64, 40, c.rotation, Pixel_format::rgb565);
        expect_blit(target, {source, {0, 0, c.width, c.height}, c.x, c.y, nullptr, 0, std::nullopt}, {});
    }
    // Two canvases of the default shape, where the part is the entire memory of both. The loops
    // count on 320 x 240, which FaceDefaults checks.
    Canvas demo = Canvas::make().value();
    Canvas other = Canvas::make().value();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            other.set_pixel(x, y, pattern(x, y));
    expect_blit(demo, {other, {0, 0, 320, 240}, 0, 0, nullptr, 0, std::nullopt}, {});
}

TEST(FaceBlit, AKeyLeavesItsColourOut)
{
    for (const Rotation rotation : {Rotation::none, Rotation::three_quarters}) {
        Canvas source = Canvas::make(10, 6, rotation).value();
        // Green everywhere except two pixels, so nearly the whole source is left out and the
        // target's pattern must show through.
        source.clear(Colour::green);
        source.set_pixel(2, 2, Colour::red);
        source.set_pixel(9, 5, Colour::blue);
        // A target of another rotation and byte order than the source, so the key has to be
        // matched by colour and not by the raw entries of the target.
        Canvas target = patterned(30, 20, Rotation::quarter, Pixel_format::rgb565_wire);
        Blit options;
        options.key = Colour::green;
        expect_blit(target, {source, {0, 0, 10, 6}, 4, 4, nullptr, 0, Colour::green}, options);
        // Source (2, 2) is red and lands at (6, 6); source (1, 1) is green, so (5, 5) keeps its
        // old pattern.
        EXPECT_EQ(target.pixel(6, 6), Colour::red);
        EXPECT_EQ(target.pixel(5, 5), pattern(5, 5));
    }
}

TEST(FaceBlit, AMaskCompositesInLinearLight)
{
    const Canvas source = patterned(16, 8, Rotation::half, Pixel_format::rgb565);
    std::vector<uint8_t> alpha(size_t(12) * 5);
    // Sixty entries make the divisor 59: entry 0 is 0, entry 30 is 129 and entry 59 is 255, so one
    // mask holds left out, mixed and opaque pixels.
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(i * 255 / (alpha.size() - 1));  // 0, ..., 255
    for (const Rotation rotation : ROTATIONS) {
        SCOPED_TRACE(int(rotation));
        Canvas target = Canvas::make(20, 12, rotation).value();
        target.clear(Colour::rgb(250, 180, 20));
        Blit options;
        options.rect = Rect{2, 1, 12, 5};
        // The mask's size is that of the part, 12 x 5, and not of the 16 x 8 source; the last 12
        // is its row length.
        options.mask = Mask{alpha.data(), 12, 5, 12};
        // At (-3, 9) the part's first three columns and last two rows fall off the 20 x 12 target,
        // so the mask must be entered at its column 3 and not at 0.
        expect_blit(target, {source, *options.rect, -3, 9, alpha.data(), 12, std::nullopt}, options);
        // With a key as well: the key wins.
        Blit keyed = options;
        // Source (5, 2) is (3, 1) in the part, mask entry 15 with alpha 64. Without the key that
        // pixel would be mixed, so the key's precedence can be seen.
        keyed.key = source.pixel(5, 2);
        expect_blit(target, {source, *options.rect, 4, 4, alpha.data(), 12, keyed.key}, keyed);
    }
}

TEST(FaceBlit, RefusesAMaskOfAnotherSize)
{
    const Canvas source = Canvas::make(8, 8).value();
    Canvas target = Canvas::make(8, 8).value();
    const uint8_t alpha[64] = {};
    Blit options;
    // One row short of the 8 x 8 part that a blit without a rect takes. The array itself has all
    // 64 bytes, so only the stated size is at odds.
    options.mask = Mask{alpha, 8, 7, 8};
    const auto refused = target.blit(source, 0, 0, options);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().fault, Fault::argument);
    // The text is compared whole: callers are shown both sizes.
    EXPECT_EQ(refused.error().reason, "the mask is 8 x 7, the part 8 x 8");
}

// Onto itself, overlapping: the part is read whole before it lands.
TEST(FaceBlit, OntoItselfOverlapping)
{
    for (const Rotation rotation : ROTATIONS) {
        SCOPED_TRACE(int(rotation));
        Canvas canvas = patterned(40, 30, rotation, Pixel_format::rgb565);
        const Canvas before = canvas.copy().value();
        Blit options;
        // The part lands on columns 5 to 34 and rows 3 to 22, over much of itself. A plain copy
        // from the top left would read pixels it had already overwritten.
        options.rect = Rect{0, 0, 30, 20};
        ASSERT_TRUE(canvas.blit(canvas, 5, 3, options).ok());
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // The landing rectangle, 30 x 20 from (5, 3); a pixel in it comes from 5 columns
                // left and 3 rows up in the old canvas.
                const bool moved = x >= 5 && x < 35 && y >= 3 && y < 23;
                ASSERT_EQ(canvas.pixel(x, y), moved ? before.pixel(x - 5, y - 3) : before.pixel(x, y)) << x << "," << y;
            }
    }
}

TEST(FaceCopy, TheSameCanvasInMemoryOfItsOwn)
{
    for (const Rotation rotation : ROTATIONS) {
        // The wire format gives an original that borrows memory with spare entries in its rows, so
        // the copy has to cope with a stride wider than the row.
        const Canvas original = patterned(17, 9, rotation, Pixel_format::rgb565_wire);
        Canvas copied = original.copy().value();
        EXPECT_NE(copied.data(), original.data());
        EXPECT_EQ(copied.rotation(), rotation);
        EXPECT_EQ(copied.format(), Pixel_format::rgb565_wire);
        ASSERT_EQ(copied.width(), 17);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(copied.pixel(x, y), original.pixel(x, y));
        // Clearing the copy must not reach the original, which shows that they share no memory;
        // differing data pointers alone would not rule out an overlap.
        copied.clear(Colour::red);
        EXPECT_EQ(original.pixel(0, 0), pattern(0, 0));
    }
}

TEST(FaceView, DrawsIntoItsParentClipped)
{
    // The area asked for and what is left of it on the 64 x 40 parent. {-4, -3, 10, 10} loses four
    // columns and three rows and becomes 6 x 7 at the corner; {50, 30, 100, 100} keeps 14 x 10.
    const struct {
        Rect area;
        Rect clipped;
    } cases[] = {
        {{10, 5, 20, 12}, {10, 5, 20, 12}},
        {{-4, -3, 10, 10}, {0, 0, 6, 7}},
        {{50, 30, 100, 100}, {50, 30, 14, 10}},
    };
    for (const Rotation rotation : ROTATIONS)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(int(rotation)) + " at " + std::to_string(c.area.x));
            Canvas parent = Canvas::make(64, 40, rotation).value();
            parent.clear(Colour::white);
            Canvas view = parent.view(c.area).value();
            EXPECT_EQ(view.width(), c.clipped.width);
            EXPECT_EQ(view.height(), c.clipped.height);
            EXPECT_EQ(view.rotation(), rotation);
            view.clear(Colour::blue);
            // The view's origin is the corner of the clipped area: for the area at (-4, -3) this
            // is the parent's (0, 0).
            view.set_pixel(0, 0, Colour::red);
            view.set_pixel(-1, 0, Colour::red);           // off the view: nowhere
            // One past the right edge. In the first two cases that column still exists on the
            // parent, at 30 and at 6, so a missing clip would leave a red pixel there.
            view.set_pixel(c.clipped.width, 0, Colour::red);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 64; ++x) {
                    const bool inside = x >= c.clipped.x && x < c.clipped.x + c.clipped.width &&
                                        y >= c.clipped.y && y < c.clipped.y + c.clipped.height;
                    // White outside, red at the view's origin, blue in the rest; a stray red pixel
                    // from the two calls off the view fails here.
                    const Colour want = !inside ? Colour::white
                                        : (x == c.clipped.x && y == c.clipped.y) ? Colour::red
                                                                                 : Colour::blue;
                    ASSERT_EQ(parent.pixel(x, y), want) << x << "," << y;
                }
        }
    Canvas parent = Canvas::make(64, 40).value();
    // Column 64 is one past the last, so nothing is left after clipping, and the answer is a
    // refusal and not an empty canvas.
    const auto refused = parent.view({64, 0, 5, 5});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().reason, "the rectangle 5 x 5 at (64, 0) has no pixel on the 64 x 40 canvas");
}

// A translucent colour over each pixel, in linear light: clear and
// set_pixel; alpha 0 leaves the canvas.
TEST(FaceAlpha, ClearAndSetPixelComposite)
{
    // Alpha 100 of 255, so both the wash and the pattern under it show in each result.
    const Colour wash = Colour::rgb(200, 40, 90, 100);
    for (const Rotation rotation : {Rotation::none, Rotation::three_quarters}) {
        Canvas canvas = patterned(12, 7, rotation, Pixel_format::rgb565_wire);
        const Canvas before = canvas.copy().value();
        canvas.clear(wash);
        // The wash goes into mixed() as its 8-bit channels: cutting it to RGB565 ahead of the mix
        // would drop low bits and could change the outcome.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(canvas.pixel(x, y).rgb565(),
                          mixed(Colour_Rgb{200, 40, 90}, 100, before.pixel(x, y).rgb565()))
                    << x << "," << y;
        const Colour under = canvas.pixel(3, 3);
        // White at alpha 0, so a set_pixel that ignored the alpha would be seen at once.
        canvas.set_pixel(3, 3, Colour::rgb(255, 255, 255, 0));
        EXPECT_EQ(canvas.pixel(3, 3), under);
        canvas.clear(Colour::red.with_alpha(0));
        EXPECT_EQ(canvas.pixel(3, 3), under);
        canvas.set_pixel(3, 3, Colour::rgb(0, 0, 255, 128));
        // 0x001F is RGB565's full blue and widens to (0, 0, 255), the colour set above.
        EXPECT_EQ(canvas.pixel(3, 3).rgb565(), mixed(0x001F, 128, under.rgb565()));
        // An opaque colour replaces the pixel outright, whatever was there.
        canvas.set_pixel(4, 4, Colour::blue);
        EXPECT_EQ(canvas.pixel(4, 4), Colour::blue);
    }
}

#if LCD_TESTS_IMAGES

TEST(FaceSave, APngOfTheCanvasAsDrawn)
{
    for (const Rotation rotation : ROTATIONS) {
        const Canvas canvas = patterned(23, 11, rotation, Pixel_format::rgb565_wire);
        // One path serves the four rotations; each save has to replace the file of the turn
        // before.
        const std::string path = scratch_folder() + "/canvas.png";
        ASSERT_TRUE(canvas.save(path).ok());
        RgbImage image;
        std::string error;
        ASSERT_TRUE(read_png(path, image, error)) << error;
        ASSERT_EQ(image.width, 23);
        ASSERT_EQ(image.height, 11);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 23; ++x) {
                const Colour_Rgb c = Colour_rgb888(pattern(x, y).rgb565());
                // Three bytes a pixel in rows of 23: pixel (2, 1) starts at byte 75. The picture
                // is upright as the canvas is seen, not as its memory is turned.
                const uint8_t *p = &image.rgb[size_t(y * 23 + x) * 3];
                // Reducing the saved bytes must give the canvas's colour back, so a save followed
                // by a load loses nothing. The red check below also pins how the channel was
                // widened.
                ASSERT_EQ(Colour_rgb565(p[0], p[1], p[2]), pattern(x, y).rgb565());
                ASSERT_EQ(p[0], c.r);
            }
        // Read back as a picture one to one: the same canvas.
        Canvas shown = Canvas::make(23, 11, rotation).value();
        Picture at;
        at.placement = Picture::Placement::at;
        ASSERT_TRUE(shown.picture(path, at).ok());
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 23; ++x)
                ASSERT_EQ(shown.pixel(x, y), canvas.pixel(x, y));
    }
    const Canvas canvas = Canvas::make(4, 4).value();
    // The parent folders do not exist, so the file cannot be created; the reason has to name the
    // path.
    const auto refused = canvas.save(scratch_folder() + "/no/such/folder/x.png");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().fault, Fault::file);
    EXPECT_NE(refused.error().reason.find("no/such/folder/x.png"), std::string::npos) << refused.error().reason;
}

// Pixels from memory are a picture of them: the same canvas as the PNG
// that save() writes of the same pixels, placed into an area, and nothing
// outside the area touched.
TEST(FaceImage, AsAPictureOfTheSamePixelsIntoAnArea)
{
    std::vector<uint8_t> rgba(size_t(30) * 20 * 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            uint8_t *p = &rgba[size_t(y * 30 + x) * 4];
            // The products stay within a byte for red (232 at most) and green (228); blue wraps,
            // so 29 * 19 = 551 is stored as 39.
            p[0] = uint8_t(x * 8), p[1] = uint8_t(y * 12), p[2] = uint8_t(x * y);
            p[3] = 255;
        }
    Canvas source = Canvas::make(30, 20).value();
    // The last figure is the row length in bytes, here with no padding after the 30 pixels.
    ASSERT_TRUE(source.image({rgba.data(), 30, 20, 4, 30 * 4}).ok());
    const std::string path = scratch_folder() + "/pixels.png";
    ASSERT_TRUE(source.save(path).ok());
    // The saved picture's pixels are the RGB565 ones: feed the same back.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // The canvas has rounded the colours to RGB565 and the PNG holds the rounded ones.
            // Were the first bytes kept, memory and file would differ before any scaling, and the
            // comparison below would mean nothing.
            const Colour c = source.pixel(x, y);
            uint8_t *p = &rgba[size_t(y * 30 + x) * 4];
            p[0] = c.r(), p[1] = c.g(), p[2] = c.b();
        }
    // An empty area stands for the whole canvas. The fill area starts at column -10, so it is also
    // clipped by the canvas.
    const struct {
        const char *name;
        Picture::Placement placement;
        std::optional<Rect> area;
        bool enlarge;
    } cases[] = {
        {"fit", Picture::Placement::fit, std::nullopt, true},
        {"fit into an area", Picture::Placement::fit, Rect{100, 20, 120, 60}, true},
        {"fill an area", Picture::Placement::fill, Rect{-10, 50, 80, 100}, true},
        {"fit an area, not enlarged", Picture::Placement::fit, Rect{100, 20, 120, 60}, false},
        {"at a point of an area", Picture::Placement::at, Rect{200, 200, 100, 100}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Picture options;
        options.placement = c.placement;
        options.area = c.area;
        options.enlarge = c.enlarge;
        options.x = 3;
        options.y = 4;
        // Both canvases start from the same pattern, so any difference at the end comes from the
        // drawing.
        Canvas from_memory = patterned(320, 240, Rotation::three_quarters, Pixel_format::rgb565_wire);
        Canvas from_file = patterned(320, 240, Rotation::three_quarters, Pixel_format::rgb565_wire);
        ASSERT_TRUE(from_memory.image({rgba.data(), 30, 20, 4, 30 * 4}, options).ok());
        ASSERT_TRUE(from_file.picture(path, options).ok());
        int differing = 0, touched_outside = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                differing += from_memory.pixel(x, y) != from_file.pixel(x, y);
                // Without an area every pixel counts as inside, so that case checks the equality
                // alone.
                const bool inside = !c.area || (x >= c.area->x && x < c.area->x + c.area->width &&
                                                y >= c.area->y && y < c.area->y + c.area->height);
                // Outside the area the starting pattern must still be there, including where a
                // filling picture was cropped.
                touched_outside += !inside && from_memory.pixel(x, y) != pattern(x, y);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(touched_outside, 0);
    }
}

TEST(FaceImage, RefusedBeforeAnythingIsRead)
{
    auto canvas = Canvas::make();
    const uint8_t pixel[4] = {};
    // Four bytes stand in for 400 million pixels. The refusal has to come from the stated size
    // alone, since reading past the first pixel would leave the array.
    const auto refused = canvas->image({pixel, 20000, 20000, 3, 60000});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().fault, Fault::argument);
    EXPECT_EQ(refused.error().reason, "more than 100 megapixels (20000 x 20000)");
}

TEST(FaceProbe, AHeaderAndItsRefusals)
{
    const Canvas canvas = patterned(23, 11, Rotation::none, Pixel_format::rgb565);
    const std::string path = scratch_folder() + "/probed.png";
    ASSERT_TRUE(canvas.save(path).ok());
    // Needs no canvas: the size and format come from the file.
    const auto info = Canvas::probe(path);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->width, 23);
    EXPECT_EQ(info->height, 11);
    EXPECT_EQ(info->format, "png");
    EXPECT_EQ(info->orientation, 1);
    const auto missing = Canvas::probe(scratch_folder() + "/missing.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().fault, Fault::file);
}

#endif

TEST(FaceDefaults, TheDemosPanelIsTurnedAsTheDemos)
{
    // Made with no arguments. Other tests here loop over 320 x 240 on such a canvas and depend on
    // this shape.
    const Canvas canvas = Canvas::make().value();
    EXPECT_EQ(canvas.rotation(), Rotation::three_quarters);
    EXPECT_EQ(canvas.width(), 320);
    EXPECT_EQ(canvas.height(), 240);
}

class FacePanelPacing : public ::testing::Test {
protected:
    void SetUp() override { standin::reset(); }
};

lcd2inch::Options quiet()
{
    lcd2inch::Options options;
    options.quiet = true;
    return options;
}

// On virtual time the clock's ticks fall where they are due, whole
// milliseconds rounded up: no drift over ten thousand frames.
TEST_F(FacePanelPacing, AFrameClockKeepsItsRateOverTenThousandFrames)
{
    // 60 and 7 frames a second have periods that are no whole number of milliseconds, where adding
    // up a rounded period would drift; 1000 is the highest rate accepted.
    const struct {
        double fps;
        uint64_t frames;
    } cases[] = {{60, 10000}, {30, 10000}, {7, 1000}, {1000, 10000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fps);
        standin::reset();
        auto panel = Panel::open(quiet());
        ASSERT_TRUE(panel.ok());
        auto clock = panel->frame_clock(c.fps);
        ASSERT_TRUE(clock.ok());
        // Taken once the clock exists, so time spent opening the panel does not count.
        const uint64_t start = standin::elapsed_ms();
        for (uint64_t n = 1; n <= c.frames; ++n) {
            ASSERT_EQ(clock->wait(), 0u);
            // Worked out from the frame's number and not from the tick before, so rounding never
            // adds up. At 60 a second the first three ticks are due at 16667, 33333 and 50000
            // microseconds, and fall at 17, 34 and 50 ms.
            const uint64_t due_us = uint64_t(std::llround(double(n) * 1e6 / c.fps));
            ASSERT_EQ(standin::elapsed_ms() - start, (due_us + 999) / 1000) << "frame " << n;
        }
    }
}

// A frame that overran: the next tick comes at once, the count keeps its
// phase; one more than a period late starts again from then.
TEST_F(FacePanelPacing, ALateFrameIsCaughtUpOrLetGo)
{
    auto panel = Panel::open(quiet());
    ASSERT_TRUE(panel.ok());
    auto clock = panel->frame_clock(50);  // 20 ms
    ASSERT_TRUE(clock.ok());
    const uint64_t start = standin::elapsed_ms();
    EXPECT_EQ(clock->wait(), 0u);  // 20
    panel->wait(25);               // 45: the tick due at 40 is late by 5
    EXPECT_EQ(clock->wait(), 0u);
    EXPECT_EQ(standin::elapsed_ms() - start, 45u);
    // Counted from the start and not from the late return at 45, which would have given 65.
    EXPECT_EQ(clock->wait(), 0u);  // due at 60
    EXPECT_EQ(standin::elapsed_ms() - start, 60u);
    panel->wait(70);               // 130: the ticks due at 80, 100, 120 missed
    EXPECT_EQ(clock->wait(), 2u);  // late by 50: two whole periods let go, restarted at 130
    // The restart at 130 sets a new phase, so the next tick falls at 150.
    EXPECT_EQ(clock->wait(), 0u);
    EXPECT_EQ(standin::elapsed_ms() - start, 150u);
    // A second clock of the panel leaves the first's count as it was.
    auto other = panel->frame_clock(10);
    ASSERT_TRUE(other.ok());
    // The next tick after 150 is at 170; had the second clock disturbed the count, this would
    // move.
    EXPECT_EQ(clock->wait(), 0u);
    EXPECT_EQ(standin::elapsed_ms() - start, 170u);
    // Zero, a negative rate, one just over the limit and not-a-number. The last fails every
    // ordered comparison, so a check written only as "too low or too high" would let it pass.
    for (const double fps : {0.0, -1.0, 1000.5, std::nan("")}) {
        const auto refused = panel->frame_clock(fps);
        ASSERT_FALSE(refused.ok()) << fps;
        EXPECT_EQ(refused.error().fault, Fault::argument);
    }
}

TEST_F(FacePanelPacing, BacklightReadBackSleepAndWake)
{
    lcd2inch::Options options = quiet();
    options.backlight = 35;
    auto panel = Panel::open(options);
    ASSERT_TRUE(panel.ok());
    EXPECT_EQ(panel->backlight(), 35);
    ASSERT_TRUE(panel->set_backlight(60).ok());
    EXPECT_EQ(panel->backlight(), 60);
    Canvas canvas = panel->make_canvas().value();
    canvas.clear(Colour::red);
    // Puts red into the controller's memory ahead of the sleep; the checks after waking look for
    // it.
    ASSERT_TRUE(panel->show(canvas).ok());
    EXPECT_FALSE(standin::panel().asleep());
    panel->sleep();
    EXPECT_TRUE(panel->asleep());
    EXPECT_TRUE(standin::panel().asleep());
    EXPECT_FALSE(standin::panel().display_on());
    EXPECT_TRUE(standin::panel().glass_dark());
    // The level set is remembered while the glass is dark, so waking can bring it back.
    EXPECT_EQ(panel->backlight(), 60);
    panel->wake();
    EXPECT_FALSE(panel->asleep());
    EXPECT_FALSE(standin::panel().asleep());
    EXPECT_TRUE(standin::panel().display_on());
    // The memory kept through sleep shows again, lit as before.
    EXPECT_EQ(standin::panel().memory_pixel(0, 0), Colour::red.rgb565());
    // The memory could be right while nothing is lit, so the glass is looked at too; the first
    // three bytes are its top left pixel.
    const standin::Picture glass = standin::glass(standin::View::Native);
    EXPECT_EQ(Colour_rgb565(glass.rgb[0], glass.rgb[1], glass.rgb[2]), Colour::red.rgb565());
}

}  // namespace
