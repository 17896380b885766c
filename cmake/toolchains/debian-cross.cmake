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

# A folder of the target's Debian packages unpacked with dpkg-deb, beside
# the cross sysroot (LCD_TARGET_ROOT, from the environment so that
# try_compile sees it too): its libraries found as the sysroot's are, and
# pkg-config re-rooted into it. Its multiarch headers (libjpeg's
# jconfig.h) come after the sysroot's; the libraries its libraries need
# are looked up there at link time.
if(DEFINED ENV{LCD_TARGET_ROOT})
  set(_lcd_root $ENV{LCD_TARGET_ROOT})
  list(APPEND CMAKE_FIND_ROOT_PATH ${_lcd_root})
  set(ENV{PKG_CONFIG_LIBDIR} "${_lcd_root}/usr/lib/${LCD_TARGET_TRIPLE}/pkgconfig:${_lcd_root}/usr/share/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${_lcd_root})
  set(_lcd_rpath_link "-Wl,-rpath-link,${_lcd_root}/lib/${LCD_TARGET_TRIPLE}:${_lcd_root}/usr/lib/${LCD_TARGET_TRIPLE}")
  string(APPEND CMAKE_C_FLAGS_INIT " -idirafter ${_lcd_root}/usr/include/${LCD_TARGET_TRIPLE}")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -idirafter ${_lcd_root}/usr/include/${LCD_TARGET_TRIPLE}")
  set(CMAKE_EXE_LINKER_FLAGS_INIT ${_lcd_rpath_link})
  set(CMAKE_SHARED_LINKER_FLAGS_INIT ${_lcd_rpath_link})
endif()
