// The C++ face over the graphics library and the driver: every member
// hands the canvas's own surface to the library's drawing operations.
#include "lcd2inch/lcd2inch.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

#include "board_io.h"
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

const Font_Info &font_info(Font font)
{
    return font == Font::gb2312_24 ? CN_Font24 : Font24;
}

// The chip selects with a panel open: one module, one panel.
std::mutex chip_selects_mutex;
bool chip_select_open[2] = {false, false};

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
    static auto *opened = new std::map<std::string, lcd_text::Faces>;
    const auto found = opened->find(font);
    if (found != opened->end())
        return &found->second;
    lcd_text::Faces faces;
    const lcd_text::Result added = faces.add(font);
    if (!added)
        return added.error();
    return &opened->emplace(font, std::move(faces)).first->second;
}
#endif

}  // namespace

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
    const bool turned = rotation == Rotation::quarter || rotation == Rotation::three_quarters;
    width_ = turned ? native_height : native_width;
    height_ = turned ? native_width : native_height;
}

Canvas::~Canvas() = default;

Canvas::Canvas(Canvas &&other) noexcept
{
    *this = std::move(other);
}

Canvas &Canvas::operator=(Canvas &&other) noexcept
{
    if (this != &other) {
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

bool is_rotation(Rotation rotation)
{
    return static_cast<uint16_t>(rotation) <= 3;
}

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
    std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[frame_entries]);
    if (!buffer)
        return no_memory;
    uint16_t *memory = buffer.get();
    Canvas canvas(memory, std::move(buffer), lcd2inch::native_width, lcd2inch::native_height,
                  std::size_t(lcd2inch::native_width), rotation, Pixel_format::rgb565_wire);
    canvas.clear(background);
    return canvas;
}

Result<Canvas> Canvas::make(int width, int height, Rotation rotation)
{
    if (!is_rotation(rotation))
        return not_a_rotation;
    if (width < 1 || height < 1 || width > max_side || height > max_side)
        return Error{Fault::argument, "a canvas is 1 to " + std::to_string(max_side) +
                                          " pixels each way, not " + std::to_string(width) +
                                          " x " + std::to_string(height)};
    const int columns = turned(rotation) ? height : width;
    const int rows = turned(rotation) ? width : height;
    // An even number of entries a row: its bytes a multiple of 4.
    const std::size_t stride = std::size_t(columns + (columns & 1));
    std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[stride * std::size_t(rows)]());
    if (!buffer)
        return no_memory;
    uint16_t *memory = buffer.get();
    return Canvas(memory, std::move(buffer), columns, rows, stride, rotation, Pixel_format::rgb565);
}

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
    if (row_bytes % 2 != 0 || row_bytes < std::size_t(native_width) * 2)
        return Error{Fault::argument, "rows are an even number of bytes apart, at least the "
                                      "width x 2"};
    return Canvas(memory, nullptr, native_width, native_height, row_bytes / 2, rotation, format);
}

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
    if (!memory_)
        return;
    lcd2inch::clear(surface(), colour.rgb565());
}

void Canvas::set_pixel(int x, int y, Colour colour)
{
    if (!memory_)
        return;
    if (x >= 0 && y >= 0)
        lcd2inch::set_pixel(surface(), coordinate(x), coordinate(y), colour.rgb565());
}

