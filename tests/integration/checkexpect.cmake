# What the tests of the tree checks share: running a check over a scratch
# tree and expecting it to accept or refuse the tree.

# Runs a check's command; sets status and output in the caller's scope.
macro(run_tree_check)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE check_stdout ERROR_VARIABLE check_stderr)
  set(output "${check_stdout}${check_stderr}")
endmacro()

# Expects the last check to have refused the tree with that message.
function(expect_refusal case_name expected)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${case_name}: the check ended with ${status}:\n${output}")
  endif()
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${case_name}: no \"${expected}\" in:\n${output}")
  endif()
endfunction()

function(expect_acceptance case_name)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${case_name}: the tree was refused:\n${output}")
  endif()
endfunction()
