# What `cmake --install` (make install) puts under the prefix:
#   lib/liblcd2inch.a            the graphics library and the panel driver
#   lib/liblcd2inch-<board>.a    each board library that was built
#   lib/liblcd2inch-<part>.a     each component that was built (pictures,
#                                text, ...): a library over the field's
#                                own libraries, in a folder above src/
#   include/lcd2inch/            their public headers, and the C++ face's
#                                lcd2inch.hpp (<lcd2inch/lcd2inch.hpp>)
#   lib/python3/dist-packages/   the Python module, under /usr; under
#                                another prefix lib/python3.<minor>/...
#   lib/cmake/lcd2inch/          the CMake package: lcd2inch::lcd2inch,
#                                lcd2inch::<board> and lcd2inch::<part>,
#                                with its version file
#   lib/pkgconfig/               lcd2inch.pc, lcd2inch-<board>.pc and
#                                lcd2inch-<part>.pc
#   bin/lcd2inch                 the command (show, clear), linked with
#                                the board the build chose
#   libexec/lcd2inch/lcd_demo    the demo program
#   bin/lcd2inch-demo            starts the demo where its picture is
#   share/man/man1/              lcd2inch.1.gz and lcd2inch-demo.1.gz
#   share/lcd2inch/fruits8.bmp   the demo's picture
#   share/doc/lcd2inch/          the licences and the READMEs
# Every path inside the installed files is relative to the files
# themselves, so that the tree may be installed with --prefix or DESTDIR
# and moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(LCD_PACKAGE lcd2inch)
set(LCD_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/${LCD_PACKAGE})
set(LCD_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/${LCD_PACKAGE})
set(LCD_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(LCD_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/${LCD_PACKAGE})
set(LCD_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/${LCD_PACKAGE})
set(LCD_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${LCD_PACKAGE})
set(LCD_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/install)
set(LCD_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/install)

# The path from an installed folder up to the prefix, e.g. "../.." from
# lib/pkgconfig.
function(lcd_path_to_prefix folder result)
  file(RELATIVE_PATH path /${folder} /)
  string(REGEX REPLACE "/$" "" path "${path}")
  set(${result} ${path} PARENT_SCOPE)
endfunction()
lcd_path_to_prefix(${LCD_INSTALL_PKGCONFIGDIR} LCD_PC_TO_PREFIX)

# The library. Users include its headers by their own names
# (#include "lcd_gui.h"), as the program does.
set_target_properties(lcd_core PROPERTIES OUTPUT_NAME ${LCD_PACKAGE} EXPORT_NAME ${LCD_PACKAGE})
target_include_directories(lcd_core INTERFACE $<INSTALL_INTERFACE:${LCD_INSTALL_INCLUDEDIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# The table of modules and the error type, which the library and the
# stand-in both link: lib<package>-models.a, after the library.
set_target_properties(lcd_models PROPERTIES OUTPUT_NAME ${LCD_PACKAGE}-models EXPORT_NAME models)
target_include_directories(lcd_models INTERFACE $<INSTALL_INTERFACE:${LCD_INSTALL_INCLUDEDIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS lcd_core lcd_models EXPORT lcd2inch-targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES src/lcd_gui.h src/lcd_2inch.h src/font24.h src/font24x24_cn.h src/board_io.h
              src/lcd_colour.h src/lcd_lines.h src/lcd_pins.h src/st7789_commands.h
        DESTINATION ${LCD_INSTALL_INCLUDEDIR})
# The objects' public headers, <lcd2inch/...> (the C++ face's umbrella
# lcd2inch.hpp among them), which the library's own headers include too.
# The Linux bus's header goes with the Linux board alone.
set(LCD_HEADERS_LEFT_OUT "")
if(NOT TARGET wiringpi_linux)
  set(LCD_HEADERS_LEFT_OUT PATTERN "linux_bus.hpp" EXCLUDE)
endif()
install(DIRECTORY include/lcd2inch DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.hpp" ${LCD_HEADERS_LEFT_OUT})
set(LCD_PC_NAME ${LCD_PACKAGE})
set(LCD_PC_DESCRIPTION "Graphics library and panel driver for a 240 x 320 ST7789 panel")
set(LCD_PC_LIB "${LCD_PACKAGE} -l${LCD_PACKAGE}-models")
set(LCD_PC_REQUIRES_PRIVATE "")
set(LCD_PC_LIBS_PRIVATE "")
configure_file(${LCD_TEMPLATES}/package.pc.in ${LCD_GENERATED}/${LCD_PACKAGE}.pc @ONLY)
install(FILES ${LCD_GENERATED}/${LCD_PACKAGE}.pc DESTINATION ${LCD_INSTALL_PKGCONFIGDIR})

# A library's dependencies as the package config finds them and as
# pkg-config lists them. A static library does not carry them itself, so
# every target it links needs a rule here; configuring stops on one that
# has none rather than installing a package that cannot be linked.
set(LCD_CONFIG_DEPENDENCIES "")
function(lcd_library_dependencies target config_var requires_var libs_var)
  set(config "${${config_var}}")
  set(requires "")
  set(libs "")
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT links)
    set(links "")
  endif()
  get_property(installed GLOBAL PROPERTY LCD_INSTALLED_TARGETS)
  foreach(link IN LISTS links)
    if(link MATCHES "^\\$<")
      message(FATAL_ERROR "${target} links ${link}: give it an install rule in cmake/install.cmake")
    elseif(link STREQUAL "lcd_core" OR link STREQUAL "lcd_models")
      # The package's own pkg-config file carries the table of modules.
      list(APPEND requires ${LCD_PACKAGE})
    elseif(link IN_LIST installed)
      get_target_property(name ${link} EXPORT_NAME)
      list(APPEND requires ${LCD_PACKAGE}-${name})
    elseif(link STREQUAL "PNG::PNG")
      string(APPEND config "find_dependency(PNG)\n")
      list(APPEND requires libpng)
    elseif(link STREQUAL "JPEG::JPEG")
      string(APPEND config "find_dependency(JPEG)\n")
      list(APPEND requires libjpeg)
    elseif(link STREQUAL "GIF::GIF")
      string(APPEND config "find_dependency(GIF)\n")
      list(APPEND requires libgif)
    elseif(link STREQUAL "Freetype::Freetype")
      string(APPEND config "find_dependency(Freetype)\n")
      list(APPEND requires freetype2)
    elseif(link STREQUAL "Fontconfig::Fontconfig")
      string(APPEND config "find_dependency(Fontconfig)\n")
      list(APPEND requires fontconfig)
    elseif(link STREQUAL "harfbuzz::harfbuzz")
      string(APPEND config "find_dependency(harfbuzz)\n")
      list(APPEND requires harfbuzz)
    elseif(link STREQUAL "SDL2::SDL2" OR link STREQUAL "PkgConfig::SDL2_PC")
      # The export may name it either way (the build's alias is resolved).
      string(APPEND config "lcd2inch_find_sdl2()\n")
      list(APPEND requires sdl2)
    elseif(link MATCHES "^PkgConfig::LCD_PC_(.+)$")
      # A pkg-config module found as pkg_check_modules(LCD_PC_<MODULE>
      # IMPORTED_TARGET <module>), which the package config finds again
      # under the same target name.
      string(TOLOWER "${CMAKE_MATCH_1}" module)
      string(APPEND config "lcd2inch_find_pkg(${module})\n")
      list(APPEND requires ${module})
    elseif(link STREQUAL "Threads::Threads")
      string(APPEND config "find_dependency(Threads)\n")
      list(APPEND libs -pthread)
    elseif(TARGET ${link})
      message(FATAL_ERROR "${target} links ${link}: give it an install rule in cmake/install.cmake")
    elseif(IS_ABSOLUTE ${link})
      list(APPEND libs ${link})
    else()
      list(APPEND libs -l${link})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES requires)
  list(JOIN requires " " requires)
  list(JOIN libs " " libs)
  set(${config_var} "${config}" PARENT_SCOPE)
  set(${requires_var} "${requires}" PARENT_SCOPE)
  set(${libs_var} "${libs}" PARENT_SCOPE)
endfunction()

# Each board and component library that was built, installed as
# lib<package>-<name>.a and exported as lcd2inch::<name>, with the headers
# a user needs of it (paths in the source tree, installed under the same
# folder names). `kind` is BOARDS or COMPONENTS: the list the package
# config names it in.
set(LCD_INSTALLED_BOARDS "")
set(LCD_INSTALLED_COMPONENTS "")
function(lcd_install_library kind target name description)
  if(NOT TARGET ${target})
    return()
  endif()
  get_property(installed GLOBAL PROPERTY LCD_INSTALLED_TARGETS)
  if(${target} IN_LIST installed)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY LCD_INSTALLED_TARGETS ${target})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${LCD_PACKAGE}-${name} EXPORT_NAME ${name})
  # Include folders of the tree serve the build only; installed, the
  # headers are in the package's folder.
  get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(build_includes "")
  foreach(folder IN LISTS includes)
    if(folder MATCHES "^\\$<")
      list(APPEND build_includes "${folder}")
    elseif(folder)
      list(APPEND build_includes "$<BUILD_INTERFACE:${folder}>")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${build_includes}")
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${LCD_INSTALL_INCLUDEDIR}>)
  install(TARGETS ${target} EXPORT lcd2inch-targets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  foreach(header IN LISTS ARGN)
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${LCD_INSTALL_INCLUDEDIR}/${folder})
  endforeach()

  lcd_library_dependencies(${target} LCD_CONFIG_DEPENDENCIES requires libs)
  set(LCD_PC_NAME ${LCD_PACKAGE}-${name})
  set(LCD_PC_DESCRIPTION "${description}")
  set(LCD_PC_LIB ${LCD_PACKAGE}-${name})
  set(LCD_PC_REQUIRES_PRIVATE "${requires}")
  set(LCD_PC_LIBS_PRIVATE "${libs}")
  configure_file(${LCD_TEMPLATES}/package.pc.in ${LCD_GENERATED}/${LCD_PC_NAME}.pc @ONLY)
  install(FILES ${LCD_GENERATED}/${LCD_PC_NAME}.pc DESTINATION ${LCD_INSTALL_PKGCONFIGDIR})

  list(APPEND LCD_INSTALLED_${kind} ${name})
  set(LCD_INSTALLED_${kind} "${LCD_INSTALLED_${kind}}" PARENT_SCOPE)
  set(LCD_CONFIG_DEPENDENCIES "${LCD_CONFIG_DEPENDENCIES}" PARENT_SCOPE)
