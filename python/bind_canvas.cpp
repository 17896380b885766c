// The canvas's copying, pictures, pixels from memory and text, and the
// panel's frame clock and power, for Python. Sizes are checked on the
// buffer's shape before any pixel is copied; the interpreter lock is let go
// while pixels are decoded, drawn or pushed, so that other threads run.
#include "bind_canvas.h"

#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace py = pybind11;
using namespace pybind11::literals;

namespace lcd2inch_python {

// Imports an optional module at the moment a call needs it, so that the binding loads without
// NumPy or Pillow. A missing one becomes a ModuleNotFoundError naming the call and the package to
// install.
py::module_ needed(const char *module, const char *call, const char *package)
{
    try {
        return py::module_::import(module);
    } catch (py::error_already_set &error) {
        // Only a failed import is reworded; whatever else the module raised while loading goes on
        // as it was.
        if (!error.matches(PyExc_ImportError))
            throw;
        const std::string message = std::string(call) + " needs " + module + " (Debian package " + package + ")";
        PyErr_SetString(PyExc_ModuleNotFoundError, message.c_str());
        throw py::error_already_set();
    }
}

namespace {

using lcd2inch::Canvas;
using lcd2inch::Colour;
using lcd2inch::Error;
using lcd2inch::Fault;
using lcd2inch::Picture;
using lcd2inch::Rect;

// The images component's bound on a picture's pixels.
constexpr uint64_t MAX_PIXELS = 100000000;

// ValueError for a value out of range, OSError for a file or the board.
// With a path, the OSError is made as OSError(None, reason, path): its
// strerror the reason and its filename the path, both in its message (an
// OSError given its filename afterwards prints neither the reason nor
// anything but "None").
[[noreturn]] void raise(const Error &error, const std::string &path = "")
{
    // The one place where a library fault picks its Python exception: argument is ValueError,
    // every other fault OSError. It must be called with the interpreter lock held, since it makes
    // Python objects.
    if (error.fault == Fault::argument)
        throw py::value_error(error.reason);
    if (path.empty()) {
        PyErr_SetString(PyExc_OSError, error.reason.c_str());
        throw py::error_already_set();
    }
    // The call gives a new reference, which steal takes over. It is null when Python could not
    // make the exception, and then Python's own error is thrown instead.
    const py::object raised = py::reinterpret_steal<py::object>(
        PyObject_CallFunction(PyExc_OSError, "Oss", Py_None, error.reason.c_str(), path.c_str()));
    if (!raised)
        throw py::error_already_set();
    PyErr_SetObject(PyExc_OSError, raised.ptr());
    throw py::error_already_set();
}

// Turns a failed result into its exception and passes a good one over. Callers run it after the
// block that let the interpreter lock go, when the lock is held again.
void check(const lcd2inch::Result<void> &result, const std::string &path = "")
{
    if (!result)
        raise(result.error(), path);
}

// A path as the C++ calls take it: a str or os.PathLike, no NUL.
std::string path_of(const py::object &path)
{
    // fspath returns a str or bytes as it is and asks a PathLike for its path; for anything else
    // it raises TypeError itself. Bytes come through here and are refused by the next test.
    const py::object text = py::module_::import("os").attr("fspath")(path);
    if (!py::isinstance<py::str>(text))
        throw py::type_error("a path is a str or an os.PathLike of one");
    std::string value = text.cast<std::string>();
    // A std::string carries a NUL, but the system's calls end a path there: \"a.png\", NUL, \"b\"
    // would open a.png.
    if (value.find('\0') != std::string::npos)
        throw py::value_error("a path holds no NUL");
    return value;
}

// One of a few names, or ValueError naming them.
template <typename Kind, std::size_t N>
Kind named(const std::string &name, const std::pair<const char *, Kind> (&names)[N], const char *what)
{
    // Gathers the names passed over, so that the list is complete by the time no name has matched:
    // \"dither is one of auto, on, off, not x\".
    std::string known;
    for (const auto &[text, kind] : names) {
        if (name == text)
            return kind;
        known += (known.empty() ? "" : ", ") + std::string(text);
    }
    throw py::value_error(std::string(what) + " is one of " + known + ", not " + name);
}

// No rectangle stays no rectangle, which the calls take as the whole canvas or the whole source.
// The numbers are passed on unchecked.
std::optional<Rect> rect_of(const std::optional<std::tuple<int, int, int, int>> &rect)
{
    if (!rect)
        return std::nullopt;
    const auto [x, y, width, height] = *rect;
    return Rect{x, y, width, height};
}

// How a picture or pixels are placed: None is one to one at (x, y).
Picture placed(const std::optional<std::string> &placement, int x, int y,
               const std::optional<std::tuple<int, int, int, int>> &rect, bool enlarge,
               std::optional<Colour> background, const std::string &dither)
{
    using Placement = Picture::Placement;
    using Dither = Picture::Dither;
    static const std::pair<const char *, Placement> placements[] = {
        {"fit", Placement::fit}, {"fill", Placement::fill}, {"at", Placement::at}};
    static const std::pair<const char *, Dither> ditherings[] = {
        {"auto", Dither::automatic}, {"on", Dither::on}, {"off", Dither::off}};
    Picture picture;
    // None and 'at' mean the same. An unknown name throws here, before any pixel is looked at.
    picture.placement = placement ? named(*placement, placements, "placement") : Placement::at;
    picture.x = x;
    picture.y = y;
    picture.area = rect_of(rect);
    picture.enlarge = enlarge;
    picture.background = background;
    picture.dither = named(dither, ditherings, "dither");
    return picture;
}

// A buffer's view without a copy: NumPy arrays, memoryviews, any buffer.
py::buffer_info view_of(const py::object &source)
{
    // The borrow makes no check of the type, so callers first make sure that the object offers a
    // buffer. The view holds the buffer for as long as it lives, and its strides are in bytes.
    return py::reinterpret_borrow<py::buffer>(source).request();
}

// One byte has no byte order, so each order prefix before B is accepted. The item size alone would
// not do: signed bytes and booleans are one byte too.
bool is_uint8(const py::buffer_info &info)
{
    return info.itemsize == 1 && (info.format == "B" || info.format == "=B" || info.format == "<B" ||
                                  info.format == ">B" || info.format == "@B");
}

// Refused on its shape alone: no pixel is copied for pixels too many.
void check_shape(py::ssize_t height, py::ssize_t width)
{
    // Takes the height first, as arrays give their shape, while the messages say width x height.
    if (height < 1 || width < 1)
        throw py::value_error("pixels are at least 1 x 1, not " + std::to_string(width) + " x " +
                              std::to_string(height));
    // Multiplied in 64 bits, as a 32-bit py::ssize_t could overflow. 10000 x 10000 is exactly the
    // bound and passes; 10001 x 10000 is refused.
    if (uint64_t(height) * uint64_t(width) > MAX_PIXELS)
        throw py::value_error("more than 100 megapixels (" + std::to_string(width) + " x " +
                              std::to_string(height) + ")");
}

// The common end of the array and Pillow paths. The caller must keep the pixels' memory alive
// until this returns, for it is read while other Python threads run.
void draw_pixels(Canvas &canvas, const lcd2inch::Pixels &pixels, const Picture &picture)
{
    // Declared outside the block so that a failure is raised after the lock is taken back: a
    // Python exception cannot be made without it.
    lcd2inch::Result<void> drawn;
    {
        py::gil_scoped_release unlocked;
        drawn = canvas.image(pixels, picture);
    }
    check(drawn);
}

// An (h, w), (h, w, 3) or (h, w, 4) uint8 array: rows as they lie where
// each row's pixels lie side by side, else one contiguous copy, made only
// once the size was accepted.
void draw_array(Canvas &canvas, const py::object &array, const Picture &picture)
{
    py::buffer_info info = view_of(array);
    if (!is_uint8(info))
        throw py::type_error("pixels are uint8, not the buffer format " + info.format);
    // The third dimension is read only when there is one. A single channel must come as (h, w): an
    // (h, w, 1) array is refused.
    if (info.ndim != 2 && !(info.ndim == 3 && (info.shape[2] == 3 || info.shape[2] == 4)))
        throw py::value_error("pixels are an (h, w), (h, w, 3) or (h, w, 4) array");
    check_shape(info.shape[0], info.shape[1]);
    const int channels = info.ndim == 2 ? 1 : int(info.shape[2]);
    // Strides are in bytes. A 320 wide RGB array has 960, 3 and 1 and is drawn as it lies; a 10
    // pixel wide slice of it keeps 960 for rows of 30 bytes and is drawn so too. Reversed channels
    // (last stride -1) or rows from the bottom up (first stride negative) need the copy.
    const bool side_by_side = info.strides[1] == channels && (info.ndim == 2 || info.strides[2] == 1) &&
                              info.strides[0] >= info.shape[1] * channels;
    // Declared outside the if, since the copy must live until the pixels are drawn.
    py::object contiguous;
    if (!side_by_side) {
        contiguous = needed("numpy", "canvas.image", "python3-numpy").attr("ascontiguousarray")(array);
        // The view now describes the copy, so the pointer and the row stride handed on below are
        // the copy's.
        info = view_of(contiguous);
    }
    // The row stride is passed on as well, so that rows with a gap between them are read rightly
    // without a copy.
    draw_pixels(canvas,
                {static_cast<const uint8_t *>(info.ptr), int(info.shape[1]), int(info.shape[0]), channels,
                 std::size_t(info.strides[0])},
                picture);
}

// A Pillow image as RGB, RGBA or L, upright by its EXIF orientation when
// asked; its size checked before its pixels are taken.
void draw_pillow(Canvas &canvas, py::object image, const Picture &picture, bool exif)
{
    const auto size = image.attr("size").cast<std::pair<py::ssize_t, py::ssize_t>>();
    // Pillow's size is (width, height), so the two are swapped for check_shape.
    check_shape(size.second, size.first);
    // Done before the mode and the final size are read, because it gives another image; a quarter
    // turn makes 640 x 480 into 480 x 640.
    if (exif)
        image = needed("PIL.ImageOps", "canvas.image", "python3-pil").attr("exif_transpose")(image);
    std::string mode = image.attr("mode").cast<std::string>();
    if (mode != "RGB" && mode != "RGBA" && mode != "L") {
        // A palette or RGB image can carry its transparency in info rather than in its mode. Such
        // images become RGBA so that the transparency survives; the rest, such as a plain palette
        // or CMYK, become RGB.
        const bool translucent = mode == "LA" || mode == "PA" || mode == "RGBa" || mode == "La" ||
                                 image.attr("info").contains("transparency");
        mode = translucent ? "RGBA" : "RGB";
        image = image.attr("convert")(mode);
    }
    const int channels = mode == "L" ? 1 : mode == "RGB" ? 3 : 4;
    // Read again, since turning the image may have swapped its width and height.
    const auto upright = image.attr("size").cast<std::pair<int, int>>();
    // tobytes packs the rows without padding, so a row is width x channels bytes: 960 for 320 RGB
    // pixels. This object owns the memory that the view below points into, and must outlive the
    // drawing.
    const py::bytes bytes = image.attr("tobytes")();
    const std::string_view pixels = bytes;
    draw_pixels(canvas,
                {reinterpret_cast<const uint8_t *>(pixels.data()), upright.first, upright.second, channels,
                 std::size_t(upright.first) * std::size_t(channels)},
                picture);
}

bool is_pillow_image(const py::object &object)
{
    // Looks only at modules already loaded: nobody can hold a Pillow image unless PIL.Image was
    // imported. This way drawing an array neither needs Pillow nor loads it.
    const py::module_ sys = py::module_::import("sys");
    if (!sys.attr("modules").contains("PIL.Image"))
        return false;
    return py::isinstance(object, sys.attr("modules")["PIL.Image"].attr("Image"));
}

void draw_image(Canvas &canvas, const py::object &source, int x, int y, const std::optional<std::string> &placement,
                const std::optional<std::tuple<int, int, int, int>> &rect, bool enlarge,
                std::optional<Colour> background, const std::string &dither, bool exif)
{
    // The names are checked first, so a bad placement or dither is reported whatever the source
    // is.
    const Picture picture = placed(placement, x, y, rect, enlarge, background, dither);
    // Asked before the buffer test, because a Pillow image is read through its own calls and need
    // not offer a buffer.
    if (is_pillow_image(source))
        return draw_pillow(canvas, source, picture, exif);
    if (!PyObject_CheckBuffer(source.ptr()))
        throw py::type_error("canvas.image takes a NumPy array or a Pillow image, not " +
                             py::str(py::type::of(source).attr("__name__")).cast<std::string>());
    // Refused rather than ignored: an array carries no orientation to turn it by.
    if (exif)
        throw py::value_error("exif applies to a Pillow image, not an array");
    draw_array(canvas, source, picture);
}

// A mask: an (h, w) uint8 array or a Pillow image taken as L.
struct Held_mask {
    // Owns the memory that mask points into: the source itself, the bytes of a Pillow image or a
    // contiguous copy. The two must stay together for as long as the mask is used.
    py::object keep;
    lcd2inch::Mask mask;
};

// Makes a mask without copying where it can. Its size is not compared with the part to be drawn,
// as this function does not know that part.
Held_mask mask_of(const py::object &source)
{
    Held_mask held;
    // Right for an array used as it lies; the other two ways replace it with the object they make.
    held.keep = source;
    if (is_pillow_image(source)) {
        const py::object grey = source.attr("mode").cast<std::string>() == "L" ? source : source.attr("convert")("L");
        // The packed bytes replace the image as the owner, as the mask points into them; a row is
        // then exactly the width.
        held.keep = grey.attr("tobytes")();
        const auto size = grey.attr("size").cast<std::pair<int, int>>();
        held.mask = {reinterpret_cast<const uint8_t *>(PyBytes_AsString(held.keep.ptr())), size.first, size.second,
                     std::size_t(size.first)};
        return held;
    }
    if (!PyObject_CheckBuffer(source.ptr()))
        throw py::type_error("a mask is an (h, w) uint8 array or a Pillow image");
    py::buffer_info info = view_of(source);
    if (!is_uint8(info) || info.ndim != 2)
        throw py::type_error("a mask is an (h, w) uint8 array or a Pillow image");
    // Pixels must be one byte apart and rows must not overlap or run backwards. The alpha of an
    // RGBA array taken as a[:, :, 3] has a pixel stride of 4, so it is copied first.
    if (info.strides[1] != 1 || info.strides[0] < info.shape[1]) {
        held.keep = needed("numpy", "canvas.blit", "python3-numpy").attr("ascontiguousarray")(source);
        // Taken from the copy, or the mask would point at the source with the wrong strides.
        info = view_of(held.keep);
    }
    held.mask = {static_cast<const uint8_t *>(info.ptr), int(info.shape[1]), int(info.shape[0]),
                 std::size_t(info.strides[0])};
    return held;
}

void blit(Canvas &canvas, const Canvas &source, int x, int y,
          const std::optional<std::tuple<int, int, int, int>> &rect, std::optional<Colour> key,
          const py::object &mask)
{
    lcd2inch::Blit options;
    options.rect = rect_of(rect);
    options.key = key;
    // Declared outside the if: options.mask only points at memory that this object keeps alive,
    // and the blit below still reads it.
    Held_mask held;
    if (!mask.is_none()) {
        held = mask_of(mask);
        options.mask = held.mask;
    }
    lcd2inch::Result<void> done;
    {
        // Only C++ objects are used from here to the end of the block. The mask's Python owner is
        // not touched, just the memory it holds.
        py::gil_scoped_release unlocked;
        done = canvas.blit(source, x, y, options);
    }
    check(done);
}

// The canvas as drawn, 8-bit RGB rows, for Pillow.
py::bytes rgb_bytes(const Canvas &canvas)
{
    // Three bytes a pixel, multiplied as size_t: a 240 x 320 canvas takes 230,400 bytes. The
    // string is filled by index, so it must have its full size from the start.
    std::string bytes(std::size_t(canvas.width()) * std::size_t(canvas.height()) * 3, '\0');
    std::size_t at = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            // Read through pixel() by the canvas's own width and height, row after row from the
            // top left, which is the order that Pillow's frombytes takes.
            const Colour c = canvas.pixel(x, y);
            bytes[at++] = char(c.r());
            bytes[at++] = char(c.g());
            bytes[at++] = char(c.b());
        }
    return py::bytes(bytes);
}

// The text's bytes in the bitmap font's own encoding: ASCII, or GB2312 for
// the Chinese font; bytes are taken as they are.
std::string encoded(const py::object &text, lcd2inch::Font font)
{
    // Bytes skip the encoding and its check, so the caller answers for their fitting the font.
    if (py::isinstance<py::bytes>(text))
        return text.cast<std::string>();
    if (!py::isinstance<py::str>(text))
        throw py::type_error("text is a str or bytes");
    // Every font but gb2312_24 is given ASCII.
    const char *encoding = font == lcd2inch::Font::gb2312_24 ? "gb2312" : "ascii";
    try {
        return text.attr("encode")(encoding).cast<std::string>();
    } catch (py::error_already_set &error) {
        // Python's encoding error is a kind of UnicodeError. It is replaced by a message about the
        // font, and any other exception goes on unchanged.
        if (!error.matches(PyExc_UnicodeError))
            throw;
        throw py::value_error(std::string("the font holds only ") + encoding + " characters");
    }
}

lcd2inch::Align align_of(const std::string &align)
{
    // Both spellings of centre are in the table, so both also appear in the message for an unknown
    // name.
    static const std::pair<const char *, lcd2inch::Align> aligns[] = {
        {"left", lcd2inch::Align::left}, {"centre", lcd2inch::Align::centre},
        {"center", lcd2inch::Align::centre}, {"right", lcd2inch::Align::right}};
    return named(align, aligns, "align");
}

int width_of(std::optional<int> width)
{
    // None and 0 both give 0, which is no wrapping; only a negative width is refused.
    if (width && *width < 0)
        throw py::value_error("a wrapping width is 0 or more pixels, not " + std::to_string(*width));
    return width.value_or(0);
}

// The Python frame clock: the face's, and the panel it paces (which the
// binding keeps alive with it); refused once the panel is closed.
struct Python_Frame_Clock {
    // A plain pointer that owns nothing: it stays good only because frame_clock's keep_alive ties
    // the Python panel's life to the clock's.
    Python_Panel *panel;
    lcd2inch::Frame_clock clock;

