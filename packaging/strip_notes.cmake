# Run by CPack on the staged files before the package is made: removes the
# .comment and .note sections from the programs and the window module, as
# Debian's dh_strip does.
file(GLOB_RECURSE kv_programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*"
     "${CPACK_TEMPORARY_DIRECTORY}/*.so")
foreach(program IN LISTS kv_programs)
  execute_process(COMMAND objcopy --remove-section=.comment --remove-section=.note ${program}
                  RESULT_VARIABLE kv_result)
  if(NOT kv_result EQUAL 0)
    message(FATAL_ERROR "objcopy failed on ${program}")
  endif()
endforeach()
