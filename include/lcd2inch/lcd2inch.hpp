// lcd2inch.hpp: panels and canvases for programs of their own, in C++
// with no global name: any number of canvases of any size, and a panel on
// each chip select.
//
//   #include <lcd2inch/lcd2inch.hpp>
//
//   auto panel = lcd2inch::Panel::open();
//   auto canvas = lcd2inch::Canvas::make();  // 320 x 240, the demo's turn
//   if (!panel || !canvas) ... panel.error().reason says why
//   canvas->clear(lcd2inch::Colour::white);
//   (void)canvas->text(10, 10, "Hello", lcd2inch::Colour::blue);
//   panel->show(*canvas);   // a Result: refused when a transfer failed
//
// Everything is in namespace lcd2inch; the header defines no macro and
// includes only the objects' headers beside it (<lcd2inch/...>), so that
// it sits beside any other (X11's <X11/Xlib.h> has its own Display). The
// demo's global calls keep their names in their own headers.
//
// Errors are values: whatever can be refused returns a Result<T> holding
// either the value or an Error with the library's reason, and nothing is
// thrown through this face, so that it also serves programs built without
// exceptions (-fno-exceptions). Drawing a shape cannot fail and returns
// nothing: whatever lies off the canvas is clipped, in silence, whatever
// the coordinates (the demo's global calls keep their own rules).
//
// Threads: canvases and panels share no state. Two threads, each drawing
// its own canvas and pushing it to its own panel, need no lock; one canvas
// or one panel is used by one thread at a time. What the objects share is
// guarded inside: the fonts of text (one thread draws text at a
// time, the others wait), the clock and data lines of the SPI bus (held
// by one panel from the fall of its chip select to the rise), and the
// register of chip selects in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "lcd2inch/bus.hpp"
#include "lcd2inch/colour.hpp"
#include "lcd2inch/error.hpp"
#include "lcd2inch/model.hpp"
#include "lcd2inch/surface.hpp"

namespace lcd2inch {

// How the canvas lies on the panel, the library's rotations 0 to 3: none
// and half give a 240 x 320 canvas, quarter and three_quarters 320 x 240
// (the demo's).
enum class Rotation : uint16_t { none = 0, quarter = 1, half = 2, three_quarters = 3 };

// The library's bitmap fonts: 17 x 24 ASCII and its six 24 x 24 GB2312
// characters.
enum class Font { ascii_24, gb2312_24 };

// How a line of text lies against its x: starting there, centred on it, or
// ending there.
enum class Align { left, centre, right };

// A string's box as the text component lays it out: the wrapping width
// when one is given, else the widest line; the height from the first
// line's ascent to the last line's descent.
struct Text_metrics {
    int width = 0;
    int height = 0;
    int ascent = 0;   // above the first baseline
    int descent = 0;  // below the last baseline
};

// A rectangle of canvas pixels, [x, x + width) x [y, y + height).
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A PNG, JPEG or BMP picture on the canvas, through the images component
// (libpng, libjpeg, and the library's BMP loader) where the build has it
// (Canvas::has_pictures()).
struct Picture {
    enum class Placement {
        fit,   // whole, as large as it fits, centred; the rest background
        fill,  // the canvas covered, the excess cropped on both sides
        at,    // one to one, its top-left pixel at (x, y), clipped
    };
    enum class Dither {
        automatic,  // for JPEGs and scaled pictures; not for a PNG or BMP one to one
        off,
        on,
    };
    Placement placement = Placement::fit;
    int x = 0;  // for at
    int y = 0;
    // Fit and fill scale a picture smaller than the area up to it; with
    // enlarge false it keeps its size, centred (fill then crops only what
    // exceeds the area).
    bool enlarge = true;
    // The canvas rectangle a picture is fitted, filled or placed into
    // (clipped to the canvas); none: the whole canvas. Nothing outside it
    // is touched.
    std::optional<Rect> area;
    // Fills the area first and takes transparent pixels; else they are
    // composited over what the canvas holds (fit fills the rest of the
    // area black).
    std::optional<Colour> background;
    Dither dither = Dither::automatic;
};

// A picture's header, read without decoding its pixels.
struct Picture_info {
    int width = 0;   // as stored
    int height = 0;
    std::string format;   // "png", "jpeg", "bmp", ... by its content
    int orientation = 1;  // EXIF's 1 to 8; 1 when the picture has none
};

// Rows of 8-bit pixels in memory: `channels` 1 (grey), 3 (RGB) or 4 (RGBA,
// straight alpha), `width` x `height` of them, `row_bytes` from the start
// of one row to the next.
struct Pixels {
    const uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    int channels = 3;
    std::size_t row_bytes = 0;
};

// An 8-bit alpha per pixel (0 leaves the canvas, 255 takes the source),
// `row_bytes` apart, as large as the part of the source it goes with.
struct Mask {
    const uint8_t *alpha = nullptr;
    int width = 0;
    int height = 0;
    std::size_t row_bytes = 0;
};

// What blit takes beyond the source and where it lands.
struct Blit {
    // The part of the source; none: all of it.
    std::optional<Rect> rect;
    // Source pixels of this colour (its RGB565 value) are left out.
    std::optional<Colour> key;
    // Each pixel of the part composited over the canvas by its alpha, in
    // linear light; the mask's size is the part's.
    std::optional<Mask> mask;
};

// A steady rate of frames: wait() returns one period after the last tick
// returned, counted from where that tick was due (so that a late frame
// does not push the ones after it), and a frame later than a whole period
// starts the count again from now. The waits are whole milliseconds,
// rounded up: a tick never comes early, and the rounding does not add up.
// Made by Panel::frame_clock; it must not outlive its panel.
class Frame_clock {
public:
    // The time, in microseconds, and a wait of some milliseconds.
    using Now = uint64_t (*)(void *context);
    using Wait = void (*)(void *context, uint32_t ms);
    static constexpr double max_fps = 1000;

