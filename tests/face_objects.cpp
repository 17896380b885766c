// Canvases of any size and panels as objects: every drawing operation on
// canvases of other sizes against the same drawing on a larger one, and
// two panels driven from two threads against the same work done alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "font24.h"
#include "font24x24_cn.h"
#include "lcd2inch/drawing.hpp"
#include "lcd2inch/lcd2inch.hpp"
#include "lcd2inch/panel_driver.hpp"

namespace {

using lcd2inch::Canvas;
using lcd2inch::Rotation;
using lcd2inch::Surface;

// The lines a surface says, kept in order.
struct Said {
    // One entry for each call of keep(), in the order the calls came, so front() is the first line
    // an operation said.
    std::vector<std::string> lines;
    // Static, so that it can stand as a plain function pointer beside a void pointer. The Said
    // arrives as the context that listened() stored, and the text is copied into a string, so the
    // caller's buffer need not outlive the call.
    static void keep(void *context, const char *line)
    {
        static_cast<Said *>(context)->lines.emplace_back(line);
    }
};

// Returns the canvas's surface with its line sink replaced by one that writes into said. The
// surface keeps the address of said, so said must outlive it. The tests therefore declare the Said
// before the surface, or use the surface within the same expression.
Surface listened(const Canvas &canvas, Said &said)
{
    Surface s = canvas.surface();
    s.lines = {&Said::keep, &said};
    return s;
}

// A point in canvas coordinates, after rotation. The type is unsigned, so only the right and lower
// limits need a test.
struct Anchor {
    uint16_t x, y;
};

// One drawing operation with the points its refusal tests, and the line it
// says when one of them lies past the canvas.
struct Operation {
    // A null refusal marks an operation that is expected to be cropped and not refused. Its
    // anchors stay at (0, 0), which fits the smallest canvas used here, 1 x 1.
    const char *name;
    std::vector<Anchor> anchors;
    const char *refusal;
    std::function<void(const Surface &)> draw;
};

// "岚屿" in GB2312.
const char CAPTION[] = "\xE1\xB0\xD3\xEC";

// Built once, on the first call, and shared read-only by the tests, so the reference stays good
// for the rest of the run. Anchors repeat the coordinates given to the lambda beside them: change
// one and the other must follow, or the test expects a refusal in the wrong place.
const std::vector<Operation> &operations()
{
    static const std::vector<Operation> all = {
        {"point", {{60, 70}}, "ERR:point out of screen area! x:60 y:70\r\n",
         [](const Surface &s) { lcd2inch::draw_point(s, 60, 70, 0xF800, 9); }},
        {"column line", {{5, 6}, {200, 120}}, "ERR:line point out of screen area!\r\n",
         [](const Surface &s) { lcd2inch::draw_column_line(s, 5, 6, 200, 120, 0x07E0, 2, 0); }},
        {"dotted line", {{0, 0}, {0, 0}}, nullptr,
         [](const Surface &s) { lcd2inch::draw_line(s, 3, 100, 210, 4, 0x001F, 3, 1); }},
        {"outline", {{10, 20}, {130, 230}}, "ERR:line point out of screen area!\r\n",
         [](const Surface &s) { lcd2inch::draw_rectangle(s, 10, 20, 130, 230, 0xFFE0, 1, 0); }},
        {"filled rectangle", {{30, 40}, {100, 90}}, "ERR:line point out of screen area!\r\n",
         [](const Surface &s) { lcd2inch::draw_rectangle(s, 30, 40, 100, 90, 0x1234, 1, 1); }},
        {"circle", {{120, 110}}, "ERR:circle center point out of screen area!\r\n",
         [](const Surface &s) { lcd2inch::draw_circle(s, 120, 110, 60, 0xF81F, 2, 0); }},
        {"filled circle", {{40, 200}}, "ERR:circle center point out of screen area!\r\n",
         [](const Surface &s) { lcd2inch::draw_circle(s, 40, 200, 25, 0x07FF, 1, 1); }},
        {"character", {{100, 150}}, "ERR:draw char point out of screen area!\r\n",
         [](const Surface &s) { lcd2inch::draw_char(s, 100, 150, 'Q', Font24, 0xFFFF, 0x0010); }},
        {"GB2312", {{0, 0}}, nullptr,
         [](const Surface &s) { lcd2inch::draw_gb2312(s, 7, 9, CAPTION, CN_Font24, 0xF800, 0xFFFF); }},
    };
    return all;
}

// Tells whether an operation should be drawn at all on a canvas of this size. A point equal to the
// width or height still counts as fitting, since the comparison is strict. On 135 x 240 the column
// line's end (200, 120) fails because 200 > 135, while the outline's corner (130, 230) passes.
bool anchors_fit(const Operation &op, int width, int height)
{
    for (const Anchor &a : op.anchors)
        if (a.x > width || a.y > height)
            return false;
    return true;
}

const Rotation ROTATIONS[] = {Rotation::none, Rotation::quarter, Rotation::half,
                              Rotation::three_quarters};

// Draws each operation on a fresh canvas of the size under test and on one of 1100 x 1100 with the
// same rotation, then compares the area they share. A refused operation is instead expected to
// leave its canvas at zero and to say its line first.
TEST(CanvasObjects, EveryOperationOnEverySizeIsTheLargerCanvasCropped)
{
    // Width and height are those seen after rotation, so the same pair serves for each turn. 1 x 1
    // makes each operation with a refusal line fail its anchor test, and 1024 x 1024 is still
    // smaller than the reference.
    const struct {
        int width, height;
    } sizes[] = {{135, 240}, {240, 240}, {320, 480}, {1, 1}, {1024, 1024}, {240, 320}};
    for (const auto &size : sizes)
        for (Rotation rotation : ROTATIONS)
            for (const Operation &op : operations()) {
                SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                             ", rotation " + std::to_string(int(rotation)) + ", " + op.name);
                auto small = Canvas::make(size.width, size.height, rotation);
                // 1100 exceeds each size above on both sides, and the anchors, at most 200 across
                // and 230 down, lie well inside it. The reference is thus never the one that
                // refuses.
                auto large = Canvas::make(1100, 1100, rotation);
                ASSERT_TRUE(small && large);
                Said small_said, large_said;
                const Surface s = listened(*small, small_said), l = listened(*large, large_said);
                op.draw(s);
                op.draw(l);
                const bool fits = anchors_fit(op, size.width, size.height);
                if (op.refusal && !fits) {
                    // Asserted before front() is read, because front() on an empty vector is
                    // undefined. Only the first line is compared, so an operation may say more
                    // after it.
                    ASSERT_FALSE(small_said.lines.empty());
                    EXPECT_EQ(small_said.lines.front(), op.refusal);
                }
                int differing = 0;
                for (int y = 0; y < size.height; ++y)
                    for (int x = 0; x < size.width; ++x) {
                        const uint16_t got = lcd2inch::pixel(s, uint16_t(x), uint16_t(y));
                        // When a refusal is due the wanted colour is 0, the value of an untouched
                        // canvas, so a partly drawn shape counts as a difference. Otherwise the
                        // large canvas gives the colour.
                        const uint16_t want =
                            op.refusal && !fits ? 0 : lcd2inch::pixel(l, uint16_t(x), uint16_t(y));
                        // The comparison adds 0 or 1. Counting first gives one failure for a case,
                        // not one for each of up to 1024 x 1024 pixels.
                        differing += got != want;
                    }
                EXPECT_EQ(differing, 0);
            }
}

