# One case of the unity batches' name check (run with cmake -P): two test
# sources that would share a translation unit, configured in a tiny project
# that calls the check of cmake/VexoTargets.cmake. Variables: CASE,
# VEXO_CMAKE_DIR, WORK_DIR, GENERATOR (the calling build's: a machine may
# have no other build program).
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
set(src ${WORK_DIR}/src)
# Parts every case shares: what test sources hold besides their helpers.
set(common "#include <gtest/gtest.h>\n\nnamespace {\nclass Fixture;\nvoid declaredOnly(int);\n}\n\nTEST(Demo, Runs) {\n  EXPECT_TRUE(true);\n}\n")

set(expect "")
if(CASE STREQUAL "distinct_names_pass")
  set(a "${common}namespace {\nint helperA(int v) {\n  return v;\n}\nvoid PrintTo(const A& a, std::ostream* os) {}\n}\nvoid Widget::update(int) {}\n")
  set(b "${common}namespace {\nint helperB(int v) {\n  return v;\n}\nvoid PrintTo(const B& b, std::ostream* os) {}\n}\nvoid Widget::render() {}\n")
elseif(CASE STREQUAL "same_helper")
  set(a "${common}namespace {\nstd::string frameOf(int v) {\n  return {};\n}\n}\n")
  set(b "${common}namespace {\nstd::string frameOf(int v) {\n  return {};\n}\n}\n")
  set(expect "function frameOf in a\\.cpp and b\\.cpp")
elseif(CASE STREQUAL "overload_would_win_silently")
  set(a "${common}static int scale(int v) {\n  return v * 2;\n}\n")
  set(b "${common}static int scale(long v) {\n  return v * 3;\n}\n")
  set(expect "function scale in a\\.cpp and b\\.cpp")
elseif(CASE STREQUAL "same_type_constant_and_macro")
  set(a "${common}#define PORT_BASE 100\nstruct Case {\n  int n;\n};\nconstexpr int kPort = 1;\nconst std::vector<Case> kCases[] = {};\n")
  set(b "${common}#define PORT_BASE 200\nstruct Case final {\n  int n;\n};\nconstexpr int kPort = 2;\nconst std::vector<Case> kCases[] = {};\n")
  set(expect "macro PORT_BASE in a\\.cpp and b\\.cpp.*type Case in a\\.cpp and b\\.cpp.*variable kPort in a\\.cpp and b\\.cpp.*variable kCases in a\\.cpp and b\\.cpp")
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

file(WRITE ${src}/a.cpp "${a}")
file(WRITE ${src}/b.cpp "${b}")
file(WRITE ${src}/CMakeLists.txt
"cmake_minimum_required(VERSION 3.25)
project(UnityCase LANGUAGES NONE)
list(APPEND CMAKE_MODULE_PATH ${VEXO_CMAKE_DIR})
include(VexoTargets)
_vexo_check_unity_names(test_demo \"${src}/a.cpp;${src}/b.cpp\" \"the skip list\")
")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${src} -B ${WORK_DIR}/build -G ${GENERATOR}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out} ${err}")

if(expect STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CASE}: the configure step failed but should pass:\n${err}")
  endif()
else()
  if(result EQUAL 0)
    message(FATAL_ERROR "${CASE}: the configure step passed but should fail with: ${expect}")
  endif()
  if(NOT flat MATCHES "${expect}")
    message(FATAL_ERROR "${CASE}: the configure step failed without the expected message\n  ${expect}\n${err}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
