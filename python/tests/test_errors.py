"""The kinds of errors: ValueError for a value out of its range, TypeError
for a value of the wrong type, OSError with the path for a file and for the
board. The panel's in a process of their own, on the stand-in."""
import pathlib

import pytest

from conftest import run_python
from lcd2inch import Canvas

# (call on a canvas, the error's type, its message)
CANVAS_CASES = [
    (lambda c: c.clear(-1), ValueError, "an RGB565 colour is 0 to 65535"),
    (lambda c: c.clear("#12"), ValueError, "#12"),
    (lambda c: c.clear(0.5), TypeError, "incompatible function arguments"),
    (lambda c: c.set_pixel(0, 0, (0, 0, 300)), ValueError, "a colour's channel is 0 to 255"),
    (lambda c: c.bmp("a\0b.bmp"), ValueError, "a picture's path holds a NUL"),
    (lambda c: c.bmp(b"a\0b.bmp"), ValueError, "a picture's path holds a NUL"),
    (lambda c: c.bmp(7), TypeError, "expected str, bytes or os.PathLike object, not int"),
    (lambda c: c.bmp("missing.bmp"), OSError, "open bmp file failed: missing.bmp"),
    (lambda c: c.bmp(pathlib.Path("missing.bmp")), OSError, "open bmp file failed: missing.bmp"),
    (lambda c: Canvas(width=0, height=10), ValueError, None),
    (lambda c: Canvas(width="10", height=10), TypeError, None),
    (lambda c: Canvas(rotation=4), ValueError, "a rotation is 0, 1, 2 or 3"),
]


@pytest.mark.parametrize("call, kind, message", CANVAS_CASES)
def test_a_canvas_s_errors(call, kind, message):
    with pytest.raises(kind) as raised:
        call(Canvas(width=8, height=8))
    assert type(raised.value) is kind
    if message is not None:
        assert message in str(raised.value)


# (a call on the panel `panel`, or Panel.open, and what it raises)
PANEL_CASES = [
    ("panel.wait(-1)", "ValueError: a wait is 0 to 4294967295 ms"),
    ("panel.wait(2**32)", "ValueError: a wait is 0 to 4294967295 ms"),
    ("panel.wait(1.5)", "TypeError: a wait is 0 to 4294967295 ms, not float"),
    ("panel.wait('10')", "TypeError: a wait is 0 to 4294967295 ms, not str"),
    ("panel.set_backlight(101)", "ValueError: the backlight is 0 to 100 %"),
    ("panel.set_backlight(None)", "TypeError: the backlight is 0 to 100 %, not NoneType"),
    ("Panel.open(spi_hz=-1)", "ValueError: the SPI clock is 0 to 2147483647 Hz"),
    ("Panel.open(spi_hz=2**31)", "ValueError: the SPI clock is 0 to 2147483647 Hz"),
    ("Panel.open(spi_hz='fast')", "TypeError: the SPI clock is 0 to 2147483647 Hz, not str"),
    ("Panel.open(backlight=-1)", "ValueError: the backlight is 0 to 100 %"),
    ("Panel.open(chip_select=2)", "ValueError: the chip select is 0 (CE0) or 1 (CE1)"),
    ("Panel.open(model='st7789-1x1')", "ValueError: no panel model"),
    ("Panel.open(model_file='a\\0b')", "ValueError: a model file's path holds a NUL"),
    ("Panel.open(model_file='missing.model')", "OSError: "),
    ("Panel.open()", "OSError: chip select 0 has a panel open already: one panel a chip select"),
]

PANEL_RUN = """
import lcd2inch
from lcd2inch import Panel
panel = Panel.open(quiet=True)
for call in {calls!r}:
    try:
        eval(call)
        print("no error")
    except Exception as error:
        print(type(error).__name__ + ": " + str(error))
"""


def test_a_panel_s_errors(tmp_path):
    run = run_python(tmp_path, PANEL_RUN.format(calls=[call for call, _ in PANEL_CASES]))
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert len(lines) == len(PANEL_CASES)
    for (call, expected), line in zip(PANEL_CASES, lines):
        assert line.startswith(expected), (call, line)
    assert "missing.model" in lines[13], lines[13]