    Frame_clock(double fps, Now now, Wait wait, void *context);
    // Waits until the next frame is due; returns the frames missed (0 when
    // this one was on time).
    uint64_t wait();
    double fps() const { return fps_; }
    uint64_t ticks() const { return ticks_; }

private:
    double fps_;
    Now now_;
    Wait wait_;
    void *context_;
    uint64_t start_us_ = 0;
    uint64_t ticks_ = 0;  // periods since start_us_
};

// The demo's panel's native size and its frame of entries.
inline constexpr int native_width = 240;
inline constexpr int native_height = 320;
inline constexpr int frame_entries = native_width * native_height;

// Where the canvas's points lie in its buffer (data()), counted in entries:
// point (x, y) is entry origin + x * x_step + y * y_step.
struct Layout {
    int32_t origin;
    int32_t x_step;
    int32_t y_step;
};

// A canvas: memory in a panel's native layout, a rotation and a pixel
// format (lcd2inch/surface.hpp); drawing calls in canvas coordinates, x to
// the right and y down from (0, 0) at the top left, with the library's
// rules for each call. Its size is the size as drawn, after the rotation:
// a 320 x 240 canvas turned a quarter lies in a native layout of 240
// columns by 320 rows (Image_Init, by contrast, takes the native size).
// Move-only: a moved-from canvas has no memory, draws nothing and may only
// be assigned or destroyed.
class Canvas {
public:
    // The largest canvas side.
    static constexpr int max_side = 4096;

    // A canvas of the demo's panel (240 x 320 native) whose entries are
    // high byte first (Pixel_format::rgb565_wire), cleared to
    // `background`, turned as the demo's (320 x 240, three_quarters) unless
    // asked otherwise; refused only when there is no memory for it.
    static constexpr Rotation demo_rotation = Rotation::three_quarters;
    static Result<Canvas> make(Rotation rotation = demo_rotation,
                               Colour background = Colour::white);
    // A canvas `width` x `height` as drawn, turned as asked, in the
    // machine's own RGB565 (Pixel_format::rgb565, NumPy's uint16), rows
    // an even number of entries apart (Cairo's RGB16_565 wants rows a
    // multiple of 4 bytes), cleared to black; refused for a side of 0 or
    // above max_side, or when there is no memory.
    static Result<Canvas> make(int width, int height, Rotation rotation = Rotation::none);
    // A canvas over memory of the caller's, which must outlive it: the
    // native layout `native_width` x `native_height` (the size before the
    // rotation), rows `row_bytes` apart (even, at least native_width x 2).
    static Result<Canvas> borrow(uint16_t *memory, int native_width, int native_height,
                                 std::size_t row_bytes, Rotation rotation,
                                 Pixel_format format = Pixel_format::rgb565);

