"""pip install ./python in a virtual environment made from this Python,
offline: --system-site-packages for setuptools, wheel and pip, and
--no-build-isolation. The environment then imports its own copy, stubs
and all."""
import importlib.util
import os
import shutil
import subprocess
import sys

import pytest

NEEDED = {"venv": "python3-venv", "pip": "python3-pip", "setuptools": "python3-setuptools",
          "wheel": "python3-wheel"}


def test_pip_installs_the_module_into_a_virtual_environment(tmp_path, source_dir):
    missing = [f"{name} is missing (Debian package {package})" for name, package in NEEDED.items()
               if importlib.util.find_spec(name) is None]
    if missing:
        pytest.skip("; ".join(missing))
    env_dir = tmp_path / "env"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", "--without-pip",
                    str(env_dir)], check=True)
    python = str(env_dir / "bin" / "python")
    # The environment's own module, built plainly: not the build tree's, and
    # without the sanitizers' runtime the suite's Python may have preloaded.
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("PYTHONPATH", "LD_PRELOAD", "ASAN_OPTIONS")}
    environment.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    # pip builds in the folder it is given: a copy of the two files, the
    # source tree named, so that the tree gets no build folder.
    folder = tmp_path / "python"
    folder.mkdir()
    for name in ("pyproject.toml", "setup.py"):
        shutil.copy(os.path.join(source_dir, "python", name), folder)
    environment["LCD_SOURCE_DIR"] = source_dir
    install = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation",
                              "--no-index", str(folder)],
                             env=environment, capture_output=True, text=True)
    assert install.returncode == 0, install.stdout[-4000:] + install.stderr[-4000:]
    check = subprocess.run([python, "-c", """
import os, sys, lcd2inch
folder = os.path.dirname(lcd2inch.__file__)
print(folder.startswith(sys.prefix), sorted(n for n in os.listdir(folder) if not n.startswith("__init__.cpython")))
canvas = lcd2inch.Canvas(width=4, height=4)
canvas.clear("orange")
print(lcd2inch.__version__, canvas.pixel(0, 0))
"""], env=environment, capture_output=True, text=True, cwd=tmp_path)
    assert check.returncode == 0, check.stderr
    version = subprocess.run([sys.executable, os.path.join(source_dir, "python", "setup.py"),
                              "--version"], capture_output=True, text=True).stdout.strip()
    assert check.stdout.splitlines() == ["True ['__init__.pyi', 'py.typed']",
                                         f"{version} Colour('#ffa600')"]  # orange as RGB565
