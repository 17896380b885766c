// import lcd2inch: the C++ face's Panel and Canvas for Python, names in
// snake case, the optional arguments by keyword. The canvas's buffer is
// also a buffer of its own (the buffer protocol): canvas.pixels is a NumPy
// view of it, without a copy, turned with the canvas. NumPy and Pillow are
// imported only by the calls that need them.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lcd2inch/lcd2inch.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

// The shapes' methods (bind_shapes.cpp).
void bind_shapes(py::class_<lcd2inch::Canvas> &canvas);

namespace {

using lcd2inch::Canvas;
using lcd2inch::Colour;
using lcd2inch::Fault;
using lcd2inch::Panel;
using lcd2inch::Rotation;

// ValueError for an argument out of its range, OSError for a file or the
// board, each with the library's reason.
[[noreturn]] void raise(const lcd2inch::Error &error)
{
    if (error.fault == Fault::argument)
        throw py::value_error(error.reason);
    PyErr_SetString(PyExc_OSError, error.reason.c_str());
    throw py::error_already_set();
}

void check(const lcd2inch::Result<void> &result)
{
    if (!result)
        raise(result.error());
}

// An optional package, or ModuleNotFoundError naming the call that needs it
// and the Debian package that brings it.
py::module_ needed(const char *module, const char *call, const char *package)
{
    try {
        return py::module_::import(module);
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_ImportError))
            throw;
        const std::string message = std::string(call) + " needs " + module +
                                    " (Debian package " + package + ")";
        PyErr_SetString(PyExc_ModuleNotFoundError, message.c_str());
        throw py::error_already_set();
    }
}

Rotation rotation_of(int value)
{
    if (value < 0 || value > 3)
        throw py::value_error("a rotation is 0, 1, 2 or 3");
    return static_cast<Rotation>(value);
}

// The text's bytes in the font's own encoding: ASCII, or GB2312 for the
// Chinese font; bytes are taken as they are.
std::string encoded(const py::object &text, lcd2inch::Font font)
{
    if (py::isinstance<py::bytes>(text))
        return text.cast<std::string>();
    if (!py::isinstance<py::str>(text))
        throw py::value_error("text is a str or bytes");
    const char *encoding = font == lcd2inch::Font::gb2312_24 ? "gb2312" : "ascii";
    try {
        return text.attr("encode")(encoding).cast<std::string>();
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_UnicodeError))
            throw;
        throw py::value_error(std::string("the font holds only ") + encoding + " characters");
    }
}

// The canvas as a buffer: shape (height, width), pixels[y, x] being canvas
// point (x, y), each a big-endian 16-bit entry (">H", NumPy's ">u2"), the
// strides from the canvas's layout (negative where the rotation runs
// backwards through the panel's memory).
py::buffer_info canvas_buffer(Canvas &canvas)
{
    if (!canvas.data())
        throw py::value_error("the canvas has no buffer");
    const lcd2inch::Layout layout = canvas.layout();
    constexpr py::ssize_t entry = sizeof(uint16_t);
    const char *format = canvas.format() == lcd2inch::Pixel_format::rgb565_wire ? ">H" : "=H";
    return py::buffer_info(canvas.data() + layout.origin, entry, format, 2,
                           {py::ssize_t(canvas.height()), py::ssize_t(canvas.width())},
                           {layout.y_step * entry, layout.x_step * entry}, false);
}

