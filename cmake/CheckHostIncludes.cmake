# Fails when a caller of the host includes one of its own headers: callers
# see include/ (the C API and the host's seams) and nothing else of the
# host's folder; only the host's unit tests (INTERNAL) reach further.
#   cmake -DHOST=<src/bassasio> -DROOTS=<folder|folder...> -DINTERNAL=<folder>
#         -DSTAMP=<file written when all is well> -P CheckHostIncludes.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/QuotedIncludes.cmake)
file(GLOB own_headers RELATIVE ${HOST} ${HOST}/*.h)

# A header of the caller's own folder may share a name.
function(inside_the_host source header result)
  cmake_path(GET source PARENT_PATH folder)
  set(${result} OFF PARENT_SCOPE)
  if(header IN_LIST own_headers AND NOT EXISTS ${folder}/${header})
    set(${result} ON PARENT_SCOPE)
  endif()
endfunction()

string(REPLACE "|" ";" roots "${ROOTS}")
set(faults "")
foreach(root IN LISTS roots)
  file(GLOB_RECURSE found ${root}/*.h ${root}/*.cpp)
  set(callers "")
  foreach(source IN LISTS found)
    cmake_path(IS_PREFIX HOST ${source} NORMALIZE inside_host)
    cmake_path(IS_PREFIX INTERNAL ${source} NORMALIZE internal)
    if(NOT inside_host AND NOT internal)
      list(APPEND callers ${source})
    endif()
  endforeach()
  quorvel_include_faults(inside_the_host faults ${callers})
endforeach()
if(faults)
  message(FATAL_ERROR "Callers of the host include only its include/ "
                      "folder; these reach into the host:${faults}")
endif()
file(WRITE ${STAMP} "")
