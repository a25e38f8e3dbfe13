# Fails when a toolkit-free floor includes a Qt header: the session, the
# window's presenter and the plot model stay free of any toolkit, so every
# front-end (Qt, the native Windows window, the command line) builds on
# them. Qt's painter of the plot (EXCEPT) is the one folder below them that
# may.
#   cmake -DROOTS=<folder|folder...> -DEXCEPT=<folder|folder...>
#         -DSTAMP=<file written when all is well> -P CheckToolkitIncludes.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" roots "${ROOTS}")
string(REPLACE "|" ";" excepted "${EXCEPT}")
# <QString>, <QtCore/qglobal.h>, <qglobal.h>, and the same in quotes.
set(qt_header "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z0-9_]+|Qt[A-Za-z0-9_]*/[^>\"]+|q[a-z0-9_]+\\.h)[>\"]")

set(faults "")
foreach(root IN LISTS roots)
  if(NOT IS_DIRECTORY ${root})
    continue()
  endif()
  file(GLOB_RECURSE sources ${root}/*.h ${root}/*.cpp)
  foreach(source IN LISTS sources)
    set(skip OFF)
    foreach(folder IN LISTS excepted)
      cmake_path(IS_PREFIX folder ${source} NORMALIZE inside)
      if(inside)
        set(skip ON)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    file(STRINGS ${source} lines REGEX "${qt_header}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      string(APPEND faults "\n  ${source}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "The session, the presenter and the plot model include "
                      "no Qt header; these do:${faults}")
endif()
file(WRITE ${STAMP} "")
