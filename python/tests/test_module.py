"""The module without NumPy or Pillow: colours, the canvas's calls, its
errors, and the panel on the stand-in (each panel in a process of its own)."""
import textwrap

import pytest

import lcd2inch
from conftest import run_python
from lcd2inch import Canvas, Colour


def test_named_colours_and_from_rgb():
    assert [int(c) for c in (lcd2inch.WHITE, lcd2inch.BLACK, lcd2inch.BLUE, lcd2inch.RED,
                             lcd2inch.GREEN, lcd2inch.YELLOW)] == [
        0xFFFF, 0x0000, 0x001F, 0xF800, 0x07E0, 0xFFE0]
    assert Colour.RED == lcd2inch.RED
    assert Colour.from_rgb(255, 128, 0).rgb565 == 0xFC00
    assert Colour.from_rgb(7, 3, 8).rgb565 == 0x0001
    assert repr(Colour(0x1234)) == "Colour('#1045a5')"


@pytest.mark.parametrize("call, message", [
    (lambda: Colour(0x10000), "an RGB565 colour is 0 to 65535"),
    (lambda: Colour(-1), "an RGB565 colour is 0 to 65535"),
    (lambda: Colour.from_rgb(256, 0, 0), "a colour's channel is 0 to 255"),
    (lambda: Canvas(rotation=4), "a rotation is 0, 1, 2 or 3"),
    (lambda: Canvas().bitmap_text(0, 0, "\u00e9t\u00e9", lcd2inch.BLACK),
     "the font holds only ascii characters"),
])
def test_bad_arguments_are_value_errors(call, message):
    with pytest.raises(ValueError, match="^" + message + "$"):
        call()


@pytest.mark.parametrize("rotation, size", [(0, (240, 320)), (1, (320, 240)),
                                            (2, (240, 320)), (3, (320, 240))])
def test_canvas_size_follows_its_rotation(rotation, size):
    canvas = Canvas(rotation=rotation)
    assert (canvas.width, canvas.height, canvas.rotation) == (*size, rotation)


def test_drawing_lands_on_the_canvas():
    canvas = Canvas(rotation=3, background=lcd2inch.BLACK)
    assert canvas.pixel(5, 5) == lcd2inch.BLACK
    canvas.rectangle(10, 10, 20, 20, lcd2inch.RED, fill=True)
    assert canvas.pixel(12, 12) == lcd2inch.RED
    canvas.set_pixel(300, 200, 0x1234)
    assert canvas.pixel(300, 200) == Colour(0x1234)
    canvas.clear(lcd2inch.GREEN)
    assert canvas.pixel(12, 12) == lcd2inch.GREEN


def test_text_in_either_font():
    latin, chinese = Canvas(), Canvas()
    latin.bitmap_text(0, 0, "A", lcd2inch.BLACK)
    chinese.bitmap_text(0, 0, "\u5c9a", lcd2inch.BLACK, font=lcd2inch.Font.GB2312_24)
    as_bytes = Canvas()
    as_bytes.bitmap_text(0, 0, "\u5c9a".encode("gb2312"), lcd2inch.BLACK, font=lcd2inch.Font.GB2312_24)
    blank = Canvas().native_bytes()
    assert latin.native_bytes() != blank
    assert chinese.native_bytes() != blank
    assert as_bytes.native_bytes() == chinese.native_bytes()


def test_a_picture_that_cannot_be_shown_is_an_os_error(tmp_path, source_dir):
    canvas = Canvas(rotation=3)
    with pytest.raises(OSError, match="^open bmp file failed: .*missing.bmp$"):
        canvas.bmp(str(tmp_path / "missing.bmp"))
    (tmp_path / "cut.bmp").write_bytes(b"BM")
    with pytest.raises(OSError, match="^bmp file truncated!: .*cut.bmp$"):
        canvas.bmp(str(tmp_path / "cut.bmp"))
    canvas.bmp(source_dir + "/pictures/fruits8.bmp")
    assert canvas.native_bytes() != Canvas(rotation=3).native_bytes()


# NumPy and Pillow are blocked for the import: the module loads and names
# what a call lacks.
WITHOUT_NUMPY_OR_PILLOW = """
import sys
class Block:
    def find_spec(self, name, path=None, target=None):
        if name.split(".")[0] in ("numpy", "PIL"):
            raise ModuleNotFoundError("blocked: " + name)
sys.meta_path.insert(0, Block())
import lcd2inch
canvas = lcd2inch.Canvas()
canvas.circle(100, 100, 50, lcd2inch.RED)
for call in (lambda: canvas.pixels, lambda: canvas.to_image()):
    try:
        call()
    except ModuleNotFoundError as error:
        print(error)
"""