Colour Canvas::pixel(int x, int y) const
{
    if (!memory_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return Colour::black;
    return Colour(lcd2inch::pixel(surface(), coordinate(x), coordinate(y)));
}

void Canvas::text(int x, int y, const std::string &text, Colour foreground, Colour background,
                  Font font)
{
    if (!memory_)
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
    if (!memory_)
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
    if (!memory_)
        return Error{Fault::argument, "the canvas was moved away"};
    const std::lock_guard<std::mutex> lock(text_mutex);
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
    return drawn;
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
    if (!memory_)
        return Error{Fault::argument, "the canvas was moved away"};
    images::Options shown;
    shown.placement = {static_cast<images::Placement_kind>(options.placement), options.x, options.y};
    if (options.background)
        shown.background = options.background->rgb565();
    shown.dither = static_cast<images::Dither>(options.dither);
    return images::show_file(surface(), path.c_str(), shown);
#else
    (void)path, (void)options;
    return Error{Fault::argument, "this build shows no PNG or JPEG pictures (Debian packages "
                                  "libpng-dev libjpeg62-turbo-dev)"};
#endif
}

Result<void> Canvas::rgb(const uint8_t *pixels, int width, int height, int channels,
                         std::size_t row_bytes)
{
    if (!memory_)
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

struct Panel::State {
    State(const Wiring_lines &lines, Model model_row, uint32_t clock_hz, int chip_select)
        : model(std::move(model_row)), bus(lines), driver(bus, model, clock_hz), chip_select(chip_select)
    {
    }
    ~State() { release_chip_select(chip_select); }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    Model model;  // the panel's own: a model file's lives as long as it
    Wiring_bus bus;
    Panel_driver driver;
    int chip_select;
    bool said_misfit = false;
    bool turns_in_controller = false;
};

namespace {

// The model a program asked for, else the environment's LCD_PANEL, else
// the default row.
Result<Model> model_asked(const Options &options)
{
    if (!options.model_file.empty()) {
        if (!options.model.empty())
            return Error{Fault::argument, "a model by name or from a file, not both"};
        return read_model_file(options.model_file);
    }
    std::string name = options.model;
    if (name.empty())
        if (const char *setting = std::getenv("LCD_PANEL"))
            name = setting;
    if (name.empty())
        return default_model();
    if (const Model *row = find_model(name))
        return *row;
    return Error{Fault::argument, "no panel model \"" + name + "\"; the models: " + model_names()};
}

}  // namespace

Result<Panel> Panel::open(const Options &options)
{
    Wiring_lines lines;
    if (!wiring_lines_for(options.chip_select, lines))
        return Error{Fault::argument, "the chip select is 0 (CE0) or 1 (CE1)"};
    Result<Model> asked = model_asked(options);
    if (!asked)
        return asked.error();
    const Model *model = &asked.value();
    if (options.backlight < 0 || options.backlight > 100)
        return Error{Fault::argument, "the backlight is 0 to 100 %"};
    if (options.spi_hz > LCD_SPI_SPEED_MAX)
        return Error{Fault::argument, "the SPI clock is at most 2147483647 Hz"};
    const uint32_t clock = options.spi_hz != 0 ? options.spi_hz : uint32_t(LCD_SPI_SPEED);
    if (model->max_clock_hz != 0 && clock > model->max_clock_hz)
        fprintf(stderr, "lcd2inch: %u Hz taken, above the %u Hz the %s is rated for\n",
                unsigned(clock), unsigned(model->max_clock_hz), model->controller.c_str());
    if (!claim_chip_select(options.chip_select))
        return Error{Fault::board, "chip select " + std::to_string(options.chip_select) +
                                       " has a panel open already: one panel a chip select"};
    Lcd_Set_Quiet(options.quiet);
    auto state = std::make_unique<State>(lines, std::move(asked).value(), clock, options.chip_select);
    state->turns_in_controller = options.rotate_in_controller;
    // The board's lines as the demo's set-up prints them, unless quiet.
    Lcd_line("Init gpio for wiringpi\r");
    const bool board = state->bus.start_board();
    if (!board)
        Lcd_line("wiringPi lib init failed! \r");
    if (!state->bus.start_link(clock) || !board)
        return Error{Fault::board, "the board's set-up or its SPI set-up failed"};
    state->driver.set_backlight(options.backlight);
    state->driver.reset_and_power_up();
    return Panel(std::move(state), options.keep_on_exit);
}

Panel::Panel(std::unique_ptr<State> state, bool keep_on_exit)
    : state_(std::move(state)), keep_on_exit_(keep_on_exit)
{
}

Panel::Panel(Panel &&other) noexcept
    : state_(std::move(other.state_)), keep_on_exit_(other.keep_on_exit_)
{
}

Panel &Panel::operator=(Panel &&other) noexcept
{
    if (this != &other) {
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

void Panel::close()
{
    if (!state_)
        return;
    if (!keep_on_exit_)
        state_->driver.sleep();
    state_.reset();
}

const Model &Panel::model() const
{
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
    return turned(rotation) ? Canvas::make(shown.height, shown.width, rotation)
                            : Canvas::make(shown.width, shown.height, rotation);
}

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

void Panel::show(const Canvas &canvas)
{
    if (fits(canvas))
        (void)state_->driver.show(canvas.surface());
}

uint32_t Panel::show_changes(const Canvas &canvas)
{
    if (!fits(canvas))
        return 0;
    return state_->driver.show_changes(canvas.surface());
}

Result<void> Panel::set_backlight(int percent)
{
    if (percent < 0 || percent > 100)
        return Error{Fault::argument, "the backlight is 0 to 100 %"};
    if (state_)
        state_->driver.set_backlight(percent);
    return {};
}

void Panel::wait(uint32_t ms)
{
    if (state_)
        state_->driver.wait(ms);
    else
        delay(ms);
}

}  // namespace lcd2inch
