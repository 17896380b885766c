# Sourced by the checks that read a configured and built CMake folder:
#   built_library NAME BUILD_DIR
# sets cxx (the C++ compiler the build used), objdump and archive (the
# program's library, liblcd2inch.a), or exits naming what is missing; NAME
# prefixes the messages. cache_entry KEY reads the folder's CMake cache.
built_library() {
  local name=$1
  build=$2
  cache=$build/CMakeCache.txt
  # A toolchain file's compiler is not cached; CMake records it here.
  cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
  [ -n "$cxx" ] || { echo "$name: no C++ compiler recorded in $build" >&2; exit 2; }
  objdump=$(cache_entry CMAKE_OBJDUMP)
  # The target lcd_core, under the name it is installed by.
  archive=$(find "$build" -name liblcd2inch.a -print -quit)
  [ -n "$archive" ] || { echo "$name: no liblcd2inch.a in $build" >&2; exit 1; }
}

cache_entry() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
