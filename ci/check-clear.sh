#!/usr/bin/env bash
# Checks, in a configured and built CMake folder, that Gui_Clear in the
# library (the target lcd_core, whose archive is liblcd2inch.a) stores whole
# vector registers on targets that have a vector unit at the build's flags
# (the Pi's NEON and ASIMD, x86's SSE2): a fill one entry a store runs at a
# fraction of memset's speed.
#   ci/check-clear.sh BUILD_DIR
set -euo pipefail

build=$1
cache=$build/CMakeCache.txt
entry() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }

cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
[ -n "$cxx" ] || { echo "check-clear: no C++ compiler recorded in $build" >&2; exit 2; }
objdump=$(entry CMAKE_OBJDUMP)

case $("$cxx" -dumpmachine) in
  arm*) vector_store='\<vst1\.' ;;
  aarch64*) vector_store='\<(st[rp]|stur)[[:space:]]+q[0-9]|\<st1\>' ;;
  x86_64* | i?86*) vector_store='\<v?mov(ups|aps|dqu|dqa)[[:space:]]+%[xy]mm' ;;
  *) echo "check-clear: no vector unit at $("$cxx" -dumpmachine)'s baseline: not checked"; exit 0 ;;
esac

archive=$(find "$build" -name liblcd2inch.a -print -quit)
[ -n "$archive" ] || { echo "check-clear: no liblcd2inch.a in $build" >&2; exit 1; }
# awk reads to the end, so that pipefail cannot trip on objdump cut short.
body=$("$objdump" -d --no-show-raw-insn "$archive" | awk '/^[0-9a-f]+ <_Z9Gui_Cleart>:$/ { on = 1; next } /^$/ { on = 0 } on')
[ -n "$body" ] || { echo "check-clear: no Gui_Clear in $archive" >&2; exit 1; }
if ! grep -E "$vector_store" <<<"$body" >/dev/null; then
  echo "check-clear: Gui_Clear stores no vector register:" >&2
  echo "$body" >&2
  exit 1
fi
echo "check-clear: Gui_Clear stores whole vector registers"
