"""Colours as people write them: every call that takes a colour takes a
Colour, an RGB565 int, an (r, g, b[, a]) tuple, "#rgb", "#rrggbb",
"#rrggbbaa" or a CSS name, held here through clear and set_pixel; the CSS
names against Pillow's."""
import pytest

import lcd2inch
from lcd2inch import Canvas, Colour


@pytest.mark.parametrize("value, channels", [
    (Colour.rgb(1, 2, 3, 4), (1, 2, 3, 4)),
    (0xF800, (255, 0, 0, 255)),
    (0x0821, (8, 4, 8, 255)),
    ((255, 128, 0), (255, 128, 0, 255)),
    ((255, 128, 0, 64), (255, 128, 0, 64)),
    ("#f80", (255, 136, 0, 255)),
    ("#FF8000", (255, 128, 0, 255)),
    ("#ff800040", (255, 128, 0, 64)),
    ("orange", (255, 165, 0, 255)),
    ("RebeccaPurple", (102, 51, 153, 255)),
])
def test_a_colour_from_what_people_write(value, channels):
    colour = Colour(value)
    assert (colour.r, colour.g, colour.b, colour.a) == channels
    # Any Colour argument takes the same: set_pixel's pixel is the panel's
    # RGB565 of it (a translucent one is blended, as the canvas's tests hold).
    if colour.a != 255:
        return
    canvas = Canvas(width=4, height=4)
    canvas.set_pixel(1, 2, value)
    assert canvas.pixel(1, 2).rgb565 == colour.rgb565
    canvas.clear(value)
    assert canvas.pixels[3, 3] == colour.rgb565


@pytest.mark.parametrize("value, kind, message", [
    ("oragne", ValueError, r'not a colour name: "oragne" \(the nearest: orange'),
    ("#12345", ValueError, "#12345"),
    ((1, 2), ValueError, r"a colour's tuple is \(r, g, b\) or \(r, g, b, a\), not 2 numbers"),
    ((1, 2, 3, 4, 5), ValueError, "not 5 numbers"),
    ((0, 256, 0), ValueError, "a colour's channel is 0 to 255"),
    ((0, -1, 0), ValueError, "a colour's channel is 0 to 255"),
    ((0, 1.5, 0), TypeError, "a colour's channel is 0 to 255, not float"),
    (-1, ValueError, "an RGB565 colour is 0 to 65535"),
    (0x10000, ValueError, "an RGB565 colour is 0 to 65535"),
    (1.5, TypeError, "incompatible function arguments"),
    (None, TypeError, "incompatible function arguments"),
    (True, TypeError, "incompatible function arguments"),
    ([255, 0, 0], TypeError, "incompatible function arguments"),
])
def test_what_is_not_a_colour(value, kind, message):
    with pytest.raises(kind, match=message):
        Canvas(width=2, height=2).clear(value)


def test_the_constructors_and_the_value():
    assert Colour.rgb(255, 128, 0) == Colour.from_rgb(255, 128, 0) == Colour("#ff8000")
    assert Colour.rgb(255, 128, 0, 7) != Colour.rgb(255, 128, 0)
    assert Colour.parse("Orange") == Colour("orange") == Colour((255, 165, 0))
    assert Colour.rgb(255, 128, 0).with_alpha(9) == Colour("#ff800009")
    assert Colour.rgb(255, 128, 0).rgb565 == int(Colour.rgb(255, 128, 0)) == 0xFC00
    assert Colour(0x1234).rgb565 == 0x1234
    assert Colour(Colour.RED) == lcd2inch.RED
    assert repr(Colour((255, 128, 0))) == "Colour('#ff8000')"
    assert repr(Colour((255, 128, 0, 16))) == "Colour('#ff800010')"
    assert eval(repr(Colour((1, 2, 3, 4))), {"Colour": Colour}) == Colour((1, 2, 3, 4))
    assert len({Colour("red"), Colour((255, 0, 0)), Colour("#f00"), Colour("#ff0000ff")}) == 1
    assert len({Colour("red"), Colour("#ff000080")}) == 2
    assert Colour("red") != (255, 0, 0)  # a Colour equals only a Colour
    with pytest.raises(ValueError, match="a colour's channel is 0 to 255"):
        Colour.rgb(0, 0, 256)
    with pytest.raises(ValueError, match="the nearest"):
        Colour.parse("grey50")
    with pytest.raises(TypeError, match="not float"):
        Colour(1.5)


def test_the_names_are_css_and_pillow_s():
    colour_map = pytest.importorskip(
        "PIL.ImageColor", reason="Pillow is missing (Debian package python3-pil)").colormap
    names = lcd2inch.colour_names()
    assert list(names) == sorted(colour_map)
    for name, colour in names.items():
        expected = colour_map[name]
        assert "#%02x%02x%02x" % (colour.r, colour.g, colour.b) == expected, name
        assert colour.a == 255 and Colour(name) == colour and Colour(name.upper()) == colour
