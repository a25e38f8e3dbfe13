# GoogleTest and GoogleMock built for the target from the sources Debian's
# googletest package ships; its own GTest:: targets stand where find_package
# would give them.
set(QUORVEL_GTEST_SOURCES /usr/src/googletest CACHE PATH
  "GoogleTest's sources (Debian: googletest)")
if(NOT EXISTS ${QUORVEL_GTEST_SOURCES}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${QUORVEL_GTEST_SOURCES}")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUORVEL_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest
  EXCLUDE_FROM_ALL SYSTEM)
