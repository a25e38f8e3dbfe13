# quorvel_quoted_includes(SOURCE OUT)
#   The headers SOURCE includes by "name" (system and library headers, by
#   <name>, are left out), for the include checks.
function(quorvel_quoted_includes source out)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(headers "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1"
           header "${line}")
    list(APPEND headers ${header})
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()
