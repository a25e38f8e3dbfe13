# How the build knows its drivers.
#
# quorvel_driver_switch(NAME PACKAGE LIBRARY)
#   The switch QUORVEL_WITH_<NAME> of a driver built on a pkg-config
#   PACKAGE: on when it is found (off on Windows, where the installed ASIO
#   drivers take the place of these), an error when asked for without it.
#   The library is then PkgConfig::<NAME>.
#
# quorvel_add_driver(FOLDER TARGET DISCOVER function HEADER header
#                    [WHEN switch])
#   One driver of the host, from src/bassasio/drivers/FOLDER, built when
#   the switch is on (always without one). The registry calls
#   `function(stored)`, declared in `header`, to list its devices, in the
#   order the drivers are added; the virtual device comes last.
macro(quorvel_driver_switch name package library)
  if(WIN32)
    set(${name}_FOUND OFF)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${name} IMPORTED_TARGET ${package})
  endif()
  option(QUORVEL_WITH_${name} "Build the ${name} driver" ${${name}_FOUND})
  if(QUORVEL_WITH_${name} AND NOT ${name}_FOUND)
    message(FATAL_ERROR
      "QUORVEL_WITH_${name} needs ${library} (pkg-config ${package})")
  endif()
endmacro()

set(QUORVEL_BUILT_DRIVERS "")
set(QUORVEL_DRIVER_INCLUDES "")
set(QUORVEL_DRIVER_DISCOVERIES "")
macro(quorvel_add_driver folder target)
  cmake_parse_arguments(QAD "" "DISCOVER;HEADER;WHEN" "" ${ARGN})
  set(_quorvel_driver_on ON)
  if(QAD_WHEN)
    if(NOT ${QAD_WHEN})
      set(_quorvel_driver_on OFF)
    endif()
  endif()
  if(_quorvel_driver_on)
    add_subdirectory(drivers/${folder})
    list(APPEND QUORVEL_BUILT_DRIVERS ${target})
    if(QAD_DISCOVER)
      string(APPEND QUORVEL_DRIVER_INCLUDES "#include \"${QAD_HEADER}\"\n")
      string(APPEND QUORVEL_DRIVER_DISCOVERIES "    ${QAD_DISCOVER},\n")
    endif()
  endif()
endmacro()

# Writes the registry's list of the drivers added, for DriverRegistry.cpp.
function(quorvel_write_driver_list file)
  file(CONFIGURE OUTPUT ${file} CONTENT
"// Written by the build (cmake/Drivers.cmake): the drivers built here.
#pragma once

#include \"Driver.h\"
#include \"StoredSettings.h\"
@QUORVEL_DRIVER_INCLUDES@
namespace quorvel::bassasio {

// Each driver's discovery, in the order the drivers were added; null ends
// the list.
inline constexpr DriverList (*const kBuiltDiscoveries[])(
    const StoredSettings &) = {
@QUORVEL_DRIVER_DISCOVERIES@    nullptr};

}  // namespace quorvel::bassasio
" @ONLY)
endfunction()
