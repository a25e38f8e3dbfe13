# Fails when a driver includes a header of the host: a driver sees its own
# folder, the driver API (drivers/api) and src/common, nothing else of the
# project. System and library headers (<...>) are not checked.
#   cmake -DDRIVERS=<src/bassasio/drivers> -DCOMMON=<src/common>
#         -DSTAMP=<file written when all is well> -P CheckDriverIncludes.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/QuotedIncludes.cmake)
file(GLOB api_headers RELATIVE ${DRIVERS}/api ${DRIVERS}/api/*.h)
file(GLOB common_headers RELATIVE ${COMMON} ${COMMON}/*.h)
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${DRIVERS} ${DRIVERS}/*)

function(outside_the_driver source header result)
  set(${result} ON PARENT_SCOPE)
  if(header IN_LIST own OR header IN_LIST api_headers
     OR header IN_LIST common_headers)
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()

set(faults "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY ${DRIVERS}/${folder})
    continue()
  endif()
  file(GLOB own RELATIVE ${DRIVERS}/${folder} ${DRIVERS}/${folder}/*.h)
  file(GLOB_RECURSE sources ${DRIVERS}/${folder}/*.h ${DRIVERS}/${folder}/*.cpp)
  quorvel_include_faults(outside_the_driver faults ${sources})
endforeach()
if(faults)
  message(FATAL_ERROR "Drivers include only their own folder, drivers/api "
                      "and src/common; these reach further:${faults}")
endif()
file(WRITE ${STAMP} "")
