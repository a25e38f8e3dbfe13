# How the build knows its drivers.
#
# quorvel_driver_switch(NAME PACKAGE LIBRARY)
#   The switch QUORVEL_WITH_<NAME> of a driver built on a pkg-config
#   PACKAGE: on when it is found (off on Windows, where the installed ASIO
#   drivers take the place of these), an error when asked for without it.
#   The library is then PkgConfig::<NAME>.
#
# quorvel_add_driver(FOLDER TARGET DISCOVER function HEADER header
#                    [REACH_AHEAD function] [WHEN switch])
#   One driver of the host, from src/bassasio/drivers/FOLDER, built when
#   the switch is on (always without one). The registry calls
#   `function(stored)`, declared in `header`, to list its devices, in the
#   order the drivers are added; the virtual device comes last. A driver
#   whose devices take long to reach names the function that starts
#   reaching them while the program starts up (reachServersAhead()).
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
set(QUORVEL_DRIVER_REACH_AHEADS "")
macro(quorvel_add_driver folder target)
  cmake_parse_arguments(QAD "" "DISCOVER;HEADER;REACH_AHEAD;WHEN" "" ${ARGN})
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
    if(QAD_REACH_AHEAD)
      string(APPEND QUORVEL_DRIVER_REACH_AHEADS "    ${QAD_REACH_AHEAD},\n")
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

// What starts reaching a driver's devices ahead of its discovery; null ends
// the list.
inline constexpr void (*const kBuiltReachAheads[])() = {
@QUORVEL_DRIVER_REACH_AHEADS@    nullptr};

}  // namespace quorvel::bassasio
" @ONLY)
endfunction()