// The demo's own canvas, high byte first, and a canvas of its size in the
// machine's order hold the same colours after the same drawing, and the
// demo's entries are the colours' bytes high first.
TEST(CanvasObjects, BothPixelFormatsHoldTheSameColours)
{
    for (Rotation rotation : ROTATIONS) {
        auto wire = Canvas::make(rotation, lcd2inch::Colour::black);
        // A quarter or three-quarter turn swaps the sides of the demo's 240 x 320 frame. The
        // second canvas must be asked for as 320 x 240 there, or the two would differ in shape.
        auto own = (rotation == Rotation::quarter || rotation == Rotation::three_quarters)
                       ? Canvas::make(320, 240, rotation)
                       : Canvas::make(240, 320, rotation);
        ASSERT_TRUE(wire && own);
        EXPECT_EQ(wire->format(), lcd2inch::Pixel_format::rgb565_wire);
        EXPECT_EQ(own->format(), lcd2inch::Pixel_format::rgb565);
        // The operations pile up on the same two canvases, so the comparison below also covers
        // shapes drawn over one another. The lines go into a shared Said and are not examined.
        for (const Operation &op : operations()) {
            Said said;
            op.draw(listened(*wire, said));
            op.draw(listened(*own, said));
        }
        // pixel() gives back a colour whatever the storage format, which is what lets the two
        // canvases be compared directly.
        for (int y = 0; y < wire->height(); ++y)
            for (int x = 0; x < wire->width(); ++x)
                ASSERT_EQ(wire->pixel(x, y), own->pixel(x, y)) << x << ", " << y;
        // The two bytes of 0xF800 differ, so a swapped order shows. The machine-order entry is
        // compared as a number and the wire entry byte by byte, which keeps both checks
        // independent of the host's byte order.
        const uint16_t red = 0xF800;
        own->set_pixel(0, 0, lcd2inch::Colour(red));
        wire->set_pixel(0, 0, lcd2inch::Colour(red));
        // The layout's origin is the index of the entry that holds canvas point (0, 0). It depends
        // on the rotation, so data()[0] would not do here.
        const lcd2inch::Layout at = own->layout();
        EXPECT_EQ(own->data()[at.origin], red);
        const auto *bytes = reinterpret_cast<const unsigned char *>(wire->data() + wire->layout().origin);
        EXPECT_EQ(bytes[0], 0xF8);
        EXPECT_EQ(bytes[1], 0x00);
    }
}

