"""show_array and show_image: 8-bit pixels through the library's colour
conversion, from the canvas's top left."""
import numpy as np
import pytest
from PIL import Image

import lcd2inch
from lcd2inch import Canvas, Colour


def expected_colours(rgb):
    return np.array([[Colour.from_rgb(*map(int, p)).rgb565 for p in row] for row in rgb])


@pytest.mark.parametrize("channels", [3, 4])
@pytest.mark.parametrize("rotation", [0, 3])
def test_show_array_draws_each_pixel_by_the_conversion(channels, rotation):
    rgb = np.random.default_rng(channels).integers(0, 256, size=(30, 50, channels), dtype=np.uint8)
    canvas = Canvas(rotation=rotation)
    canvas.show_array(rgb)
    assert (canvas.pixels[:30, :50] == expected_colours(rgb[:, :, :3])).all()
    assert (canvas.pixels[30:, :] == 0xFFFF).all()
    assert (canvas.pixels[:, 50:] == 0xFFFF).all()


def test_show_array_takes_a_strided_array():
    rgb = np.random.default_rng(7).integers(0, 256, size=(20, 40, 3), dtype=np.uint8)
    flipped = rgb[:, ::-1]
    canvas = Canvas()
    canvas.show_array(flipped)
    assert (canvas.pixels[:20, :40] == expected_colours(flipped)).all()


@pytest.mark.parametrize("array, message", [
    (np.zeros((2, 2, 3), dtype=np.float32), "show_array takes uint8 pixels, not float32"),
    (np.zeros((2, 2), dtype=np.uint8), r"show_array takes an \(h, w, 3\) or \(h, w, 4\) array"),
    (np.zeros((2, 2, 2), dtype=np.uint8), r"show_array takes an \(h, w, 3\) or \(h, w, 4\) array"),
    (np.zeros((321, 10, 3), dtype=np.uint8), r"the picture is larger than the canvas \(240 x 320\)"),
    (np.zeros((10, 241, 3), dtype=np.uint8), r"the picture is larger than the canvas \(240 x 320\)"),
])
def test_show_array_refuses_what_it_cannot_draw(array, message):
    with pytest.raises(ValueError, match="^" + message + "$"):
        Canvas().show_array(array)


@pytest.mark.parametrize("mode", ["RGB", "RGBA", "L", "P"])
def test_show_image_draws_the_image_as_rgb(mode):
    rgb = np.random.default_rng(3).integers(0, 256, size=(24, 36, 3), dtype=np.uint8)
    image = Image.fromarray(rgb, "RGB").convert(mode)
    canvas = Canvas(rotation=1)
    canvas.show_image(image)
    as_rgb = np.asarray(image.convert("RGB"))
    assert (canvas.pixels[:24, :36] == expected_colours(as_rgb)).all()
    assert (canvas.pixels[24:, :] == 0xFFFF).all()


def test_show_image_refuses_what_is_not_an_image():
    with pytest.raises(ValueError, match="^show_image takes a PIL.Image.Image$"):
        Canvas().show_image(np.zeros((2, 2, 3), dtype=np.uint8))
    with pytest.raises(ValueError, match="larger than the canvas"):
        Canvas(rotation=3).show_image(Image.new("RGB", (321, 1)))
