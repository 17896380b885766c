#!/usr/bin/env bash
# Cross-builds the project for one target (a file in cmake/toolchains), runs
# its test suite there under qemu-user, and runs the demo there and here on
# the stand-in: both must put the same bytes on the wire and print the same
# lines.
#   ci/cross-build.sh TARGET BUILD_DIR [test|link]
# GoogleTest is built for the target from Debian's googletest sources
# (GTEST_SOURCE) and installed inside BUILD_DIR. Only what the suite needs
# is built: no benchmarks, no generators. Tests whose names match
# CROSS_SKIP, or whose labels match CROSS_SKIP_LABELS, stay out of the
# emulated run (long soaks, fuzzing). The Linux board's tests run its
# programs with the fake kernel (tests/fakekernel, built for the target)
# preloaded into the guest alone, through qemu's -E LD_PRELOAD=...: the
# host's qemu process never loads it.
set -euo pipefail

target=$1
build=$2
mode=${3:-test}
root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/toolchains/$target.cmake
jobs=${JOBS:-2}
gtest_source=${GTEST_SOURCE:-/usr/src/googletest}
skip=${CROSS_SKIP:-Soak|Fuzz}
skip_labels=${CROSS_SKIP_LABELS:-soak|fuzz}
host_build=${CROSS_HOST_BUILD:-$root/build-cross-host}

[ -f "$toolchain" ] || { echo "no toolchain file $toolchain" >&2; exit 2; }
mkdir -p "$build"
build=$(cd "$build" && pwd)

gtest=$build/googletest
if [ "$mode" = test ]; then
  cmake -S "$gtest_source" -B "$gtest/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest/install" \
    -DCMAKE_INSTALL_LIBDIR=lib
  cmake --build "$gtest/build" -j "$jobs" --target install -- --no-print-directory >/dev/null
  tests=(-DLCD_TESTS=ON -DGTest_DIR="$gtest/install/lib/cmake/GTest")
else
  tests=(-DLCD_TESTS=OFF)
fi

cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DLCD_BOARD=STANDIN -DLCD_BENCH=OFF -DLCD_TOOLS=OFF -DLCD_WERROR=ON \
  "${tests[@]}"
cmake --build "$build" -j "$jobs"

"$root/ci/check-contraction.sh" "$build"
"$root/ci/check-clear.sh" "$build"

if [ "$mode" = test ]; then
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 \
    -E "$skip" -LE "$skip_labels"
fi

# The demo for two cycles on virtual time, here and on the target. The
# record holds every board call with the bytes of every transfer, so equal
# records mean equal frames whether or not the target's stand-in can write
# pictures.
run_demo() {  # directory, command...
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$root/pictures/fruits8.bmp" "$dir/"
  (cd "$dir" && env LCDSIM_VIRTUAL_TIME=1 LCDSIM_STOP_AFTER=4 LCDSIM_PNG=off LCDSIM_FRAMES=off \
     LCDSIM_RECORD=record.txt LCDSIM_RECORD_LIMIT=10000000 timeout 300 "$@" >stdout.txt 2>stderr.txt) ||
    { echo "the demo failed in $dir:" >&2; cat "$dir/stderr.txt" >&2; exit 1; }
}
if [ "$mode" = test ]; then
  cmake -S "$root" -B "$host_build" -DLCD_BOARD=STANDIN -DLCD_TESTS=OFF -DLCD_BENCH=OFF -DLCD_TOOLS=OFF
  cmake --build "$host_build" -j "$jobs" --target lcd_demo
  run_demo "$build/demo-here" "$host_build/bin/lcd_demo"
  run_demo "$build/demo-there" "$root/ci/qemu/$target" "$build/bin/lcd_demo"
  for file in record.txt stdout.txt; do
    cmp "$build/demo-here/$file" "$build/demo-there/$file" ||
      { echo "the demo's $file differs on $target from here (see $build/demo-*)" >&2; exit 1; }
  done
  echo "the demo on $target: the same wire bytes and output as here"
fi
