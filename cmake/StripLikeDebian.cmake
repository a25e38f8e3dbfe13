# CPack pre-build script: strips the staged programs and the probe's plot
# module as Debian's dh_strip does, debug symbols and the compilers'
# .comment and .note sections too.
file(GLOB_RECURSE programs LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
file(GLOB_RECURSE modules LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/*/quorvel/*.so"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/quorvel/*.so")
foreach(program IN LISTS programs modules)
  execute_process(
    COMMAND ${CPACK_QUORVEL_STRIP} --remove-section=.comment
            --remove-section=.note --strip-unneeded ${program}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not strip ${program}")
  endif()
endforeach()