TEST(CanvasObjects, SizesAndBorrowedMemoryAreCheckedBeforeUse)
{
    EXPECT_FALSE(Canvas::make(0, 10));
    // One past the largest side, which the next check's message gives as 4096.
    EXPECT_FALSE(Canvas::make(10, Canvas::max_side + 1));
    EXPECT_EQ(Canvas::make(-1, 10).error().reason, "a canvas is 1 to 4096 pixels each way, not -1 x 10");
    // Room for 16 x 8 entries. The fourth argument of borrow() is the length of a row in bytes: 16
    // entries of two bytes need 32, so 30 is too short, 31 would split an entry, and 32 is
    // accepted.
    std::vector<uint16_t> memory(16 * 8);
    EXPECT_FALSE(Canvas::borrow(memory.data(), 16, 8, 31, Rotation::none));  // odd
    EXPECT_FALSE(Canvas::borrow(memory.data(), 16, 8, 30, Rotation::none));  // short
    // The size given to borrow() is that of the memory before the turn, so 16 x 8 reads as 8 wide
    // and 16 high. The canvas writes straight into the vector, which must therefore outlive it.
    auto borrowed = Canvas::borrow(memory.data(), 16, 8, 32, Rotation::quarter);
    ASSERT_TRUE(borrowed) << borrowed.error().reason;
    EXPECT_EQ(borrowed->width(), 8);
    EXPECT_EQ(borrowed->height(), 16);
    borrowed->set_pixel(0, 0, lcd2inch::Colour(0xABCD));
    // Rotation 1 puts canvas (0, 0) at native column 15, row 0.
    EXPECT_EQ(memory[15], 0xABCD);
}

// A bus that keeps every byte it is given, as its own record.
class Recording_bus final : public lcd2inch::Bus {
public:
    // Commands, pixel runs and their ends are told apart by the markers 0xC0, 0xDA and 0xED. Data
    // may hold the same values, so the tests compare at known positions or whole records and never
    // search for a marker.
    std::vector<uint8_t> record;
    lcd2inch::Result<void> start(uint32_t) override { return {}; }
    void command(uint8_t command, const uint8_t *parameters, std::size_t count) override
    {
        // The marker, the command, then its parameters: with a count of 0 the entry is two bytes
        // long.
        record.push_back(0xC0);
        record.push_back(command);
        record.insert(record.end(), parameters, parameters + count);
    }
    void begin_pixels() override { record.push_back(0xDA); }
    bool send_pixels(uint8_t *bytes, std::size_t count) override
    {
        // The bytes are copied, so a caller may reuse its buffer afterwards. True reports the
        // transfer as done, in step with failed_transfers() staying at 0.
        record.insert(record.end(), bytes, bytes + count);
        return true;
    }
    void end_pixels() override { record.push_back(0xED); }
    void deselect() override {}
    void set_reset(bool) override {}
    void set_backlight(int) override {}
    void wait(uint32_t) override {}
    uint64_t failed_transfers() const override { return 0; }
};

