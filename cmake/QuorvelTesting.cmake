# quorvel_add_gtest(NAME SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable, registered with CTest test by test.
#
# Tests that run on a real clock (the virtual device paced in real time,
# jackd, PipeWire, ALSA through the jack plug-in) hold one lock, so they
# never run beside each other: a missed deadline there is an xrun that
# would fail them, and a machine full of parallel tests misses deadlines.
# Tests registered with add_test name the lock themselves.
include(GoogleTest)
set(QUORVEL_PACED_LABELS e2e jack alsa pipewire probe)

function(quorvel_paced_lock out labels)
  set(lock "")
  foreach(label IN LISTS labels)
    if(label IN_LIST QUORVEL_PACED_LABELS)
      set(lock RESOURCE_LOCK paced_audio)
    endif()
  endforeach()
  set(${out} ${lock} PARENT_SCOPE)
endfunction()

function(quorvel_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  quorvel_paced_lock(lock "${T_LABELS}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" ${lock})
endfunction()
