# quorvel_add_gtest(NAME SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable, registered with CTest test by test.
#
# quorvel_add_qtest(NAME SOURCE [TEST name] [LIBS ...] [LABELS ...]
#                   [ENVIRONMENT ...] [TIMEOUT seconds])
# One Qt Test executable over the window harness, on the offscreen
# platform, registered as one test (TEST, else gui.NAME; LABELS, else gui;
# ENVIRONMENT, else the C.UTF-8 locale).
#
# quorvel_add_test(NAME COMMAND exe args... [LABELS ...] [ENVIRONMENT ...]
#                  [TIMEOUT seconds])
# Any other program registered as one test; every test not discovered
# from a GoogleTest executable is registered through it.
#
# Tests that run on a real clock (the virtual device paced in real time,
# jackd, PipeWire, ALSA through the jack plug-in) hold one lock, so they
# never run beside each other: a missed deadline there is an xrun that
# would fail them, and a machine full of parallel tests misses deadlines.
# Both helpers take it by the labels.
include_guard(GLOBAL)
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

function(quorvel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "COMMAND;LABELS;ENVIRONMENT;PROPERTIES"
                        ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  quorvel_paced_lock(lock "${T_LABELS}")
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ${lock}
                       ${T_PROPERTIES})
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_ENVIRONMENT)
    # A list of its own: one argument, or its entries would read as
    # property names.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()

# A Windows build runs each test program whole under wine64, in a fresh
# prefix of its own copied from one booted once (scripts/wine-run.sh), and
# wants GoogleTest's own "[  PASSED  ]" line besides the exit status.
if(WIN32)
  set(QUORVEL_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
  set(QUORVEL_WINE_TEMPLATE ${CMAKE_BINARY_DIR}/wine-template)
  quorvel_add_test(wine_prefix_template LABELS windows TIMEOUT 120
    PROPERTIES FIXTURES_SETUP wine_prefix
    COMMAND ${QUORVEL_WINE_RUN} --make-template ${QUORVEL_WINE_TEMPLATE})
endif()

# quorvel_wine_test(NAME MARKER [XVFB] [MARKERS text...] [STATUS n] [RUNS n]
#                   [REGISTER dll...] [ENV NAME=VALUE...] [LABELS ...]
#                   COMMAND exe args...)
# MARKERS: more text every run must print; STATUS: the exit status it must
# give (0); RUNS: how many runs in a row must (1); XVFB: on a private
# virtual X server, for programs that make windows.
function(quorvel_wine_test name marker)
  cmake_parse_arguments(T "XVFB" "STATUS;RUNS" "REGISTER;ENV;LABELS;COMMAND;MARKERS" ${ARGN})
  set(registers "")
  if(T_XVFB)
    list(APPEND registers --xvfb)
  endif()
  foreach(more IN LISTS T_MARKERS)
    list(APPEND registers --marker ${more})
  endforeach()
  if(T_STATUS)
    list(APPEND registers --status ${T_STATUS})
  endif()
  if(T_RUNS)
    list(APPEND registers --runs ${T_RUNS})
  endif()
  foreach(dll IN LISTS T_REGISTER)
    list(APPEND registers --register ${dll})
  endforeach()
  foreach(variable IN LISTS T_ENV)
    list(APPEND registers --env ${variable})
  endforeach()
  quorvel_add_test(${name} LABELS windows ${T_LABELS} TIMEOUT 300
    PROPERTIES FIXTURES_REQUIRED wine_prefix
    COMMAND ${QUORVEL_WINE_RUN} --template ${QUORVEL_WINE_TEMPLATE}
            --marker ${marker} ${registers} -- ${T_COMMAND})
endfunction()

function(quorvel_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} quorvel_test_doubles GTest::gtest GTest::gtest_main GTest::gmock)
  if(WIN32)
    quorvel_wine_test(${name} "[  PASSED  ]" LABELS ${T_LABELS}
      COMMAND $<TARGET_FILE:${name}>)
    return()
  endif()
  quorvel_paced_lock(lock "${T_LABELS}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" ${lock})
endfunction()

function(quorvel_add_qtest name source)
  cmake_parse_arguments(T "" "TEST;TIMEOUT" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_TEST)
    set(T_TEST gui.${name})
  endif()
  if(NOT T_LABELS)
    set(T_LABELS gui)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_ENVIRONMENT)
    set(T_ENVIRONMENT LANG=C.UTF-8 LC_ALL=C.UTF-8)
  endif()
  if(NOT TARGET ${name})
    add_executable(${name} ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE quorvel_gui_harness ${T_LIBS})
  endif()
  if(QUORVEL_SANITIZE MATCHES "thread")
    list(APPEND T_ENVIRONMENT
      TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/gui/qt-tsan.supp)
  endif()
  quorvel_add_test(${T_TEST} COMMAND ${name} LABELS ${T_LABELS}
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT QT_QPA_PLATFORM=offscreen ${T_ENVIRONMENT})
endfunction()