    uint64_t wait()
    {
        // Asked at each wait, since the panel can be closed while Python still holds the clock. It
        // comes before the lock is let go, as throwing to Python needs the lock.
        if (!panel->panel)
            throw py::value_error("the panel is closed");
        // The lock is taken back when this goes out of scope, after the count of missed frames is
        // worked out; that count is a plain number, so no Python object is touched without the
        // lock.
        py::gil_scoped_release unlocked;
        return clock.wait();
    }
};

}  // namespace

// Adds the two named tuple types and probe to the module and the rest to the Canvas class. Each
// call turns its Python arguments into C++ values first, lets the lock go for the long work where
// it does so, and raises failures once it is back.
void add_canvas_calls(py::module_ &m, py::class_<Canvas> &canvas)
{
    const py::object collections = py::module_::import("collections");
    const py::object metrics = collections.attr("namedtuple")("TextMetrics", "width height ascent descent");
    metrics.attr("__doc__") = "A text's box in pixels: width, height (from the first line's ascent to the "
                              "last line's descent), ascent and descent.";
    // Stored on the module because measure_text looks it up there by name each time it makes a
    // result.
    m.attr("TextMetrics") = metrics;
    const py::object info = collections.attr("namedtuple")("PictureInfo", "width height format orientation");
    info.attr("__doc__") = "A picture's header: its stored width and height, its format by content "
                           "('png', 'jpeg', 'bmp', ...) and its EXIF orientation (1 to 8, 1 when none).";
    // probe finds it here in the same way, so the attribute's name and the order of its fields
    // must agree with that call.
    m.attr("PictureInfo") = info;

    canvas
        .def("blit", &blit, "source"_a, "x"_a, "y"_a, "rect"_a = py::none(), "key"_a = py::none(),
             "mask"_a = py::none(),
             "Draws another canvas (or this one) onto this one, any size, format and rotation, clipped.\n\n"
             "Args:\n"
             "    source: the Canvas drawn from.\n"
             "    x, y: where the part's top-left pixel lands on this canvas.\n"
             "    rect: (x, y, width, height) of the source to draw; None: all of it.\n"
             "    key: a Colour of the source left out (transparent), by its RGB565 value.\n"
             "    mask: an (h, w) uint8 array or a Pillow image (as L) of the part's size: each pixel's\n"
             "        alpha, 0 keeping this canvas, 255 taking the source, between mixed in linear light.\n\n"
             "ValueError for a mask of another size; TypeError for a mask of another kind.")
        .def(
            "copy",
            [](const Canvas &c) {
                // A failed result becomes an exception; a good one is moved out, so the new canvas
                // is handed to Python without another copy of its pixels.
                auto made = c.copy();
                if (!made)
                    raise(made.error());
                return std::move(made).value();
            },
            "A canvas of its own with this one's size, rotation, format and pixels.")
        .def(
            "view",
            [](Canvas &c, int x, int y, int width, int height) {
                // The view shares this canvas's memory, so the keep_alive below is what prevents
                // the pixels from going while Python still holds the view.
                auto made = c.view({x, y, width, height});
                if (!made)
                    raise(made.error());
                return std::move(made).value();
            },
            "x"_a, "y"_a, "width"_a, "height"_a, py::keep_alive<0, 1>(),
            "A canvas over a rectangle of this one, in its memory: drawing into the view draws here,\n"
            "clipped to the rectangle. It keeps this canvas alive.\n\n"
            "Args:\n"
            "    x, y: the rectangle's top-left pixel on this canvas.\n"
            "    width, height: its size; the part off the canvas is left out.\n\n"
            "ValueError when no pixel of the rectangle is on the canvas.")
        .def(
            "save",
            [](const Canvas &c, const py::object &path) {
                // Worked out with the lock held, since path_of calls Python. The std::string it
                // gives can then be used without the lock.
                const std::string name = path_of(path);
                lcd2inch::Result<void> saved;
                {
                    py::gil_scoped_release unlocked;
                    saved = c.save(name);
                }
                // The name goes along so that an OSError carries it as its filename.
                check(saved, name);
            },
            "path"_a,
            "Writes the canvas as drawn to a PNG file, whole or not at all.\n\n"
            "Args:\n"
            "    path: the file (str or os.PathLike); a NUL in it is a ValueError.\n\n"
            "OSError (its filename the path) when the file cannot be written.")
        .def(
            "to_image",
            [](const Canvas &c) {
                // Pillow is asked for before the pixels are gathered, so a missing package is
                // reported without that work.
                const py::module_ pil = needed("PIL.Image", "canvas.to_image", "python3-pil");
                return pil.attr("frombytes")("RGB", py::make_tuple(c.width(), c.height()), rgb_bytes(c));
            },
            "The canvas as drawn, a Pillow RGB image (each RGB565 channel widened by bit replication).")
        .def("image", &draw_image, "source"_a, "x"_a = 0, "y"_a = 0, "placement"_a = py::none(), py::kw_only(),
             "rect"_a = py::none(), "enlarge"_a = true, "background"_a = py::none(), "dither"_a = "auto",
             "exif"_a = false,
             "Draws pixels from memory exactly as a picture of them is drawn (scaled in linear light,\n"
             "composited, dithered when scaled).\n\n"
             "Args:\n"
             "    source: a NumPy uint8 array (h, w) grey, (h, w, 3) RGB or (h, w, 4) RGBA, or a Pillow\n"
             "        image (RGB, RGBA and L as they are, others converted).\n"
             "    x, y: with placement None or 'at', where its top-left pixel lands.\n"
             "    placement: None or 'at' one to one, 'fit' whole and centred, 'fill' covering.\n"
             "    rect: (x, y, width, height) of the canvas to place into; None: the whole canvas.\n"
             "    enlarge: whether fit and fill scale a smaller image up; False keeps its size, centred.\n"
             "    background: a Colour filling the area first; None composites over the canvas.\n"
             "    dither: 'auto' (when scaled), 'on' or 'off'.\n"
             "    exif: a Pillow image turned upright by its EXIF orientation first.\n\n"
             "The size is checked before any pixel is copied: ValueError for more than 100 megapixels\n"
             "or a shape that is not an image's, TypeError for another kind or dtype.")
        .def(
            "picture",
            [](Canvas &c, const py::object &path, const std::string &placement, int x, int y,
               std::optional<Colour> background, const std::string &dither, bool enlarge,
               const std::optional<std::tuple<int, int, int, int>> &rect) {
                // The path and the options are both checked before the lock is let go, as either
                // may raise a Python exception.
                const std::string name = path_of(path);
                const Picture picture = placed(placement, x, y, rect, enlarge, background, dither);
                lcd2inch::Result<void> shown;
                {
                    py::gil_scoped_release unlocked;
                    shown = c.picture(name, picture);
                }
                check(shown, name);
            },
            "path"_a, py::kw_only(), "placement"_a = "fit", "x"_a = 0, "y"_a = 0, "background"_a = py::none(),
            "dither"_a = "auto", "enlarge"_a = true, "rect"_a = py::none(),
            "Draws a PNG, JPEG or BMP file (by its content).\n\n"
            "Args:\n"
            "    path: the file (str or os.PathLike).\n"
            "    placement: 'fit' whole and centred, 'fill' covering, 'at' one to one at (x, y).\n"
            "    x, y: the top-left pixel for 'at'.\n"
            "    background: a Colour filling the area first; None composites over the canvas\n"
            "        (fit fills the rest black).\n"
            "    dither: 'auto' (JPEGs and scaled pictures), 'on' or 'off'.\n"
            "    enlarge: whether fit and fill scale a smaller picture up; False keeps its size, centred.\n"
            "    rect: (x, y, width, height) of the canvas to place into; None: the whole canvas.\n\n"
            "OSError (its filename the path) when the file is refused, with the reason.")
        .def_static("has_pictures", &Canvas::has_pictures, "Whether this build draws PNG and JPEG pictures.")
        .def(
            "text",
            [](Canvas &c, int x, int y, const std::string &text, Colour colour, std::optional<std::string> font,
               int size, const std::string &align, std::optional<int> width) {
                // The alignment and the width are checked first, while the lock is held; the text
                // has already become a C++ string, so the drawing needs nothing of Python's.
                const lcd2inch::Align aligned = align_of(align);
                const int wrap = width_of(width);
                lcd2inch::Result<void> drawn;
                {
                    py::gil_scoped_release unlocked;
                    drawn = c.text(x, y, text, colour, font.value_or(""), size, aligned, wrap);
                }
                check(drawn);
            },
            "x"_a, "y"_a, "text"_a, "colour"_a, "font"_a = py::none(), "size"_a = 24, "align"_a = "left",
            "width"_a = py::none(),
            "Draws text in an installed font, anti-aliased, blended in linear light.\n\n"
            "Args:\n"
            "    x: where each line starts (align 'left'), centres ('centre') or ends ('right'); with a\n"
            "        width, the left edge of the box the lines are aligned in.\n"
            "    y: the top of the text's box.\n"
            "    text: a str, any script the fonts hold.\n"
            "    colour: its Colour.\n"
            "    font: a fontconfig pattern ('DejaVu Sans:bold') or a font file; None: the default chain\n"
            "        (sans-serif, then a Chinese face where one is installed).\n"
            "    size: pixels per em, 6 to 200.\n"
            "    align: 'left', 'centre' (or 'center') or 'right'.\n"
            "    width: the wrapping width in pixels; None: no wrapping.\n\n"
            "OSError for a font not found, ValueError for a size out of range.")
        .def_static(
            "measure_text",
            [](const std::string &text, std::optional<std::string> font, int size, std::optional<int> width) {
                const int wrap = width_of(width);
                // A Result to be assigned inside the block: this first error is always replaced by
                // measure_text's answer before anything reads it.
                lcd2inch::Result<lcd2inch::Text_metrics> box = Error{Fault::argument, ""};
                {
                    py::gil_scoped_release unlocked;
                    box = Canvas::measure_text(text, font.value_or(""), size, wrap);
                }
                if (!box)
                    raise(box.error());
                // The type is found through the module at each call rather than kept in a C++
                // variable, which would hold a Python object past the interpreter's end. The
                // values follow the field order given to namedtuple.
                return py::module_::import("lcd2inch").attr("TextMetrics")(box->width, box->height, box->ascent,
                                                                            box->descent);
            },
            "text"_a, "font"_a = py::none(), "size"_a = 24, "width"_a = py::none(),
            "The box text() draws, without drawing: a TextMetrics (width, height, ascent, descent).\n\n"
            "Args:\n"
            "    text: a str.\n"
            "    font: as for text(); None: the default chain.\n"
            "    size: pixels per em, 6 to 200.\n"
            "    width: the wrapping width in pixels; None: no wrapping (the widest line).")
        .def_static("has_font_text", &Canvas::has_font_text, "Whether this build draws text in installed fonts.")
        .def(
            "bitmap_text",
            [](Canvas &c, int x, int y, const py::object &text, Colour foreground, Colour background,
               lcd2inch::Font font) { c.bitmap_text(x, y, encoded(text, font), foreground, background, font); },
            "x"_a, "y"_a, "text"_a, "foreground"_a, py::kw_only(), "background"_a = Colour::white,
            "font"_a = lcd2inch::Font::ascii_24,
            "Draws text in the library's bitmap fonts (17 x 24 ASCII, 24 x 24 GB2312), wrapping at the\n"
            "canvas's edges.\n\n"
            "Args:\n"
            "    x, y: the first cell's top-left pixel.\n"
            "    text: a str (ASCII, or GB2312's characters for Font.GB2312_24) or bytes as they are.\n"
            "    foreground: the glyphs' Colour.\n"
            "    background: the cells' Colour; WHITE leaves what is under them.\n"
            "    font: Font.ASCII_24 or Font.GB2312_24.\n\n"
            "ValueError for characters the font does not hold.");

    m.def(
        "probe",
        [](const py::object &path) {
            const std::string name = path_of(path);
            // Filled in the block below, as in measure_text: the starting error is never the one
            // raised.
            lcd2inch::Result<lcd2inch::Picture_info> probed = Error{Fault::argument, ""};
            {
                py::gil_scoped_release unlocked;
                probed = Canvas::probe(name);
            }
            // Raised with the path, so that a refused file's OSError names it.
            if (!probed)
                raise(probed.error(), name);
            return py::module_::import("lcd2inch").attr("PictureInfo")(probed->width, probed->height,
                                                                        probed->format, probed->orientation);
        },
        "path"_a,
        "A picture's header without decoding its pixels: a PictureInfo (width, height, format,\n"
        "orientation).\n\n"
        "Args:\n"
        "    path: the file (str or os.PathLike).\n\n"
        "OSError (its filename the path) for a file that is not a picture or cannot be read.");
}

