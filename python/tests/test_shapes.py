"""The canvas's shapes in Python: the C++ face's calls by box and by point,
their keyword arguments, points as (x, y) pairs, and a docstring on each."""
import inspect

import pytest

import lcd2inch
from lcd2inch import Canvas

SHAPES = {
    "point": ["x", "y", "colour"],
    "line": ["x0", "y0", "x1", "y1", "colour", "line_width", "antialias"],
    "rectangle": ["x", "y", "w", "h", "colour", "fill", "line_width", "radius", "antialias"],
    "circle": ["cx", "cy", "r", "colour", "fill", "line_width", "antialias"],
    "ellipse": ["x", "y", "w", "h", "colour", "fill", "line_width", "antialias"],
    "arc": ["x", "y", "w", "h", "start", "end", "colour", "line_width", "pie", "fill", "antialias"],
    "polygon": ["points", "colour", "fill", "line_width", "fill_rule", "antialias"],
    "polyline": ["points", "colour", "line_width", "antialias"],
}


@pytest.mark.parametrize("name, arguments", SHAPES.items())
def test_each_shape_says_what_it_does_and_names_every_argument(name, arguments):
    doc = inspect.getdoc(getattr(Canvas, name))
    assert doc.startswith(name + "(")
    for argument in arguments:
        assert argument + ":" in doc or argument + "," in doc, (name, argument)


def painted(canvas, background=lcd2inch.BLACK):
    return {(x, y) for y in range(canvas.height) for x in range(canvas.width)
            if canvas.pixel(x, y) != background}


def block(x0, y0, x1, y1):
    return {(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)}


@pytest.mark.parametrize("draw, pixels", [
    (lambda c: c.rectangle(2, 3, 4, 2, lcd2inch.RED, fill=True), block(2, 3, 5, 4)),
    (lambda c: c.rectangle(2, 3, 4, 2, lcd2inch.RED, True), block(2, 3, 5, 4)),
    (lambda c: c.rectangle(0, 0, 16, 10, lcd2inch.RED, line_width=2),
     block(0, 0, 15, 9) - block(2, 2, 13, 7)),
    (lambda c: c.point(15, 9, lcd2inch.RED), {(15, 9)}),
    (lambda c: c.line(-5, 4, 100, 4, lcd2inch.RED), block(0, 4, 15, 4)),
    (lambda c: c.line(3, 1, 3, 1, lcd2inch.RED, line_width=3), block(2, 0, 4, 2)),
    # Radius 2: the pixels whose centres lie within 2.5 of (5.5, 5.5).
    (lambda c: c.circle(5, 5, 2, lcd2inch.RED, fill=True),
     block(3, 4, 7, 6) | block(4, 3, 6, 7)),
    (lambda c: c.ellipse(0, 0, 0, 5, lcd2inch.RED, fill=True), set()),
    (lambda c: c.polygon([(1, 1), (4, 1), (4, 4), (1, 4)], lcd2inch.RED, fill=True), block(1, 1, 4, 4)),
    (lambda c: c.polygon(((1, 1), [4, 1], (1, 4)), lcd2inch.RED), {(1, 1), (2, 1), (3, 1), (4, 1),
                                                                    (3, 2), (2, 3), (1, 4), (1, 2), (1, 3)}),
    (lambda c: c.polyline([(0, 9), (15, 9)], lcd2inch.RED), block(0, 9, 15, 9)),
    (lambda c: c.arc(0, 0, 16, 10, 0, 360, lcd2inch.RED, fill=True, pie=True, antialias=False),
     None),
])
def test_shapes_by_box_and_by_point(draw, pixels):
    canvas = Canvas(width=16, height=10)
    draw(canvas)
    if pixels is None:
        whole = Canvas(width=16, height=10)
        whole.ellipse(0, 0, 16, 10, lcd2inch.RED, fill=True)
        pixels = painted(whole)
    assert painted(canvas) == pixels


def test_antialiased_edges_are_blended_where_the_build_has_them():
    plain, smooth = Canvas(width=40, height=40), Canvas(width=40, height=40)
    plain.circle(20, 20, 15, lcd2inch.WHITE, fill=True)
    smooth.circle(20, 20, 15, lcd2inch.WHITE, fill=True, antialias=True)
    shades = {smooth.pixel(x, y).rgb565 for y in range(40) for x in range(40)}
    if Canvas.has_antialias():
        assert len(shades) > 2
    else:
        assert painted(smooth) == painted(plain)


def test_points_are_pairs_of_ints():
    canvas = Canvas(width=8, height=8)
    for points in ([(1, 2, 3)], [1, 2], "ab", [(1.5, 2)], 7):
        with pytest.raises(TypeError):
            canvas.polygon(points, lcd2inch.RED)
    with pytest.raises(ValueError, match="even_odd"):
        canvas.polygon([(0, 0), (4, 0), (0, 4)], lcd2inch.RED, fill=True, fill_rule="winding")
    canvas.polygon([], lcd2inch.RED)
    assert painted(canvas) == set()


def test_fill_rules():
    star = [(6, 0), (9, 7), (1, 2), (11, 2), (3, 7)]
    even_odd, non_zero = Canvas(width=12, height=8), Canvas(width=12, height=8)
    even_odd.polygon(star, lcd2inch.RED, fill=True)
    non_zero.polygon(star, lcd2inch.RED, fill=True, fill_rule="non_zero")
    assert painted(even_odd) < painted(non_zero)
    assert (6, 4) in painted(non_zero) - painted(even_odd)
