#!/usr/bin/env bash
# Checks, in a configured and built CMake folder, that its compiler with
# the build's flags fuses a product and a sum into one multiply-add (so
# contraction is really in play on this target), and that none of
# lcd_core's code holds one: Gui_line's points depend on the product being
# rounded before the sum.
#   ci/check-contraction.sh BUILD_DIR
set -euo pipefail

. "$(dirname "$0")/built-library.sh"
built_library check-contraction "$1"
build_type=$(cache_entry CMAKE_BUILD_TYPE | tr '[:lower:]' '[:upper:]')
read -r -a flags <<<"$(cache_entry CMAKE_CXX_FLAGS) $(cache_entry "CMAKE_CXX_FLAGS_$build_type")"

case $("$cxx" -dumpmachine) in
  arm*) fused='\<vfn?m[as]\.' ;;
  aarch64*) fused='\<fn?m(add|sub)\>|\<fml[as]\>' ;;
  s390*) fused='\<m[as][de]br?\>|\<[vw]fn?m[as]([sdx]b)?\>' ;;
  x86_64* | i?86*) fused='\<vfn?m(add|sub)' ;;
  *) echo "check-contraction: no fused multiply-add pattern for $("$cxx" -dumpmachine)" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'double probe(double a, double b, double c) { return a * b + c; }\n' >"$work/probe.cpp"
"$cxx" "${flags[@]}" -std=c++17 -c "$work/probe.cpp" -o "$work/probe.o"
if ! "$objdump" -d "$work/probe.o" | grep -E "$fused" >/dev/null; then
  echo "check-contraction: $cxx ${flags[*]} does not fuse a * b + c; contraction is not exercised" >&2
  exit 1
fi

if "$objdump" -d "$archive" | grep -E "$fused"; then
  echo "check-contraction: lcd_core holds fused multiply-adds (above)" >&2
  exit 1
fi
echo "check-contraction: the compiler fuses, lcd_core does not"
