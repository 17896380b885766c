"""examples/face_python draws the frames of examples/face_cpp, and
examples/menu/menu.py those of menu.cpp: their runs on the stand-in are held
against the C++ examples' golden frames and lines."""
import os

import numpy as np
from PIL import Image

from conftest import run_python

FRAMES = 2


def pixels(path):
    with Image.open(path) as image:
        return np.asarray(image.convert("RGB"))


def test_face_python_draws_the_frames_of_face_cpp(tmp_path, source_dir):
    golden = os.path.join(source_dir, "examples", "face_cpp", "golden")
    run = run_python(tmp_path, script=os.path.join(source_dir, "examples", "face_python",
                                                   "face_python.py"),
                     env={"LCDSIM_STOP_AFTER": str(FRAMES), "LCDSIM_FRAMES": "frames"})
    assert run.returncode == 0, run.stderr
    with open(os.path.join(golden, "output.txt"), newline="") as output:
        assert run.stdout == output.read()
    written = sorted(os.listdir(tmp_path / "frames"))
    assert written == [f"frame-{n:04d}.png" for n in range(1, FRAMES + 1)]
    for name in written:
        actual, expected = pixels(tmp_path / "frames" / name), pixels(os.path.join(golden, name))
        assert actual.shape == expected.shape, name
        differing = np.argwhere((actual != expected).any(axis=2))
        assert len(differing) == 0, f"{name}: {len(differing)} pixels differ, first at {differing[0]}"


def test_menu_python_draws_the_frames_of_menu(tmp_path, source_dir):
    example = os.path.join(source_dir, "examples", "menu")
    frames = 6
    run = run_python(tmp_path, script=os.path.join(example, "menu.py"),
                     env={"LCDSIM_STOP_AFTER": str(frames), "LCDSIM_FRAMES": "frames",
                          "LCDSIM_INPUT": os.path.join(example, "session.txt")})
    assert run.returncode == 0, run.stderr
    with open(os.path.join(example, "golden", "output.txt"), newline="") as output:
        assert run.stdout == output.read()
    written = sorted(os.listdir(tmp_path / "frames"))
    assert written == [f"frame-{n:04d}.png" for n in range(1, frames + 1)]
    for name in written:
        actual = pixels(tmp_path / "frames" / name)
        expected = pixels(os.path.join(example, "golden", name))
        assert (actual == expected).all(), name