    Canvas(Canvas &&other) noexcept;
    Canvas &operator=(Canvas &&other) noexcept;
    ~Canvas();

    int width() const { return width_; }
    int height() const { return height_; }
    Rotation rotation() const { return rotation_; }
    Pixel_format format() const { return format_; }
    int native_width() const { return native_width_; }
    int native_height() const { return native_height_; }
    // Entries from one native row to the next.
    std::size_t stride() const { return stride_; }
    Layout layout() const;

    // The native layout's entries, row-major, stride() apart.
    uint16_t *data() { return memory_; }
    const uint16_t *data() const { return memory_; }

    // A colour with alpha is composited over what each pixel holds, in
    // linear light (alpha 0 leaves the canvas as it is); an opaque one is
    // stored.
    void clear(Colour colour);
    void set_pixel(int x, int y, Colour colour);  // off the canvas: nothing
    Colour pixel(int x, int y) const;             // off the canvas: black

    // Copying. blit draws `source` (or the part options.rect says) with its
    // top-left pixel at (x, y), clipped to both canvases, whatever the two
    // sizes, formats and rotations; refused for a mask whose size is not
    // the part's, or a moved-from canvas. The source may be this canvas or
    // overlap it (a view): the part is read whole before it is written.
    Result<void> blit(const Canvas &source, int x, int y, const Blit &options = {});
    // A canvas of its own with this one's size, rotation, format and
    // pixels; refused when there is no memory.
    Result<Canvas> copy() const;
    // A canvas over the rectangle `area` of this one (clipped to it), in its
    // memory and rotation: drawing into the view draws into this canvas,
    // clipped to the rectangle. The view must not outlive this canvas;
    // refused when no pixel of the rectangle is on the canvas.
    Result<Canvas> view(const Rect &area);
    // The canvas as drawn, a PNG of 8-bit RGB (each RGB565 channel widened
    // by bit replication), written whole or not at all (Fault::file with
    // the path); refused where the build has no images component.
    Result<void> save(const std::string &path) const;

    // ---- Shapes (lcd2inch/shapes.hpp tells the pixel rules) ----
    // Boxes (x, y, w, h) are half-open, outlines lie inside them, lines run
    // end to end inclusive, centred with butt caps; angles are degrees
    // clockwise from +x; any int is taken and everything is clipped, in
    // silence. A colour with alpha composites in linear light. With
    // `antialias` (where has_antialias()) the edges are smooth: the shape's
    // coverage, Cairo's, blended in linear light; without, exact pixels.
    //
    //   canvas.rectangle(10, 10, 100, 40, Colour::blue, Canvas::Style().filled().rounded(8));
    //   canvas.line(0, 0, 319, 239, Colour::red, Canvas::Style().width(3).smooth());
    struct Point {
        int x = 0;
        int y = 0;
    };
    // How a filled polygon whose edges cross is filled: even_odd, inside
    // where a ray from a point crosses an odd number of edges; non_zero,
    // where the edges wind round it.
    enum class Fill_rule : uint8_t { even_odd, non_zero };
    // The keyword arguments of the shapes, each chain setting one.
    struct Style {
        bool fill = false;     // filled rather than outlined
        int line_width = 1;    // an outline's or a line's width in pixels
        int radius = 0;        // rectangle: the corners' radius
        bool pie = false;      // arc: with its two radii, a pie slice
        Fill_rule fill_rule = Fill_rule::even_odd;  // polygon, filled
        bool antialias = false;

        // Declared, so that a Style can be the default argument of the
        // calls below, inside the class.
        Style() {}
        // Each a copy with one field set, so that a chain on a temporary
        // leaves nothing dangling.
        Style filled(bool on = true) const { Style s = *this; s.fill = on; return s; }
        Style width(int pixels) const { Style s = *this; s.line_width = pixels; return s; }
        Style rounded(int pixels) const { Style s = *this; s.radius = pixels; return s; }
        Style as_pie(bool on = true) const { Style s = *this; s.pie = on; return s; }
        Style rule(Fill_rule how) const { Style s = *this; s.fill_rule = how; return s; }
        Style smooth(bool on = true) const { Style s = *this; s.antialias = on; return s; }
    };
    // Whether this build has the anti-aliased forms (Cairo); without, a
    // Style's antialias draws the plain form.
    static bool has_antialias();