// Frames of a clock's hands or a meter's bars: each its own canvas, its
// own drawing, pushed whole then in changes.
std::vector<uint8_t> drive(int seed)
{
    // The bus, driver, canvas and Said are all local, so two calls share nothing through this
    // function. Any mixing of streams would have to come from the library beneath it.
    Recording_bus bus;
    lcd2inch::Panel_driver driver(bus, lcd2inch::default_model(), 4000000);
    driver.reset_and_power_up();
    auto canvas = Canvas::make(320, 240, Rotation::three_quarters);
    EXPECT_TRUE(canvas);
    Said said;
    const Surface s = listened(*canvas, said);
    for (int frame = 0; frame < 20; ++frame) {
        // The seed sets the background and the circle's radius, which keeps the streams apart:
        // seed 1 gives 0x0841 and radius 21, seed 7 gives 0x39C7 and radius 27.
        lcd2inch::clear(s, uint16_t(seed * 0x0841));
        lcd2inch::draw_circle(s, uint16_t(60 + frame * 5), 120, uint16_t(20 + seed), 0xF800, 2, 1);
        lcd2inch::draw_string(s, 10, uint16_t(10 + frame), "objects", Font24, 0xFFFF, 0xFFFF);
        // The first push is whole and the 19 after it send changes. The circle moves five pixels
        // and the text one pixel between frames, so there is always something to send.
        if (frame == 0)
            driver.show(s);
        else
            driver.show_changes(s);
    }
    // The copy is made before the locals are destroyed, so nothing sent during their destruction
    // could appear in it.
    return bus.record;
}

TEST(PanelObjects, TwoPanelsInTwoThreadsSendWhatEachSendsAlone)
{
    const std::vector<uint8_t> alone_first = drive(1), alone_second = drive(7);
    // Without this the test could pass for nothing: with equal streams, one panel's bytes turning
    // up in the other's would go unseen.
    ASSERT_NE(alone_first, alone_second);
    std::vector<uint8_t> first, second;
    // Each thread writes its own vector, and both are joined before the vectors are read.
    std::thread a([&] { first = drive(1); });
    std::thread b([&] { second = drive(7); });
    a.join();
    b.join();
    EXPECT_EQ(first, alone_first);
    EXPECT_EQ(second, alone_second);
}

// A canvas in the machine's order reaches the wire high byte first, as the
// demo's own canvas does, whole and in changes.
TEST(PanelObjects, TheWireTakesEveryFormatHighByteFirst)
{
    // Records a whole push and then a push of one changed pixel. The driver is not powered up
    // here, so the record begins with the first window. The bytes within 0x1234 and within 0xF801
    // differ, so a swapped order would show.
    auto sent = [](Canvas &canvas) {
        Recording_bus bus;
        lcd2inch::Panel_driver driver(bus, lcd2inch::default_model(), 4000000);
        canvas.clear(lcd2inch::Colour(0x1234));
        driver.show(canvas.surface());
        canvas.set_pixel(5, 6, lcd2inch::Colour(0xF801));
        driver.show_changes(canvas.surface());
        return bus.record;
    };
    auto wire = Canvas::make(Rotation::quarter, lcd2inch::Colour::black);
    auto own = Canvas::make(320, 240, Rotation::quarter);
    ASSERT_TRUE(wire && own);
    const std::vector<uint8_t> expected = sent(*wire);
    EXPECT_EQ(sent(*own), expected);
    // The whole frame's first pixel, after its window (3 commands, 11
    // bytes with their markers 14) and the pixels' marker.
    ASSERT_GT(expected.size(), 17u);
    EXPECT_EQ(expected[15], 0x12);
    EXPECT_EQ(expected[16], 0x34);
}


