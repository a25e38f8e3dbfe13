# A header-only library from the system's include folder as an interface
# target. A cross build must not see the build machine's whole /usr/include
# (its C library would shadow the target's), so the target sees a folder of
# its own that holds only a link to the library's folder.
function(quorvel_header_only target header)
  if(TARGET ${target})
    return()
  endif()
  find_path(${target}_ROOT ${header} NO_CMAKE_FIND_ROOT_PATH
    PATHS /usr/include /usr/local/include)
  if(NOT ${target}_ROOT)
    message(FATAL_ERROR "${header} not found (see scripts/deps.txt)")
  endif()
  string(REGEX REPLACE "/.*" "" folder "${header}")
  set(view ${CMAKE_BINARY_DIR}/header-only/${target})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${${target}_ROOT}/${folder} ${view}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${view})
endfunction()