def test_loads_without_numpy_or_pillow(tmp_path):
    run = run_python(tmp_path, WITHOUT_NUMPY_OR_PILLOW)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "canvas.pixels needs numpy (Debian package python3-numpy)",
        "canvas.to_image needs PIL.Image (Debian package python3-pil)",
    ]


def panel_run(folder, body, env=None):
    code = "import lcd2inch\nfrom lcd2inch import Canvas, Panel\n" + textwrap.dedent(body)
    return run_python(folder, code, env=env)


def test_one_panel_a_chip_select(tmp_path):
    run = panel_run(tmp_path, """
        first = Panel.open(quiet=True)
        try:
            Panel.open(quiet=True)
        except OSError as error:
            print(error)
        first.close()
        first.close()
        with Panel.open(quiet=True) as again:
            print("open again")
        try:
            again.show(Canvas())
        except ValueError as error:
            print(error)
        """)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["chip select 0 has a panel open already: one panel a chip select",
                                       "open again",
                                       "the panel is closed"]


@pytest.mark.parametrize("options, message", [
    ("backlight=101", "the backlight is 0 to 100 %"),
    ("spi_hz=2**31", "the SPI clock is 0 to 2147483647 Hz"),
])
def test_options_out_of_range_are_value_errors(tmp_path, options, message):
    run = panel_run(tmp_path, f"""
        try:
            Panel.open({options})
        except ValueError as error:
            print(error)
        """)
    assert run.returncode == 0, run.stderr
    assert run.stdout == message + "\n"


# A failed set-up comes back as an OSError, also where wiringPi itself would
# end the process (setup-exit): the module sets WIRINGPI_CODES first.
@pytest.mark.parametrize("fault", ["setup", "setup-exit"])
def test_a_failing_board_is_an_os_error(tmp_path, fault):
    run = panel_run(tmp_path, """
        try:
            Panel.open(quiet=True)
        except OSError as error:
            print(error)
        """, env={"LCDSIM_FAIL": fault})
    assert run.returncode == 0, run.stderr
    assert run.stdout == "the board's set-up or its SPI set-up failed\n"


def test_backlight_out_of_range_is_a_value_error(tmp_path):
    run = panel_run(tmp_path, """
        panel = Panel.open(quiet=True)
        panel.set_backlight(0)
        panel.set_backlight(100)
        for percent in (-1, 101):
            try:
                panel.set_backlight(percent)
            except ValueError as error:
                print(error)
        """)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["the backlight is 0 to 100 %"] * 2


# The stand-in's own end (LCDSIM_STOP_AFTER) ends the interpreter, status 0
# after the frames, with the frames written.
def test_the_stand_in_ends_the_interpreter_after_its_frames(tmp_path):
    run = panel_run(tmp_path, """
        panel = Panel.open(quiet=True)
        canvas = Canvas()
        for n in range(5):
            canvas.clear(lcd2inch.Colour(n * 1000))
            panel.show(canvas)
            panel.wait(10)
        print("not reached")
        """, env={"LCDSIM_STOP_AFTER": "2", "LCDSIM_FRAMES": "frames"})
    assert run.returncode == 0, run.stderr
    assert "not reached" not in run.stdout
    assert sorted(p.name for p in (tmp_path / "frames").iterdir()) == [
        "frame-0001.png", "frame-0002.png"]


def test_show_changes_says_what_it_sent(tmp_path):
    run = panel_run(tmp_path, """
        panel = Panel.open(quiet=True, spi_hz=32_000_000)
        canvas = Canvas(rotation=3)
        whole = panel.show_changes(canvas)
        canvas.set_pixel(5, 5, lcd2inch.RED)
        print(whole > 2 * 240 * 320, 0 < panel.show_changes(canvas) < 100, panel.show_changes(canvas))
        """)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "True True 0\n"


