// The C++ face over the graphics library and the driver: every member
// hands the canvas's own surface to the library's drawing operations.
#include "lcd2inch/lcd2inch.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

#include "board_io.h"
#include "font24.h"
#include "font24x24_cn.h"
#include "lcd_2inch.h"
#include "lcd_colour.h"
#include "lcd_gui.h"
#include "lcd_lines.h"
#if LCD_FACE_TEXT
#include "text/lcd_text.h"
#endif
#if LCD_FACE_IMAGES
#include "images/images.h"
#endif

namespace lcd2inch {

static_assert(Colour::white.rgb565() == WHITE && Colour::black.rgb565() == BLACK &&
                  Colour::blue.rgb565() == BLUE && Colour::red.rgb565() == RED &&
                  Colour::green.rgb565() == GREEN && Colour::yellow.rgb565() == YELLOW,
              "the face's named colours are the library's");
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
    return static_cast<uint16_t>(value);
}

// Sizes, widths and radii below zero mean nothing to draw.
uint16_t extent(int value)
{
    return value < 0 ? 0 : static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value);
}

const Font_Info &font_info(Font font)
{
    return font == Font::gb2312_24 ? CN_Font24 : Font24;
}

bool panel_open = false;

#if LCD_FACE_TEXT
// Each font named once: fontconfig's match and FreeType's face are kept for
// the next call that names it, until the process ends (never destroyed: the
// text component's FreeType handle may go first at exit).
Result<const lcd_text::Faces *> faces_of(const std::string &font)
{
    static auto *opened = new std::map<std::string, lcd_text::Faces>;
    const auto found = opened->find(font);
    if (found != opened->end())
        return &found->second;
    lcd_text::Faces faces;
    const lcd_text::Result added = faces.add(font);
    if (!added)
        return Error{Fault::file, added.reason};
    return &opened->emplace(font, std::move(faces)).first->second;
}
#endif

}  // namespace

Colour Colour::from_rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return Colour(Colour_rgb565(r, g, b));
}

Canvas::Canvas(std::unique_ptr<uint16_t[]> buffer, Rotation rotation)
    : buffer_(std::move(buffer)), rotation_(rotation)
{
    const bool turned = rotation == Rotation::quarter || rotation == Rotation::three_quarters;
    width_ = turned ? native_height : native_width;
    height_ = turned ? native_width : native_height;
}

Canvas::~Canvas() = default;

Result<Canvas> Canvas::make(Rotation rotation, Colour background)
{
    if (static_cast<uint16_t>(rotation) > 3)
        return Error{Fault::argument, "a rotation is 0, 1, 2 or 3"};
    std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[frame_entries]);
    if (!buffer)
        return Error{Fault::argument, "no memory for a canvas's frame buffer"};
    Canvas canvas(std::move(buffer), rotation);
    canvas.clear(background);
    return canvas;
}

Surface Canvas::surface() const
{
    Surface s;
    s.buffer = const_cast<uint16_t *>(buffer_.get());
    s.stride = native_width;
    s.native_width = native_width;
    s.native_height = native_height;
    s.width = static_cast<uint16_t>(width_);
    s.height = static_cast<uint16_t>(height_);
    s.rotate = static_cast<uint16_t>(rotation_);
    s.format = Pixel_format::rgb565_wire;
    // The library's lines, as the demo prints them (Options::quiet).
    s.lines = Lcd_lines();
    return s;
}

Layout Canvas::layout() const
{
    const Surface s = surface();
    const auto entry = [&s](Native_point point) {
        return int32_t(point.y) * int32_t(s.stride) + int32_t(point.x);
    };
    const int32_t origin = entry(native_point(s, 0, 0));
    return {origin, entry(native_point(s, 1, 0)) - origin, entry(native_point(s, 0, 1)) - origin};
}

void Canvas::clear(Colour colour)
{
    if (!buffer_)
        return;
    lcd2inch::clear(surface(), colour.rgb565());
}

void Canvas::set_pixel(int x, int y, Colour colour)
{
    if (!buffer_)
        return;
    if (x >= 0 && y >= 0)
        lcd2inch::set_pixel(surface(), coordinate(x), coordinate(y), colour.rgb565());
}

