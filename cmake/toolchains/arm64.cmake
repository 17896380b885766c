# 64-bit ARM, as today's default Raspberry Pi OS; the distribution's generic
# ARMv8-A code, which has fused multiply-add too.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm64.cmake
set(LCD_TARGET_TRIPLE aarch64-linux-gnu)
set(LCD_TARGET_PROCESSOR aarch64)
set(LCD_TARGET_FLAGS "")
set(LCD_TARGET_EMULATOR arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
