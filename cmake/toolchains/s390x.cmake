# IBM Z, 64-bit and big-endian: the one byte order the other targets lack,
# so that every byte-order assumption in the frame buffer, the wire and the
# file decoding shows.
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x.cmake
set(LCD_TARGET_TRIPLE s390x-linux-gnu)
set(LCD_TARGET_PROCESSOR s390x)
set(LCD_TARGET_FLAGS "")
set(LCD_TARGET_EMULATOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
