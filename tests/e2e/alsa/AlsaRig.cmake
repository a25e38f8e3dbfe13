# The ALSA driver on real PCMs: alsa-lib's jack plug-in over a jackd of each
# test's own, with a loop client for a cable. For the ALSA tests and the
# ALSA benchmark, which is built also when the tests are not.
if(NOT TARGET quorvel_alsa_rig)
  add_library(quorvel_alsa_rig STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AlsaRig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoopRecorder.cpp)
  # RecordedEvents.h, header only.
  target_include_directories(quorvel_alsa_rig PUBLIC ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(quorvel_alsa_rig PUBLIC quorvel_jack_test_support
    bassasio_alsa)
endif()
