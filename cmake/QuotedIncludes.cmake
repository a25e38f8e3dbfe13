# quorvel_include_faults(JUDGE OUT SOURCES...)
#   For the include checks: every header the SOURCES include by "name"
#   (system and library headers, by <name>, are left out) that the
#   function JUDGE(source header result) finds out of bounds, one
#   "\n  source: \"header\"" line each, appended to OUT.
function(quorvel_include_faults judge out)
  set(faults "${${out}}")
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1"
             header "${line}")
      cmake_language(CALL ${judge} ${source} ${header} outside)
      if(outside)
        string(APPEND faults "\n  ${source}: \"${header}\"")
      endif()
    endforeach()
  endforeach()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()
