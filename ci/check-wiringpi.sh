#!/usr/bin/env bash
# The real-board configuration (LCD_BOARD=WIRINGPI) builds and links
# against a libwiringPi that exports exactly wiringPi's C names: one is
# built from the stand-in's sources (ci/wiringpi), its dynamic symbols are
# checked, then the demo is configured to find it by name, built, and
# checked to need it and nothing of the stand-in.
# A broken libwiringPi.so link is passed over for the versioned library.
# The library's input variant (input/, with wiringPi's input calls and the
# tests' calls that drive the lines) is checked the same way, and the
# tests of wiringPi's board's input part are built against it and run.
#   ci/check-wiringpi.sh BUILD_DIR
set -euo pipefail

build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
mkdir -p "$build"
build=$(cd "$build" && pwd)
lib=$build/lib
demo=$build/demo
expected="delay digitalWrite pinMode softPwmCreate softPwmWrite wiringPiSPIDataRW wiringPiSPISetup wiringPiSetup"
fail() { echo "check-wiringpi: $*" >&2; exit 1; }

cmake -S "$root/ci/wiringpi" -B "$lib"
cmake --build "$lib" -j "$jobs"
so=$lib/libwiringPi.so
[ -f "$so" ] || fail "no $so"

# A library's defined dynamic symbols: exactly the names expected, each a
# function.
check_exports() {
  local so=$1 want=$2 label=$3 exported not_code
  exported=$(nm -D --defined-only "$so" | awk '{ print $3 }' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  [ "$exported" = "$want" ] || fail "$label exports [$exported], want [$want]"
  not_code=$(nm -D --defined-only "$so" | awk '$2 != "T" { print $3 }')
  [ -z "$not_code" ] || fail "$label exports, not as functions: $not_code"
}

# The library a configured build's find_library took.
check_found() {
  local build=$1 want=$2 found
  found=$(sed -n 's/^WIRINGPI_LIBRARY:[A-Z]*=//p' "$build/CMakeCache.txt")
  [ "$found" = "$want" ] || fail "find_library took [$found], not $want"
}

# The eight calls.
check_exports "$so" "$expected" libwiringPi.so

cmake -S "$root" -B "$demo" \
  -DLCD_BOARD=WIRINGPI -DCMAKE_LIBRARY_PATH="$lib" \
  -DLCD_TESTS=OFF -DLCD_BENCH=OFF -DLCD_TOOLS=OFF -DLCD_WERROR=ON
check_found "$demo" "$so"
cmake --build "$demo" -j "$jobs" --target lcd_demo

program=$demo/bin/lcd_demo
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "$needed" | grep -qx 'libwiringPi\.so.*' || fail "lcd_demo does not need libwiringPi.so: $needed"
if echo "$needed" | grep -i standin; then fail "lcd_demo needs a stand-in library"; fi
if nm -C "$program" | grep -i 'standin'; then fail "lcd_demo holds stand-in code (above)"; fi
# Every symbol resolves at load time against this library alone.
unresolved=$(LD_LIBRARY_PATH=$lib ldd -r "$program" 2>&1 | grep -E 'undefined symbol|not found' || true)
[ -z "$unresolved" ] || fail "lcd_demo does not load: $unresolved"
echo "check-wiringpi: libwiringPi.so exports the eight calls; lcd_demo needs it and no stand-in"

# wiringPi's own `make install` can leave libwiringPi.so a link into a build
# tree that is gone: configuring then takes the versioned library beside it
# and says so in its one line about the board.
broken=$build/broken-link
rm -rf "$broken" && mkdir -p "$broken/lib"
cp "$so" "$broken/lib/libwiringPi.so.3.14"
ln -s "$broken/gone/libwiringPi.so.3.14" "$broken/lib/libwiringPi.so"
line=$(cmake -S "$root" -B "$broken/demo" -DCMAKE_LIBRARY_PATH="$broken/lib" \
  -DLCD_TESTS=OFF -DLCD_BENCH=OFF -DLCD_TOOLS=OFF | grep -- '-- Board:')
want="-- Board: WIRINGPI (AUTO: $broken/lib/libwiringPi.so is a broken link; the versioned $broken/lib/libwiringPi.so.3.14 is used)"
[ "$line" = "$want" ] || fail "with a broken link, configure said [$line], want [$want]"
cmake --build "$broken/demo" -j "$jobs" --target lcd_demo
readelf -d "$broken/demo/bin/lcd_demo" | grep -q 'NEEDED.*libwiringPi' || fail "lcd_demo does not need the versioned libwiringPi"
echo "check-wiringpi: a broken libwiringPi.so link is passed over for libwiringPi.so.3.14"

# The input variant: the eight calls, wiringPi's three input calls and the
# tests' calls (ci/wiringpi/fakewpi.h), each a function. A build against it
# takes wiringPi's board's input part (input/wiringpi/board_input.cpp),
# whose tests run each on its own, then all in one process, where Inputs
# opened one after another share wiringPi's handlers as a program's do.
input_so=$lib/input/libwiringPi.so
input_build=$build/input
expected_input="delay digitalRead digitalWrite fakewpi_drive fakewpi_handlers fakewpi_pull fakewpi_refuse_isr pinMode pullUpDnControl softPwmCreate softPwmWrite wiringPiISR wiringPiSPIDataRW wiringPiSPISetup wiringPiSetup"
[ -f "$input_so" ] || fail "no $input_so"
check_exports "$input_so" "$expected_input" "the input variant"

cmake -S "$root" -B "$input_build" \
  -DLCD_BOARD=WIRINGPI -DCMAKE_LIBRARY_PATH="$lib/input" \
  -DLCD_TESTS=ON -DLCD_BENCH=OFF -DLCD_TOOLS=OFF -DLCD_WERROR=ON
check_found "$input_build" "$input_so"
grep -qx 'LCD_WIRINGPI_HAS_ISR:INTERNAL=1' "$input_build/CMakeCache.txt" ||
  fail "the build against the input variant did not take wiringPi's board's input part"
cmake --build "$input_build" -j "$jobs" --target wiringpi_input_tests
(cd "$input_build" && ctest -R '^WiringPiInput\.' --output-on-failure --no-tests=error -j "$jobs")
"$input_build/bin/wiringpi_input_tests" --gtest_brief=1
echo "check-wiringpi: wiringPi's board's keys give their events over the input variant"
