"""canvas.pixels: the buffer itself as a NumPy view, turned with the canvas,
colours high byte first, keeping the canvas alive."""
import gc

import numpy as np
import pytest

import lcd2inch
from lcd2inch import Canvas

ROTATIONS = [0, 1, 2, 3]


@pytest.mark.parametrize("rotation", ROTATIONS)
def test_a_writable_view_without_a_copy(rotation):
    canvas = Canvas(rotation=rotation)
    pixels = canvas.pixels
    assert pixels.dtype == np.dtype(">u2")
    assert pixels.shape == (canvas.height, canvas.width)
    assert pixels.flags.writeable
    assert not pixels.flags.owndata
    assert (pixels == 0xFFFF).all()
    pixels[7, 3] = 0x1234
    assert canvas.pixel(3, 7) == lcd2inch.Colour(0x1234)
    assert canvas.pixels[7, 3] == 0x1234  # a second view sees the first's write
    canvas.circle(100, 100, 40, lcd2inch.RED, fill=True)
    assert pixels[100, 100] == 0xF800  # and the view sees the drawing


# Every point written through the view lands in the entry Gui_set_pix puts
# it in (set_pixel calls it): the two canvases' native buffers are equal.
@pytest.mark.parametrize("rotation", ROTATIONS)
def test_every_write_lands_where_gui_set_pix_puts_it(rotation):
    through_view, through_library = Canvas(rotation=rotation), Canvas(rotation=rotation)
    colours = np.random.default_rng(rotation).integers(0, 0x10000, size=(
        through_view.height, through_view.width), dtype=np.uint32)
    through_view.pixels[:, :] = colours
    for y in range(through_library.height):
        for x in range(through_library.width):
            through_library.set_pixel(x, y, int(colours[y, x]))
    assert through_view.native_bytes() == through_library.native_bytes()


# Canvas (0, 0) is a corner of the panel's memory by the rotation; red
# reaches it as the panel takes it, 0xF8 then 0x00.
@pytest.mark.parametrize("rotation, native_entry", [
    (0, 0), (1, 239), (2, 319 * 240 + 239), (3, 319 * 240)])
def test_colours_the_right_way_round(rotation, native_entry):
    canvas = Canvas(rotation=rotation, background=lcd2inch.BLACK)
    canvas.pixels[0, 0] = 0xF800
    native = canvas.native_bytes()
    assert native.index(b"\xf8") == 2 * native_entry
    assert native[2 * native_entry:2 * native_entry + 2] == b"\xf8\x00"
    assert native.count(b"\x00") == len(native) - 1
    assert canvas.pixel(0, 0) == lcd2inch.RED


@pytest.mark.parametrize("rotation", ROTATIONS)
def test_the_view_runs_through_memory_as_the_rotation_does(rotation):
    canvas = Canvas(rotation=rotation)
    strides = {0: (480, 2), 1: (-2, 480), 2: (-480, -2), 3: (2, -480)}
    assert canvas.pixels.strides == strides[rotation]


def test_a_view_outlives_its_canvass_name():
    canvas = Canvas(rotation=3)
    canvas.text(10, 10, "kept", lcd2inch.BLACK)
    pixels = canvas.pixels
    kept = pixels.copy()
    del canvas
    gc.collect()
    # Other canvases made and dropped meanwhile would take the memory of a
    # canvas that had gone.
    others = [Canvas(rotation=3, background=lcd2inch.BLUE) for _ in range(4)]
    del others
    gc.collect()
    assert (pixels == kept).all()
    pixels[:, :] = 0x1234
    fresh = Canvas(rotation=3)
    assert (pixels == 0x1234).all()
    assert (fresh.pixels == 0xFFFF).all()


# A canvas of a size holds the machine's own RGB565: NumPy's uint16, the
# colour itself in each entry.
@pytest.mark.parametrize("width, height, rotation", [(135, 240, 0), (240, 240, 1), (320, 480, 3)])
def test_a_canvas_of_any_size_is_native_uint16(width, height, rotation):
    canvas = Canvas(width=width, height=height, rotation=rotation)
    assert (canvas.width, canvas.height, canvas.format) == (width, height, "rgb565")
    pixels = canvas.pixels
    assert pixels.dtype == np.dtype("=u2")
    assert pixels.shape == (height, width)
    assert (pixels == 0).all()
    canvas.rectangle(10, 10, 30, 20, lcd2inch.RED, fill=True)
    assert pixels[15, 15] == 0xF800
    assert canvas.native_bytes()[:2] == b"\x00\x00"


# A canvas over an array of the program's: the library draws into it, and
# it keeps the array alive.
def test_a_borrowed_array_is_drawn_into_and_kept_alive():
    native = np.zeros((320, 240), dtype=np.uint16)
    canvas = Canvas(pixels=native, rotation=3)
    assert (canvas.width, canvas.height) == (320, 240)
    canvas.set_pixel(0, 0, lcd2inch.RED)
    # Rotation 3 puts canvas (0, 0) at native column 0, row 319.
    assert native[319, 0] == 0xF800
    del native
    gc.collect()
    canvas.set_pixel(1, 0, lcd2inch.BLUE)
    assert canvas.pixels[0, 1] == 0x001F


@pytest.mark.parametrize("array, message", [
    (np.zeros((4, 4), dtype=np.uint8), "pixels are a 2-D uint16 array"),
    (np.zeros((4, 4, 2), dtype=np.uint16), "pixels are a 2-D uint16 array"),
    (np.zeros((4, 8), dtype=np.uint16)[:, ::2], "the pixels of a row lie side by side"),
])
def test_a_borrowed_array_of_another_shape_is_a_value_error(array, message):
    with pytest.raises(ValueError, match="^" + message + "$"):
        Canvas(pixels=array)


def test_a_read_only_array_is_refused():
    array = np.zeros((4, 4), dtype=np.uint16)
    array.flags.writeable = False
    with pytest.raises((ValueError, BufferError)):
        Canvas(pixels=array)
