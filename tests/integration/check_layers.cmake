# Builds a scratch tree of three libraries in the editor's layout (foundation
# < core < items) and checks that scripts/check-layers accepts it as it is and
# refuses, naming file and line, an upward include, an upward call, an upward
# link edge and the link-loop property planted in it; without a build it
# still checks includes and link edges.
#   cmake -DROOT=<source root> -DWORK=<scratch folder> -DNM=<nm> -P check_layers.cmake

set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${tree})

file(WRITE ${tree}/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\nproject(scratch CXX)\n"
     "set(CMAKE_EXPORT_COMPILE_COMMANDS ON)\n"
     "include(${ROOT}/cmake/Targets.cmake)\n"
     "add_subdirectory(foundation)\nadd_subdirectory(cellwright/core)\nadd_subdirectory(cellwright/items)\n")

file(WRITE ${tree}/foundation/CMakeLists.txt "cw_subsystem_library(NAME foundation)\n")
file(WRITE ${tree}/foundation/counter.h "#pragma once\nint CountFoundation();\n")
file(WRITE ${tree}/foundation/counter.cpp
     "#include \"foundation/counter.h\"\nint CountFoundation() { return 1; }\n")

# Core calls down, into the C++ library, and through a weak symbol that no
# library of the tree defines (it lies outside the tree).
set(core_lists "cw_subsystem_library(NAME core DEPS foundation)\n")
file(WRITE ${tree}/cellwright/core/CMakeLists.txt "${core_lists}")
set(chamber_header "#pragma once\nint CountChamber();\n")
file(WRITE ${tree}/cellwright/core/chamber.h "${chamber_header}")
file(WRITE ${tree}/cellwright/core/chamber.cpp
     "#include <string>\n#include \"cellwright/core/chamber.h\"\n#include \"foundation/counter.h\"\n"
     "__attribute__((weak)) int CountOutside();\n"
     "int CountChamber() { return CountFoundation() + int(std::to_string(CountOutside ? CountOutside() : 0).size()); }\n")
# Test helpers of a library may use anything.
file(WRITE ${tree}/cellwright/core/tests/chamberhelper.h "#pragma once\n#include \"cellwright/items/item.h\"\n")

file(WRITE ${tree}/cellwright/items/CMakeLists.txt "cw_subsystem_library(NAME items DEPS core foundation)\n")
file(WRITE ${tree}/cellwright/items/item.h "#pragma once\nint CountItems();\n")
file(WRITE ${tree}/cellwright/items/item.cpp
     "#include \"cellwright/items/item.h\"\n#include \"cellwright/core/chamber.h\"\n"
     "int CountItems() { return CountChamber() + 1; }\n")

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed:\n${out}${err}")
  endif()
endfunction()

# The build re-reads the source folders by itself when files come or go.
function(build_tree)
  run_checked(${CMAKE_COMMAND} --build ${tree}/build)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/checkexpect.cmake)

macro(check_tree)
  run_tree_check(${ROOT}/scripts/check-layers --root ${tree} --nm ${NM} ${tree}/build)
endmacro()

run_checked(${CMAKE_COMMAND} -S ${tree} -B ${tree}/build -G Ninja -DCMAKE_BUILD_TYPE=Debug)
build_tree()
check_tree()
expect_acceptance("the clean tree")

# Core's header reaches up into the item library, core links it, and the
# libraries are told they form a loop.
file(APPEND ${tree}/cellwright/core/chamber.h "#include \"cellwright/items/item.h\"\n")
string(CONCAT loop_property "LINK_INTERFACE" "_MULTIPLICITY")
file(WRITE ${tree}/cellwright/core/CMakeLists.txt
     "cw_subsystem_library(NAME core\n  DEPS foundation items)\n"
     "set_target_properties(core PROPERTIES ${loop_property} 3)\n")
check_tree()
expect_refusal("upward include"
               "cellwright/core/chamber.h:3: core includes cellwright/items/item.h of items, which is above core")
expect_refusal("upward link edge" "cellwright/core/CMakeLists.txt:2: core links items, which is above core")
expect_refusal("link loop" "cellwright/core/CMakeLists.txt:3: ${loop_property}")
file(WRITE ${tree}/cellwright/core/chamber.h "${chamber_header}")
file(WRITE ${tree}/cellwright/core/CMakeLists.txt "${core_lists}")

# Core calls the item library through a declaration of its own, no include.
file(WRITE ${tree}/cellwright/core/upward.cpp
     "int CountItems();\nint CountEverything()\n{\n    return CountItems() + 1;\n}\n")
build_tree()
check_tree()
expect_refusal("upward call"
               "cellwright/core/upward.cpp:4: core uses CountItems(), defined in items, which is above core")

# Without a build the symbol check is skipped with a word, and the include
# and CMake checks decide: the upward call goes unseen, an upward include not.
file(REMOVE ${tree}/cellwright/core/upward.cpp)
run_tree_check(${ROOT}/scripts/check-layers --root ${tree} --nm ${NM} ${tree}/no-build)
expect_acceptance("the clean tree without a build")
string(FIND "${output}" "the symbol check needs a build" at)
if(at EQUAL -1)
  message(FATAL_ERROR "without a build: no word of the skipped symbol check in:\n${output}")
endif()
file(APPEND ${tree}/cellwright/core/chamber.h "#include \"cellwright/items/item.h\"\n")
run_tree_check(${ROOT}/scripts/check-layers --root ${tree} --nm ${NM} ${tree}/no-build)
expect_refusal("upward include without a build"
               "cellwright/core/chamber.h:3: core includes cellwright/items/item.h of items, which is above core")

# The tests of a library link only it, those below and test support that
# links nothing above it: core's tests on support that links core pass, on
# support that reaches the item library they are refused.
file(WRITE ${tree}/cellwright/core/chamber.h "${chamber_header}")
file(WRITE ${tree}/cellwright/core/CMakeLists.txt "${core_lists}cw_add_tests(LABEL core DEPS core worldsupport)\n")
file(WRITE ${tree}/tests/CMakeLists.txt
     "add_library(worldsupport STATIC world.cpp)\ntarget_link_libraries(worldsupport PUBLIC core)\n")
run_tree_check(${ROOT}/scripts/check-layers --root ${tree} --nm ${NM} ${tree}/no-build)
expect_acceptance("tests on support that links their own library")
file(WRITE ${tree}/tests/CMakeLists.txt
     "add_library(worldsupport STATIC world.cpp)\ntarget_link_libraries(worldsupport PUBLIC items)\n")
run_tree_check(${ROOT}/scripts/check-layers --root ${tree} --nm ${NM} ${tree}/no-build)
expect_refusal("tests linking above"
               "cellwright/core/CMakeLists.txt:2: the tests of core link items (through worldsupport), which is above core")
