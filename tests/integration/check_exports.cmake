# Fails when the plug-in exports a symbol outside its export list, or leaves
# one of the list out; with REFUSE_WEAK set, also when it leaves a weak
# reference unresolved, which the game would find null at run time.
# Arguments: -DNM=<nm> -DLIBRARY=<path to cellwright_dll.so> [-DREFUSE_WEAK=ON]
cmake_minimum_required(VERSION 3.25)

# The lines nm prints for the library's dynamic symbols of one kind.
function(read_dynamic_symbols variable kind)
  execute_process(COMMAND ${NM} -D ${kind} ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot read the symbols of ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  set(${variable} "${lines}" PARENT_SCOPE)
endfunction()

set(allowed g_pCellwright CreateInterface s_pInterfaceRegs jpeg_UtlBuffer_dest)
read_dynamic_symbols(lines --defined-only)
set(unexpected "")
set(exported "")
foreach(line ${lines})
  string(REGEX REPLACE "^.* " "" name "${line}")
  string(REGEX REPLACE "@.*$" "" name "${name}")
  list(APPEND exported ${name})
  if(name AND NOT name IN_LIST allowed)
    list(APPEND unexpected ${name})
  endif()
endforeach()
if(unexpected)
  message(FATAL_ERROR "exported outside the export list: ${unexpected}")
endif()
set(missing ${allowed})
list(REMOVE_ITEM missing ${exported})
if(missing)
  message(FATAL_ERROR "not exported: ${missing}")
endif()

if(REFUSE_WEAK)
  # The C runtime's start-up objects reference these weakly in every shared
  # object; the loader copes with their absence.
  set(runtime_weak __gmon_start__ __cxa_finalize _ITM_registerTMCloneTable _ITM_deregisterTMCloneTable)
  read_dynamic_symbols(undefined --undefined-only)
  set(weak "")
  foreach(line ${undefined})
    if(line MATCHES "^ *[vw] +([^ @]+)" AND NOT CMAKE_MATCH_1 IN_LIST runtime_weak)
      list(APPEND weak ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(weak)
    message(FATAL_ERROR "left unresolved as weak references: ${weak}")
  endif()
endif()
message(STATUS "exports: ${exported}")