// (h, w, 3) or (h, w, 4) uint8 rows drawn from (0, 0).
void show_array(Canvas &canvas, const py::object &array)
{
    const py::module_ numpy = needed("numpy", "show_array", "python3-numpy");
    const py::object pixels = numpy.attr("ascontiguousarray")(array);
    const py::object dtype = pixels.attr("dtype");
    if (!dtype.equal(numpy.attr("dtype")("uint8")))
        throw py::value_error("show_array takes uint8 pixels, not " +
                              py::str(dtype).cast<std::string>());
    const py::buffer_info info = pixels.cast<py::buffer>().request();
    if (info.ndim != 3 || (info.shape[2] != 3 && info.shape[2] != 4))
        throw py::value_error("show_array takes an (h, w, 3) or (h, w, 4) array");
    if (info.shape[0] > canvas.height() || info.shape[1] > canvas.width())
        check(lcd2inch::Error{Fault::argument, "the picture is larger than the canvas (" +
                                                   std::to_string(canvas.width()) + " x " +
                                                   std::to_string(canvas.height()) + ")"});
    check(canvas.rgb(static_cast<const uint8_t *>(info.ptr), int(info.shape[1]), int(info.shape[0]),
                     int(info.shape[2]), std::size_t(info.strides[0])));
}

// A Pillow image drawn from (0, 0), as RGB.
void show_image(Canvas &canvas, const py::object &image)
{
    const py::module_ pil = needed("PIL.Image", "show_image", "python3-pil");
    if (!py::isinstance(image, pil.attr("Image")))
        throw py::value_error("show_image takes a PIL.Image.Image");
    const py::object mode = image.attr("mode");
    const py::object rgb = mode.equal(py::str("RGB")) ? image : image.attr("convert")("RGB");
    const auto size = rgb.attr("size").cast<std::pair<int, int>>();
    const std::string bytes = rgb.attr("tobytes")().cast<std::string>();
    check(canvas.rgb(reinterpret_cast<const uint8_t *>(bytes.data()), size.first, size.second, 3,
                     std::size_t(size.first) * 3));
}

// One of a few names, or ValueError naming them.
template <typename Kind, std::size_t N>
Kind named(const std::string &name, const std::pair<const char *, Kind> (&names)[N], const char *what)
{
    std::string known;
    for (const auto &[text, kind] : names) {
        if (name == text)
            return kind;
        known += (known.empty() ? "" : ", ") + std::string(text);
    }
    throw py::value_error(std::string(what) + " is one of " + known + ", not " + name);
}

void show_picture(Canvas &canvas, const std::string &path, const std::string &placement, int x,
                  int y, std::optional<Colour> background, const std::string &dither)
{
    using Placement = lcd2inch::Picture::Placement;
    using Dither = lcd2inch::Picture::Dither;
    static const std::pair<const char *, Placement> placements[] = {
        {"fit", Placement::fit}, {"fill", Placement::fill}, {"at", Placement::at}};
    static const std::pair<const char *, Dither> ditherings[] = {
        {"auto", Dither::automatic}, {"on", Dither::on}, {"off", Dither::off}};
    lcd2inch::Picture picture;
    picture.placement = named(placement, placements, "placement");
    picture.x = x;
    picture.y = y;
    picture.background = background;
    picture.dither = named(dither, ditherings, "dither");
    check(canvas.picture(path, picture));
}

// The Python panel: the face's Panel until close(), which powers it down
// at once (or leaves it lit with keep_on_exit).
struct Python_Panel {
    std::unique_ptr<Panel> panel;

    Panel &open_panel()
    {
        if (!panel)
            throw py::value_error("the panel is closed");
        return *panel;
    }
};

Python_Panel open_panel(uint32_t spi_hz, int backlight, bool keep_on_exit, bool quiet,
                        const std::string &model, int chip_select, bool rotate_in_controller,
                        const std::string &model_file)
{
    // The real wiringPi ends the process on a failed set-up unless this is
    // set; with it, the failure comes back and is raised.
    setenv("WIRINGPI_CODES", "1", 0);
    lcd2inch::Options options;
    options.spi_hz = spi_hz;
    options.backlight = backlight;
    options.keep_on_exit = keep_on_exit;
    options.quiet = quiet;
    options.model = model;
    options.chip_select = chip_select;
    options.rotate_in_controller = rotate_in_controller;
    if (model_file.find('\0') != std::string::npos)
        throw py::value_error("a model file's path holds no NUL");
    options.model_file = model_file;
    if (chip_select != 0 && chip_select != 1)
        throw py::value_error("the chip select is 0 (CE0) or 1 (CE1)");
    auto opened = Panel::open(options);
    if (!opened)
        raise(opened.error());
    return Python_Panel{std::make_unique<Panel>(std::move(opened).value())};
}

