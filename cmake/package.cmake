# The Debian package (make deb, mk/deb.mk): what `cmake --install` puts
# under /usr, as lcd2inch_<version>_<arch>.deb through CPack's DEB
# generator, with /usr/share/doc/lcd2inch/copyright and changelog.Debian.gz,
# the libraries' dependencies found by dpkg-shlibdeps. Configured with
# -DLCD_DEB=ON -DCMAKE_INSTALL_PREFIX=/usr; the board is the build's
# (a PC's package holds the stand-in, a Pi's the Linux board or wiringPi).
option(LCD_DEB "Configure the Debian package (make deb)" OFF)
if(NOT LCD_DEB)
  return()
endif()
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "LCD_DEB: the package installs under /usr (-DCMAKE_INSTALL_PREFIX=/usr)")
endif()
if(NOT TARGET lcd2inch_python)
  message(FATAL_ERROR "LCD_DEB: the package holds the Python module, which is not built: ${LCD_PYTHON_MISSING}")
endif()

set(LCD_DEB_MAINTAINER "lcd-2inch-demo maintainers <maintainers@users.noreply.c-seed-d59d35e0.example>")
set(LCD_DEB_REVISION 1)
set(LCD_DEB_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/package)
set(LCD_DEB_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/package)

# A licence's text as a field of the copyright file: each line indented by
# one space, an empty line as " .".
function(lcd_deb_licence_text file skip_lines result)
  file(READ ${file} text)
  while(skip_lines GREATER 0)
    string(REGEX REPLACE "^[^\n]*\n" "" text "${text}")
    math(EXPR skip_lines "${skip_lines} - 1")
  endwhile()
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  # Twice, for empty lines that follow one another.
  foreach(pass 1 2)
    string(REGEX REPLACE "\n[ \t]*\n" "\n .\n" text "${text}")
  endforeach()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()
# LICENSE's own first lines are its title and copyright line.
lcd_deb_licence_text(${CMAKE_SOURCE_DIR}/LICENSE 4 LCD_DEB_MIT_TEXT)
lcd_deb_licence_text(${CMAKE_SOURCE_DIR}/LICENSES/OFL-1.1.txt 0 LCD_DEB_OFL_TEXT)
configure_file(${LCD_DEB_TEMPLATES}/copyright.in ${LCD_DEB_GENERATED}/copyright @ONLY)

# The changelog's date is the checkout's last commit (else now), so that
# the same tree makes the same package.
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%cD
                OUTPUT_VARIABLE LCD_DEB_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_status ERROR_QUIET)
if(NOT git_status EQUAL 0 OR LCD_DEB_DATE STREQUAL "")
  string(TIMESTAMP LCD_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${LCD_DEB_TEMPLATES}/changelog.in ${LCD_DEB_GENERATED}/changelog @ONLY)
execute_process(COMMAND gzip -9n -c ${LCD_DEB_GENERATED}/changelog
                OUTPUT_FILE ${LCD_DEB_GENERATED}/changelog.Debian.gz
                RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "LCD_DEB: gzip could not compress the changelog")
endif()
install(FILES ${LCD_DEB_GENERATED}/copyright ${LCD_DEB_GENERATED}/changelog.Debian.gz
        DESTINATION ${LCD_INSTALL_DOCDIR})