def test_text_in_an_installed_font():
    if not Canvas.has_font_text():
        with pytest.raises(ValueError, match="Debian packages libfreetype-dev"):
            Canvas().text(0, 0, "x", lcd2inch.BLACK)
        return
    plain, styled = Canvas(rotation=3), Canvas(rotation=3)
    plain.text(10, 10, "Gr\u00fc\u00dfe", lcd2inch.BLACK, font="DejaVu Sans")
    styled.text(10, 10, "Gr\u00fc\u00dfe", lcd2inch.BLACK, font="DejaVu Sans", size=24,
                align="left", width=None)
    assert plain.native_bytes() == styled.native_bytes() != Canvas(rotation=3).native_bytes()
    with pytest.raises(OSError):
        plain.text(0, 0, "x", lcd2inch.BLACK, font="/nonexistent/font.ttf")
    with pytest.raises(ValueError, match="500"):
        plain.text(0, 0, "x", lcd2inch.BLACK, size=500)
    with pytest.raises(ValueError, match="^align is one of left, centre, center, right, not middle$"):
        plain.text(0, 0, "x", lcd2inch.BLACK, align="middle")


def test_a_png_picture(source_dir, tmp_path):
    if not Canvas.has_pictures():
        with pytest.raises(ValueError, match="Debian packages libpng-dev"):
            Canvas().picture("x.png")
        return
    # A canvas saved, shown one to one and undithered, is the scene drawn
    # again: its colours are RGB565 widened exactly.
    drawn, shown = Canvas(rotation=3), Canvas(rotation=3)
    drawn.circle(160, 120, 90, lcd2inch.BLUE, line_width=3)
    drawn.bitmap_text(109, 108, "Hello!", lcd2inch.RED)
    drawn.save(str(tmp_path / "scene.png"))
    shown.picture(tmp_path / "scene.png", placement="at")
    assert shown.native_bytes() == drawn.native_bytes()
    with pytest.raises(OSError):
        shown.picture(source_dir + "/missing.png")
    with pytest.raises(ValueError, match="^placement is one of fit, fill, at, not middle$"):
        shown.picture(source_dir + "/missing.png", placement="middle")
    with pytest.raises(ValueError, match="^dither is one of auto, on, off, not yes$"):
        shown.picture(source_dir + "/missing.png", dither="yes")


def test_two_panels_each_on_its_chip_select(tmp_path):
    run = panel_run(tmp_path, """
        first = Panel.open(quiet=True)
        second = Panel.open(quiet=True, chip_select=1, model="st7789-240x320")
        canvas = second.canvas(rotation=3)
        print(canvas.width, canvas.height, canvas.format)
        second.show(canvas)
        for options in ({"chip_select": 2}, {"model": "st7735-999x999", "chip_select": 1}):
            try:
                Panel.open(quiet=True, **options)
            except ValueError as error:
                print(error)
            except OSError as error:
                print("OSError:", error)
        """)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "320 240 rgb565",
        "the chip select is 0 (CE0) or 1 (CE1)",
        'no panel model "st7735-999x999"; the models: ' + ", ".join(lcd2inch.models()),
    ]


# A program that pushes and ends with no pause leaves its picture: the
# stand-in writes it when the frame is whole, before the program ends.
def test_a_push_and_exit_leaves_its_picture(tmp_path):
    image = pytest.importorskip("PIL.Image", reason="Debian package python3-pil")
    run = panel_run(tmp_path, """
        panel = Panel.open(quiet=True, keep_on_exit=True)
        canvas = Canvas(rotation=3)
        canvas.clear(lcd2inch.Colour.from_rgb(255, 0, 0))
        canvas.rectangle(10, 20, 49, 49, lcd2inch.Colour.from_rgb(0, 0, 255), fill=True)
        panel.show(canvas)
        print(" ".join(str(canvas.pixel(x, y).rgb565) for y in range(240) for x in range(320)))
        """, env={"LCDSIM_PNG": "panel.png"})
    assert run.returncode == 0, run.stderr
    assert run.stderr == f"lcdsim: the panel's glass is shown in {tmp_path}/panel.png\n"
    drawn = [int(v) for v in run.stdout.split()]
    assert set(drawn) == {0xF800, 0x001F}
    glass = image.open(tmp_path / "panel.png").convert("RGB")
    assert glass.size == (320, 240)
    colours = {0xF800: (255, 0, 0), 0x001F: (0, 0, 255)}
    assert list(glass.getdata()) == [colours[v] for v in drawn]


# A push whose transfers the board reports as failed is an OSError.
def test_a_failed_show_is_an_os_error(tmp_path):
    run = panel_run(tmp_path, """
        panel = Panel.open(quiet=True)
        try:
            panel.show(Canvas())
        except OSError as error:
            print(str(error).split(" ", 4)[4])
        """, env={"LCDSIM_FAIL": "transfer"})
    assert run.returncode == 0, run.stderr
    assert run.stdout == "transfers to the panel as failed: the glass may not show the frame\n"
