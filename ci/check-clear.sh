#!/usr/bin/env bash
# Checks, in a configured and built CMake folder, that Gui_Clear in the
# library (the target lcd_core, whose archive is liblcd2inch.a) stores whole
# vector registers on targets that have a vector unit at the build's flags
# (the Pi's NEON and ASIMD, x86's SSE2): a fill one entry a store runs at a
# fraction of memset's speed.
#   ci/check-clear.sh BUILD_DIR
set -euo pipefail

. "$(dirname "$0")/built-library.sh"
built_library check-clear "$1"

case $("$cxx" -dumpmachine) in
  arm*) vector_store='\<vst1\.' ;;
  aarch64*) vector_store='\<(st[rp]|stur)[[:space:]]+q[0-9]|\<st1\>' ;;
  x86_64* | i?86*) vector_store='\<v?mov(ups|aps|dqu|dqa)[[:space:]]+%[xy]mm' ;;
  *) echo "check-clear: no vector unit at $("$cxx" -dumpmachine)'s baseline: not checked"; exit 0 ;;
esac

# awk reads to the end, so that pipefail cannot trip on objdump cut short.
body=$("$objdump" -d --no-show-raw-insn "$archive" | awk '/^[0-9a-f]+ <_Z9Gui_Cleart>:$/ { on = 1; next } /^$/ { on = 0 } on')
[ -n "$body" ] || { echo "check-clear: no Gui_Clear in $archive" >&2; exit 1; }
if ! grep -E "$vector_store" <<<"$body" >/dev/null; then
  echo "check-clear: Gui_Clear stores no vector register:" >&2
  echo "$body" >&2
  exit 1
fi
echo "check-clear: Gui_Clear stores whole vector registers"
