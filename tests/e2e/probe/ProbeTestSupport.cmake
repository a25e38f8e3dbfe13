# The probe run as a process, for its tests and for the probe's speed
# benchmark, which is built also when the tests are not.
if(NOT TARGET quorvel_probe_test_support)
  add_library(quorvel_probe_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ProbeProcess.cpp)
  target_include_directories(quorvel_probe_test_support PUBLIC
    ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(quorvel_probe_test_support PRIVATE
    QUORVEL_PROBE_PATH="$<TARGET_FILE:quorvel-probe>")
  target_link_libraries(quorvel_probe_test_support PUBLIC Qt6::Core)
  add_dependencies(quorvel_probe_test_support quorvel-probe)
endif()
