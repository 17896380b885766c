// import lcd2inch: the C++ face's Panel and Canvas for Python, names in
// snake case, the optional arguments by keyword. The canvas's buffer is
// also a buffer of its own (the buffer protocol): canvas.pixels is a NumPy
// view of it, without a copy, turned with the canvas. NumPy and Pillow are
// imported only by the calls that need them.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bind_canvas.h"
#include "lcd2inch/lcd2inch.hpp"
#include "python/bind_input.h"

// The stand-in's, where it is the board (lcdsim_virtual_time in
// standin/board.cpp); null on a real board.
extern "C" int lcdsim_virtual_time(void) __attribute__((weak));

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
using lcd2inch_python::Python_Panel;

// ValueError for an argument out of its range, OSError for a file or the
// board, each with the library's reason.
[[noreturn]] void raise(const lcd2inch::Error &error)
{
    // Any fault other than argument falls through to OSError, so a kind added to the library later
    // would surface that way too.
    if (error.fault == Fault::argument)
        throw py::value_error(error.reason);
    // The interpreter's error indicator has to be set first: error_already_set picks the pending
    // Python error up from there when it is constructed.
    PyErr_SetString(PyExc_OSError, error.reason.c_str());
    throw py::error_already_set();
}

// Success returns quietly, so a bound lambda that ends in this call gives Python None. Failure
// leaves through raise(), which never returns.
void check(const lcd2inch::Result<void> &result)
{
    if (!result)
        raise(result.error());
}

// As raise(), a file's refusal an OSError that names the path, where the
// reason does not already.
[[noreturn]] void raise_for(const lcd2inch::Error &error, const std::string &path)
{
    if (error.fault == Fault::argument || error.reason.find(path) != std::string::npos)
        raise(error);
    raise(lcd2inch::Error{error.fault, error.reason + ": " + path});
}

void check_for(const lcd2inch::Result<void> &result, const std::string &path)
{
    if (!result)
        raise_for(result.error(), path);
}

// A path as Python's own calls take it: str, bytes or os.PathLike;
// TypeError for anything else, ValueError for a NUL, which the C library
// would take as the path's end.
std::string path_of(const py::object &path, const char *what)
{
    const py::object text = py::module_::import("os").attr("fsdecode")(path);
    std::string decoded = text.cast<std::string>();
    if (decoded.find('\0') != std::string::npos)
        throw py::value_error(std::string(what) + " holds a NUL");
    return decoded;
}

// Python's int (or anything with __index__, NumPy's integers), but not
// bool, which is an int to Python and never meant as a number here.
bool is_integer(py::handle value)
{
    return !PyBool_Check(value.ptr()) &&
           (PyLong_Check(value.ptr()) || PyIndex_Check(value.ptr()));
}

// An integer in [low, high]; TypeError for what is not an integer,
// ValueError naming the range for one outside it.
long long in_range(py::handle value, long long low, long long high, const std::string &range)
{
    if (!is_integer(value))
        throw py::type_error(range + ", not " + std::string(py::str(value.get_type().attr("__name__"))));
    int overflow = 0;
    const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index)
        throw py::error_already_set();
    const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow || number < low || number > high)
        throw py::value_error(range);
    return number;
}

uint8_t channel(py::handle value)
{
    return uint8_t(in_range(value, 0, 255, "a colour's channel is 0 to 255"));
}

Colour rgb565_colour(py::handle value)
{
    return Colour(uint16_t(in_range(value, 0, 0xFFFF, "an RGB565 colour is 0 to 65535")));
}