    // Exactly pixel (x, y), composited as a shape; off the canvas: nothing.
    void point(int x, int y, Colour colour);
    // From (x0, y0) to (x1, y1), both drawn; style: width, smooth.
    void line(int x0, int y0, int x1, int y1, Colour colour, const Style &style = {});
    // The box (x, y, w, h); style: filled, width, rounded, smooth.
    void rectangle(int x, int y, int w, int h, Colour colour, const Style &style = {});
    // Centred on pixel (cx, cy), r pixels to each side: the box
    // (cx - r, cy - r, 2r + 1, 2r + 1); style: filled, width, smooth.
    void circle(int cx, int cy, int r, Colour colour, const Style &style = {});
    // The ellipse the box (x, y, w, h) holds; style: filled, width, smooth.
    void ellipse(int x, int y, int w, int h, Colour colour, const Style &style = {});
    // The ellipse's curve from `start` to `end` degrees; style: width,
    // as_pie (with the two radii), filled (a chord, or with as_pie a
    // sector), smooth.
    void arc(int x, int y, int w, int h, double start, double end, Colour colour,
             const Style &style = {});
    // Closed through `points` (colour.hpp's <vector> is this header's too);
    // style: filled (with rule; the outline's pixels included), width,
    // smooth.
    void polygon(const std::vector<Point> &points, Colour colour, const Style &style = {});
    // Open through `points`; style: width, smooth (never filled).
    void polyline(const std::vector<Point> &points, Colour colour, const Style &style = {});
    // ---- end of the shapes ----
    // Text in the library's bitmap fonts from (x, y), wrapping at the
    // canvas's edges. A background of white leaves what is under the
    // glyphs (the library's transparent background); any other is painted.
    void bitmap_text(int x, int y, const std::string &text, Colour foreground,
                     Colour background = Colour::white, Font font = Font::ascii_24);

    // A BMP picture with its top-left corner at (0, 0); refused with the
    // loader's reason ("open bmp file failed", "bmp file truncated!", ...).
    Result<void> bmp(const std::string &path);

    // UTF-8 text, anti-aliased, through the text component: the box's top
    // at y, each line starting at x (align left), centred on it or ending
    // at it; lines wrap at `width` pixels when it is above 0. `font` is a
    // fontconfig pattern ("DejaVu Sans:bold") or a font file's path; empty,
    // the component's default chain. The colour's alpha is not used.
    // Refused with the text component's reason (a font not found, a size
    // out of range), or where the build has no text component.
    Result<void> text(int x, int y, const std::string &utf8, Colour colour,
                      const std::string &font = "", int size = 24, Align align = Align::left,
                      int width = 0);
    // The box text() would draw, without drawing.
    static Result<Text_metrics> measure_text(const std::string &utf8, const std::string &font = "",
                                             int size = 24, int width = 0);
    static bool has_font_text();

    // A PNG, JPEG or BMP picture by its content, placed as `options` say
    // (a BMP larger than the canvas is fitted, where bmp() refuses it);
    // refused with the images component's reason, the loader's for a BMP
    // it refuses (the canvas left as it was), or where the build has no
    // images component.
    Result<void> picture(const std::string &path, const Picture &options = {});
    // Pixels from memory, placed, scaled, composited and dithered exactly as
    // a picture of those pixels is (options.placement at: one to one from
    // (x, y)); refused before anything is read when the numbers do not fit
    // (channels, a row shorter than its pixels, a side of 0, more than the
    // images component's pixels).
    Result<void> image(const Pixels &pixels, const Picture &options = {});
    // A picture's size, format and orientation from its header alone;
    // refused (Fault::file) as picture() refuses the file.
    static Result<Picture_info> probe(const std::string &path);
    static bool has_pictures();

    // The memory as the library's drawing operations take it
    // (lcd2inch/surface.hpp); its lines go to standard output unless
    // Options::quiet.
    Surface surface() const;

private:
    Canvas(uint16_t *memory, std::unique_ptr<uint16_t[]> owned, int native_width,
           int native_height, std::size_t stride, Rotation rotation, Pixel_format format);

    std::unique_ptr<uint16_t[]> owned_;
    uint16_t *memory_ = nullptr;
    Rotation rotation_ = Rotation::none;
    Pixel_format format_ = Pixel_format::rgb565_wire;
    int native_width_ = 0;
    int native_height_ = 0;
    std::size_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// How Panel::open sets the panel up.
struct Options {