Colour Canvas::pixel(int x, int y) const
{
    if (!buffer_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return Colour::black;
    return Colour(lcd2inch::pixel(surface(), coordinate(x), coordinate(y)));
}

void Canvas::point(int x, int y, Colour colour, int size)
{
    if (!buffer_)
        return;
    draw_point(surface(), coordinate(x), coordinate(y), colour.rgb565(), extent(size));
}

void Canvas::line(int x0, int y0, int x1, int y1, Colour colour, int width, Line style)
{
    if (!buffer_)
        return;
    draw_line(surface(), coordinate(x0), coordinate(y0), coordinate(x1), coordinate(y1), colour.rgb565(),
                  extent(width), style == Line::dotted ? 1 : 0);
}

void Canvas::rectangle(int x0, int y0, int x1, int y1, Colour colour, int width, Fill fill)
{
    if (!buffer_)
        return;
    draw_rectangle(surface(), coordinate(x0), coordinate(y0), coordinate(x1), coordinate(y1),
                       colour.rgb565(), extent(width), fill == Fill::solid ? 1 : 0);
}

void Canvas::circle(int x, int y, int radius, Colour colour, int width, Fill fill)
{
    if (!buffer_)
        return;
    draw_circle(surface(), coordinate(x), coordinate(y), extent(radius), colour.rgb565(), extent(width),
                    fill == Fill::solid ? 1 : 0);
}

void Canvas::text(int x, int y, const std::string &text, Colour foreground, Colour background,
                  Font font)
{
    if (!buffer_)
        return;
    if (font == Font::gb2312_24)
        draw_gb2312(surface(), coordinate(x), coordinate(y), text.c_str(), font_info(font),
                    foreground.rgb565(), background.rgb565());
    else
        draw_string(surface(), coordinate(x), coordinate(y), text.c_str(), font_info(font),
                    foreground.rgb565(), background.rgb565());
}

Result<void> Canvas::bmp(const std::string &path)
{
    if (!buffer_)
        return Error{Fault::argument, "the canvas was moved away"};
    if (const char *refusal = draw_bmp(surface(), path.c_str()))
        return Error{Fault::file, refusal};
    return {};
}

bool Canvas::has_font_text()
{
    return LCD_FACE_TEXT;
}

Result<void> Canvas::font_text(int x, int y, const std::string &utf8, const Font_Text &style)
{
#if LCD_FACE_TEXT
    if (!buffer_)
        return Error{Fault::argument, "the canvas was moved away"};
    const Result<const lcd_text::Faces *> faces = faces_of(style.font);
    if (!faces)
        return faces.error();
    lcd_text::Style text_style;
    text_style.size = style.size;
    text_style.colour = style.colour.rgb565();
    if (style.background)
        text_style.background = style.background->rgb565();
    text_style.width = style.width;
    const lcd_text::Result drawn = lcd_text::draw(surface(), **faces, utf8, x, y, text_style);
    if (!drawn)
        return Error{Fault::argument, drawn.reason};
    return {};
#else
    (void)x, (void)y, (void)utf8, (void)style;
    return Error{Fault::argument, "this build has no text in installed fonts (Debian packages "
                                  "libfreetype-dev libharfbuzz-dev libfontconfig-dev)"};
#endif
}

bool Canvas::has_pictures()
{
    return LCD_FACE_IMAGES;
}

#if LCD_FACE_IMAGES
static_assert(int(Picture::Placement::fit) == int(images::Placement_kind::fit) &&
                  int(Picture::Placement::fill) == int(images::Placement_kind::fill) &&
                  int(Picture::Placement::at) == int(images::Placement_kind::at),
              "the face's placements are the images component's");
static_assert(int(Picture::Dither::automatic) == int(images::Dither::automatic) &&
                  int(Picture::Dither::off) == int(images::Dither::off) &&
                  int(Picture::Dither::on) == int(images::Dither::on),
              "the face's dithering is the images component's");
#endif

Result<void> Canvas::picture(const std::string &path, const Picture &options)
{
#if LCD_FACE_IMAGES
    if (!buffer_)
        return Error{Fault::argument, "the canvas was moved away"};
    images::Options shown;
    shown.placement = {static_cast<images::Placement_kind>(options.placement), options.x, options.y};
    if (options.background)
        shown.background = options.background->rgb565();
    shown.dither = static_cast<images::Dither>(options.dither);
    const images::Result result = images::show_file(surface(), path.c_str(), shown);
    if (!result)
        return Error{Fault::file, result.reason};
    return {};
#else
    (void)path, (void)options;
    return Error{Fault::argument, "this build shows no PNG or JPEG pictures (Debian packages "
                                  "libpng-dev libjpeg62-turbo-dev)"};
#endif
}

Result<void> Canvas::rgb(const uint8_t *pixels, int width, int height, int channels,
                         std::size_t row_bytes)
{
    if (!buffer_)
        return Error{Fault::argument, "the canvas was moved away"};
    if (channels != 3 && channels != 4)
        return Error{Fault::argument, "pixels have 3 channels (RGB) or 4 (RGBA)"};
    if (width < 0 || height < 0 || width > width_ || height > height_)
        return Error{Fault::argument, "the picture is larger than the canvas (" +
                                          std::to_string(width_) + " x " +
                                          std::to_string(height_) + ")"};
    if (row_bytes < std::size_t(width) * std::size_t(channels))
        return Error{Fault::argument, "a row is shorter than its pixels"};
    const Surface s = surface();
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = pixels + std::size_t(y) * row_bytes;
        write_run(s, 0, coordinate(y), uint32_t(width), [row, channels](uint32_t i) {
            const uint8_t *p = row + std::size_t(i) * channels;
            return Colour_rgb565(p[0], p[1], p[2]);
        });
    }
    return {};
}