// Adds the frame clock and the power calls to the Panel class. FrameClock is registered first, so
// that the type is known when frame_clock returns one.
void add_panel_calls(py::module_ &m, py::class_<Python_Panel> &panel)
{
    // No constructor is bound: Python gets a clock only from Panel.frame_clock, which gives it its
    // panel.
    py::class_<Python_Frame_Clock>(m, "FrameClock",
                                   "A steady rate of frames on a panel, made by Panel.frame_clock(fps).")
        .def("wait", &Python_Frame_Clock::wait,
             "Waits until the next frame is due: one period after the last tick was due, so that a slow\n"
             "frame does not push the ones after it. Returns the frames missed (0 when on time); a\n"
             "frame more than a whole period late starts the count again from now. The interpreter\n"
             "lock is let go while it waits.")
        .def_property_readonly(
            "fps", [](const Python_Frame_Clock &c) { return c.clock.fps(); }, "The frames a second asked for.");

    panel
        .def(
            "frame_clock",
            [](Python_Panel &p, double fps) {
                // The rate is judged by the library's frame_clock; its refusal comes back as an
                // error and is raised below.
                auto made = p.open_panel().frame_clock(fps);
                if (!made)
                    raise(made.error());
                // The clock is moved in beside the address of the Python panel, not of the open
                // one, so that wait() can see when the panel has been closed.
                return Python_Frame_Clock{&p, std::move(made).value()};
            },
            "fps"_a, py::keep_alive<0, 1>(),
            "A FrameClock of `fps` frames a second whose wait() keeps the rate through this panel's\n"
            "waits.\n\n"
            "Args:\n"
            "    fps: frames a second, above 0 and at most 1000 (ValueError otherwise).")
        .def(
            "backlight", [](Python_Panel &p) { return p.open_panel().backlight(); },
            "The backlight level last set, 0 to 100 % (Panel.open's, or set_backlight's).")
        .def(
            "sleep",
            [](Python_Panel &p) {
                // The open panel is fetched while the lock is held; only the panel's own work,
                // which may take a while, runs without it.
                lcd2inch::Panel &open = p.open_panel();
                py::gil_scoped_release unlocked;
                open.sleep();
            },
            "Display off, sleep in and the backlight off; the controller keeps what it showed.")
        .def(
            "wake",
            [](Python_Panel &p) {
                // Fetched before the lock is let go, as in sleep, and only the waking itself runs
                // without it.
                lcd2inch::Panel &open = p.open_panel();
                py::gil_scoped_release unlocked;
                open.wake();
            },
            "Sleep out, display on, and the backlight back to backlight().")
        .def_property_readonly(
            "asleep", [](Python_Panel &p) { return p.open_panel().asleep(); }, "Whether sleep() holds the panel.");
}

}  // namespace lcd2inch_python
