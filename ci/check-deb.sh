#!/usr/bin/env bash
# The package as a Debian user meets it, on the machine itself (the fresh
# root of ci/fresh-root.sh, after the README's two commands): make deb,
# then `apt-get install ./lcd2inch_*.deb` into the system; the C++ face's
# example, copied out of the tree, built against the installed package with
# CMake and with pkg-config and run on the stand-in, and the Python example
# run on the installed module with no PYTHONPATH; their frames must be the
# C++ example's golden ones (the stand-in writes the same glass as the
# same bytes) and their lines its golden lines. Needs root (apt-get).
#   ci/check-deb.sh WORK_DIR
set -euo pipefail

checkout=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
work=$(cd "$1" && pwd)
golden=$checkout/examples/face_cpp/golden
fail() { echo "check-deb: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || fail "needs root: apt-get install"

make -C "$checkout" deb DEB_BUILD="$work/package" ${JOBS:+JOBS=$JOBS}
packages=("$work"/package/lcd2inch_*.deb)
[ ${#packages[@]} = 1 ] || fail "not one package in $work/package: ${packages[*]}"
(cd "$work/package" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$(basename "${packages[0]}")")
sh "$checkout/mk/need-packages.sh" pkg-config
echo "check-deb: installed $(basename "${packages[0]}")"

user=$work/user
rm -rf "$user" && mkdir -p "$user"
cp -r "$checkout/examples/face_cpp" "$checkout/examples/face_python" "$user/"
cmake -S "$user/face_cpp" -B "$user/cmake-build" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
cmake --build "$user/cmake-build"
# shellcheck disable=SC2046  # the flags are words
g++ -std=c++17 -Wall -Wextra -Werror -o "$user/face_cpp-pc" "$user/face_cpp/face_cpp.cpp" \
  $(pkg-config --static --cflags --libs lcd2inch-face lcd2inch-standin)
module=$(cd / && python3 -c 'import lcd2inch; print(lcd2inch.__file__)')
case $module in
  /usr/lib/python3/dist-packages/lcd2inch/__init__.*) ;;
  *) fail "python3 imports lcd2inch from $module, not the package's" ;;
esac

# Runs a program in a fresh folder of its own for the golden frames and
# holds them and its lines against the golden ones.
frames=$(find "$golden" -name 'frame-*.png' | wc -l)
run() {
  local name=$1 folder=$user/runs/$1
  shift
  mkdir -p "$folder"
  (cd "$folder" && env -u PYTHONPATH LCDSIM_VIRTUAL_TIME=1 LCDSIM_STOP_AFTER="$frames" \
    LCDSIM_PNG=off LCDSIM_FRAMES=frames "$@" > out.txt 2> err.txt) ||
    { cat "$folder/err.txt" >&2; fail "$name did not end with status 0"; }
  cmp "$folder/out.txt" "$golden/output.txt" || fail "$name printed other lines than $golden/output.txt"
  for frame in "$golden"/frame-*.png; do
    cmp "$folder/frames/$(basename "$frame")" "$frame" || fail "$name: $(basename "$frame") is not the golden one"
  done
  [ "$(find "$folder/frames" -name 'frame-*.png' | wc -l)" = "$frames" ] || fail "$name made other frames than $frames"
  echo "check-deb: $name shows the golden frames"
}
run cmake-build "$user/cmake-build/face_cpp"
run pkg-config-build "$user/face_cpp-pc"
run python python3 "$user/face_python/face_python.py"
lcd2inch --version > /dev/null || fail "the installed lcd2inch command did not run"
echo "check-deb: the package installs with apt-get; face_cpp built with CMake and with pkg-config and face_python on the installed module show face_cpp's golden frames"
