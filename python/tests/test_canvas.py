"""The canvas's copying (blit with a key and a mask, copy, views), saving,
probe, text measured against what is drawn, the frame clock on virtual
time, and the lock let go while the panel waits."""
import os
import textwrap

import numpy as np
import pytest
from PIL import Image

import lcd2inch
from conftest import run_python
from lcd2inch import Canvas, Colour


def patterned(width, height, rotation=0):
    canvas = Canvas(width=width, height=height, rotation=rotation)
    canvas.pixels[:, :] = (np.arange(width * height, dtype=np.uint32).reshape(height, width) * 37 + 11) & 0xFFFF
    return canvas


@pytest.mark.parametrize("source_rotation", [0, 1, 2, 3])
@pytest.mark.parametrize("target_rotation", [0, 3])
@pytest.mark.parametrize("target_panel", [False, True])
def test_blit_a_part_with_a_key(source_rotation, target_rotation, target_panel):
    source = patterned(40, 30, source_rotation)
    key = Colour(int(source.pixels[5, 6]))
    target = Canvas(rotation=target_rotation) if target_panel else Canvas(width=320, height=240,
                                                                          rotation=target_rotation)
    target.clear(lcd2inch.WHITE)
    target.blit(source, -3, 10, rect=(2, 4, 20, 10), key=key)
    expected = np.full((target.height, target.width), 0xFFFF, dtype=np.uint32)
    part = source.pixels[4:14, 5:22].astype(np.uint32)  # columns 2..21 land from x -3: 5.. on
    expected[10:20, 0:17] = np.where(part == int(key), 0xFFFF, part)
    assert (target.pixels.astype(np.uint32) == expected).all()


def srgb_of_linear(linear):
    """The sRGB code of a linear light 0 to 1, by the curve."""
    value = 12.92 * linear if linear <= 0.0031308 else 1.055 * linear ** (1 / 2.4) - 0.055
    return round(value * 255)


def test_blit_with_a_mask_in_linear_light():
    source = Canvas(width=4, height=1)
    source.clear(lcd2inch.BLACK)
    target = Canvas(width=4, height=1)
    target.clear(lcd2inch.WHITE)
    alphas = [0, 128, 255, 64]
    target.blit(source, 0, 0, mask=np.array([alphas], dtype=np.uint8))
    # Black at alpha a over white leaves (255 - a) / 255 of white's light.
    for x, alpha in enumerate(alphas):
        code = srgb_of_linear((255 - alpha) / 255)
        assert target.pixel(x, 0).rgb565 == Colour.from_rgb(code, code, code).rgb565, (x, code)
    image_mask = Canvas(width=4, height=1)
    image_mask.clear(lcd2inch.WHITE)
    image_mask.blit(source, 0, 0, mask=Image.fromarray(np.array([[0, 128, 255, 64]], dtype=np.uint8), "L"))
    assert (image_mask.pixels == target.pixels).all()
    with pytest.raises(ValueError, match="^the mask is 3 x 1, the part 4 x 1$"):
        target.blit(source, 0, 0, mask=np.zeros((1, 3), dtype=np.uint8))
    with pytest.raises(TypeError):
        target.blit(source, 0, 0, mask="mask")


def test_copy_and_view():
    canvas = patterned(50, 40, 1)
    copied = canvas.copy()
    assert (copied.pixels == canvas.pixels).all()
    copied.clear(lcd2inch.RED)
    assert canvas.pixel(0, 0) != lcd2inch.RED
    view = canvas.view(45, 30, 20, 20)
    assert (view.width, view.height, view.rotation) == (5, 10, 1)
    view.clear(lcd2inch.BLUE)
    assert (canvas.pixels[30:40, 45:50] == 0x001F).all()
    assert (canvas.pixels[:30, :] != 0x001F).all()
    del canvas
    view.set_pixel(0, 0, lcd2inch.RED)  # the view keeps its canvas alive
    with pytest.raises(ValueError, match="has no pixel on the"):
        copied.view(50, 0, 5, 5)


def test_save_writes_the_canvas_as_drawn(tmp_path):
    canvas = patterned(23, 11, 3)
    canvas.save(tmp_path / "saved.png")
    with Image.open(tmp_path / "saved.png") as saved:
        assert saved.mode == "RGB" and saved.size == (23, 11)
        assert list(saved.getdata()) == list(canvas.to_image().getdata())
    with pytest.raises(OSError) as raised:
        canvas.save(str(tmp_path / "missing" / "x.png"))
    assert raised.value.filename == str(tmp_path / "missing" / "x.png")
    with pytest.raises(ValueError, match="^a path holds no NUL$"):
        canvas.save("x\0.png")
    with pytest.raises(TypeError):
        canvas.save(3)


@pytest.mark.parametrize("name, format", [("p.png", "PNG"), ("p.jpg", "JPEG"), ("p.bmp", "BMP")])
def test_probe_every_format(tmp_path, name, format):
    Image.new("RGB", (37, 21), (10, 20, 30)).save(tmp_path / name, format)
    info = lcd2inch.probe(tmp_path / name)
    assert info == (37, 21, {"PNG": "png", "JPEG": "jpeg", "BMP": "bmp"}[format], 1)
    assert (info.width, info.height, info.orientation) == (37, 21, 1)


