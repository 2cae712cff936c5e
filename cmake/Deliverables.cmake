# The plug-in: the objects of every subsystem library in one shared object
# with hidden symbols and the explicit export list.
get_property(cw_dll_libraries GLOBAL PROPERTY CW_DLL_LIBRARIES)
add_library(cellwright_dll SHARED ${CW_ROOT}/cmake/empty.cpp $<TARGET_OBJECTS:foundation_memoverride>)
cw_apply_common(cellwright_dll)
cw_hide_symbols(cellwright_dll)
set_target_properties(cellwright_dll PROPERTIES PREFIX "" OUTPUT_NAME cellwright_dll
                      LINK_DEPENDS ${CW_ROOT}/cmake/cellwright_dll.map)
# Every object of every subsystem goes in, referenced or not; linking the
# libraries as well brings their own link dependencies (system libraries).
foreach(library ${cw_dll_libraries})
  target_sources(cellwright_dll PRIVATE $<TARGET_OBJECTS:${library}>)
  target_link_libraries(cellwright_dll PRIVATE ${library})
endforeach()
target_link_libraries(cellwright_dll PRIVATE keelbase keelstd)
target_link_options(cellwright_dll PRIVATE -Wl,--version-script=${CW_ROOT}/cmake/cellwright_dll.map)
# Every body the plug-in uses is in it: an unresolved reference fails the link.
target_link_options(cellwright_dll PRIVATE -Wl,--no-undefined)