// The three ways to a canvas: the panel's 1.x frame buffer, a size, or a
// NumPy array's memory.
Canvas make_canvas(Rotation rotation, std::optional<Colour> background, std::optional<int> width,
                   std::optional<int> height, const py::object &pixels)
{
    if (!pixels.is_none()) {
        if (width || height)
            throw py::value_error("a canvas over pixels takes its size from them");
        const py::buffer_info info = pixels.cast<py::buffer>().request(true);
        if (info.ndim != 2 || info.itemsize != 2 ||
            (info.format != "H" && info.format != "=H" && info.format != "<H" && info.format != "@H"))
            throw py::value_error("pixels are a 2-D uint16 array");
        if (info.strides[1] != 2)
            throw py::value_error("the pixels of a row lie side by side");
        auto borrowed = Canvas::borrow(static_cast<uint16_t *>(info.ptr), int(info.shape[1]),
                                       int(info.shape[0]), std::size_t(info.strides[0]), rotation);
        if (!borrowed)
            raise(borrowed.error());
        if (background)
            borrowed->clear(*background);
        return std::move(borrowed).value();
    }
    if (width || height) {
        if (!width || !height)
            throw py::value_error("a canvas of a size takes both width and height");
        auto made = Canvas::make(*width, *height, rotation);
        if (!made)
            raise(made.error());
        if (background)
            made->clear(*background);
        return std::move(made).value();
    }
    auto made = Canvas::make(rotation, background.value_or(Colour::white));
    if (!made)
        raise(made.error());
    return std::move(made).value();
}

py::bytes native_bytes(const Canvas &c)
{
    if (!c.data())
        throw py::value_error("the canvas has no buffer");
    std::string bytes(std::size_t(c.native_width()) * std::size_t(c.native_height()) * 2, '\0');
    std::size_t at = 0;
    for (int y = 0; y < c.native_height(); ++y)
        for (int x = 0; x < c.native_width(); ++x) {
            const uint16_t entry = c.data()[std::size_t(y) * c.stride() + std::size_t(x)];
            const uint16_t colour = lcd2inch::colour_of(c.format(), entry);
            bytes[at++] = char(colour >> 8);
            bytes[at++] = char(colour & 0xFF);
        }
    return py::bytes(bytes);
}

void add_colour(py::module_ &m)
{
    py::class_<Colour> colour(m, "Colour", "An RGB565 colour: red in bits 15-11, green 10-5, blue 4-0.");
    colour.def(py::init([](int rgb565) {
                   if (rgb565 < 0 || rgb565 > 0xFFFF)
                       throw py::value_error("an RGB565 colour is 0 to 65535");
                   return Colour(static_cast<uint16_t>(rgb565));
               }),
               "rgb565"_a)
        .def_static(
            "from_rgb",
            [](int r, int g, int b) {
                for (const int channel : {r, g, b})
                    if (channel < 0 || channel > 255)
                        throw py::value_error("a channel is 0 to 255");
                return Colour::from_rgb(uint8_t(r), uint8_t(g), uint8_t(b));
            },
            "r"_a, "g"_a, "b"_a, "8-bit channels through the library's colour conversion.")
        .def_property_readonly("rgb565", &Colour::rgb565)
        .def("__int__", &Colour::rgb565)
        .def("__index__", &Colour::rgb565)
        .def("__eq__", [](Colour a, Colour b) { return a == b; })
        .def("__hash__", &Colour::rgb565)
        .def("__repr__", [](Colour c) {
            char text[32];
            snprintf(text, sizeof text, "Colour(0x%04X)", c.rgb565());
            return std::string(text);
        });
    const std::pair<const char *, Colour> named[] = {
        {"WHITE", Colour::white}, {"BLACK", Colour::black}, {"BLUE", Colour::blue},
        {"RED", Colour::red},     {"GREEN", Colour::green}, {"YELLOW", Colour::yellow}};
    for (const auto &[name, value] : named) {
        colour.attr(name) = value;
        m.attr(name) = value;
    }
    py::implicitly_convertible<int, Colour>();
}

