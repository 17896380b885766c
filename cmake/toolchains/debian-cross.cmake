# Shared part of the cross toolchains: Debian's cross compiler for
# LCD_TARGET_TRIPLE, the target's libraries from its multiarch sysroot, and
# the target's programs (tests, GoogleTest's discovery, the demo run by the
# tests) run through qemu-user via ci/qemu/<name>.
#
# Set before including: LCD_TARGET_TRIPLE, LCD_TARGET_PROCESSOR,
# LCD_TARGET_FLAGS (may be empty), LCD_TARGET_EMULATOR (a file in ci/qemu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${LCD_TARGET_PROCESSOR})

set(CMAKE_C_COMPILER ${LCD_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LCD_TARGET_TRIPLE}-g++)
set(CMAKE_C_FLAGS_INIT "${LCD_TARGET_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${LCD_TARGET_FLAGS}")

# Libraries, headers and CMake packages come from the target's sysroot and
# from whatever prefixes the caller adds (GoogleTest built for the target);
# build tools come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LCD_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

get_filename_component(_lcd_ci_dir ${CMAKE_CURRENT_LIST_DIR}/../../ci ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_lcd_ci_dir}/qemu/${LCD_TARGET_EMULATOR})

# pkg-config looks in the target's multiarch folder alone: the host's .pc
# files name the host's libraries, which the cross linker cannot take (a
# component whose library the target lacks is then left out, as with
# find_package).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${LCD_TARGET_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