endfunction()

# The boards, each a library in a folder of its own beside src/. A new
# board is added to this list.
lcd_install_library(BOARDS wiringpi_standin standin
  "The host stand-in board: wiringPi's calls over emulated panels, the demo's ST7789 or any module of the table"
  standin/standin.h)
lcd_install_library(BOARDS wiringpi_linux linux
  "The Linux board: wiringPi's calls and lcd2inch::Linux_bus (<lcd2inch/linux_bus.hpp>) over the kernel's SPI and GPIO devices")

# The components, each a library in a folder of its own above src/ over the
# field's library for its concern, installed where it was built. A
# component that links another is listed after it. A new component is
# added to this list.
lcd_install_library(COMPONENTS lcd_images images
  "PNG and JPEG pictures on the canvas: scaled in linear light, placed and dithered, over libpng and libjpeg"
  images/images.h)
lcd_install_library(COMPONENTS lcd_text text
  "Text in any installed font: UTF-8, shaped by HarfBuzz, anti-aliased by FreeType"
  text/lcd_text.h)
lcd_install_library(COMPONENTS lcd_input input
  "Keys and touch screens as events: GPIO lines' edges and evdev devices (#include <lcd2inch/input.hpp>)")
lcd_install_library(COMPONENTS lcd_antialias antialias
  "Anti-aliased shapes on the canvas: Cairo's coverage blended in linear light"
  antialias/antialias.h)
