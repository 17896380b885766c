#!/usr/bin/env bash
# Checks, in a configured and built CMake folder, that the library (the
# target lcd_core, whose archive is liblcd2inch.a) uses the vector unit
# where the target has one at the build's flags (the Pi's NEON and ASIMD,
# x86's SSE2): Gui_Clear stores whole vector registers (a fill one entry a
# store runs at a fraction of memset's speed), and each of the picture
# loader's tile conversions (draw_tiles, one a pixel format, and on x86-64
# draw_tiles_avx2 for 24 and 32-bit pixels) interleaves vector registers
# and stores them whole (converted pixel by pixel, a picture costs the
# loader twice its time and more).
#   ci/check-clear.sh BUILD_DIR
set -euo pipefail

. "$(dirname "$0")/built-library.sh"
built_library check-clear "$1"

case $("$cxx" -dumpmachine) in
  arm*)
    vector_store='\<vst1\.'
    interleave='\<v(zip|trn|uzp|ext)\.' ;;
  aarch64*)
    vector_store='\<(st[rp]|stur)[[:space:]]+q[0-9]|\<st1\>'
    interleave='\<(zip|trn|uzp)[12]\>|\<ext\>' ;;
  x86_64* | i?86*)
    vector_store='\<v?mov(ups|aps|dqu|dqa)[[:space:]]+%[xy]mm[0-9]+,[^%]*\('
    interleave='\<v?(punpck|shufp|pshuf)' ;;
  *) echo "check-clear: no vector unit at $("$cxx" -dumpmachine)'s baseline: not checked"; exit 0 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each function of interest into a file of its own; awk reads to the end,
# so that pipefail cannot trip on objdump cut short.
"$objdump" -d -C --no-show-raw-insn "$archive" | awk -v folder="$work" '
  /^[0-9a-f]+ <.*>:$/ {
    out = ""
    if ($0 ~ /<lcd2inch::clear\(lcd2inch::Surface const&, unsigned short\)>:$/ || $0 ~ /fill_entries/) out = folder "/clear"
    else if ($0 ~ /draw_tiles(_avx2)?</) out = folder "/tile-" (++tiles)
    if (out != "") print >> out
    next
  }
  /^$/ { if (out != "") close(out); out = ""; next }
  out != "" { print >> out }'

[ -s "$work/clear" ] || { echo "check-clear: no clear in $archive" >&2; exit 1; }
if ! grep -E "$vector_store" "$work/clear" >/dev/null; then
  echo "check-clear: the clear stores no vector register:" >&2
  cat "$work/clear" >&2
  exit 1
fi
echo "check-clear: the clear (Gui_Clear) stores whole vector registers"

tiles=("$work"/tile-*)
[ -e "${tiles[0]}" ] || { echo "check-clear: no tile conversion (draw_tiles) in $archive" >&2; exit 1; }
for tile in "${tiles[@]}"; do
  if ! grep -E "$interleave" "$tile" >/dev/null || ! grep -E "$vector_store" "$tile" >/dev/null; then
    echo "check-clear: a tile conversion does not interleave and store vector registers:" >&2
    cat "$tile" >&2
    exit 1
  fi
done
echo "check-clear: ${#tiles[@]} tile conversions interleave and store vector registers"
