# 32-bit ARM with the Raspberry Pi 2/3 floating point: VFPv4 with NEON, hard
# float ABI. VFPv4 has fused multiply-add, so any product and sum that the
# compiler may contract is contracted here as on the board.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake
set(LCD_TARGET_TRIPLE arm-linux-gnueabihf)
set(LCD_TARGET_PROCESSOR arm)
set(LCD_TARGET_FLAGS "-mcpu=cortex-a7 -mfpu=neon-vfpv4 -mfloat-abi=hard")
set(LCD_TARGET_EMULATOR armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
