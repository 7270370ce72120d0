# One way to create every target of the project: C++20, warnings, hidden
# visibility for shared libraries, an alias target, and the project's test,
# benchmark and fuzz conventions.
include_guard(GLOBAL)
include(CMakeParseArguments)

option(VEXO_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)

set(VEXO_WARNING_FLAGS -Wall -Wextra -Wno-psabi)
if(VEXO_WARNINGS_AS_ERRORS)
  list(APPEND VEXO_WARNING_FLAGS -Werror)
endif()

if(VEXO_SANITIZERS)
  list(JOIN VEXO_SANITIZERS "," _vexo_san)
  add_compile_options(-fsanitize=${_vexo_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_vexo_san})
endif()

# Fuzz builds instrument every library for coverage, so that libFuzzer sees
# the code under test and not only the fuzz targets' own sources.
if(VEXO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(VEXO_TEST_TMP ${CMAKE_BINARY_DIR}/test-tmp)
file(MAKE_DIRECTORY ${VEXO_TEST_TMP})

function(_vexo_common_target_settings target)
  target_compile_options(${target} PRIVATE ${VEXO_WARNING_FLAGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# vexo_add_library(<name> [SHARED|STATIC] [TOOLKIT_NEUTRAL]
#                  SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Creates vexo_<name> with alias vexo::<name>; its include/ folder is public.
# TOOLKIT_NEUTRAL libraries must never reach a window toolkit (checked at the
# end of configuration by vexo_check_layering).
function(vexo_add_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC;TOOLKIT_NEUTRAL" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  set(target vexo_${name})
  add_library(${target} ${kind} ${ARG_SOURCES})
  add_library(vexo::${name} ALIAS ${target})
  _vexo_common_target_settings(${target})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_SHARED)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  if(ARG_TOOLKIT_NEUTRAL)
    set_property(GLOBAL APPEND PROPERTY VEXO_TOOLKIT_NEUTRAL_TARGETS ${target})
  endif()
endfunction()

# vexo_add_executable(<name> SOURCES ... [DEPS ...]): a program of the system.
function(vexo_add_executable name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _vexo_common_target_settings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# add_project_test(NAME <name> SOURCES ... [DEPS ...] [WITH_SIM] [WITH_XVFB]
#                  [WITH_UMOCKDEV] [ENVIRONMENT K=V ...] [TIMEOUT seconds])
# One GoogleTest executable per library; its tests carry the label <name>
# (ctest -L <name>). Every test case runs in its own process (CTest +
# gtest_discover_tests) with a fresh data folder created by the shared test
# main (tests/support).
function(add_project_test)
  cmake_parse_arguments(ARG "WITH_SIM;WITH_XVFB;WITH_UMOCKDEV" "NAME;TIMEOUT" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if(NOT VEXO_BUILD_TESTS)
    return()
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(WARNING "add_project_test(${ARG_NAME}): ignored arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(target test_${ARG_NAME})
  add_executable(${target} ${ARG_SOURCES})
  _vexo_common_target_settings(${target})
  target_link_libraries(${target} PRIVATE vexo::test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(env "TMPDIR=${VEXO_TEST_TMP}" "VEXO_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/bin" ${ARG_ENVIRONMENT})
  set(timeout 120)
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  if(ARG_WITH_UMOCKDEV)
    # libusb must see the emulated devices: run under umockdev's preload.
    find_program(UMOCKDEV_WRAPPER umockdev-wrapper REQUIRED)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${UMOCKDEV_WRAPPER})
    target_link_libraries(${target} PRIVATE PkgConfig::UMOCKDEV PkgConfig::LIBUSB)
  endif()
  if(ARG_WITH_XVFB)
    find_program(XVFB_RUN xvfb-run REQUIRED)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${XVFB_RUN};-a")
    list(APPEND env "GDK_BACKEND=x11" "NO_AT_BRIDGE=1")
  endif()
  if(ARG_WITH_SIM)
    add_dependencies(${target} vexo_service_sim)
  endif()
  # The environment is compiled into the test program (the shared test main
  # applies it at start without overriding the caller's values): list-valued
  # test properties do not survive test discovery.
  set(env_source "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cpp")
  set(env_lines "")
  foreach(item IN LISTS env)
    string(REPLACE "\\" "\\\\" item "${item}")
    string(REPLACE "\"" "\\\"" item "${item}")
    string(APPEND env_lines "    \"${item}\",\n")
  endforeach()
  file(GENERATE OUTPUT ${env_source} CONTENT
"// Generated by add_project_test.
extern const char* const vexoTestEnvironment[];
const char* const vexoTestEnvironment[] = {
${env_lines}    nullptr,
};
")
  target_sources(${target} PRIVATE ${env_source})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${ARG_NAME} TIMEOUT ${timeout})
endfunction()

# vexo_add_benchmark(NAME <name> SOURCES ... [DEPS ...]): a Google Benchmark
# program, built with everything else but never run as a test.
function(vexo_add_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT VEXO_BUILD_BENCHMARKS)
    return()
  endif()
  set(target bench_${ARG_NAME})
  add_executable(${target} ${ARG_SOURCES})
  _vexo_common_target_settings(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# vexo_add_fuzzer(NAME <name> SOURCES ... [DEPS ...])
# Sources define LLVMFuzzerTestOneInput. With VEXO_FUZZ (clang) the target is
# a libFuzzer program; otherwise it links a small replay main and its seed
# corpus (fuzz/corpus/<name>) runs as a regression test.
function(vexo_add_fuzzer)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  set(target fuzz_${ARG_NAME})
  add_executable(${target} ${ARG_SOURCES})
  _vexo_common_target_settings(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(VEXO_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${target} PRIVATE vexo_fuzz_replay_main)
    set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${ARG_NAME})
    if(VEXO_BUILD_TESTS AND EXISTS ${corpus})
      add_test(NAME fuzz_replay.${ARG_NAME} COMMAND ${target} ${corpus})
      set_tests_properties(fuzz_replay.${ARG_NAME} PROPERTIES
        LABELS "fuzz_replay" ENVIRONMENT "TMPDIR=${VEXO_TEST_TMP}")
    endif()
  endif()
endfunction()

# vexo_add_subfolders([EXCEPT name...]): adds every subfolder of the current
# folder that has a CMakeLists.txt, in name order (one folder per library).
function(vexo_add_subfolders)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT dirs)
  foreach(dir IN LISTS dirs)
    if(NOT dir IN_LIST ARG_EXCEPT AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Toolkit-neutral libraries must not link a window toolkit, directly or
# through another library.
function(_vexo_collect_links target out)
  set(seen ${${out}})
  if(NOT TARGET ${target})
    list(APPEND seen ${target})
    set(${out} ${seen} PARENT_SCOPE)
    return()
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  if(${target} IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  get_target_property(type ${target} TYPE)
  set(links "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(l ${target} LINK_LIBRARIES)
    if(l)
      list(APPEND links ${l})
    endif()
  endif()
  get_target_property(il ${target} INTERFACE_LINK_LIBRARIES)
  if(il)
    list(APPEND links ${il})
  endif()
  foreach(dep IN LISTS links)
    if(dep MATCHES "^\\$<")
      continue()
    endif()
    _vexo_collect_links(${dep} seen)
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(vexo_check_layering)
  get_property(neutral GLOBAL PROPERTY VEXO_TOOLKIT_NEUTRAL_TARGETS)
  foreach(t IN LISTS neutral)
    set(all "")
    _vexo_collect_links(${t} all)
    foreach(dep IN LISTS all)
      if(dep MATCHES "wx|vexo_slint|slint_standin|gtk")
        message(FATAL_ERROR "${t} is toolkit-neutral but links ${dep}")
      endif()
    endforeach()
  endforeach()
endfunction()
