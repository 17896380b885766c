"""canvas.image: NumPy arrays and Pillow images drawn exactly as a picture
of the same pixels is, in every placement; sizes refused before a copy."""
import tracemalloc

import numpy as np
import pytest
from PIL import Image

import lcd2inch
from lcd2inch import Canvas, Colour


def expected_colours(rgb):
    return np.array([[Colour.from_rgb(*map(int, p)).rgb565 for p in row] for row in rgb])


@pytest.mark.parametrize("channels", [3, 4])
@pytest.mark.parametrize("rotation", [0, 3])
def test_an_opaque_array_at_a_point_is_each_pixel_by_the_conversion(channels, rotation):
    rgb = np.random.default_rng(channels).integers(0, 256, size=(30, 50, channels), dtype=np.uint8)
    if channels == 4:
        rgb[:, :, 3] = 255
    canvas = Canvas(rotation=rotation)
    canvas.image(rgb, 5, 7)
    assert (canvas.pixels[7:37, 5:55] == expected_colours(rgb[:, :, :3])).all()
    assert (canvas.pixels[37:, :] == 0xFFFF).all()
    assert (canvas.pixels[:, 55:] == 0xFFFF).all()
    assert (canvas.pixels[:7, :] == 0xFFFF).all()


def test_grey_and_strided_arrays():
    grey = np.random.default_rng(5).integers(0, 256, size=(20, 40), dtype=np.uint8)
    canvas = Canvas()
    canvas.image(grey)
    assert (canvas.pixels[:20, :40] == expected_colours(np.stack([grey] * 3, axis=2))).all()
    rgb = np.random.default_rng(7).integers(0, 256, size=(20, 40, 3), dtype=np.uint8)
    flipped = rgb[:, ::-1]
    canvas.image(flipped)
    assert (canvas.pixels[:20, :40] == expected_colours(flipped)).all()


# The same pixels as a PNG file through canvas.picture: the same canvas,
# alpha composited over what was there, in every placement.
@pytest.mark.parametrize("placement, options", [
    ("at", {"x": 30, "y": -5}),
    ("fit", {}),
    ("fill", {}),
    ("fit", {"enlarge": False}),
    ("fit", {"rect": (40, 30, 100, 80)}),
    ("fill", {"rect": (200, 100, 150, 60), "background": lcd2inch.BLUE}),
])
@pytest.mark.parametrize("mode", ["RGBA", "RGB", "L"])
def test_as_a_picture_of_the_same_pixels(tmp_path, placement, options, mode):
    rng = np.random.default_rng(11)
    rgba = rng.integers(0, 256, size=(45, 60, 4), dtype=np.uint8)
    rgba[:, :, 3] = np.linspace(0, 255, 60, dtype=np.uint8)[None, :]
    image = Image.fromarray(rgba, "RGBA").convert(mode)
    image.save(tmp_path / "same.png")
    from_memory, from_file, from_array = (Canvas(rotation=3) for _ in range(3))
    for canvas in (from_memory, from_file, from_array):
        canvas.pixels[:, :] = np.arange(320 * 240, dtype=np.uint16).reshape(240, 320)
    from_memory.image(image, placement=placement, **options)
    from_array.image(np.asarray(image), placement=placement, **options)
    picture_options = dict(options)
    x, y = picture_options.pop("x", 0), picture_options.pop("y", 0)
    from_file.picture(tmp_path / "same.png", placement=placement, x=x, y=y, **picture_options)
    assert (from_memory.pixels == from_file.pixels).all()
    assert (from_array.pixels == from_file.pixels).all()


def test_a_transparent_pixel_leaves_the_canvas():
    rgba = np.array([[[255, 0, 0, 0], [0, 0, 255, 255]]], dtype=np.uint8)
    canvas = Canvas(rotation=3)
    canvas.image(rgba, 10, 10)
    assert canvas.pixel(10, 10) == lcd2inch.WHITE
    assert canvas.pixel(11, 10) == lcd2inch.BLUE


