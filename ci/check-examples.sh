#!/usr/bin/env bash
# The installed package as a user meets it. The library is built and
# installed into a fresh temporary prefix; examples/ is copied out of the
# tree and configured as an outside project that sees only that prefix,
# once through the CMake package and once through pkg-config; each example
# runs on the stand-in with virtual time for a few frames, which must equal
# its golden frames, and prints what its golden output says. The demo's own
# source, built outside the same way, and the installed demo, started by
# its launcher, must show what the demo built in the tree shows.
#   ci/check-examples.sh WORK_DIR           check
#   ci/check-examples.sh WORK_DIR golden    take the examples' golden frames
#                                           and output again
set -euo pipefail

work=$1
mode=${2:-check}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
fail() { echo "check-examples: $*" >&2; exit 1; }
command -v compare > /dev/null || fail "compare is missing (Debian package imagemagick)"
command -v pkg-config > /dev/null || fail "pkg-config is missing (Debian package pkg-config)"

mkdir -p "$work"
work=$(cd "$work" && pwd)
library=$work/library
runs=$work/runs
rm -rf "$runs" && mkdir -p "$runs"
prefix=$(mktemp -d "${TMPDIR:-/tmp}/lcd2inch-prefix.XXXXXX")
outside=$(mktemp -d "${TMPDIR:-/tmp}/lcd2inch-user.XXXXXX")
trap 'rm -rf "$prefix" "$outside"' EXIT

# docs/library.md's "Your own program" shows the faces' programs, then hello.cpp,
# and their CMakeLists.txt whole: block N of a language in that section.
# A fragment there is fenced otherwise (```c++), so that it counts as none.
readme_block() {
  awk -v fence="\`\`\`$1" -v wanted="$2" '/^## / { inside = ($0 == "## Your own program") }
    inside && $0 == fence { copying = (++seen == wanted); next }
    copying && $0 == "```" { exit }
    copying' "$root/docs/library.md"
}
for shown in "cpp 1 face_cpp/face_cpp.cpp" "python 1 face_python/face_python.py" \
    "cmake 1 face_cpp/CMakeLists.txt" "cpp 2 hello/hello.cpp" "cmake 2 hello/CMakeLists.txt"; do
  read -r language number example <<< "$shown"
  readme_block "$language" "$number" | cmp - "$root/examples/$example" ||
    fail "docs/library.md's $language block $number is not examples/$example"
done

# The library, the stand-in and the demo, installed.
cmake -S "$root" -B "$library" -DLCD_BOARD=STANDIN -DLCD_WERROR=ON \
  -DLCD_TESTS=OFF -DLCD_BENCH=OFF -DLCD_TOOLS=OFF
cmake --build "$library" -j "$jobs"
cmake --install "$library" --prefix "$prefix"

for file in bin/lcd2inch-demo libexec/lcd2inch/lcd_demo share/lcd2inch/fruits8.bmp \
    include/lcd2inch/lcd_gui.h include/lcd2inch/lcd_2inch.h include/lcd2inch/font24.h \
    include/lcd2inch/font24x24_cn.h include/lcd2inch/board_io.h \
    include/lcd2inch/standin/standin.h \
    share/doc/lcd2inch/LICENSE share/doc/lcd2inch/LICENSES/OFL-1.1.txt; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
boards="standin"
[ -d "$root/linuxboard" ] && boards="$boards linux"
for name in lcd2inch $(printf 'lcd2inch-%s ' $boards); do
  [ -n "$(find "$prefix" -name "lib$name.a")" ] || fail "not installed: lib$name.a"
  [ -n "$(find "$prefix" -name "$name.pc")" ] || fail "not installed: $name.pc"
done
# Nothing installed may lead back into the source or the build tree.
leaks=$(grep -rlI -e "$root" "$prefix" || true)
[ -z "$leaks" ] || fail "installed files name the source tree: $leaks"

# The user's side: the examples and the demo's source, out of the tree.
cp -r "$root/examples" "$outside/src"
mkdir -p "$outside/demo"
cp "$root/src/main.cpp" "$root/src/main.h" "$outside/demo/"
warnings="-Wall -Wextra -Werror"
EXAMPLES="hello clock slideshow meter face_cpp menu"

cmake -S "$outside/src" -B "$outside/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
  -DCMAKE_CXX_FLAGS="$warnings"
found=$(sed -n 's/^lcd2inch_DIR:PATH=//p' "$outside/cmake-build/CMakeCache.txt")
installed=$(dirname "$(find "$prefix" -name lcd2inch-config.cmake)")
[ "$found" = "$installed" ] || fail "the examples found the package in $found, not in $installed"
cmake --build "$outside/cmake-build" -j "$jobs"