# The module is for this minor version of Python 3, as Debian's own
# extension packages say.
string(REPLACE "." ";" LCD_DEB_PYTHON "${LCD_PYTHON_VERSION}")
list(GET LCD_DEB_PYTHON 1 LCD_DEB_PYTHON_MINOR)
math(EXPR LCD_DEB_PYTHON_NEXT "${LCD_DEB_PYTHON_MINOR} + 1")
set(LCD_DEB_PYTHON_DEPENDS "python3 (>= ${LCD_PYTHON_VERSION}~), python3 (<< 3.${LCD_DEB_PYTHON_NEXT})")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lcd2inch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first packaging of each version: a Debian revision makes the
# changelog changelog.Debian.gz, as for a package that is not native.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LCD_DEB_REVISION})
set(CPACK_PACKAGE_VENDOR "The lcd-2inch-demo authors")
set(CPACK_PACKAGE_CONTACT "${LCD_DEB_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LCD_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "library, demo and Python module for a 2-inch ST7789 SPI panel")
set(LCD_DEB_BOARD_STANDIN "the host stand-in, an emulated panel that writes its glass as PNG pictures")
set(LCD_DEB_BOARD_LINUX "the Linux board, over the kernel's spidev and GPIO devices")
set(LCD_DEB_BOARD_WIRINGPI "the real libwiringPi of a Raspberry Pi")
set(LCD_DEB_BOARD "${LCD_DEB_BOARD_${LCD_BOARD_USED}}")
set(CPACK_PACKAGE_DESCRIPTION
"The graphics library and the driver of a 240 x 320 ST7789 panel on SPI,
with its headers, CMake and pkg-config files; the C++ face
<lcd2inch/lcd2inch.hpp>; the Python module lcd2inch; the lcd2inch command
and the demo (lcd2inch-demo). The command, the demo and the Python module
drive the board this package was built with:
${LCD_DEB_BOARD}.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${LCD_DEB_PYTHON_DEPENDS}")
# Where the Linux board is built (on any Linux), the package gives the SPI
# and GPIO devices to the spi and gpio groups for plain Debian on a Pi,
# whose kernel leaves them to root; the groups are made by its postinst
# with adduser's addgroup.
if(TARGET wiringpi_linux)
  install(FILES ${LCD_DEB_TEMPLATES}/60-lcd2inch.rules DESTINATION lib/udev/rules.d)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${LCD_DEB_TEMPLATES}/postinst)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", adduser")
endif()
# What a program of one's own needs to be linked against the static
# libraries: a compiler, a build tool, and the development package of
# every library the installed ones link; a package installed for the
# Python module or the demo alone does without (--no-install-recommends).
set(LCD_DEB_DEV_PACKAGES
  PNG::PNG libpng-dev  SDL2::SDL2 libsdl2-dev  PkgConfig::SDL2_PC libsdl2-dev
  JPEG::JPEG libjpeg-dev  Freetype::Freetype libfreetype-dev
  harfbuzz::harfbuzz libharfbuzz-dev  Fontconfig::Fontconfig libfontconfig-dev
  PkgConfig::LCD_PC_CAIRO libcairo2-dev  GIF::GIF libgif-dev
  PkgConfig::LCD_PC_LIBWEBP libwebp-dev  PkgConfig::LCD_PC_LIBWEBPDEMUX libwebp-dev
  PkgConfig::LCD_PC_LIBEVDEV libevdev-dev)
set(LCD_DEB_RECOMMENDS g++ "cmake | pkg-config")
get_property(installed GLOBAL PROPERTY LCD_INSTALLED_TARGETS)
foreach(target lcd_core ${installed})
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    list(FIND LCD_DEB_DEV_PACKAGES "${link}" at)
    if(at GREATER_EQUAL 0)
      math(EXPR at "${at} + 1")
      list(GET LCD_DEB_DEV_PACKAGES ${at} package)
      list(APPEND LCD_DEB_RECOMMENDS ${package})
    endif()
  endforeach()
endforeach()
# The stand-in's window loads SDL2 when one is asked for.
if(LCD_STANDIN_WINDOW_RUNTIME AND TARGET wiringpi_standin)
  list(APPEND LCD_DEB_RECOMMENDS ${LCD_STANDIN_WINDOW_RUNTIME})
endif()
list(REMOVE_DUPLICATES LCD_DEB_RECOMMENDS)
list(JOIN LCD_DEB_RECOMMENDS ", " LCD_DEB_RECOMMENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${LCD_DEB_RECOMMENDS}")
# The text's default chain takes a font of the language zh-cn where one
# is installed: WenQuanYi Micro Hei is the smallest that has GB2312.
set(LCD_DEB_SUGGESTS python3-numpy python3-pil)
if(TARGET lcd_text)
  list(APPEND LCD_DEB_SUGGESTS fonts-wqy-microhei)
endif()
list(JOIN LCD_DEB_SUGGESTS ", " LCD_DEB_SUGGESTS)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "${LCD_DEB_SUGGESTS}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
