# Helpers that give every project target the same shape.
#
# A subsystem library is the sources of its folder (globbed, so adding a file
# needs no edit here) and a test executable per *_test.cpp file of its tests/
# folder.

set(CW_ROOT ${CMAKE_SOURCE_DIR})

# Flags for code that ends up inside the plug-in: hidden by default, so that
# only the explicit export list leaves the shared library.
function(cw_apply_common target)
  target_compile_options(${target} PRIVATE ${CW_WARNING_FLAGS})
  target_include_directories(${target} PUBLIC ${CW_ROOT} ${CW_ROOT}/public)
endfunction()

function(cw_hide_symbols target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# cw_subsystem_library(NAME <target> [DEPS <targets>...])
# Builds the .cpp files of the current folder into a static library that the
# plug-in links whole.
function(cw_subsystem_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A folder of headers alone still gets a target to link.
    set(sources ${CW_ROOT}/cmake/empty.cpp)
  endif()
  add_library(${ARG_NAME} STATIC ${sources} ${headers})
  cw_apply_common(${ARG_NAME})
  cw_hide_symbols(${ARG_NAME})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY CW_DLL_LIBRARIES ${ARG_NAME})
endfunction()

# cw_add_subsystem_folders(<folder>...)
# Adds each folder, relative to the current one, that has a CMakeLists.txt. A
# folder with headers only is skipped; one with sources but no list stops the
# configure, so that its code cannot drop out of the build unnoticed.
function(cw_add_subsystem_folders)
  foreach(folder ${ARGN})
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    if(EXISTS ${path}/CMakeLists.txt)
      add_subdirectory(${folder})
      continue()
    endif()
    file(GLOB_RECURSE stray_sources ${path}/*.cpp ${path}/*.c)
    if(stray_sources)
      file(RELATIVE_PATH shown ${CW_ROOT} ${path})
      message(FATAL_ERROR "${shown}/ has source files but no CMakeLists.txt; "
                          "give it one (cw_subsystem_library) so that it is built")
    endif()
  endforeach()
endfunction()

# cw_add_tests(LABEL <label> DEPS <targets>... [SOURCES_DIR <dir>])
# One GoogleTest executable per tests/*_test.cpp file, registered with CTest
# under the given label. Other files there are headers the tests share; a .cpp
# file of another name stops the configure instead of being left out silently.
function(cw_add_tests)
  cmake_parse_arguments(ARG "" "LABEL;SOURCES_DIR" "DEPS" ${ARGN})
  if(NOT ARG_SOURCES_DIR)
    set(ARG_SOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/*_test.cpp)
  file(GLOB all_sources CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/*.cpp)
  list(REMOVE_ITEM all_sources ${test_sources})
  if(all_sources)
    list(GET all_sources 0 stray)
    file(RELATIVE_PATH shown ${CW_ROOT} ${stray})
    message(FATAL_ERROR "${shown} is not built: test programs are the *_test.cpp files")
  endif()
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target ${ARG_LABEL}_${stem})
    add_executable(${target} ${source})
    cw_apply_common(${target})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} cw_test_support cw_test_main)
    target_link_options(${target} PRIVATE ${CW_TEST_LINK_OPTIONS})
    # Fixtures are found from the source root; __FILE__ may be relative when
    # the compiler cache rewrites paths.
    target_compile_definitions(${target} PRIVATE CW_SOURCE_ROOT="${CW_ROOT}")
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 600)
  endforeach()
endfunction()
