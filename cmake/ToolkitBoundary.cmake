# Checked at every build: the session, the presenter and the plot model
# include no Qt, so every front-end (Qt, the native Windows window, the
# command line) stands on them.
set(toolkit_free ${PROJECT_SOURCE_DIR}/src/session
                 ${PROJECT_SOURCE_DIR}/src/window ${PROJECT_SOURCE_DIR}/src/plot)
set(toolkit_globs "")
foreach(root IN LISTS toolkit_free)
  list(APPEND toolkit_globs ${root}/*.h ${root}/*.cpp)
endforeach()
file(GLOB_RECURSE toolkit_free_files CONFIGURE_DEPENDS ${toolkit_globs})
list(JOIN toolkit_free "|" toolkit_free_roots)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/toolkit_includes.stamp
  COMMAND ${CMAKE_COMMAND}
    -DROOTS=${toolkit_free_roots}
    -DEXCEPT=${PROJECT_SOURCE_DIR}/src/plot/qt
    -DSTAMP=${PROJECT_BINARY_DIR}/toolkit_includes.stamp
    -P ${PROJECT_SOURCE_DIR}/cmake/CheckToolkitIncludes.cmake
  DEPENDS ${toolkit_free_files}
    ${PROJECT_SOURCE_DIR}/cmake/CheckToolkitIncludes.cmake
  COMMENT "Checking that the session, the presenter and the plot model include no Qt"
  VERBATIM)
add_custom_target(toolkit_free_boundary ALL
  DEPENDS ${PROJECT_BINARY_DIR}/toolkit_includes.stamp)
