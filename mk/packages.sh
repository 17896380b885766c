#!/bin/sh
# The Debian packages that ./run and ./test, and make run and make test,
# make sure of before they build (mk/need-packages.sh), in one list each:
#   sh mk/packages.sh run     the build tools, and off a Pi libpng for the
#                             pictures and SDL2 for the window
#   sh mk/packages.sh test    the build tools, GoogleTest, libpng,
#                             libjpeg, giflib and libwebp for the pictures
#                             component, the text
#                             component's FreeType, HarfBuzz, fontconfig
#                             and two fonts (Latin, Chinese), the Python
#                             module's pybind11, pytest, NumPy, Pillow, mypy
#                             and what pip install ./python takes, the X11
#                             headers the C++ face is compiled beside,
#                             libevdev (and pkg-config to find it) for the
#                             touch, Cairo for the anti-aliased shapes, and
#                             off a Pi SDL2
# Cross compilers, fuzzing, the capture tools and the benchmarks' libraries
# stay with `make deps` and .ci/run. On a Raspberry Pi the demo drives the
# real panel: no picture or window there. ON_A_PI=yes (or no) says which
# instead of the device tree. Needs nothing but sh and grep: ./run and ./test
# read it before make is there.
build="cmake make g++"
suite="libgtest-dev libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei python3-dev python3-pybind11 python3-pytest python3-numpy python3-pil python3-setuptools python3-wheel python3-venv python3-pip mypy libx11-dev libevdev-dev pkg-config libcairo2-dev"
pictures="libpng-dev"
window="libsdl2-dev"

on_a_pi=${ON_A_PI:-$(grep -qs 'Raspberry Pi' /proc/device-tree/model && echo yes)}
case $1:$on_a_pi in
  run:yes) echo "$build" ;;
  run:*) echo "$build $pictures $window" ;;
  test:yes) echo "$build $suite" ;;
  test:*) echo "$build $suite $window" ;;
  *)
    echo "usage: sh mk/packages.sh run|test" >&2
    exit 2
    ;;
esac