// The colours Python writes: a Colour, an RGB565 int, an (r, g, b) or
// (r, g, b, a) tuple of 0-255 ints, or text Colour::parse takes ("#rgb",
// "#rrggbb", "#rrggbbaa", a CSS name). Anything else is not a colour
// (nullopt: the caller's TypeError names the types); a colour's type with
// a value out of range is a ValueError with the reason.
std::optional<Colour> colour_like(py::handle value)
{
    if (py::isinstance<Colour>(value))
        return value.cast<Colour>();
    if (py::isinstance<py::str>(value)) {
        auto parsed = Colour::parse(value.cast<std::string>());
        if (!parsed)
            throw py::value_error(parsed.error().reason);
        return parsed.value();
    }
    if (py::isinstance<py::tuple>(value)) {
        const auto channels = py::reinterpret_borrow<py::tuple>(value);
        if (channels.size() != 3 && channels.size() != 4)
            throw py::value_error("a colour's tuple is (r, g, b) or (r, g, b, a), not " +
                                  std::to_string(channels.size()) + " numbers");
        uint8_t c[4] = {0, 0, 0, 255};
        for (std::size_t i = 0; i < channels.size(); ++i)
            c[i] = channel(channels[i]);
        return Colour::rgb(c[0], c[1], c[2], c[3]);
    }
    if (is_integer(value))
        return rgb565_colour(value);
    return std::nullopt;
}

Colour colour_or_type_error(py::handle value)
{
    if (auto colour = colour_like(value))
        return *colour;
    throw py::type_error("a colour is a Colour, an RGB565 int, an (r, g, b[, a]) tuple or a str "
                         "such as \"#ff8000\" or \"orange\", not " +
                         std::string(py::str(value.get_type().attr("__name__"))));
}

// pybind11's conversion to a Colour argument, wherever a binding takes one
// (in any of the module's files): what colour_like takes becomes a
// Colour. A refusal is thrown from here on purpose: pybind11 reports it
// as it is (ValueError with the reason) rather than as no overload found.
PyObject *colour_argument(PyObject *value, PyTypeObject *)
{
    const std::optional<Colour> colour = colour_like(value);
    return colour ? py::cast(*colour).release().ptr() : nullptr;
}