// A module of another size, its glass offset in a larger memory, turned in
// the controller, and one that takes 18 bits: each window is moved by the
// offset of the turn, MADCTL comes from the row, and every pixel is three
// bytes, each channel in its top six bits.
lcd2inch::Model small_module()
{
    lcd2inch::Model m;
    m.name = "test-135x240";
    m.controller = "ST7789";
    m.width = 135;
    m.height = 240;
    m.memory_width = 240;
    m.memory_height = 320;
    // The offsets follow from the margins: 240 - 135 = 105 columns split as 52 and 53, and 320 -
    // 240 = 80 rows as 40 and 40. A half turn sees the other margin, so 52 becomes 53, and the
    // quarter turns swap the axes, giving {40, 53} and {40, 52}.
    m.offsets[0] = {52, 40};
    m.offsets[1] = {40, 53};
    m.offsets[2] = {53, 40};
    m.offsets[3] = {40, 52};
    const uint8_t turns[4] = {0x00, 0x60, 0xC0, 0xA0};
    std::copy(turns, turns + 4, m.madctl);
    m.max_clock_hz = 62500000;
    return m;
}

// Builds the record of a window command pair up to the pixels' marker, 15 bytes in all. Both ends
// are inclusive and go high byte first: y1 = 279 becomes 0x01, 0x17.
std::vector<uint8_t> window_of(uint16_t x0, uint16_t x1, uint16_t y0, uint16_t y1)
{
    return {0xC0, 0x2A, uint8_t(x0 >> 8), uint8_t(x0), uint8_t(x1 >> 8), uint8_t(x1),
            0xC0, 0x2B, uint8_t(y0 >> 8), uint8_t(y0), uint8_t(y1 >> 8), uint8_t(y1),
            0xC0, 0x2C, 0xDA};
}

TEST(PanelObjects, WindowsLieAtTheGlasssOffsetForEachTurn)
{
    const lcd2inch::Model model = small_module();
    Recording_bus bus;
    lcd2inch::Panel_driver driver(bus, model, 4000000);
    auto upright = Canvas::make(135, 240, Rotation::none);
    ASSERT_TRUE(upright);
    driver.show(upright->surface());
    const std::vector<uint8_t> window = window_of(52, 52 + 134, 40, 40 + 239);
    ASSERT_GE(bus.record.size(), window.size());
    EXPECT_EQ(std::vector<uint8_t>(bus.record.begin(), bus.record.begin() + long(window.size())), window);
    // The 15 bytes of the window, 64800 bytes of pixels at two each, and the closing marker.
    EXPECT_EQ(bus.record.size(), window.size() + 135 * 240 * 2 + 1);

    // Emptied so that the record starts with what the turn sends: the MADCTL command with entry 1
    // of the table, 0x60, ahead of the new window.
    bus.record.clear();
    driver.turn(1);
    EXPECT_EQ(driver.width(), 240);
    EXPECT_EQ(driver.height(), 135);
    // The controller does the turning, so the canvas itself stays at Rotation::none and only takes
    // the swapped size, 240 x 135.
    auto turned = Canvas::make(240, 135, Rotation::none);
    ASSERT_TRUE(turned);
    driver.show(turned->surface());
    std::vector<uint8_t> expected = {0xC0, 0x36, 0x60};
    const std::vector<uint8_t> turned_window = window_of(40, 40 + 239, 53, 53 + 134);
    expected.insert(expected.end(), turned_window.begin(), turned_window.end());
    EXPECT_EQ(std::vector<uint8_t>(bus.record.begin(), bus.record.begin() + long(expected.size())), expected);

}

TEST(PanelObjects, EighteenBitsGoAsThreeBytesEachChannelInTheTopSixBits)
{
    lcd2inch::Model model = small_module();
    model.width = 4;
    model.height = 1;
    model.offsets[0] = {};
    model.wire = lcd2inch::Wire_pixels::rgb666;
    Recording_bus bus;
    lcd2inch::Panel_driver driver(bus, model, 4000000);
    auto canvas = Canvas::make(4, 1, Rotation::none);
    ASSERT_TRUE(canvas);
    // Full red, green and blue, then the lowest red and blue bit with green at 2. Five-bit
    // channels are widened to six, 31 to 63 and 1 to 2, then moved up two bits: 63 gives 0xFC and
    // 2 gives 0x08.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0x0841};
    for (int x = 0; x < 4; ++x)
        canvas->set_pixel(x, 0, lcd2inch::Colour(colours[x]));
    driver.show(canvas->surface());
    // Four pixels of three bytes are 12, and the closing marker makes 13. Ending one short of the
    // end leaves the marker out.
    const std::vector<uint8_t> pixels(bus.record.end() - 13, bus.record.end() - 1);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0xFC, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x00, 0x00, 0xFC,
                                            0x08, 0x08, 0x08}));
}

}  // namespace
