// lcd2inch.hpp: panels and canvases for programs of their own, in C++
// with no global name: any number of canvases of any size, and a panel on
// each chip select.
//
//   #include <lcd2inch/lcd2inch.hpp>
//
//   auto panel = lcd2inch::Panel::open();
//   auto canvas = lcd2inch::Canvas::make(lcd2inch::Rotation::three_quarters);
//   if (!panel || !canvas) ... panel.error().reason says why
//   canvas->clear(lcd2inch::Colour::white);
//   canvas->text(10, 10, "Hello", lcd2inch::Colour::blue);
//   panel->show(*canvas);
//
// Everything is in namespace lcd2inch; the header defines no macro and
// includes only the objects' headers beside it (<lcd2inch/...>), so that
// it sits beside any other (X11's <X11/Xlib.h> has its own Display). The
// demo's global calls keep their names in their own headers.
//
// Errors are values: whatever can be refused returns a Result<T> holding
// either the value or an Error with the library's reason, and nothing is
// thrown through this face, so that it also serves programs built without
// exceptions (-fno-exceptions). Drawing into a canvas cannot fail and
// returns nothing; a shape that reaches past the canvas is clipped or
// refused by the library as the demo's calls are, with its line on
// standard output (Options::quiet turns those lines off).
//
// Threads: canvases and panels share no state. Two threads, each drawing
// its own canvas and pushing it to its own panel, need no lock; one canvas
// or one panel is used by one thread at a time. What the objects share is
// guarded inside: the fonts of font_text (one thread draws text at a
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

// Whether a line is drawn whole or as every third point.
enum class Line { solid, dotted };

// Whether a rectangle or circle is an outline or filled.
enum class Fill { outline, solid };

// Text in an installed font, through the text component (FreeType,
// HarfBuzz, fontconfig) where the build has it (Canvas::has_font_text()).
struct Font_Text {
    // A fontconfig pattern ("DejaVu Sans:bold") or a font file's path.
    std::string font = "DejaVu Sans";
    int size = 24;  // pixels per em, 6 to 200
    Colour colour = Colour::black;
    // Fills the text's box first; else the glyphs blend over the canvas.
    std::optional<Colour> background;
    int width = 0;  // the wrapping width in pixels; 0: no wrapping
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
    // Fills the canvas first and takes transparent pixels; else they are
    // composited over what the canvas holds (fit fills the rest black).
    std::optional<Colour> background;
    Dither dither = Dither::automatic;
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
    // `background`; refused only when there is no memory for it.
    static Result<Canvas> make(Rotation rotation = Rotation::none,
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

    void clear(Colour colour);
    void set_pixel(int x, int y, Colour colour);  // off the canvas: nothing
    Colour pixel(int x, int y) const;             // off the canvas: black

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
    // Text from (x, y), wrapping at the canvas's edges. A background of
    // white leaves what is under the glyphs (the library's transparent
    // background); any other is painted.
    void text(int x, int y, const std::string &text, Colour foreground,
              Colour background = Colour::white, Font font = Font::ascii_24);

    // A BMP picture with its top-left corner at (0, 0); refused with the
    // loader's reason ("open bmp file failed", "bmp file truncated!", ...).
    Result<void> bmp(const std::string &path);

    // UTF-8 text with its box's top-left corner at (x, y), anti-aliased;
    // refused with the text component's reason (a font not found, a size
    // out of range), or where the build has no text component.
    Result<void> font_text(int x, int y, const std::string &utf8, const Font_Text &style = {});
    static bool has_font_text();

    // A PNG, JPEG or BMP picture by its content, placed as `options` say
    // (a BMP larger than the canvas is fitted, where bmp() refuses it);
    // refused with the images component's reason, the loader's for a BMP
    // it refuses (the canvas left as it was), or where the build has no
    // images component.
    Result<void> picture(const std::string &path, const Picture &options = {});
    static bool has_pictures();

    // Rows of 8-bit RGB or RGBA pixels (`channels` 3 or 4; alpha is not
    // shown, the glass has no transparency), `width` x `height` of them with
    // `row_bytes` from one row to the next, drawn from (0, 0); refused
    // when the picture is larger than the canvas or the numbers do not fit.
    Result<void> rgb(const uint8_t *pixels, int width, int height, int channels,
                     std::size_t row_bytes);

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

    // Pushes the whole canvas. A canvas of another native size than the
    // model's is not shown (one line on standard error).
    void show(const Canvas &canvas);
    // Pushes only the windows that differ from what the panel holds (the
    // whole canvas the first time); returns the bytes that went on the
    // wire, 0 when nothing changed (and then nothing is sent).
    uint32_t show_changes(const Canvas &canvas);

    // 0 to 100 %; refused outside that range.
    Result<void> set_backlight(int percent);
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