def test_exif_orientation_applied_when_asked():
    image = Image.new("RGB", (4, 2), (255, 0, 0))
    image.putpixel((0, 0), (0, 0, 255))
    exif = Image.Exif()
    exif[0x0112] = 6  # to be turned a quarter clockwise
    image.info["exif"] = exif.tobytes()
    image.getexif()[0x0112] = 6
    upright, stored = Canvas(rotation=3), Canvas(rotation=3)
    upright.image(image, exif=True)
    stored.image(image)
    assert stored.pixel(0, 0) == lcd2inch.BLUE and stored.pixel(3, 1) == lcd2inch.RED
    # Turned: 2 wide, 4 high, the stored top-left now at the top right.
    assert upright.pixel(1, 0) == lcd2inch.BLUE
    assert upright.pixel(0, 0) == lcd2inch.RED
    assert upright.pixel(2, 0) == lcd2inch.WHITE


# A 20000 x 20000 broadcast view is 1.2 GB if copied: refused on its shape,
# NumPy allocating nothing on the way (tracemalloc sees its buffers).
def test_too_many_pixels_are_refused_before_a_copy():
    huge = np.broadcast_to(np.zeros((1, 1, 3), dtype=np.uint8), (20000, 20000, 3))
    huge_grey = np.broadcast_to(np.zeros((1, 1), dtype=np.uint8), (20000, 20000))
    canvas = Canvas()
    tracemalloc.start()
    try:
        with pytest.raises(ValueError, match=r"^more than 100 megapixels \(20000 x 20000\)$"):
            canvas.image(huge)
        with pytest.raises(ValueError, match="more than 100 megapixels"):
            canvas.image(huge_grey, placement="fit")
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    assert peak < 1 << 20


@pytest.mark.parametrize("source, kind, message", [
    (np.zeros((2, 2, 3), dtype=np.float32), TypeError, "^pixels are uint8, not the buffer format f$"),
    (np.zeros((2, 2, 2), dtype=np.uint8), ValueError, r"^pixels are an \(h, w\), \(h, w, 3\) or \(h, w, 4\) array$"),
    (np.zeros((2,), dtype=np.uint8), ValueError, r"^pixels are an \(h, w\), \(h, w, 3\) or \(h, w, 4\) array$"),
    (np.zeros((0, 5, 3), dtype=np.uint8), ValueError, r"^pixels are at least 1 x 1, not 5 x 0$"),
    ("a string", TypeError, "^canvas.image takes a NumPy array or a Pillow image, not str$"),
    (None, TypeError, "^canvas.image takes a NumPy array or a Pillow image, not NoneType$"),
])
def test_what_it_cannot_draw_is_refused(source, kind, message):
    with pytest.raises(kind, match=message):
        Canvas().image(source)


def test_placement_and_dither_names():
    pixels = np.zeros((2, 2, 3), dtype=np.uint8)
    with pytest.raises(ValueError, match="^placement is one of fit, fill, at, not middle$"):
        Canvas().image(pixels, placement="middle")
    with pytest.raises(ValueError, match="^dither is one of auto, on, off, not yes$"):
        Canvas().image(pixels, dither="yes")


def test_to_image_is_the_canvas_as_drawn():
    canvas = Canvas(rotation=1)
    canvas.set_pixel(3, 4, lcd2inch.RED)
    canvas.set_pixel(300, 200, Colour(0x7BEF))
    image = canvas.to_image()
    assert image.mode == "RGB" and image.size == (320, 240)
    assert image.getpixel((3, 4)) == (255, 0, 0)
    assert image.getpixel((300, 200)) == (123, 125, 123)
    assert image.getpixel((0, 0)) == (255, 255, 255)
    again = Canvas(rotation=1)
    again.image(image)
    assert (again.pixels == canvas.pixels).all()