# The C++ face, over the components: its header is <lcd2inch/lcd2inch.hpp>, under the include
# folder itself.
lcd_install_library(COMPONENTS lcd_face face
  "The C++ face: lcd2inch::Panel and lcd2inch::Canvas, no global name (#include <lcd2inch/lcd2inch.hpp>)")
if(TARGET lcd_face)
  target_include_directories(lcd_face INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endif()

# The package config and its targets.
install(EXPORT lcd2inch-targets NAMESPACE ${LCD_PACKAGE}:: DESTINATION ${LCD_INSTALL_CMAKEDIR})
configure_package_config_file(${LCD_TEMPLATES}/config.cmake.in
  ${LCD_GENERATED}/${LCD_PACKAGE}-config.cmake
  INSTALL_DESTINATION ${LCD_INSTALL_CMAKEDIR})
write_basic_package_version_file(${LCD_GENERATED}/${LCD_PACKAGE}-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${LCD_GENERATED}/${LCD_PACKAGE}-config.cmake
              ${LCD_GENERATED}/${LCD_PACKAGE}-config-version.cmake
        DESTINATION ${LCD_INSTALL_CMAKEDIR})

# The demo, its picture, and a launcher that starts it beside the picture.
install(TARGETS lcd_demo RUNTIME DESTINATION ${LCD_INSTALL_LIBEXECDIR})
install(FILES pictures/fruits8.bmp pictures/README.md DESTINATION ${LCD_INSTALL_DATADIR})
file(RELATIVE_PATH LCD_LAUNCHER_TO_PROGRAM
  /${CMAKE_INSTALL_BINDIR} /${LCD_INSTALL_LIBEXECDIR}/lcd_demo)
file(RELATIVE_PATH LCD_LAUNCHER_TO_DATA /${CMAKE_INSTALL_BINDIR} /${LCD_INSTALL_DATADIR})
configure_file(${LCD_TEMPLATES}/launcher.sh.in ${LCD_GENERATED}/${LCD_PACKAGE}-demo @ONLY)
install(PROGRAMS ${LCD_GENERATED}/${LCD_PACKAGE}-demo DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages of the command and the launcher (docs/man/), compressed
# as Debian keeps them: the same bytes from the same page (gzip -n).
foreach(page lcd2inch.1 lcd2inch-demo.1)
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${LCD_GENERATED}/${page}.gz
                  RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the manual page ${page}")
  endif()
  install(FILES ${LCD_GENERATED}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The licences: MIT for the code, the SIL Open Font License for the
# generated font tables.
install(FILES LICENSE README.md DESTINATION ${LCD_INSTALL_DOCDIR})
install(FILES standin/README.md DESTINATION ${LCD_INSTALL_DOCDIR}/standin)
install(DIRECTORY LICENSES/ DESTINATION ${LCD_INSTALL_DOCDIR}/LICENSES)
