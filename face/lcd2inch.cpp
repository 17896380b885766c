// The C++ face over the graphics library and the driver: every member
// hands the canvas's own surface to the library's drawing operations.
#include "lcd2inch/lcd2inch.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

#include "board_io.h"
#include "face/blend.h"
#include "font24.h"
#include "font24x24_cn.h"
#include "lcd_2inch.h"
#include "lcd_colour.h"
#include "lcd_gui.h"
#include "lcd_lines.h"
#include "lcd2inch/model_file.hpp"
#include "lcd2inch/panel_driver.hpp"
#include "lcd2inch/wiring_bus.hpp"
#if LCD_FACE_TEXT
#include "text/lcd_text.h"
#endif
#if LCD_FACE_IMAGES
#include "images/images.h"
#endif

namespace lcd2inch {

// Compared at compile time, so that a colour given through the face and one given straight to the
// library give the same pixel value.
static_assert(Colour::white.rgb565() == WHITE && Colour::black.rgb565() == BLACK &&
                  Colour::blue.rgb565() == BLUE && Colour::red.rgb565() == RED &&
                  Colour::green.rgb565() == GREEN && Colour::yellow.rgb565() == YELLOW,
              "the face's named colours are the library's");
// make() sizes its buffer and its rows by the face's constants while the library addresses the
// same memory by its own, so the two must agree.
static_assert(native_width == NATIVE_WIDTH && native_height == NATIVE_HEIGHT &&
                  uint32_t(frame_entries) == FRAME_ENTRIES,
              "the face's panel is the library's");

namespace {

// The library takes unsigned 16-bit coordinates and wraps what it works
// out; an int outside them is taken by its low 16 bits as well, so a
// negative coordinate lands far off the canvas, where the library clips or
// refuses it.
uint16_t coordinate(int value)
{
    // For example, -1 becomes 65535 and 65546 becomes 10. set_pixel() and pixel() check their
    // range before they come here; bitmap_text() does not.
    return static_cast<uint16_t>(value);
}

// Any value other than gb2312_24 gets the plain 24-pixel font, so a reference always comes back.
const Font_Info &font_info(Font font)
{
    return font == Font::gb2312_24 ? CN_Font24 : Font24;
}

// The chip selects with a panel open: one module, one panel.
std::mutex chip_selects_mutex;
// Indexed by the chip select itself, which must be 0 or 1, and touched only with the mutex above
// held.
bool chip_select_open[2] = {false, false};

// The test and the set happen under one lock, so of two threads opening the same chip select just
// one gets true. A successful claim is paired with release_chip_select() in the destructor of
// Panel::State.
bool claim_chip_select(int chip_select)
{
    std::lock_guard<std::mutex> lock(chip_selects_mutex);
    if (chip_select_open[chip_select])
        return false;
    chip_select_open[chip_select] = true;
    return true;
}

void release_chip_select(int chip_select)
{
    std::lock_guard<std::mutex> lock(chip_selects_mutex);
    chip_select_open[chip_select] = false;
}

// The text component's fonts, glyph cache and FreeType handle are the
// process's: one thread draws text at a time.
std::mutex text_mutex;

#if LCD_FACE_TEXT
// Each font named once: fontconfig's match and FreeType's face are kept for
// the next call that names it, until the process ends (never destroyed: the
// text component's FreeType handle may go first at exit).
Result<const lcd_text::Faces *> faces_of(const std::string &font)
{
    // The caller must hold text_mutex, as nothing here locks the map. A std::map does not move its
    // entries when others are added, so the pointers handed out stay good.
    static auto *opened = new std::map<std::string, lcd_text::Faces>;
    const auto found = opened->find(font);
    if (found != opened->end())
        return &found->second;
    lcd_text::Faces faces;
    // A font that fails to open is not stored, so the next call that names it tries again.
    const lcd_text::Result added = faces.add(font);
    if (!added)
        return added.error();
    return &opened->emplace(font, std::move(faces)).first->second;
}
#endif

}  // namespace

// `memory` is what gets drawn on and `owned` is what gets freed: for a borrowed canvas `owned` is
// null and the destructor leaves the memory alone. The sizes given are the native ones, before
// rotation.
Canvas::Canvas(uint16_t *memory, std::unique_ptr<uint16_t[]> owned, int native_width,
               int native_height, std::size_t stride, Rotation rotation, Pixel_format format)
    : owned_(std::move(owned)),
      memory_(memory),
      rotation_(rotation),
      format_(format),
      native_width_(native_width),
      native_height_(native_height),
      stride_(stride)
{
    // A quarter turn either way swaps the sides: 240 x 320 native is drawn on as 320 x 240. A half
    // turn keeps them.
    const bool turned = rotation == Rotation::quarter || rotation == Rotation::three_quarters;
    width_ = turned ? native_height : native_width;
    height_ = turned ? native_width : native_height;
}

Canvas::~Canvas() = default;

Canvas::Canvas(Canvas &&other) noexcept
{
    *this = std::move(other);
}

// Leaves the other canvas with null memory and sides of 0, the state that the memory checks in the
// drawing members look for. Its rotation and format stay, as they mean nothing without memory.
Canvas &Canvas::operator=(Canvas &&other) noexcept
{
    if (this != &other) {
        // Frees the buffer this canvas owned before, if it had one; borrowed memory is merely let
        // go.
        owned_ = std::move(other.owned_);
        memory_ = std::exchange(other.memory_, nullptr);
        rotation_ = other.rotation_;
        format_ = other.format_;
        native_width_ = std::exchange(other.native_width_, 0);
        native_height_ = std::exchange(other.native_height_, 0);
        stride_ = std::exchange(other.stride_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

namespace {

// An enumeration can be cast from any number, so the value is checked before a canvas is built on
// it. A negative one wraps to a large unsigned number and fails as well.
bool is_rotation(Rotation rotation)
{
    return static_cast<uint16_t>(rotation) <= 3;
}

// The same test as in the constructor, for code that needs the native sides before a canvas
// exists.
bool turned(Rotation rotation)
{
    return rotation == Rotation::quarter || rotation == Rotation::three_quarters;
}

const Error no_memory{Fault::argument, "no memory for a canvas's frame buffer"};
const Error not_a_rotation{Fault::argument, "a rotation is 0, 1, 2 or 3"};

}  // namespace

Result<Canvas> Canvas::make(Rotation rotation, Colour background)
{
    if (!is_rotation(rotation))
        return not_a_rotation;
    // The nothrow form gives null when memory runs out, which becomes an error in the result
    // instead of an exception.
    std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[frame_entries]);
    if (!buffer)
        return no_memory;
    // Taken before the call below, as the order in which arguments are evaluated is unspecified:
    // once the buffer has been moved, get() would give null.
    uint16_t *memory = buffer.get();
    Canvas canvas(memory, std::move(buffer), lcd2inch::native_width, lcd2inch::native_height,
                  std::size_t(lcd2inch::native_width), rotation, Pixel_format::rgb565_wire);
    canvas.clear(background);
    return canvas;
}

// The width and height are those the caller draws in, after rotation, whereas the canvas with a
// background has the panel's size and the wire format.
Result<Canvas> Canvas::make(int width, int height, Rotation rotation)
{
    if (!is_rotation(rotation))
        return not_a_rotation;
    if (width < 1 || height < 1 || width > max_side || height > max_side)
        return Error{Fault::argument, "a canvas is 1 to " + std::to_string(max_side) +
                                          " pixels each way, not " + std::to_string(width) +
                                          " x " + std::to_string(height)};
    // Turned back to native sides for the constructor, which swaps them again: 320 x 240 at a
    // quarter turn is stored as 240 columns and 320 rows, and width_ comes out as 320.
    const int columns = turned(rotation) ? height : width;
    const int rows = turned(rotation) ? width : height;
    // An even number of entries a row: its bytes a multiple of 4.
    const std::size_t stride = std::size_t(columns + (columns & 1));
    // The closing parentheses zero the memory, so the canvas starts black, padding included. With
    // 5 columns the stride is 6 entries, or 12 bytes.
    std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[stride * std::size_t(rows)]());
    if (!buffer)
        return no_memory;
    uint16_t *memory = buffer.get();
    return Canvas(memory, std::move(buffer), columns, rows, stride, rotation, Pixel_format::rgb565);
}

// The caller keeps ownership: the memory must hold native_height rows of row_bytes each and
// outlive the canvas and its surfaces.
Result<Canvas> Canvas::borrow(uint16_t *memory, int native_width, int native_height,
                              std::size_t row_bytes, Rotation rotation, Pixel_format format)
{
    if (!is_rotation(rotation))
        return not_a_rotation;
    if (!memory)
        return Error{Fault::argument, "no memory to borrow"};
    if (native_width < 1 || native_height < 1 || native_width > max_side || native_height > max_side)
        return Error{Fault::argument, "a canvas is 1 to " + std::to_string(max_side) +
                                          " pixels each way"};
    // Entries are 16 bits wide, so an odd distance would split a pixel. A width of 135 needs at
    // least 270 bytes; more is taken as padding.
    if (row_bytes % 2 != 0 || row_bytes < std::size_t(native_width) * 2)
        return Error{Fault::argument, "rows are an even number of bytes apart, at least the "
                                      "width x 2"};
    // The stride is counted in 16-bit entries, not in bytes, hence the halving.
    return Canvas(memory, nullptr, native_width, native_height, row_bytes / 2, rotation, format);
}

// A description built afresh at each call, not a copy of the pixels: drawing through it changes
// this canvas, and it must not be used after the memory is gone.
Surface Canvas::surface() const
{
    Surface s;
    s.buffer = memory_;
    s.stride = uint32_t(stride_);
    s.native_width = static_cast<uint16_t>(native_width_);
    s.native_height = static_cast<uint16_t>(native_height_);
    s.width = static_cast<uint16_t>(width_);
    s.height = static_cast<uint16_t>(height_);
    s.rotate = static_cast<uint16_t>(rotation_);
    s.format = format_;
    // The library's lines, as the demo prints them (Options::quiet).
    s.lines = Lcd_lines();
    return s;
}

// Describes the rotation as a start and two steps: pixel (x, y) lies at entry origin + x * the
// second value + y * the third. A step can be negative when the canvas is turned.
Layout Canvas::layout() const
{
    const Surface s = surface();
    const auto entry = [&s](Native_point point) {
        return int32_t(point.y) * int32_t(s.stride) + int32_t(point.x);
    };
    // The steps are differences between the entries of neighbouring pixels. No memory is read, so
    // asking for (1, 0) does no harm on a canvas one pixel wide.
    const int32_t origin = entry(native_point(s, 0, 0));
    return {origin, entry(native_point(s, 1, 0)) - origin, entry(native_point(s, 0, 1)) - origin};
}

void Canvas::clear(Colour colour)
{
    if (!memory_ || colour.a() == 0)
        return;
    const Surface s = surface();
    // An opaque colour hides what lies under it, so nothing needs to be read or mixed.
    if (colour.opaque()) {
        lcd2inch::clear(s, colour.rgb565());
        return;
    }
    // Canvases are mostly runs of one colour: each mix is worked out once
    // a run.
    uint16_t under = 0, mixed = face::over_rgb565(colour.r(), colour.g(), colour.b(), colour.a(), 0);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const uint16_t here = lcd2inch::pixel(s, uint16_t(x), uint16_t(y));
            // The pair starts out with the mix over 0, so it is valid before the first pixel. A
            // canvas filled with one other colour costs two mixes in all, whatever its size.
            if (here != under) {
                under = here;
                mixed = face::over_rgb565(colour.r(), colour.g(), colour.b(), colour.a(), under);
            }
            lcd2inch::set_pixel(s, uint16_t(x), uint16_t(y), mixed);
        }
}

void Canvas::set_pixel(int x, int y, Colour colour)
{
    // Coordinates outside the canvas are dropped here, before coordinate() could wrap them onto
    // some other pixel.
    if (!memory_ || x < 0 || y < 0 || x >= width_ || y >= height_ || colour.a() == 0)
        return;
    const Surface s = surface();
    // The pixel below is read only when some of it will show through.
    const uint16_t under = colour.opaque() ? 0 : lcd2inch::pixel(s, coordinate(x), coordinate(y));
    lcd2inch::set_pixel(s, coordinate(x), coordinate(y),
                        face::over_rgb565(colour.r(), colour.g(), colour.b(), colour.a(), under));
}

Colour Canvas::pixel(int x, int y) const
{
    // Black also stands for "outside" and for a canvas that was moved from, so the caller cannot
    // tell these from a black pixel.
    if (!memory_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return Colour::black;
    return Colour(lcd2inch::pixel(surface(), coordinate(x), coordinate(y)));
}

void Canvas::bitmap_text(int x, int y, const std::string &text, Colour foreground, Colour background,
                         Font font)
{
    if (!memory_)
        return;
    // Each font kind has its own drawing routine in the library. Both take a C string, so the text
    // ends at its first NUL, and the colours go in as RGB565 without their alpha.
    if (font == Font::gb2312_24)
        draw_gb2312(surface(), coordinate(x), coordinate(y), text.c_str(), font_info(font),
                    foreground.rgb565(), background.rgb565());
    else
        draw_string(surface(), coordinate(x), coordinate(y), text.c_str(), font_info(font),
                    foreground.rgb565(), background.rgb565());
}

Result<void> Canvas::bmp(const std::string &path)
{
    if (!memory_)
        return Error{Fault::argument, "the canvas was moved away"};
    // draw_bmp() gives null when it succeeds and otherwise the reason, which is passed on as a
    // file fault.
    if (const char *refusal = draw_bmp(surface(), path.c_str()))
        return Error{Fault::file, refusal};
    return {};
}

bool Canvas::has_font_text()
{
    return LCD_FACE_TEXT;
}

namespace {

#if LCD_FACE_TEXT
// In the order of the face's Align, whose number is the index; the assertion below holds that
// order.
const lcd_text::Align text_aligns[] = {lcd_text::Align::left, lcd_text::Align::centre,
                                       lcd_text::Align::right};
static_assert(int(Align::left) == 0 && int(Align::centre) == 1 && int(Align::right) == 2,
              "the face's alignments index the text component's");

lcd_text::Style text_style(int size, Align align, int width)
{
    lcd_text::Style style;
    style.size = size;
    style.width = width;
    // An alignment cast from a number outside 0 to 2 takes the nearest entry instead of reading
    // past the table.
    style.align = text_aligns[std::clamp(int(align), 0, 2)];
    return style;
}
#endif

const Error no_text{Fault::argument, "this build has no text in installed fonts (Debian packages "
                                     "libfreetype-dev libharfbuzz-dev libfontconfig-dev)"};

}  // namespace

Result<void> Canvas::text(int x, int y, const std::string &utf8, Colour colour, const std::string &font,
                          int size, Align align, int width)
{
#if LCD_FACE_TEXT
    if (!memory_)
        return Error{Fault::argument, "the canvas was moved away"};
    // Held until the drawing is done, not just for the lookup, as the faces and the glyph cache
    // are in use all that time.
    const std::lock_guard<std::mutex> lock(text_mutex);
    const Result<const lcd_text::Faces *> faces = faces_of(font);
    if (!faces)
        return faces.error();
    lcd_text::Style style = text_style(size, align, width);
    style.colour = colour.rgb565();
    // With a left alignment x is the box's left edge already, and with a wrapping width the
    // component aligns the lines inside that width.
    if (align == Align::left || width > 0)
        return lcd_text::draw(surface(), **faces, utf8, x, y, style);
    // Without a wrapping width each line's box is its own: x is where the
    // line centres or ends, so the box starts its width before.
    const lcd_text::Metrics box = lcd_text::measure(**faces, utf8, style);
    if (!box.result)
        return box.result;
    // For a box 101 wide and x = 120, centring shifts by 50 and starts at 70, while right
    // alignment shifts by 101 and starts at 19.
    const int shift = align == Align::centre ? box.width / 2 : box.width;
    return lcd_text::draw(surface(), **faces, utf8, x - shift, y, style);
#else
    (void)x, (void)y, (void)utf8, (void)colour, (void)font, (void)size, (void)align, (void)width;
    return no_text;
#endif
}

Result<Text_metrics> Canvas::measure_text(const std::string &utf8, const std::string &font, int size,
                                          int width)
{
#if LCD_FACE_TEXT
    // The same lock as for drawing, since measuring goes through the same kept faces.
    const std::lock_guard<std::mutex> lock(text_mutex);
    const Result<const lcd_text::Faces *> faces = faces_of(font);
    if (!faces)
        return faces.error();
    const lcd_text::Metrics box = lcd_text::measure(**faces, utf8, text_style(size, Align::left, width));
    if (!box.result)
        return box.result.error();
    return Text_metrics{box.width, box.height, box.ascent, box.descent};
#else
    (void)utf8, (void)font, (void)size, (void)width;
    return no_text;
#endif
}

bool Canvas::has_pictures()
{
    return LCD_FACE_IMAGES;
}

#if LCD_FACE_IMAGES
// shown_as() casts these enumerations by number, so their values must match.
static_assert(int(Picture::Placement::fit) == int(images::Placement_kind::fit) &&
                  int(Picture::Placement::fill) == int(images::Placement_kind::fill) &&
                  int(Picture::Placement::at) == int(images::Placement_kind::at),
              "the face's placements are the images component's");
static_assert(int(Picture::Dither::automatic) == int(images::Dither::automatic) &&
                  int(Picture::Dither::off) == int(images::Dither::off) &&
                  int(Picture::Dither::on) == int(images::Dither::on),
              "the face's dithering is the images component's");
#endif

namespace {

#if LCD_FACE_IMAGES
images::Options shown_as(const Picture &options)
{
    images::Options shown;
    shown.placement = {static_cast<images::Placement_kind>(options.placement), options.x, options.y,
                       options.enlarge};
    // Without a background in the options, the component's own default stands.
    if (options.background)
        shown.background = options.background->rgb565();
    shown.dither = static_cast<images::Dither>(options.dither);
    return shown;
}
#endif

const Error no_pictures{Fault::argument, "this build shows no PNG or JPEG pictures (Debian packages "
                                         "libpng-dev libjpeg62-turbo-dev)"};

// What `show` draws onto the canvas, or onto the view of options.area.
template <typename Show>
Result<void> in_area(Canvas &canvas, const Picture &options, Show show)
{
    if (!canvas.data())
        return Error{Fault::argument, "the canvas was moved away"};
    if (!options.area)
        return show(canvas.surface());
    // The view has to live until show() returns, as the surface handed over is made from it.
    Result<Canvas> area = canvas.view(*options.area);
    if (!area)
        return {};  // nothing of the area is on the canvas
    return show(area->surface());
}

}  // namespace

Result<void> Canvas::picture(const std::string &path, const Picture &options)
{
#if LCD_FACE_IMAGES
    // A std::string can hold a NUL but c_str() would be read only up to it, so a different file
    // from the one named would be opened.
    if (path.find('\0') != std::string::npos)
        return Error{Fault::argument, "a path holds no NUL"};
    return in_area(*this, options, [&](const Surface &s) {
        return images::show_file(s, path.c_str(), shown_as(options));
    });
#else
    (void)path, (void)options;
    return no_pictures;
#endif
}

Result<void> Canvas::image(const Pixels &pixels, const Picture &options)
{
#if LCD_FACE_IMAGES
    const images::Pixels rows{pixels.data, pixels.width, pixels.height, pixels.channels, pixels.row_bytes};
    // The lambda captures by reference, which is sound because in_area() calls it before returning
    // and does not keep it.
    return in_area(*this, options, [&](const Surface &s) { return images::show_pixels(s, rows, shown_as(options)); });
#else
    (void)pixels, (void)options;
    return no_pictures;
#endif
}

Result<Picture_info> Canvas::probe(const std::string &path)
{
#if LCD_FACE_IMAGES
    // The same refusal as in picture(), for the same reason: the path goes on as a C string.
    if (path.find('\0') != std::string::npos)
        return Error{Fault::argument, "a path holds no NUL"};
    const Result<images::Info> info = images::probe_file(path.c_str());
    if (!info)
        return info.error();
    return Picture_info{info->width, info->height, images::format_name(info->format), info->orientation};
#else
    (void)path;
    return no_pictures;
#endif
}

// What a panel owns, kept on the heap so that its address stays the same when the Panel is moved:
// frame clocks hold a plain pointer to it. The order of the members matters, as the driver is
// built from the bus and the model and must be destroyed before them.
struct Panel::State {
    State(const Wiring_lines &lines, Model model_row, uint32_t clock_hz, int chip_select)
        : model(std::move(model_row)), bus(lines), driver(bus, model, clock_hz), chip_select(chip_select)
    {
    }
    // Runs for a panel that is closed and also when open() gives up after the claim, so the chip
    // select can be opened again.
    ~State() { release_chip_select(chip_select); }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    Model model;  // the panel's own: a model file's lives as long as it
    Wiring_bus bus;
    Panel_driver driver;
    int chip_select;
    // Set once a canvas of the wrong size has been reported, so that a loop showing it does not
    // repeat the line for each frame.
    bool said_misfit = false;
    bool turns_in_controller = false;
    // The last percentage asked for, which wake() needs to bring the light back.
    int backlight = 0;
    bool asleep = false;
    // The board's micros() widened to 64 bits.
    uint32_t last_micros = 0;
    // Grows by the difference between readings, so it runs on where the 32-bit counter wraps to 0.
    uint64_t clock_us = 0;
    bool clock_started = false;
    // The bus's failed transfers already reported to a push.
    uint64_t failures_reported = 0;

    // Every transfer since the last report reached the board, or the
    // refusal that says how many did not.
    Result<void> transfers_since_last()
    {
        // The bus keeps a running total. With 5 failed in all and 3 reported, this call reports 2,
        // and the next succeeds if no more fail.
        const uint64_t failed = bus.failed_transfers() - failures_reported;
        // Moved on before the result is known, so each failure is reported once. show() and
        // check_transfers() share this count: whichever is called first takes the report.
        failures_reported = bus.failed_transfers();
        if (failed == 0)
            return {};
        return Error{Fault::board, "the board reported " + std::to_string(failed) + " transfer" +
                                       (failed == 1 ? "" : "s") +
                                       " to the panel as failed: the glass may not show the frame"};
    }
};

namespace {

// The model a program asked for, else the environment's LCD_PANEL, else
// the default row.
Result<Model> model_asked(const Options &options)
{
    // A file and a name together are refused rather than ranked. LCD_PANEL is looked at only when
    // neither is given.
    if (!options.model_file.empty()) {
        if (!options.model.empty())
            return Error{Fault::argument, "a model by name or from a file, not both"};
        return read_model_file(options.model_file);
    }
    std::string name = options.model;
    if (name.empty())
        if (const char *setting = std::getenv("LCD_PANEL"))
            name = setting;
    // Reached with an empty name also when LCD_PANEL is set but empty, which counts as not set.
    if (name.empty())
        return default_model();
    // The result holds a copy of the table's row, so a panel has its own model whichever way it
    // was chosen.
    if (const Model *row = find_model(name))
        return *row;
    return Error{Fault::argument, "no panel model \"" + name + "\"; the models: " + model_names()};
}

}  // namespace

// The options are checked first and the chip select is claimed after that, so an early refusal has
// nothing to undo. Once the state exists it holds the claim, and its destructor gives it back on
// failure.
Result<Panel> Panel::open(const Options &options)
{
    Wiring_lines lines;
    // This check also keeps the chip select within the two entries of chip_select_open.
    if (!wiring_lines_for(options.chip_select, lines))
        return Error{Fault::argument, "the chip select is 0 (CE0) or 1 (CE1)"};
    Result<Model> asked = model_asked(options);
    if (!asked)
        return asked.error();
    // Points into `asked`, so it must not be used after the model is moved into the state below.
    const Model *model = &asked.value();
    if (options.backlight < 0 || options.backlight > 100)
        return Error{Fault::argument, "the backlight is 0 to 100 %"};
    if (options.spi_hz > LCD_SPI_SPEED_MAX)
        return Error{Fault::argument, "the SPI clock is at most 2147483647 Hz"};
    // A clock of 0 in the options means the library's default speed.
    const uint32_t clock = options.spi_hz != 0 ? options.spi_hz : uint32_t(LCD_SPI_SPEED);
    // Going over the rated clock is allowed and only brings a warning. A rating of 0 means that
    // none is known, and the test is skipped.
    if (model->max_clock_hz != 0 && clock > model->max_clock_hz)
        fprintf(stderr, "lcd2inch: %u Hz taken, above the %u Hz the %s is rated for\n",
                unsigned(clock), unsigned(model->max_clock_hz), model->controller.c_str());
    if (!claim_chip_select(options.chip_select))
        return Error{Fault::board, "chip select " + std::to_string(options.chip_select) +
                                       " has a panel open already: one panel a chip select"};
    // Set before the first line of the set-up is printed, so that the set-up obeys it too.
    Lcd_Set_Quiet(options.quiet);
    auto state = std::make_unique<State>(lines, std::move(asked).value(), clock, options.chip_select);
    state->turns_in_controller = options.rotate_in_controller;
    // The board's lines as the demo's set-up prints them, unless quiet.
    Lcd_line("Init gpio for wiringpi\r");
    const bool board = state->bus.start_board();
    if (!board)
        Lcd_line("wiringPi lib init failed! \r");
    // The link is started even when the board failed, because it stands first in the condition. On
    // failure no Panel exists yet, so the state is dropped without putting the panel to sleep.
    if (!state->bus.start_link(clock) || !board)
        return Error{Fault::board, "the board's set-up or its SPI set-up failed"};
    state->driver.set_backlight(options.backlight);
    // Recorded beside the driver's call, as backlight() and wake() read this copy.
    state->backlight = options.backlight;
    state->driver.reset_and_power_up();
    return Panel(std::move(state), options.keep_on_exit);
}

Panel::Panel(std::unique_ptr<State> state, bool keep_on_exit)
    : state_(std::move(state)), keep_on_exit_(keep_on_exit)
{
}

// The other panel is left without state. Its members then refuse, do nothing or fall back to
// defaults, and its destructor has nothing to close.
Panel::Panel(Panel &&other) noexcept
    : state_(std::move(other.state_)), keep_on_exit_(other.keep_on_exit_)
{
}

Panel &Panel::operator=(Panel &&other) noexcept
{
    if (this != &other) {
        // The panel held so far is closed first; just replacing the state would skip its sleep.
        close();
        state_ = std::move(other.state_);
        keep_on_exit_ = other.keep_on_exit_;
    }
    return *this;
}

Panel::~Panel()
{
    close();
}

// May be called more than once: the second call finds no state. The destructor and the move
// assignment both end a panel through here.
void Panel::close()
{
    if (!state_)
        return;
    // With keep_on_exit the sleep is left out, but the state is still destroyed and the chip
    // select released.
    if (!keep_on_exit_)
        state_->driver.sleep();
    state_.reset();
}

const Model &Panel::model() const
{
    // The reference points into the state, so it is good only until the panel is closed or
    // assigned to. Without a panel the default row stands in.
    return state_ ? state_->model : default_model();
}

Result<Canvas> Panel::make_canvas(Rotation rotation)
{
    if (!is_rotation(rotation))
        return not_a_rotation;
    const Model &shown = model();
    if (state_ && state_->turns_in_controller) {
        // The controller turns: the canvas lies as drawn.
        state_->driver.turn(int(rotation));
        return Canvas::make(state_->driver.width(), state_->driver.height(), Rotation::none);
    }
    // Canvas::make() takes the sides as drawn, so they are swapped for a quarter turn. It swaps
    // them back, and the native size comes out as the panel's own: a 240 x 320 model gives a
    // canvas of 320 x 240 stored as 240 x 320.
    return turned(rotation) ? Canvas::make(shown.height, shown.width, rotation)
                            : Canvas::make(shown.width, shown.height, rotation);
}

// Native sides are compared, not the drawn ones, so a canvas rotated in software fits in all four
// rotations.
bool Panel::fits(const Canvas &canvas) const
{
    if (!state_ || !canvas.data())
        return false;
    const Panel_driver &driver = state_->driver;
    if (canvas.native_width() == driver.width() && canvas.native_height() == driver.height())
        return true;
    if (!state_->said_misfit)
        fprintf(stderr, "lcd2inch: a canvas of %d x %d native pixels is not shown on the %d x %d %s\n",
                canvas.native_width(), canvas.native_height(), driver.width(), driver.height(),
                state_->model.name.c_str());
    state_->said_misfit = true;
    return false;
}

Result<void> Panel::show(const Canvas &canvas)
{
    if (!fits(canvas))
        return Error{Fault::argument, state_ ? "the canvas is not of the panel's native size"
                                             : "the panel was moved away or the canvas was"};
    // A panel object's programs mix whole frames and changes: the next
    // show_changes() sends only what differs from this frame.
    (void)state_->driver.show(canvas.surface(), Panel_driver::Keep::always);
    // Also covers failures left over from an earlier show_changes(), which does not report any
    // itself.
    return state_->transfers_since_last();
}

uint32_t Panel::show_changes(const Canvas &canvas)
{
    // A canvas that does not fit gives 0 and no error. Failed transfers are learnt from
    // check_transfers().
    if (!fits(canvas))
        return 0;
    return state_->driver.show_changes(canvas.surface());
}

Result<void> Panel::check_transfers()
{
    if (!state_)
        return Error{Fault::argument, "the panel was moved away"};
    return state_->transfers_since_last();
}

Result<void> Panel::set_backlight(int percent)
{
    if (percent < 0 || percent > 100)
        return Error{Fault::argument, "the backlight is 0 to 100 %"};
    // Without a panel, a percentage in range still counts as success and is not kept.
    if (state_) {
        state_->driver.set_backlight(percent);
        state_->backlight = percent;
    }
    return {};
}

int Panel::backlight() const
{
    return state_ ? state_->backlight : 0;
}

void Panel::sleep()
{
    // The flag makes a repeated call do nothing, so the driver gets one sleep for each wake.
    if (!state_ || state_->asleep)
        return;
    state_->driver.sleep();
    state_->asleep = true;
}

void Panel::wake()
{
    if (!state_ || !state_->asleep)
        return;
    state_->driver.wake();
    // Set again after the controller is awake, from the value kept in the state, which sleep()
    // does not change.
    state_->driver.set_backlight(state_->backlight);
    state_->asleep = false;
}

bool Panel::asleep() const
{
    return state_ && state_->asleep;
}

}  // namespace lcd2inch

// wiringPi's clock, where the board has one (the real libwiringPi, the
// stand-in); the Linux board has none.
extern "C" unsigned int micros(void) __attribute__((weak));

namespace lcd2inch {
namespace {

// The steady clock never steps back, so setting the system's time does not disturb the frames.
uint64_t steady_us()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The time source given to Frame_clock. The context must be the Panel::State, whose timeline it
// moves on with each call.
uint64_t panel_now_us(void *context)
{
    // A weak symbol that nothing defines has a null address, which is how a board without micros()
    // is recognised.
    if (micros == nullptr)
        return steady_us();
    auto *state = static_cast<Panel::State *>(context);
    const uint32_t raw = micros();
    // Unsigned subtraction gives the right step across a wrap: from 4294967000 to 200 is 496 µs.
    // It must be called at least once in each 2^32 µs, about 71 minutes, or a whole turn of the
    // counter is lost.
    state->clock_us += uint32_t(raw - state->last_micros);
    state->last_micros = raw;
    return state->clock_us;
}

void panel_wait(void *context, uint32_t ms)
{
    static_cast<Panel::State *>(context)->driver.wait(ms);
}

}  // namespace

Result<Frame_clock> Panel::frame_clock(double fps)
{
    // Written as a negation so that NaN, for which each comparison is false, is refused too.
    if (!(fps > 0 && fps <= Frame_clock::max_fps))
        return Error{Fault::argument, "a frame clock runs at more than 0 and at most 1000 frames a second"};
    if (!state_)
        return Error{Fault::argument, "the panel was moved away"};
    // The first clock takes the starting reading, so the timeline begins at 0 and not at the
    // board's running count. Later clocks leave it alone, as a new starting reading would drop
    // time from the clocks already running.
    if (micros != nullptr && !state_->clock_started) {
        // The panel's one timeline, which every clock of it shares.
        state_->last_micros = micros();
        state_->clock_started = true;
    }
    // The clock keeps a plain pointer to the state: it may be used after the Panel is moved, but
    // not after it is closed.
    return Frame_clock(fps, panel_now_us, panel_wait, state_.get());
}

// The start is read through the parameters, not the members, so it does not depend on the order in
// which the members are declared.
Frame_clock::Frame_clock(double fps, Now now, Wait wait, void *context)
    : fps_(fps), now_(now), wait_(wait), context_(context), start_us_(now(context))
{
}

// Waits for the next tick and returns how many whole periods were missed, 0 when on time or less
// than one period late.
uint64_t Frame_clock::wait()
{
    const double period_us = 1e6 / fps_;
    // Counted from the start rather than from the last tick, so rounding does not add up: at 60
    // frames a second the ticks fall due at 16667, 33333 and 50000 µs.
    const uint64_t due = start_us_ + uint64_t(std::llround(double(ticks_ + 1) * period_us));
    uint64_t now = now_(context_);
    // With 1200 µs to go the wait is (1200 + 999) / 1000 = 2 ms. The excess is not carried on, as
    // the next tick is again counted from the start.
    if (now < due) {
        // Whole milliseconds, rounded up: the tick never comes early.
        wait_(context_, uint32_t((due - now + 999) / 1000));
        ++ticks_;
        return 0;
    }
    const uint64_t late = now - due;
    // Less than a period late: the tick is taken at once and the schedule kept, so the next wait
    // is shorter and the lag is made up.
    if (double(late) < period_us) {
        ++ticks_;
        return 0;
    }
    // A whole period or more behind: the frames missed are let go and the
    // count starts again from now.
    start_us_ = now;
    ticks_ = 0;
    return uint64_t(double(late) / period_us);
}

// Works without an open panel too, through the library's plain delay.
void Panel::wait(uint32_t ms)
{
    if (state_)
        state_->driver.wait(ms);
    else
        delay(ms);
}

}  // namespace lcd2inch
