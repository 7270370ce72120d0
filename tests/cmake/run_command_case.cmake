# The README's run command on a fresh clone: what it builds must bring every
# library the programs load at start (the window libraries are loaded, not
# linked: a program built alone would show empty windows). Run with
# cmake -P. Variables: RUN_SCRIPT (scripts/run.sh), BUILD_DIR, NINJA,
# LIBRARIES (build-relative paths), PROGRAMS (targets that must bring them
# too).
cmake_minimum_required(VERSION 3.25)
file(READ ${RUN_SCRIPT} script)
if(NOT script MATCHES "scripts/build.sh\" default ([^\n]*)")
  message(FATAL_ERROR "${RUN_SCRIPT} builds nothing with scripts/build.sh")
endif()
separate_arguments(run_targets UNIX_COMMAND "${CMAKE_MATCH_1}")
set(problems "")
foreach(what IN ITEMS "the run command's targets" ${PROGRAMS})
  if(what STREQUAL "the run command's targets")
    set(targets ${run_targets})
  else()
    set(targets ${what})
  endif()
  execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t inputs ${targets}
    OUTPUT_VARIABLE inputs RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "ninja could not list the inputs of ${targets}: ${error}")
  endif()
  string(REPLACE "\n" ";" inputs "${inputs}")
  list(JOIN targets " " named)
  foreach(library IN LISTS LIBRARIES)
    if(NOT library IN_LIST inputs)
      list(APPEND problems "${what} (${named}): ${library} is not built")
    endif()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "A fresh clone's run command would start with empty windows:\n  ${text}")
endif()
