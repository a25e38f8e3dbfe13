# Changing the environment from a test beside other threads reading it; for
# the tests and for the benchmarks that share their servers.
if(NOT TARGET quorvel_test_environment)
  add_library(quorvel_test_environment STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ProcessEnvironment.cpp)
  target_include_directories(quorvel_test_environment PUBLIC
    ${CMAKE_CURRENT_LIST_DIR})
  # Builds without the window have no Qt thread reading the environment.
  if(TARGET Qt6::Core)
    target_compile_definitions(quorvel_test_environment PRIVATE
      QUORVEL_ENVIRONMENT_THROUGH_QT)
    target_link_libraries(quorvel_test_environment PRIVATE Qt6::Core)
  endif()
endif()