export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name lcd2inch.pc)")
pc_flags=$(pkg-config --static --cflags --libs lcd2inch lcd2inch-standin)
mkdir -p "$outside/pc-build"
face_pc_flags=$(pkg-config --static --cflags --libs lcd2inch-face lcd2inch-standin)
input_pc_flags=$(pkg-config --static --cflags --libs lcd2inch-face lcd2inch-input lcd2inch-standin)
for example in $EXAMPLES; do
  flags=$pc_flags
  [ "$example" = face_cpp ] && flags=$face_pc_flags
  [ "$example" = menu ] && flags=$input_pc_flags
  # shellcheck disable=SC2086  # the flags are words
  g++ -std=c++17 $warnings -o "$outside/pc-build/$example" \
    "$outside/src/$example/$example.cpp" $flags
done
# shellcheck disable=SC2086
g++ -std=c++17 $warnings -o "$outside/pc-build/lcd_demo" "$outside/demo/main.cpp" $pc_flags

leaks=$(grep -rlI -e "$root" "$outside/cmake-build" || true)
[ -z "$leaks" ] || fail "the outside build reaches into the source tree: $leaks"

# Runs a program in a fresh folder of its own for `frames` frames:
#   run NAME FRAMES SETUP PROGRAM ARGS...
# SETUP is a function that fills the folder first.
run() {
  local name=$1 frames=$2 setup=$3
  shift 3
  local folder=$runs/$name
  mkdir -p "$folder"
  (cd "$folder" && $setup && LCDSIM_VIRTUAL_TIME=1 LCDSIM_STOP_AFTER="$frames" LCDSIM_PNG=off \
    LCDSIM_FRAMES=frames "$@" > out.txt 2> err.txt) ||
    { cat "$folder/err.txt" >&2; fail "$name did not end with status 0"; }
  local count
  count=$(find "$folder/frames" -name 'frame-*.png' | wc -l)
  [ "$count" -eq "$frames" ] || fail "$name made $count frames, not $frames"
}

# Whether two pictures hold the same pixels.
same_picture() {
  local differing
  differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$differing" = 0 ] || fail "$1 differs from $2: $differing"
}

# The run's frames and output against a folder of golden ones.
expect_golden() {
  local folder=$runs/$1 golden=$2
  for frame in "$golden"/frame-*.png; do
    same_picture "$folder/frames/$(basename "$frame")" "$frame"
  done
  cmp "$folder/out.txt" "$golden/output.txt" || fail "$1 printed other lines than $golden/output.txt"
}

# The slideshow's folder (examples/slideshow/pictures/README.md): its
# pictures, beside the installed picture and that picture cut short.
pictures() {
  local picture=$prefix/share/lcd2inch/fruits8.bmp
  cp -r "$outside/src/slideshow/pictures" pictures
  cp "$picture" pictures/a-fruits.bmp
  head -c 3000 "$picture" > pictures/c-cut-short.bmp
}
nothing() { :; }
demo_picture() { cp "$root/pictures/fruits8.bmp" .; }

# Each example's run: its frames, what it needs in its folder, its arguments.
run_example() {
  local build=$1 example=$2 program
  case $build in
    cmake-build) program=$outside/$build/$example/$example ;;
    pc-build) program=$outside/$build/$example ;;
  esac
  case $example in
    hello) run "$build-$example" 1 nothing "$program" ;;
    clock) run "$build-$example" 3 nothing "$program" 2026-12-31T23:59:59 ;;
    slideshow) run "$build-$example" 3 pictures "$program" pictures ;;
    meter) run "$build-$example" 11 nothing "$program" --proc "$outside/src/meter/proc" \
      --start 2026-12-31T23:59:59 ;;
    face_cpp) run "$build-$example" 2 nothing "$program" ;;
    menu) run "$build-$example" 6 nothing env LCDSIM_INPUT="$outside/src/menu/session.txt" "$program" ;;
  esac
}
for build in cmake-build pc-build; do
  for example in $EXAMPLES; do
    run_example "$build" "$example"
  done
done

# The Linux board, where it was built: the examples linked with
# lcd2inch::linux and hello through pkg-config; they hold its code and none
# of the stand-in's. (They run on a Pi; here there is no panel to drive.)
if [ -d "$root/linuxboard" ]; then
  cmake -S "$outside/src" -B "$outside/linux-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DLCD2INCH_BOARD=linux -DCMAKE_CXX_FLAGS="$warnings" > /dev/null
  cmake --build "$outside/linux-build" -j "$jobs" --target clock slideshow meter > /dev/null
  # shellcheck disable=SC2086
  g++ -std=c++17 $warnings -o "$outside/linux-build/hello/hello-pc" "$outside/src/hello/hello.cpp" \
    $(pkg-config --static --cflags --libs lcd2inch lcd2inch-linux)
  for program in clock/clock slideshow/slideshow meter/meter hello/hello-pc; do
    symbols=$(nm -C "$outside/linux-build/$program")
    grep -q 'linuxboard::' <<< "$symbols" || fail "$program with the Linux board holds none of its code"
    if grep -q 'standin::' <<< "$symbols"; then
      fail "$program with the Linux board holds stand-in code"
    fi
  done
fi