void add_canvas(py::module_ &m)
{
    py::enum_<lcd2inch::Font>(m, "Font", "The library's bitmap fonts.")
        .value("ASCII_24", lcd2inch::Font::ascii_24)
        .value("GB2312_24", lcd2inch::Font::gb2312_24);

    py::class_<Canvas> canvas(m, "Canvas", py::buffer_protocol(),
                              "The panel's 240 x 320 frame buffer and a rotation (0 to 3).");
    canvas.def(py::init([](int rotation, std::optional<Colour> background, std::optional<int> width,
                         std::optional<int> height, const py::object &pixels) {
                 return make_canvas(rotation_of(rotation), background, width, height, pixels);
             }),
             py::kw_only(), "rotation"_a = 0, "background"_a = py::none(), "width"_a = py::none(),
             "height"_a = py::none(), "pixels"_a = py::none(), py::keep_alive<1, 6>(),
             "Canvas(rotation=0): the 240 x 320 panel's frame buffer, high byte first, "
             "white. Canvas(width=, height=, rotation=0): any size as drawn, the machine's "
             "RGB565, black. Canvas(pixels=array, rotation=0): over a writable 2-D uint16 "
             "NumPy array in the panel's native layout, which the canvas keeps alive.")
        .def_property_readonly("format", [](const Canvas &c) {
            return c.format() == lcd2inch::Pixel_format::rgb565_wire ? "rgb565_wire" : "rgb565";
        })
        .def_buffer(&canvas_buffer)
        .def_property_readonly("width", &Canvas::width)
        .def_property_readonly("height", &Canvas::height)
        .def_property_readonly("rotation", [](const Canvas &c) { return int(c.rotation()); })
        .def_property_readonly(
            "pixels",
            [](py::object self) {
                return needed("numpy", "canvas.pixels", "python3-numpy").attr("asarray")(self);
            },
            "The buffer as a writable NumPy array without a copy, dtype >u2 (the panel's "
            "canvas) or uint16 (a canvas of a size), pixels[y, x] "
            "being point (x, y); it keeps the canvas alive.")
        .def("native_bytes", &native_bytes,
             "The native layout's entries as the panel takes them, high byte first, row "
             "after row.")
        .def("clear", &Canvas::clear, "colour"_a)
        .def("set_pixel", &Canvas::set_pixel, "x"_a, "y"_a, "colour"_a)
        .def("pixel", &Canvas::pixel, "x"_a, "y"_a)
        .def(
            "text",
            [](Canvas &c, int x, int y, const py::object &text, Colour foreground,
               Colour background, lcd2inch::Font font) {
                c.text(x, y, encoded(text, font), foreground, background, font);
            },
            "x"_a, "y"_a, "text"_a, "foreground"_a, py::kw_only(), "background"_a = Colour::white,
            "font"_a = lcd2inch::Font::ascii_24,
            "Text from (x, y); a white background leaves what is under the glyphs.")
        .def(
            "bmp", [](Canvas &c, const std::string &path) { check(c.bmp(path)); }, "path"_a,
            "A BMP picture from (0, 0); OSError with the loader's reason.")
        .def(
            "font_text",
            [](Canvas &c, int x, int y, const std::string &text, const std::string &font, int size,
               Colour colour, std::optional<Colour> background, int width) {
                lcd2inch::Font_Text style;
                style.font = font;
                style.size = size;
                style.colour = colour;
                style.background = background;
                style.width = width;
                check(c.font_text(x, y, text, style));
            },
            "x"_a, "y"_a, "text"_a, py::kw_only(), "font"_a = lcd2inch::Font_Text().font,
            "size"_a = lcd2inch::Font_Text().size, "colour"_a = Colour::black,
            "background"_a = py::none(), "width"_a = 0,
            "Text in an installed font (a fontconfig pattern or a file), anti-aliased, its box's "
            "top left at (x, y); OSError for a font not found.")
        .def_static("has_font_text", &Canvas::has_font_text,
                    "Whether this build draws text in installed fonts.")
        .def("picture", &show_picture, "path"_a, py::kw_only(), "placement"_a = "fit", "x"_a = 0,
             "y"_a = 0, "background"_a = py::none(), "dither"_a = "auto",
             "A PNG, JPEG or BMP picture: placement fit, fill or at (x, y); dither auto, on or off; "
             "OSError with the reason it was refused.")
        .def_static("has_pictures", &Canvas::has_pictures,
                    "Whether this build shows PNG, JPEG and BMP pictures through picture().")
        .def("show_array", &show_array, "array"_a,
             "An (h, w, 3) or (h, w, 4) uint8 NumPy array from (0, 0); alpha is not shown.")
        .def("show_image", &show_image, "image"_a, "A Pillow image from (0, 0).");
    bind_shapes(canvas);
}

