# README's layout table against the MAY_LINK declarations (run with cmake -P).
# Variables: README (the file), DECLARED (vexo_may_link.txt of the build).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layout_table.cmake)

file(READ ${README} readme)
file(READ ${DECLARED} declared)
vexo_compare_layout_table("${readme}" "${declared}" problems)
if(problems)
  list(JOIN problems "\n  " text)
  string(REPLACE "${_RS}" ";" text "${text}")
  string(REPLACE "${_FS}" "[" text "${text}")
  string(REPLACE "${_GS}" "]" text "${text}")
  message(FATAL_ERROR "README's layout table and the MAY_LINK lists differ "
                      "(make the table say what the CMakeLists.txt files declare):\n  ${text}")
endif()
