"""Runs one file of the module's tests under pytest, or skips it.

    run.py --needs=numpy,PIL python/tests/test_pixels.py

Where pytest or a package the file needs is missing, says so as a skipping
GoogleTest does ("<file>:1: Skipped", then each missing package with its
Debian package) and ends with status 77, which CTest counts as skipped.
"""
import importlib.util
import os
import sys

DEBIAN_PACKAGES = {"pytest": "python3-pytest", "numpy": "python3-numpy", "PIL": "python3-pil"}
SKIPPED = 77


def main(argv):
    needs = ["pytest"]
    files = []
    for argument in argv:
        if argument.startswith("--needs="):
            needs += [name for name in argument[len("--needs="):].split(",") if name]
        else:
            files.append(argument)
    missing = [f"{name} is missing (Debian package {DEBIAN_PACKAGES[name]})"
               for name in needs if importlib.util.find_spec(name) is None]
    if missing:
        for file in files:
            print(f"python/tests/{os.path.basename(file)}:1: Skipped")
        print("; ".join(missing))
        return SKIPPED
    import pytest
    return pytest.main(["-q", "-p", "no:cacheprovider", "-rs", *files])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
