"""The module for the Python that runs pip: the project's CMake build
configured for it (its interpreter, the tests off), its lcd2inch package
folder (the module, __init__.pyi, py.typed) taken into the wheel."""
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

# The project's source tree: this folder's parent, or LCD_SOURCE_DIR for a
# copy of this folder elsewhere (the tests build one, leaving the tree as
# it is).
SOURCE = os.environ.get("LCD_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as cmake:
        return re.search(r"project\(\S+ VERSION (\S+)", cmake.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.check_call(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                               "-DLCD_TESTS=OFF", "-DPython3_EXECUTABLE=" + sys.executable])
        subprocess.check_call(["cmake", "--build", build, "--target", "lcd2inch_python"])
        package = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        os.makedirs(package, exist_ok=True)
        built = os.path.join(build, "python", "lcd2inch")
        for name in os.listdir(built):
            shutil.copy2(os.path.join(built, name), package)


setup(
    name="lcd2inch",
    version=project_version(),
    description="Panels and canvases of any size for small SPI TFT panels (ST7789 first)",
    ext_modules=[Extension("lcd2inch.__init__", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
