# Configures small scratch trees with the project's target helpers and checks
# that source code the build would leave out stops the configure with its name,
# while folders holding only headers or with their own list pass.
#   cmake -DROOT=<source root> -DWORK=<scratch folder> -P check_build_rules.cmake

function(write_tree name lists_body)
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\nproject(scratch NONE)\n"
       "include(${ROOT}/cmake/Targets.cmake)\n${lists_body}\n")
  set(tree ${tree} PARENT_SCOPE)
endfunction()

# Configures the tree; sets configured (true on success) and output.
function(configure_tree)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${tree}/build
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\n" " " text "${out}${err}")
  string(REGEX REPLACE " +" " " text "${text}")
  if(result EQUAL 0)
    set(configured TRUE PARENT_SCOPE)
  else()
    set(configured FALSE PARENT_SCOPE)
  endif()
  set(output "${text}" PARENT_SCOPE)
endfunction()

function(expect_failure case_name expected)
  configure_tree()
  if(configured)
    message(FATAL_ERROR "${case_name}: the configure passed")
  endif()
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${case_name}: no \"${expected}\" in: ${output}")
  endif()
endfunction()

# A subsystem folder with sources and no list.
write_tree(unlisted "cw_add_subsystem_folders(headers_only listed unlisted)")
file(WRITE ${tree}/headers_only/only.h "#pragma once\n")
file(WRITE ${tree}/listed/CMakeLists.txt "message(STATUS \"listed folder added\")\n")
file(WRITE ${tree}/listed/code.cpp "int listed;\n")
file(WRITE ${tree}/unlisted/deeper/code.cpp "int unlisted;\n")
expect_failure("folder without a list" "unlisted/ has source files but no CMakeLists.txt")

# The same tree without the stray folder configures, and adds the listed one.
file(REMOVE_RECURSE ${tree}/unlisted ${tree}/build)
configure_tree()
if(NOT configured OR NOT output MATCHES "listed folder added")
  message(FATAL_ERROR "headers-only and listed folders: ${output}")
endif()

# A test source the test helper would not build.
write_tree(stray_test "cw_add_tests(LABEL scratch)")
file(WRITE ${tree}/tests/helpers.cpp "int helper;\n")
expect_failure("test file of another name" "tests/helpers.cpp is not built")
