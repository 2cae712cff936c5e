# Runs the launcher program in a fresh game-like folder and checks what it
# prints and the status it ends with.
# Arguments: -DCASE=<case> -DSTUB=<program> -DEMULATOR=<emulator command, may be empty>
#   -DREADELF=<readelf> -DLAUNCHER=<launcher stand-in> -DLAUNCHER_PART=<its companion>
#   -DLAUNCHER_NO_ENTRY=<library without the entry>
#   -DLAUNCHER_UNRESOLVED=<launcher with an unresolved reference> -DWORK_DIR=<scratch folder>
cmake_minimum_required(VERSION 3.25)

set(part_name liblauncherpart.so)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${CASE}: ${text}")
endfunction()

# A fresh folder with an empty bin/ in it.
function(prepare_folder)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR}/bin)
endfunction()

function(install_launcher library)
  file(COPY_FILE ${library} ${WORK_DIR}/bin/launcher.dylib)
endfunction()

# install_part(<folder relative to the work folder>)
function(install_part folder)
  file(COPY_FILE ${LAUNCHER_PART} ${WORK_DIR}/${folder}/${part_name})
endfunction()

# Runs the program in the work folder with the given arguments; sets
# run_status, run_out and run_err in the caller.
function(run_stub)
  execute_process(COMMAND ${EMULATOR} ${STUB} ${ARGN}
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(run_status "${status}" PARENT_SCOPE)
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

function(expect_status expected)
  if(NOT "${run_status}" STREQUAL "${expected}")
    fail("exit status '${run_status}', expected ${expected}\nstdout: ${run_out}\nstderr: ${run_err}")
  endif()
endfunction()

function(expect_stdout expected)
  if(NOT "${run_out}" STREQUAL "${expected}")
    fail("stdout\n---\n${run_out}---\nexpected\n---\n${expected}---\nstderr: ${run_err}")
  endif()
endfunction()

function(expect_stderr expected)
  if(NOT "${run_err}" STREQUAL "${expected}")
    fail("stderr\n---\n${run_err}---\nexpected\n---\n${expected}---")
  endif()
endfunction()

# The loader's reason is its own text; the line around it is fixed.
function(expect_load_failure reason_pattern)
  if(NOT run_err MATCHES "^Failed to load the launcher \\(([^\n]+)\\)\n$")
    fail("stderr is not one load-failure line:\n${run_err}")
  endif()
  if(NOT CMAKE_MATCH_1 MATCHES "${reason_pattern}")
    fail("loader reason '${CMAKE_MATCH_1}' does not match '${reason_pattern}'")
  endif()
endfunction()

# The program reads none of its arguments; they change nothing on failure.
set(failure_arguments -game quindle2 -novid)

# Environment entries the stand-in reads from the envp it is handed.
unset(ENV{LAUNCHER_STANDIN_STATUS})

if(CASE STREQUAL "missing_library")
  prepare_folder()
  run_stub(${failure_arguments})
  expect_load_failure("bin/launcher\\.dylib")
  expect_status(0)
  expect_stdout("")

elseif(CASE STREQUAL "no_entry")
  prepare_folder()
  install_launcher(${LAUNCHER_NO_ENTRY})
  run_stub(${failure_arguments})
  expect_stderr("Failed to load the launcher entry proc\n")
  string(LENGTH "${run_err}" length)
  if(NOT length EQUAL 39)
    fail("the entry-proc line is ${length} bytes")
  endif()
  expect_status(0)
  expect_stdout("")

elseif(CASE STREQUAL "unresolved_symbol")
  # Bound lazily this launcher would run; bound at load it is refused.
  prepare_folder()
  install_launcher(${LAUNCHER_UNRESOLVED})
  run_stub(${failure_arguments})
  expect_load_failure("LauncherStandinNeverDefined")
  expect_status(0)
  expect_stdout("")

elseif(CASE STREQUAL "entry_arguments")
  # The entry gets main's arguments as they are and its result is the status.
  # The companion sits in both run-path folders; ./bin comes first.
  prepare_folder()
  install_launcher(${LAUNCHER})
  install_part(bin)
  install_part(.)
  set(ENV{LAUNCHER_STANDIN_STATUS} 201)
  # Written out here: an empty argument does not survive a pass through a list.
  execute_process(COMMAND ${EMULATOR} ${STUB} -game quindle2 "two words" "" "--flag=a=b" "+map \"x y\""
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE run_status OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err)
  expect_stderr("")
  expect_status(201)
  string(CONCAT expected
         "argc=7\nargv[0]=${STUB}\nargv[1]=-game\nargv[2]=quindle2\nargv[3]=two words\n"
         "argv[4]=\nargv[5]=--flag=a=b\nargv[6]=+map \"x y\"\npart=./bin/${part_name}\n")
  expect_stdout("${expected}")

elseif(CASE STREQUAL "run_path_fallback")
  # Without a copy in ./bin the loader takes the one in the current folder;
  # a status of 0 and the default status pass through as well.
  prepare_folder()
  install_launcher(${LAUNCHER})
  install_part(.)
  run_stub()
  expect_stderr("")
  expect_status(3)
  expect_stdout("argc=1\nargv[0]=${STUB}\npart=./${part_name}\n")
  set(ENV{LAUNCHER_STANDIN_STATUS} 0)
  run_stub()
  expect_status(0)

elseif(CASE STREQUAL "run_path_entries")
  # Exactly two old-style run-path entries, ./bin first.
  execute_process(COMMAND ${READELF} -d ${STUB} RESULT_VARIABLE status OUTPUT_VARIABLE dynamic)
  if(NOT status EQUAL 0)
    fail("cannot read the dynamic section of ${STUB}")
  endif()
  if(NOT dynamic MATCHES "\\(RPATH\\)[^\n]*\\[\\./bin:\\.\\]\n")
    fail("run path is not [./bin:.]:\n${dynamic}")
  endif()
  if(dynamic MATCHES "\\(RUNPATH\\)")
    fail("unexpected RUNPATH entry:\n${dynamic}")
  endif()

else()
  fail("unknown case")
endif()