// The range is tested before the cast because static_cast would turn 4 or -1 into a Rotation
// without complaint. The number itself carries over, so Python's 0 to 3 are the enumerators' own
// values.
Rotation rotation_of(int value)
{
    if (value < 0 || value > 3)
        throw py::value_error("a rotation is 0, 1, 2 or 3");
    return static_cast<Rotation>(value);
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

// Powering down sends the panel its last commands: other threads run
// meanwhile.
void close_panel(Python_Panel &p)
{
    std::unique_ptr<Panel> closing = std::move(p.panel);
    py::gil_scoped_release unlocked;
    closing.reset();
}

Python_Panel open_panel(py::handle spi_hz, py::handle backlight, bool keep_on_exit, bool quiet,
                        const std::string &model, py::handle chip_select,
                        bool rotate_in_controller, const py::object &model_file)
{
    // The real wiringPi ends the process on a failed set-up unless this is
    // set; with it, the failure comes back and is raised.
    setenv("WIRINGPI_CODES", "1", 0);
    lcd2inch::Options options;
    options.spi_hz = uint32_t(in_range(spi_hz, 0, INT32_MAX, "the SPI clock is 0 to 2147483647 Hz"));
    options.backlight = int(in_range(backlight, 0, 100, "the backlight is 0 to 100 %"));
    options.keep_on_exit = keep_on_exit;
    options.quiet = quiet;
    options.model = model;
    options.chip_select =
        int(in_range(chip_select, 0, 1, "the chip select is 0 (CE0) or 1 (CE1)"));
    options.rotate_in_controller = rotate_in_controller;
    if (!model_file.is_none())
        options.model_file = path_of(model_file, "a model file's path");
    std::optional<lcd2inch::Result<Panel>> opened;
    {
        py::gil_scoped_release unlocked;
        opened.emplace(Panel::open(options));
    }
    if (!*opened) {
        if (!options.model_file.empty() && opened->error().fault == Fault::file)
            raise_for(opened->error(), options.model_file);
        raise(opened->error());
    }
    // The library's lines went to C's standard output, which Python's own
    // buffer does not know of: out now, so that they stand before what the
    // program prints next, whatever the buffering.
    std::fflush(stdout);
    return Python_Panel{std::make_unique<Panel>(std::move(*opened).value())};
}

// The board's delay in slices, each with the interpreter lock let go so
// that other threads run, and between them Python's signal handlers run
// with the lock held again: Ctrl-C raises KeyboardInterrupt within a slice.
// The stand-in's virtual clock (asked by a weak link, where the stand-in is
// the board) takes no time, and there the wait is one delay: each delay is
// a pause to the stand-in, where frames are cut and LCDSIM_STOP_AFTER
// counts pauses without a frame.
constexpr uint32_t wait_slice_ms = 20;

void wait_interruptibly(Panel &panel, uint32_t ms)
{
    const bool whole = lcdsim_virtual_time && lcdsim_virtual_time() != 0;
    uint32_t left = ms;
    do {
        const uint32_t slice = whole ? left : std::min(left, wait_slice_ms);
        {
            py::gil_scoped_release unlocked;
            panel.wait(slice);
        }
        left -= slice;
        if (PyErr_CheckSignals() != 0)
            throw py::error_already_set();
    } while (left > 0);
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

std::string colour_repr(Colour c)
{
    char text[40];
    if (c.opaque())
        snprintf(text, sizeof text, "Colour('#%02x%02x%02x')", c.r(), c.g(), c.b());
    else
        snprintf(text, sizeof text, "Colour('#%02x%02x%02x%02x')", c.r(), c.g(), c.b(), c.a());
    return text;
}

void add_colour(py::module_ &m)
{
    py::class_<Colour> colour(
        m, "Colour",
        "A colour: 8-bit red, green and blue and an alpha (0 transparent to 255 opaque). "
        "Every call that takes a colour also takes what Colour(value) takes.");
    colour
        .def(py::init(&colour_or_type_error), "value"_a,
             "Colour(value): value is a Colour, an RGB565 int (0 to 65535, opaque), an "
             "(r, g, b) or (r, g, b, a) tuple of 0 to 255, or a str: \"#rgb\", \"#rrggbb\", "
             "\"#rrggbbaa\" or one of the 148 CSS colour names in any case. ValueError for a "
             "value out of range or a name not known (naming the nearest), TypeError for "
             "another type.")
        .def_static(
            "rgb",
            [](py::handle r, py::handle g, py::handle b, py::handle a) {
                return Colour::rgb(channel(r), channel(g), channel(b), channel(a));
            },
            "r"_a, "g"_a, "b"_a, "a"_a = 255,
            "Colour.rgb(r, g, b, a=255): r, g and b the red, green and blue channels and a "
            "the alpha, each 0 to 255; ValueError outside.")
        .def_static(
            "from_rgb",
            [](py::handle r, py::handle g, py::handle b) {
                return Colour::rgb(channel(r), channel(g), channel(b));
            },
            "r"_a, "g"_a, "b"_a,
            "The 1.x name of Colour.rgb(r, g, b): r, g and b the channels, 0 to 255, opaque.")
        .def_static(
            "parse",
            [](const std::string &text) {
                auto parsed = Colour::parse(text);
                if (!parsed)
                    throw py::value_error(parsed.error().reason);
                return parsed.value();
            },
            "text"_a,
            "Colour.parse(text): text is \"#rgb\", \"#rrggbb\", \"#rrggbbaa\" or a CSS colour "
            "name in any case; ValueError naming the nearest names for one not known.")
        .def_property_readonly("r", &Colour::r, "The red channel, 0 to 255.")
        .def_property_readonly("g", &Colour::g, "The green channel, 0 to 255.")
        .def_property_readonly("b", &Colour::b, "The blue channel, 0 to 255.")
        .def_property_readonly("a", &Colour::a, "The alpha, 0 (transparent) to 255 (opaque).")
        .def_property_readonly("rgb565", &Colour::rgb565,
                               "The panel's RGB565 value: each channel truncated, the alpha "
                               "left out.")
        .def("with_alpha", [](Colour c, py::handle a) { return c.with_alpha(channel(a)); }, "a"_a,
             "The same colour with the alpha a, 0 to 255.")
        .def("__int__", &Colour::rgb565, "The RGB565 value.")
        .def("__index__", &Colour::rgb565, "The RGB565 value.")
        .def(
            "__eq__",
            [](Colour self, py::handle other) -> py::object {
                if (!py::isinstance<Colour>(other))
                    return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                return py::bool_(self == other.cast<Colour>());
            },
            "other"_a, "Whether other is a Colour of the same channels and alpha.")
        .def(
            "__hash__",
            [](Colour c) { return py::hash(py::make_tuple(c.r(), c.g(), c.b(), c.a())); },
            "The hash of the channels and alpha.")
        .def("__repr__", &colour_repr, "Colour('#rrggbb'), with the alpha ('#rrggbbaa') when not opaque.");
    const std::pair<const char *, Colour> named[] = {
        {"WHITE", Colour::white}, {"BLACK", Colour::black}, {"BLUE", Colour::blue},
        {"RED", Colour::red},     {"GREEN", Colour::green}, {"YELLOW", Colour::yellow}};
    for (const auto &[name, value] : named) {
        colour.attr(name) = value;
        m.attr(name) = value;
    }
    py::detail::get_type_info(typeid(Colour))->implicit_conversions.push_back(&colour_argument);
    // The type of every colour argument, for annotations (the stubs' too).
    const py::module_ typing = py::module_::import("typing");
    const py::object integer = py::module_::import("builtins").attr("int");
    const py::object text = py::module_::import("builtins").attr("str");
    const py::object tuple = typing.attr("Tuple");
    m.attr("ColourLike") = typing.attr("Union")[py::make_tuple(
        colour, integer, tuple[py::make_tuple(integer, integer, integer)],
        tuple[py::make_tuple(integer, integer, integer, integer)], text)];
    m.def(
        "colour_names",
        [] {
            py::dict names;
            for (const lcd2inch::Colour_name &row : lcd2inch::colour_names())
                names[row.name] = row.colour;
            return names;
        },
        "The 148 CSS colour names every colour argument takes, lower case, each with its "
        "Colour, in alphabetical order.");
}

void add_canvas(py::module_ &m)
{
    using Canvas_class = py::class_<Canvas>;
    py::enum_<lcd2inch::Font>(m, "Font", "The library's bitmap fonts.")
        .value("ASCII_24", lcd2inch::Font::ascii_24)
        .value("GB2312_24", lcd2inch::Font::gb2312_24);

    Canvas_class canvas(m, "Canvas", py::buffer_protocol(),
                       "Memory in a panel's native layout, a rotation and a pixel format, "
                       "drawn on in canvas coordinates: x to the right and y down from (0, 0) "
                       "at the top left.");
    canvas.def(py::init([](const py::object &rotation, std::optional<Colour> background, std::optional<int> width,
                         std::optional<int> height, const py::object &pixels) {
                 // The demo's panel turned as the demo's; any other from none.
                 const bool panel = !width && !height && pixels.is_none();
                 const int turn = rotation.is_none() ? (panel ? int(Canvas::demo_rotation) : 0)
                                                     : rotation.cast<int>();
                 return make_canvas(rotation_of(turn), background, width, height, pixels);
             }),
             py::kw_only(), "rotation"_a = py::none(), "background"_a = py::none(), "width"_a = py::none(),
             "height"_a = py::none(), "pixels"_a = py::none(), py::keep_alive<1, 6>(),
             "Canvas(rotation=3): the 240 x 320 panel's frame buffer, high byte first, "
             "white, turned as the demo's (320 x 240) unless asked. Canvas(width=, height=, rotation=0): any size as drawn (1 to 4096 a "
             "side), the machine's RGB565, black. Canvas(pixels=array, rotation=0): over a "
             "writable 2-D uint16 NumPy array in the panel's native layout, which the canvas "
             "keeps alive. rotation: 0 to 3 quarter turns; background: the colour it is "
             "cleared to first.")
        .def_property_readonly(
            "format",
            [](const Canvas &c) {
                return c.format() == lcd2inch::Pixel_format::rgb565_wire ? "rgb565_wire"
                                                                         : "rgb565";
            },
            "\"rgb565_wire\" (entries high byte first, as the panel takes them) or "
            "\"rgb565\" (the machine's own 16-bit entries).")
        .def_buffer(&canvas_buffer)
        .def_property_readonly("width", &Canvas::width, "The width as drawn, in pixels.")
        .def_property_readonly("height", &Canvas::height, "The height as drawn, in pixels.")
        .def_property_readonly(
            "rotation", [](const Canvas &c) { return int(c.rotation()); },
            "How the canvas lies on the panel: 0 to 3 quarter turns.")
        .def_property_readonly(
            "pixels",
            [](py::object self) {
                return lcd2inch_python::needed("numpy", "canvas.pixels", "python3-numpy").attr("asarray")(self);
            },
            "The buffer as a writable NumPy array without a copy, dtype >u2 (the panel's "
            "canvas) or uint16 (a canvas of a size), pixels[y, x] "
            "being point (x, y); it keeps the canvas alive.")
        .def("native_bytes", &native_bytes,
             "The native layout's entries as the panel takes them, high byte first, row "
             "after row.")
        .def("clear", &Canvas::clear, "colour"_a, py::call_guard<py::gil_scoped_release>(),
             "Paints the whole canvas in colour (anything Colour() takes).")
        .def("set_pixel", &Canvas::set_pixel, "x"_a, "y"_a, "colour"_a,
             "Paints the pixel (x, y) in colour (anything Colour() takes); off the canvas, "
             "nothing.")
        .def("pixel", &Canvas::pixel, "x"_a, "y"_a,
             "The colour of the pixel (x, y), as the panel shows it; off the canvas, black.")
        .def(
            "bmp",
            [](Canvas &c, const py::object &path) {
                const std::string file = path_of(path, "a picture's path");
                check_for(c.bmp(file), file);
            },
            "path"_a,
            "A BMP picture from (0, 0); path: a str, bytes or os.PathLike. OSError with the "
            "loader's reason and the path, ValueError for a path holding a NUL.");
    lcd2inch_python::add_canvas_calls(m, canvas);
    bind_shapes(canvas);
}

void add_panel(py::module_ &m)
{
    using release = py::call_guard<py::gil_scoped_release>;
    py::class_<Python_Panel> panel(m, "Panel",
                                   "A panel, powered up, one a chip select; Panel.open() makes "
                                   "it, close() (or the end of a with block) powers it down.");
    panel.def_static("open", &open_panel, py::kw_only(), "spi_hz"_a = 0, "backlight"_a = 80,
                    "keep_on_exit"_a = false, "quiet"_a = false, "model"_a = "",
                    "chip_select"_a = 0, "rotate_in_controller"_a = false,
                    "model_file"_a = py::none(),
                    "Sets the board up and powers the panel up. spi_hz: the SPI clock in Hz, 0 "
                    "for the build's (4 MHz); backlight: 0 to 100 %; keep_on_exit: leave the "
                    "panel lit when it is closed; quiet: turn the library's lines on standard "
                    "output off; model: the module's model by name (lcd2inch.models(); default "
                    "LCD_PANEL, else st7789-240x320); chip_select: 0 (CE0) or 1 (CE1); "
                    "rotate_in_controller: turn the glass in the controller for canvas(); "
                    "model_file: the path of a model file instead of a model. ValueError for "
                    "an option out of range or an unknown model, OSError when the chip select "
                    "has a panel open already, the model file cannot be read or the board "
                    "failed.")
        .def(
            "canvas",
            [](Python_Panel &p, int rotation) {
                auto made = p.open_panel().make_canvas(rotation_of(rotation));
                if (!made)
                    raise(made.error());
                return std::move(made).value();
            },
            py::kw_only(), "rotation"_a = 0,
            "A canvas of the panel's size in the machine's RGB565, black; rotation: 0 to 3 "
            "quarter turns.")
        .def(
            "show",
            [](Python_Panel &p, const Canvas &c) {
                Panel &panel = p.open_panel();
                const lcd2inch::Result<void> shown = [&] {
                    py::gil_scoped_release unlocked;
                    return panel.show(c);
                }();
                check(shown);
            },
            "canvas"_a,
            "Pushes the whole canvas (of the panel's native size) to the panel; other threads "
            "run meanwhile. OSError when the board reported a transfer as failed, ValueError "
            "for a canvas of another size than the panel's.")
        .def("show_changes",
             [](Python_Panel &p, const Canvas &c) { return p.open_panel().show_changes(c); },
             "canvas"_a, release(),
             "Pushes only the parts of the canvas that differ from what the panel shows; "
             "returns the bytes sent, 0 when nothing changed.")
        .def(
            "set_backlight",
            [](Python_Panel &p, py::handle percent) {
                const int level = int(in_range(percent, 0, 100, "the backlight is 0 to 100 %"));
                Panel &panel = p.open_panel();
                py::gil_scoped_release unlocked;
                check(panel.set_backlight(level));
            },
            "percent"_a, "Sets the backlight; percent: 0 to 100.")
        .def(
            "wait",
            [](Python_Panel &p, py::handle ms) {
                wait_interruptibly(p.open_panel(),
                                   uint32_t(in_range(ms, 0, UINT32_MAX,
                                                     "a wait is 0 to 4294967295 ms")));
            },
            "ms"_a,
            "Waits ms milliseconds (0 to 4294967295) on the board's clock, the end of a frame "
            "on the stand-in; other threads run meanwhile, and Ctrl-C ends it with "
            "KeyboardInterrupt.")
        .def_property(
            "keep_on_exit", [](Python_Panel &p) { return p.open_panel().keep_on_exit(); },
            [](Python_Panel &p, bool keep) { p.open_panel().set_keep_on_exit(keep); },
            "Whether the panel stays lit when it is closed.")
        .def("close", [](Python_Panel &p) { close_panel(p); },
             "Powers the panel down now (unless keep_on_exit); a second close does nothing.")
        .def("__enter__", [](py::object self) { return self; }, "The panel itself.")
        .def("__exit__", [](Python_Panel &p, py::args) { close_panel(p); },
             "Closes the panel, as close().");
    lcd2inch_python::add_panel_calls(m, panel);
}

}  // namespace

PYBIND11_MODULE(lcd2inch, m)
{
    m.doc() = "Panels and canvases of any size (the lcd2inch C++ face): Panel.open() powers a "
              "panel up, a Canvas is drawn on and shown with panel.show(canvas).";
    add_colour(m);
    add_canvas(m);
    add_panel(m);
    add_input(m);
    m.def(
        "models",
        [] {
            std::vector<std::string> names;
            for (const lcd2inch::Model &row : lcd2inch::models())
                names.push_back(row.name);
            return names;
        },
        "The names of the modules' models Panel.open(model=...) takes, the default first.");
    m.attr("__version__") = LCD2INCH_VERSION;
    m.attr("NATIVE_WIDTH") = lcd2inch::native_width;
    m.attr("NATIVE_HEIGHT") = lcd2inch::native_height;
}