# The same package on a Pi: the examples linked with lcd2inch::wiringpi, and
# hello through pkg-config with -lwiringPi, against a libwiringPi of
# wiringPi's own calls (built from the stand-in's sources, as the
# real-board check does); they must need it and hold no stand-in.
cmake -S "$root/ci/wiringpi" -B "$work/wiringpi" > /dev/null
cmake --build "$work/wiringpi" -j "$jobs" --target wiringPi > /dev/null
cmake -S "$outside/src" -B "$outside/wiringpi-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_LIBRARY_PATH="$work/wiringpi" -DLCD2INCH_BOARD=wiringpi -DCMAKE_CXX_FLAGS="$warnings" \
  > /dev/null
cmake --build "$outside/wiringpi-build" -j "$jobs" --target clock slideshow meter > /dev/null
# shellcheck disable=SC2086
g++ -std=c++17 $warnings -o "$outside/wiringpi-build/hello/hello-pc" "$outside/src/hello/hello.cpp" \
  $(pkg-config --cflags --libs lcd2inch) -L"$work/wiringpi" -lwiringPi
for program in clock/clock slideshow/slideshow meter/meter hello/hello-pc; do
  needed=$(readelf -d "$outside/wiringpi-build/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  grep -qx 'libwiringPi\.so.*' <<< "$needed" || fail "$program with the real board does not need libwiringPi.so"
  # Whole output first: grep -q stopping early would fail nm under pipefail.
  symbols=$(nm -C "$outside/wiringpi-build/$program")
  if grep -q 'standin::' <<< "$symbols"; then
    fail "$program with the real board holds stand-in code"
  fi
done

if [ "$mode" = golden ]; then
  for example in $EXAMPLES; do
    golden=$root/examples/$example/golden
    rm -rf "$golden" && mkdir -p "$golden"
    cp "$runs/cmake-build-$example"/frames/frame-*.png "$runs/cmake-build-$example/out.txt" "$golden/"
    mv "$golden/out.txt" "$golden/output.txt"
  done
  echo "check-examples: golden frames taken again in examples/*/golden; look at them before committing"
  exit 0
fi

for build in cmake-build pc-build; do
  for example in $EXAMPLES; do
    expect_golden "$build-$example" "$root/examples/$example/golden"
  done
done

# The Python example on the installed module, found by the PYTHONPATH
# line of the README's for a prefix of one's own: the C++ example's frames.
module=$(find "$prefix" -name '__init__.cpython-*.so' -path '*/lcd2inch/*')
[ -n "$module" ] || fail "the Python module was not installed (Debian packages python3-dev, python3-pybind11)"
python=/usr/bin/python3
python_version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
[ "$(dirname "$module")" = "$prefix/lib/python$python_version/dist-packages/lcd2inch" ] ||
  fail "the Python module went to $module, not lib/python$python_version/dist-packages/lcd2inch"
run installed-python 2 nothing env PYTHONPATH="$prefix/lib/python$python_version/dist-packages" \
  "$python" "$outside/src/face_python/face_python.py"
expect_golden installed-python "$root/examples/face_cpp/golden"

# The demo: built in the tree, built outside from its own source, and
# installed and started by its launcher from an empty folder.
run tree-demo 2 demo_picture "$library/bin/lcd_demo"
run outside-demo 2 demo_picture "$outside/pc-build/lcd_demo"
run installed-demo 2 nothing "$prefix/bin/lcd2inch-demo"
for demo in outside-demo installed-demo; do
  cmp "$runs/$demo/out.txt" "$runs/tree-demo/out.txt" || fail "$demo printed other lines than the demo in the tree"
  same_picture "$runs/$demo/frames/frame-0001.png" "$root/tests/golden/scene.png"
  same_picture "$runs/$demo/frames/frame-0002.png" "$root/tests/golden/picture.png"
done
grep -q 'open file ./fruits8.bmp sucess' "$runs/installed-demo/out.txt" ||
  fail "the installed demo did not find its picture"
# The launcher answers --help with its usage, the demo untouched.
help=$("$prefix/bin/lcd2inch-demo" --help) || fail "lcd2inch-demo --help did not end with status 0"
[ "$(echo "$help" | head -n 1)" = "Usage: lcd2inch-demo" ] || fail "lcd2inch-demo --help printed: $help"
# Started through a link from elsewhere, with the stand-in's default picture
# file, which lands in the folder it was started from.
mkdir -p "$outside/bin" "$runs/linked-demo"
ln -s "$prefix/bin/lcd2inch-demo" "$outside/bin/lcd2inch-demo"
(cd "$runs/linked-demo" && LCDSIM_VIRTUAL_TIME=1 LCDSIM_STOP_AFTER=2 "$outside/bin/lcd2inch-demo" \
  > out.txt 2> err.txt) || fail "the linked launcher did not end with status 0"
same_picture "$runs/linked-demo/panel.png" "$root/tests/golden/picture.png"

echo "check-examples: installed into a fresh prefix; the Python example on the installed module shows the C++ face example's frames; the examples built with the CMake package and with pkg-config show their golden frames; the demo built outside and the installed one show the tree's; the examples link the Linux board and the real board's libwiringPi"
