# The jackd launcher and test clients, for the JACK tests and for the
# benchmarks on a real server, which are built also when the tests are not.
if(NOT TARGET quorvel_jack_test_support)
  include(${PROJECT_SOURCE_DIR}/tests/support/environment/ProcessEnvironment.cmake)
  add_library(quorvel_jack_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/JackLoopClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JackServerProcess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JackTestClients.cpp
  )
  target_include_directories(quorvel_jack_test_support PUBLIC
    ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(quorvel_jack_test_support PUBLIC PkgConfig::JACK
    bassasio_driver_api quorvel_test_environment)
endif()