void add_panel(py::module_ &m)
{
    py::class_<Python_Panel>(m, "Panel", "A panel, powered up; one a chip select.")
        .def_static("open", &open_panel, py::kw_only(), "spi_hz"_a = 0, "backlight"_a = 80,
                    "keep_on_exit"_a = false, "quiet"_a = false, "model"_a = "",
                    "chip_select"_a = 0, "rotate_in_controller"_a = false, "model_file"_a = "",
                    "Sets the board up and powers the panel up on chip select 0 or 1, the "
                    "module's model by name (default: LCD_PANEL, else st7789-240x320); "
                    "ValueError for an option out of range or an unknown model, OSError when "
                    "the chip select has a panel open already or the board failed.")
        .def(
            "canvas",
            [](Python_Panel &p, int rotation) {
                auto made = p.open_panel().make_canvas(rotation_of(rotation));
                if (!made)
                    raise(made.error());
                return std::move(made).value();
            },
            py::kw_only(), "rotation"_a = 0, "A canvas of the panel's size, turned as asked.")
        .def("show", [](Python_Panel &p, const Canvas &c) { p.open_panel().show(c); }, "canvas"_a)
        .def("show_changes",
             [](Python_Panel &p, const Canvas &c) { return p.open_panel().show_changes(c); },
             "canvas"_a)
        .def(
            "set_backlight",
            [](Python_Panel &p, int percent) { check(p.open_panel().set_backlight(percent)); },
            "percent"_a)
        .def("wait", [](Python_Panel &p, uint32_t ms) { p.open_panel().wait(ms); }, "ms"_a)
        .def_property(
            "keep_on_exit", [](Python_Panel &p) { return p.open_panel().keep_on_exit(); },
            [](Python_Panel &p, bool keep) { p.open_panel().set_keep_on_exit(keep); })
        .def("close", [](Python_Panel &p) { p.panel.reset(); },
             "Powers the panel down now (unless keep_on_exit); a second close does nothing.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Python_Panel &p, py::args) { p.panel.reset(); });
}

}  // namespace

PYBIND11_MODULE(lcd2inch, m)
{
    m.doc() = "Panels and canvases of any size (the lcd2inch C++ face).";
    add_colour(m);
    add_canvas(m);
    add_panel(m);
    m.def(
        "models",
        [] {
            std::vector<std::string> names;
            for (const lcd2inch::Model &row : lcd2inch::models())
                names.push_back(row.name);
            return names;
        },
        "The names of the modules' models Panel.open(model=...) takes, the default first.");
    m.attr("NATIVE_WIDTH") = lcd2inch::native_width;
    m.attr("NATIVE_HEIGHT") = lcd2inch::native_height;
}