Result<Panel> Panel::open(const Options &options)
{
    if (panel_open)
        return Error{Fault::board, "a panel is open already: one at a time"};
    if (options.backlight < 0 || options.backlight > 100)
        return Error{Fault::argument, "the backlight is 0 to 100 %"};
    if (options.spi_hz > LCD_SPI_SPEED_MAX)
        return Error{Fault::argument, "the SPI clock is at most 2147483647 Hz"};
    Lcd_Set_Quiet(options.quiet);
    // Every time: the clock an earlier panel asked for holds until told.
    Lcd_Set_Speed(options.spi_hz != 0 ? options.spi_hz : uint32_t(LCD_SPI_SPEED));
    if (Lcd_Init_status() != 0)
        return Error{Fault::board, "the board's set-up or its SPI set-up failed"};
    Lcd_Set_Backlight(static_cast<uint8_t>(options.backlight));
    panel_open = true;
    return Panel(options.keep_on_exit);
}

Panel::Panel(Panel &&other) noexcept
    : owns_(std::exchange(other.owns_, false)), keep_on_exit_(other.keep_on_exit_)
{
}

Panel &Panel::operator=(Panel &&other) noexcept
{
    if (this != &other) {
        close();
        owns_ = std::exchange(other.owns_, false);
        keep_on_exit_ = other.keep_on_exit_;
    }
    return *this;
}

Panel::~Panel()
{
    close();
}

void Panel::close()
{
    if (!owns_)
        return;
    if (!keep_on_exit_)
        Lcd_Sleep();
    owns_ = false;
    panel_open = false;
}

void Panel::show(const Canvas &canvas)
{
    if (owns_ && canvas.data())
        Display(canvas.data());
}

uint32_t Panel::show_changes(const Canvas &canvas)
{
    if (!owns_ || !canvas.data())
        return 0;
    return Display_changes(canvas.data());
}

Result<void> Panel::set_backlight(int percent)
{
    if (percent < 0 || percent > 100)
        return Error{Fault::argument, "the backlight is 0 to 100 %"};
    if (owns_)
        Lcd_Set_Backlight(static_cast<uint8_t>(percent));
    return {};
}

void Panel::wait(uint32_t ms)
{
    delay(ms);
}

}  // namespace lcd2inch