    // The SPI clock in Hz, at most 2,147,483,647; 0 is the build's
    // (LCD_SPI_SPEED, 4 MHz). Above the controller's 62.5 MHz the library
    // takes it and says so on standard error.
    uint32_t spi_hz = 0;
    // The backlight in percent, 0 to 100.
    int backlight = 80;
    // Leave the panel lit when the Panel goes (as the lcd2inch command's
    // show does); else the panel is put to sleep, its backlight off.
    bool keep_on_exit = false;
    // Turn the library's diagnostic lines on standard output off.
    bool quiet = false;
    // The module's chip select: 0 (CE0, /dev/spidev0.0) or 1 (CE1,
    // /dev/spidev0.1), each with its own data/command, reset and backlight
    // lines (the README's wiring table).
    int chip_select = 0;
    // The module's model by name (lcd2inch::models(); empty: the
    // environment's LCD_PANEL, else "st7789-240x320").
    std::string model;
    // A module the table does not hold: a model file of its fields
    // (lcd2inch/model_file.hpp, docs/models.md); a row's name in `model`
    // and a file are one or the other.
    std::string model_file = {};
    // Turn the glass in the controller (the model's MADCTL) rather than in
    // software: make_canvas(rotation) then turns the controller and gives a
    // canvas that lies as drawn.
    bool rotate_in_controller = false;
};

// A panel, powered up, one a chip select. Move-only; a moved-from panel
// shows nothing and powers nothing down.
class Panel {
public:
    // Sets the board up and powers the panel up; refused with the reason
    // when its chip select has a panel open already, when an option is out
    // of its range or names no model, or when the board or its SPI set-up
    // failed.
    static Result<Panel> open(const Options &options = Options{});

    Panel(Panel &&other) noexcept;
    Panel &operator=(Panel &&other) noexcept;
    Panel(const Panel &) = delete;
    Panel &operator=(const Panel &) = delete;
    ~Panel();

    // The model's native size, and a canvas of that size turned as asked
    // (in the machine's own RGB565, cleared to black); with
    // Options::rotate_in_controller the controller is turned to the
    // rotation and the canvas lies as drawn.
    const Model &model() const;
    Result<Canvas> make_canvas(Rotation rotation = Rotation::none);

    // Pushes the whole canvas. Refused (Fault::board) when the board
    // reported a transfer as failed since the panel was opened or last
    // shown, the power-up's included: then the glass may not hold the
    // canvas. A canvas of another native size than the model's is not
    // shown (Fault::argument, and one line on standard error).
    Result<void> show(const Canvas &canvas);
    // Pushes only the windows that differ from what the panel holds (the
    // whole canvas the first time); returns the bytes that went on the
    // wire, 0 when nothing changed (and then nothing is sent).
    uint32_t show_changes(const Canvas &canvas);
    // Every transfer since the panel was opened, last shown or last
    // checked reached the board; else refused (Fault::board) with how many
    // did not, as show() is. For pushes of show_changes().
    Result<void> check_transfers();

    // 0 to 100 %; refused outside that range. backlight() is the level
    // last set (Options::backlight at first), whatever sleep did.
    Result<void> set_backlight(int percent);
    int backlight() const;
    // Display off, sleep in and the backlight off; wake() leaves sleep,
    // turns the display on and the backlight back to backlight(). The
    // glass keeps what it showed, the controller's memory being kept.
    void sleep();
    void wake();
    bool asleep() const;
    // A clock of `fps` frames a second (above 0, at most 1000) whose
    // wait() keeps the rate through this panel's waits; the board's clock
    // where it has one (wiringPi's micros(), which the stand-in keeps on
    // virtual time), else the machine's steady clock.
    Result<Frame_clock> frame_clock(double fps);
    // Waits `ms` milliseconds (the board's delay, which the stand-in counts
    // as the end of a frame).
    void wait(uint32_t ms);
    // Whether the panel stays lit when this goes (Options::keep_on_exit).
    bool keep_on_exit() const { return keep_on_exit_; }
    void set_keep_on_exit(bool keep) { keep_on_exit_ = keep; }

    // The panel's state: its bus, its driver, its chip select.
    struct State;

private:
    Panel(std::unique_ptr<State> state, bool keep_on_exit);
    void close();
    bool fits(const Canvas &canvas) const;

    std::unique_ptr<State> state_;
    bool keep_on_exit_ = false;
};

}  // namespace lcd2inch