def test_probe_refusals(tmp_path):
    (tmp_path / "not.txt").write_text("hi")
    for path, reason in ((tmp_path / "not.txt", "not a PNG, JPEG, BMP, GIF or WebP picture"),
                         (tmp_path / "missing.png", "cannot be opened: No such file or directory")):
        with pytest.raises(OSError) as raised:
            lcd2inch.probe(path)
        assert (raised.value.strerror, raised.value.filename) == (reason, str(path))
        assert f"{reason}: {str(path)!r}" in str(raised.value)
    with pytest.raises(ValueError, match="NUL"):
        lcd2inch.probe("a\0b")


@pytest.mark.skipif(not Canvas.has_font_text(), reason="no text component")
@pytest.mark.parametrize("text, size", [("Hello", 24), ("gjpqy |", 40), ("two\nlines", 20)])
def test_measure_text_is_the_box_drawn(text, size):
    box = Canvas.measure_text(text, font="DejaVu Sans", size=size)
    width, height, ascent, descent = box
    assert (box.width, box.height, box.ascent, box.descent) == (width, height, ascent, descent)
    canvas = Canvas(width=320, height=240)
    canvas.clear(lcd2inch.WHITE)
    canvas.text(20, 30, text, lcd2inch.BLACK, font="DejaVu Sans", size=size)
    ys, xs = np.nonzero(canvas.pixels != 0xFFFF)
    assert xs.min() >= 20 and xs.max() < 20 + width + 2
    assert ys.min() >= 30 and ys.max() < 30 + height


@pytest.mark.skipif(not Canvas.has_font_text(), reason="no text component")
@pytest.mark.parametrize("align, shift", [("left", 0), ("centre", 0.5), ("center", 0.5), ("right", 1)])
def test_text_aligned_around_x(align, shift):
    width = Canvas.measure_text("Hello", font="DejaVu Sans", size=30).width
    aligned, by_hand = Canvas(rotation=3), Canvas(rotation=3)
    aligned.text(200, 50, "Hello", lcd2inch.BLUE, font="DejaVu Sans", size=30, align=align)
    by_hand.text(200 - int(width * shift), 50, "Hello", lcd2inch.BLUE, font="DejaVu Sans", size=30)
    assert (aligned.pixels == by_hand.pixels).all()


def panel_run(folder, body, env=None):
    code = "import lcd2inch\nfrom lcd2inch import Canvas, Panel\n" + textwrap.dedent(body)
    return run_python(folder, code, env=env)


# On virtual time each tick is where it is due, in whole milliseconds.
def test_frame_clock_on_virtual_time(tmp_path):
    run = panel_run(tmp_path, """
        import math
        panel = Panel.open(quiet=True, backlight=40)
        clock = panel.frame_clock(60)
        late = sum(clock.wait() for _ in range(10000))
        print(late, clock.fps, panel.backlight())
        for fps in (0, -5, 5000):
            try:
                panel.frame_clock(fps)
            except ValueError as error:
                print(error)
        """, env={"LCDSIM_RECORD": "record.txt"})
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0] == "0 60.0 40"
    assert lines[1:] == ["a frame clock runs at more than 0 and at most 1000 frames a second"] * 3


# A clock keeps its panel open while it lives; a panel closed, its clock
# refuses to wait.
def test_a_frame_clock_keeps_its_panel(tmp_path):
    run = panel_run(tmp_path, """
        import gc
        clock = Panel.open(quiet=True).frame_clock(50)
        gc.collect()
        print(clock.wait())
        try:
            Panel.open(quiet=True)
        except OSError as error:
            print(error)
        del clock
        gc.collect()
        panel = Panel.open(quiet=True)
        clock = panel.frame_clock(50)
        panel.close()
        try:
            clock.wait()
        except ValueError as error:
            print(error)
        """)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "0", "chip select 0 has a panel open already: one panel a chip select", "the panel is closed"]


def test_sleep_and_wake(tmp_path):
    run = panel_run(tmp_path, """
        panel = Panel.open(quiet=True)
        panel.set_backlight(70)
        panel.sleep()
        print(panel.asleep, panel.backlight())
        panel.wake()
        print(panel.asleep, panel.backlight())
        """)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["True 70", "False 70"]


# While the main thread waits half a second on the panel's frame clock (real
# time), another thread runs at once: held, the lock would let it run only
# once the tick came, half a second after the clock started.
def test_waits_let_other_threads_run(tmp_path):
    run = panel_run(tmp_path, """
        import threading, time
        panel = Panel.open(quiet=True)
        go, times = threading.Event(), {}
        def other():
            go.wait()
            times["other"] = time.monotonic()
        thread = threading.Thread(target=other)
        thread.start()
        started = time.monotonic()
        clock = panel.frame_clock(2)
        go.set()
        clock.wait()
        thread.join()
        print(times["other"] - started < 0.4)
        """, env={"LCDSIM_VIRTUAL_TIME": "0"})
    assert run.returncode == 0, run.stderr
    assert run.stdout == "True\n"
