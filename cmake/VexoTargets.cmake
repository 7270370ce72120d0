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
  if("thread" IN_LIST VEXO_SANITIZERS)
    # Asio's fenced blocks use std::atomic_thread_fence, which the thread
    # sanitizer does not model; g++ warns about every use in a header we do
    # not own. Its reports on our own code are what the build is for.
    list(APPEND VEXO_WARNING_FLAGS -Wno-tsan)
  endif()
endif()

# The build links close to three hundred programs, plug-ins and libraries;
# with the default linker that is a good part of a clean build on two cores,
# and the last links sit on its critical path. lld links the same objects
# several times faster (Debian's lld, scripts/debian-packages.txt); without
# it the default linker stays.
option(VEXO_FAST_LINKER "Link with lld when the compiler can use it" ON)
# Projects without C++ (the layering checks' small configure cases) have no
# linker to ask.
get_property(vexo_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
if(VEXO_FAST_LINKER AND "CXX" IN_LIST vexo_languages)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VEXO_HAVE_LLD)
  if(VEXO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The HEX loader's table of every pair of digits (65,536 entries) is built
# by the compiler; clang's default budget of evaluation steps is too small.
add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,Clang>:-fconstexpr-steps=16777216>)

# Fuzz builds instrument every library for coverage, so that libFuzzer sees
# the code under test and not only the fuzz targets' own sources.
if(VEXO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Build time of the test command (CI runs it on two cores within a budget):
# test programs compile their sources in merged batches (unity builds), which
# halves their compile time. Precompiled headers on top of the batches cost
# more than they saved, and g++ 12 then reports false -Warray-bounds in
# std::string, so there are none.
option(VEXO_UNITY_TESTS "Compile each test program's sources in merged batches" ON)
set(VEXO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per merged batch of a test program")
# Libraries too: their sources spend most of their compile time in the same
# headers (the toolkit's, the standard library's), so six sources that share
# one parse build in about half the time of six apart, at -O2 as well.
option(VEXO_UNITY_LIBRARIES "Compile each library's sources in merged batches" ON)
set(VEXO_UNITY_LIBRARY_BATCH_SIZE 6 CACHE STRING "Sources per merged batch of a library")
# The test programs' own code (fixtures, expectations, GoogleTest's templates)
# is compiled once per build and run briefly: without optimisation it
# compiles in about 0.6 of the time -O2 takes. The libraries under test, the
# programs, plug-ins and benchmarks keep the build type's optimisation.
# Unoptimised, g++ runs fewer of its flow-based warnings (the front end's are
# the same at every level), so -Werror meets nothing new; the sanitizer
# presets already build and run every test unoptimised.
set(VEXO_TEST_OPTIMIZATION -O0 CACHE STRING "Optimisation of test programs' own sources in optimised builds")

set(VEXO_TEST_TMP ${CMAKE_BINARY_DIR}/test-tmp)
file(MAKE_DIRECTORY ${VEXO_TEST_TMP})

function(_vexo_common_target_settings target)
  target_compile_options(${target} PRIVATE ${VEXO_WARNING_FLAGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# vexo_add_library(<name> [SHARED|STATIC] [TOOLKIT_NEUTRAL] [API]
#                  MAY_LINK [<library>...]
#                  SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Creates vexo_<name> with alias vexo::<name>; its include/ folder is public.
#
# MAY_LINK is the library's declared place in the dependency direction: the
# names (without vexo_) of our libraries it may link, as its charter says.
# Every library declares it (an empty list is "none"). A link to one of our
# libraries outside the list, made here or later by target_link_libraries,
# fails the configure step (vexo_check_layering); so does a cycle among the
# declarations. Names of libraries that are not built in this tree (another
# part adds them, or an option leaves them out) may be listed.
#
# TOOLKIT_NEUTRAL libraries must never reach a window toolkit, directly or
# through another library (also checked by vexo_check_layering).
#
# API also creates vexo_<name>_api (alias vexo::<name>_api): an interface
# target with the library's include folder and public dependencies alone, for
# libraries that use the library's interfaces on objects handed to them and
# never link its code. It counts as the library <name> in the checks.
function(vexo_add_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC;TOOLKIT_NEUTRAL;API" "" "MAY_LINK;SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  set(target vexo_${name})
  if(NOT DEFINED ARG_MAY_LINK AND NOT "MAY_LINK" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "vexo_add_library(${name}) in ${CMAKE_CURRENT_SOURCE_DIR}: declare the libraries "
                        "${target} may link with MAY_LINK (MAY_LINK alone: none of ours)")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vexo_add_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  add_library(${target} ${kind} ${ARG_SOURCES})
  add_library(vexo::${name} ALIAS ${target})
  _vexo_common_target_settings(${target})
  if(VEXO_UNITY_LIBRARIES)
    _vexo_unity_batches(${target} "${ARG_SOURCES}" ${PROJECT_SOURCE_DIR} "${VEXO_UNITY_LIBRARY_SKIP}"
                        "VEXO_UNITY_LIBRARY_SKIP (CMakeLists.txt)" ${VEXO_UNITY_LIBRARY_BATCH_SIZE})
  endif()
  set(public_deps ${ARG_PUBLIC_DEPS})
  if(ARG_API)
    set(api vexo_${name}_api)
    add_library(${api} INTERFACE)
    add_library(vexo::${name}_api ALIAS ${api})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
      target_include_directories(${api} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    endif()
    target_link_libraries(${api} INTERFACE ${ARG_PUBLIC_DEPS})
    _vexo_register_library(${api} ${name} "${ARG_MAY_LINK}")
    set(public_deps ${api})
  elseif(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${public_deps} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_SHARED)
    # The shared libraries lie together in lib/ and find each other there,
    # wherever that folder is copied: no path into the build tree.
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
      BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN")
  endif()
  _vexo_register_library(${target} ${name} "${ARG_MAY_LINK}")
  if(ARG_TOOLKIT_NEUTRAL)
    set_property(GLOBAL APPEND PROPERTY VEXO_TOOLKIT_NEUTRAL_TARGETS ${target})
  endif()
endfunction()

# Marks `target` as (a face of) our library `name` that may link `allowed`,
# and holds the folder to the rule: one folder = one library = one include
# prefix (include/<name>/ and nothing else in include/).
function(_vexo_register_library target name allowed)
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${folder})
  get_property(holder GLOBAL PROPERTY VEXO_LIBRARY_IN_${folder})
  if(holder AND NOT holder STREQUAL name)
    message(FATAL_ERROR "Layering: ${shown} already holds the library ${holder}; ${name} needs a folder of its own")
  endif()
  set_property(GLOBAL PROPERTY VEXO_LIBRARY_IN_${folder} ${name})
  if(EXISTS ${folder}/include)
    file(GLOB prefixes RELATIVE ${folder}/include ${folder}/include/*)
    if(NOT prefixes STREQUAL name OR NOT IS_DIRECTORY ${folder}/include/${name})
      message(FATAL_ERROR "Layering: the include folder of ${name} (${shown}/include) must hold exactly one "
                          "folder, ${name}/, so that its headers read <${name}/...>; it holds: ${prefixes}")
    endif()
  endif()
  get_property(count GLOBAL PROPERTY VEXO_LIBRARY_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY VEXO_LIBRARY_COUNT ${count})
  set_target_properties(${target} PROPERTIES VEXO_LIBRARY ${name} VEXO_MAY_LINK "${allowed}" VEXO_FOLDER ${folder}
                                             VEXO_ORDER ${count})
  set_property(GLOBAL APPEND PROPERTY VEXO_LIBRARY_TARGETS ${target})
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
  # Programs in bin/ find the shared libraries in lib/ beside that folder,
  # wherever both are copied: no path into the build tree.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN/../lib")
endfunction()

# add_project_test(NAME <name> SOURCES ... [DEPS ...] [WITH_SIM] [WITH_XVFB]
#                  [WINDOW_MANAGERS none|openbox ...]
#                  [WITH_JACK] [WITH_UMOCKDEV] [ENVIRONMENT K=V ...]
#                  [TIMEOUT seconds])
# One GoogleTest executable per library; its tests carry the label <name>
# (ctest -L <name>). Every test case runs in its own process (CTest +
# gtest_discover_tests) with a fresh data folder created by the shared test
# main (tests/support). WITH_XVFB and WITH_JACK give each test process its own
# X server and its own JACK server (dummy driver) through wrapper scripts.
# WINDOW_MANAGERS (with WITH_XVFB) runs every test once per entry: "none" on
# the bare server (the default), "openbox" with that window manager started
# on the test's server (tests named "openbox.<test>": ctest -R '^openbox\.').
function(add_project_test)
  cmake_parse_arguments(ARG "WITH_SIM;WITH_XVFB;WITH_JACK;WITH_UMOCKDEV" "NAME;TIMEOUT"
                        "SOURCES;DEPS;ENVIRONMENT;WINDOW_MANAGERS" ${ARGN})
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
  set(wrappers "")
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
    # Programs a window test starts inherit the leak check's list of system
    # libraries whose caches live until exit.
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.txt")
    # Each test process gets its own X server (tests/support/with_xvfb.sh).
    find_program(XVFB_PROGRAM Xvfb REQUIRED)
    list(APPEND wrappers "${PROJECT_SOURCE_DIR}/tests/support/with_xvfb.sh")
    list(APPEND env "GDK_BACKEND=x11" "NO_AT_BRIDGE=1")
  endif()
  set(extra_properties "")
  if(ARG_WITH_JACK)
    # Each test process gets its own JACK server (tests/support/with_jack.sh).
    # JACK's shared-memory registry is one per machine and holds only a few
    # servers and their clients: the JACK tests of a run take turns.
    find_program(JACKD_PROGRAM jackd REQUIRED)
    list(APPEND wrappers "${PROJECT_SOURCE_DIR}/tests/support/with_jack.sh")
    list(APPEND extra_properties RESOURCE_LOCK jack_server)
  endif()
  if(wrappers)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${wrappers}")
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
  if(VEXO_UNITY_TESTS)
    _vexo_unity_batches(${target} "${ARG_SOURCES}" ${PROJECT_SOURCE_DIR}/tests "${VEXO_UNITY_SKIP}"
                        "VEXO_UNITY_SKIP (tests/CMakeLists.txt)" ${VEXO_UNITY_BATCH_SIZE})
  endif()
  # Listing the tests starts the program (and, with WITH_XVFB, an X server
  # that may take up to 30 s): the 5 s default is too short on a loaded
  # machine or in a sanitizer build.
  set(window_managers none)
  if(ARG_WINDOW_MANAGERS)
    set(window_managers ${ARG_WINDOW_MANAGERS})
    if(NOT ARG_WITH_XVFB)
      message(FATAL_ERROR "add_project_test(${ARG_NAME}): WINDOW_MANAGERS needs WITH_XVFB")
    endif()
  endif()
  foreach(wm IN LISTS window_managers)
    if(wm STREQUAL "none")
      gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        NO_PRETTY_VALUES
        PROPERTIES LABELS ${ARG_NAME} TIMEOUT ${timeout} ${extra_properties})
    elseif(wm STREQUAL "openbox")
      find_program(OPENBOX_PROGRAM openbox REQUIRED)
      # tests/support/with_xvfb.sh starts the manager it names.
      gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        NO_PRETTY_VALUES
        TEST_PREFIX "${wm}."
        PROPERTIES LABELS ${ARG_NAME} ENVIRONMENT "VEXO_TEST_WM=${wm}" TIMEOUT ${timeout} ${extra_properties})
    else()
      message(FATAL_ERROR "add_project_test(${ARG_NAME}): unknown window manager ${wm}")
    endif()
  endforeach()
endfunction()

# add_slint_test(NAME <label> FILES <x.test.mjs> ... [TIMEOUT seconds])
# Tests of .slint markup with the real interpreter: each file runs as
# `node --test` on its own Xvfb (tests/support/with_xvfb.sh) and is one CTest
# test, labelled <label>. The helpers are tests/support/slint/harness.mjs; the
# interpreter comes from the share folder (VEXO_SLINT_SHARE), the window
# reader from VEXO_X_PROBE (tests/support).
function(add_slint_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "FILES" ${ARGN})
  if(NOT VEXO_BUILD_TESTS)
    return()
  endif()
  find_program(VEXO_NODE_PROGRAM node REQUIRED)
  set(timeout 180)
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  set(probe "")
  if(TARGET vexo_test_x_probe)
    set(probe "VEXO_X_PROBE=$<TARGET_FILE:vexo_test_x_probe>")
  endif()
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(stem ${file} NAME_WE)
    set(test ${ARG_NAME}.${stem})
    add_test(NAME ${test} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with_xvfb.sh ${VEXO_NODE_PROGRAM} --test
             ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    set_tests_properties(${test} PROPERTIES LABELS ${ARG_NAME} TIMEOUT ${timeout}
      ENVIRONMENT "VEXO_SLINT_SHARE=${VEXO_SLINT_SHARE_DIR};TMPDIR=${VEXO_TEST_TMP};${probe}")
  endforeach()
endfunction()

# Names a source defines at namespace level (in column 0): types, functions,
# variables and macros, each as "<kind> <name>". Qualified names (members
# defined out of class), declarations and test macros are passed over.
function(_vexo_file_level_names file out)
  file(STRINGS ${file} lines REGEX "^[A-Za-z_#]")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(TEST|TYPED_TEST|INSTANTIATE_|namespace|using|template|typedef|extern|static_assert|return)")
      continue()
    elseif(line MATCHES "^# *define +([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names "macro ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^(class|struct|union|enum|enum class|enum struct) +([A-Za-z_][A-Za-z0-9_]*)( +final)? *(:|{|$)")
      list(APPEND names "type ${CMAKE_MATCH_2}")
    elseif(NOT line MATCHES ";$" AND line MATCHES "^[A-Za-z_][^;=(]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *\\(")
      list(APPEND names "function ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[A-Za-z_][^;=(]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *(\\[[^]]*\\])? *(=|{)")
      list(APPEND names "variable ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Merged sources share one translation unit: file-local helpers of the same
# name would clash, or worse, one file's overload would silently win in
# another. Every name that two merged sources of `target` define at namespace
# level fails the configure step, so such a clash shows up at once; the fix is
# a rename, or the source in the skip list named by `skip_hint` with the
# reason.
function(_vexo_check_unity_names target sources skip_hint)
  set(problems "")
  foreach(path IN LISTS sources)
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${path})
    _vexo_file_level_names(${path} names)
    # GoogleTest's printer hook is overloaded per type by design; a second
    # definition for the same type is a compile error anyway.
    list(REMOVE_ITEM names "function PrintTo")
    foreach(entry IN LISTS names)
      string(MAKE_C_IDENTIFIER "${entry}" key)
      get_property(first DIRECTORY PROPERTY _VEXO_UNITY_${target}_${key})
      if(first)
        list(APPEND problems "${entry} in ${first} and ${shown}")
      else()
        set_property(DIRECTORY PROPERTY _VEXO_UNITY_${target}_${key} ${shown})
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(SEND_ERROR "Unity build of ${target}: merged sources define the same names:\n  ${text}\n"
                        "Rename one of each pair, or list the source in ${skip_hint} with the reason.")
  endif()
endfunction()

# Merged batches of `size` sources for `target`. Sources whose path relative
# to `root` is in the list `skip`, or below a folder in it (an entry ending in
# /), compile on their own. The batch files include their sources by paths
# relative to the batch file, not by absolute paths as CMake's own
# UNITY_BUILD does: a clone in another folder then compiles the same text,
# and the compiler cache hits.
function(_vexo_unity_batches target sources root skip skip_hint size)
  set(merged "")
  foreach(src IN LISTS sources)
    get_filename_component(path ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${root} ${path})
    if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS ${path})
      continue()
    endif()
    set(skipped FALSE)
    foreach(entry IN LISTS skip)
      # An entry that ends in / holds back every source below that folder.
      string(FIND "${rel}" "${entry}" at)
      if(rel STREQUAL entry OR (entry MATCHES "/$" AND at EQUAL 0))
        set(skipped TRUE)
      endif()
    endforeach()
    if(NOT skipped)
      list(APPEND merged ${path})
    endif()
  endforeach()
  list(LENGTH merged total)
  if(total LESS 2)
    return()
  endif()
  _vexo_check_unity_names(${target} "${merged}" "${skip_hint}")
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(batch 0)
  set(count 0)
  set(text "")
  set(batch_files "")
  foreach(path IN LISTS merged)
    file(RELATIVE_PATH rel ${batch_dir} ${path})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR total "${total} - 1")
    if(count EQUAL size OR total EQUAL 0)
      set(batch_file ${batch_dir}/batch_${batch}.cpp)
      file(CONFIGURE OUTPUT ${batch_file} @ONLY
           CONTENT "// Generated by the project's CMake functions: sources of ${target} compiled as one unit.\n${text}")
      list(APPEND batch_files ${batch_file})
      math(EXPR batch "${batch} + 1")
      set(count 0)
      set(text "")
    endif()
  endforeach()
  target_sources(${target} PRIVATE ${batch_files})
  # g++ takes an included source for a header and then warns about a type of
  # the source's anonymous namespace held by one of its own classes.
  set_source_files_properties(${batch_files} PROPERTIES COMPILE_OPTIONS
                              $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set_source_files_properties(${merged} PROPERTIES HEADER_FILE_ONLY ON)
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
    # Without libFuzzer the target only replays its corpus as a test.
    if(VEXO_TEST_OPTIMIZATION)
      target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:${VEXO_TEST_OPTIMIZATION}>)
    endif()
    target_link_libraries(${target} PRIVATE vexo_fuzz_replay_main)
    set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${ARG_NAME})
    if(VEXO_BUILD_TESTS AND EXISTS ${corpus})
      add_test(NAME fuzz_replay.${ARG_NAME} COMMAND ${target} ${corpus})
      set_tests_properties(fuzz_replay.${ARG_NAME} PROPERTIES
        LABELS "fuzz_replay" ENVIRONMENT "TMPDIR=${VEXO_TEST_TMP};${probe}")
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

# The direct links of `target` (private and public), aliases resolved;
# generator expressions other than $<LINK_ONLY:...> are passed over.
function(_vexo_direct_links target out)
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
  set(result "")
  foreach(dep IN LISTS links)
    if(dep MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
      set(dep ${CMAKE_MATCH_1})
    elseif(dep MATCHES "^\\$<")
      continue()
    endif()
    if(TARGET ${dep})
      get_target_property(aliased ${dep} ALIASED_TARGET)
      if(aliased)
        set(dep ${aliased})
      endif()
    endif()
    list(APPEND result ${dep})
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Everything `target` reaches through its links, directly or through other
# libraries, added to the list variable `out` (toolkit-neutral libraries must
# reach no window toolkit).
function(_vexo_collect_links target out)
  set(seen ${${out}})
  if(${target} IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  if(TARGET ${target})
    _vexo_direct_links(${target} deps)
    foreach(dep IN LISTS deps)
      _vexo_collect_links(${dep} seen)
    endforeach()
  endif()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Depth-first walk of the declared MAY_LINK graph from `name`; fails on a
# cycle. `path` is the chain of names that led here.
function(_vexo_walk_declared name path)
  if(name IN_LIST path)
    list(APPEND path ${name})
    list(JOIN path " -> " chain)
    message(FATAL_ERROR "Layering: the libraries' MAY_LINK declarations form a cycle: ${chain}")
  endif()
  get_property(done GLOBAL PROPERTY VEXO_LAYERING_DONE)
  if(name IN_LIST done)
    return()
  endif()
  list(APPEND path ${name})
  get_property(allowed GLOBAL PROPERTY VEXO_DECLARED_${name})
  foreach(next IN LISTS allowed)
    get_property(known GLOBAL PROPERTY VEXO_DECLARED_${next} SET)
    if(known)
      _vexo_walk_declared(${next} "${path}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VEXO_LAYERING_DONE ${name})
endfunction()

# Writes the declarations as the configure step saw them, one library a line
# ("<folder> <library> <MAY_LINK names joined by commas>"), to
# ${CMAKE_BINARY_DIR}/vexo_may_link.txt: README's layout table is compared
# with this file (ctest -L cmake_layering), so the two cannot drift apart.
function(_vexo_write_declared_links libraries)
  set(lines "")
  foreach(t IN LISTS libraries)
    get_target_property(name ${t} VEXO_LIBRARY)
    get_target_property(allowed ${t} VEXO_MAY_LINK)
    get_target_property(folder ${t} VEXO_FOLDER)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
    if(NOT allowed)
      set(allowed "")
    endif()
    list(JOIN allowed "," allowed)
    list(APPEND lines "${folder} ${name} ${allowed}")
  endforeach()
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vexo_may_link.txt CONTENT "${text}\n" @ONLY)
endfunction()

# Called once at the end of the configuration: every library's links to our
# libraries stay within its MAY_LINK declaration and go to libraries added
# before it (the folders are listed lowest layer first), the declarations form
# no cycle, and toolkit-neutral libraries reach no window toolkit.
function(vexo_check_layering)
  get_property(libraries GLOBAL PROPERTY VEXO_LIBRARY_TARGETS)
  foreach(t IN LISTS libraries)
    get_target_property(name ${t} VEXO_LIBRARY)
    get_target_property(allowed ${t} VEXO_MAY_LINK)
    if(NOT allowed)
      set(allowed "")
    endif()
    set_property(GLOBAL PROPERTY VEXO_DECLARED_${name} ${allowed})
  endforeach()
  foreach(t IN LISTS libraries)
    get_target_property(name ${t} VEXO_LIBRARY)
    get_target_property(allowed ${t} VEXO_MAY_LINK)
    if(NOT allowed)
      set(allowed "")
    endif()
    get_target_property(folder ${t} VEXO_FOLDER)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
    _vexo_direct_links(${t} deps)
    foreach(dep IN LISTS deps)
      if(NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(dep_name ${dep} VEXO_LIBRARY)
      if(NOT dep_name OR dep_name STREQUAL name)
        continue()
      endif()
      if(dep_name IN_LIST allowed)
        get_target_property(order ${t} VEXO_ORDER)
        get_target_property(dep_order ${dep} VEXO_ORDER)
        if(dep_order GREATER order)
          get_target_property(dep_folder ${dep} VEXO_FOLDER)
          file(RELATIVE_PATH dep_folder ${CMAKE_SOURCE_DIR} ${dep_folder})
          message(FATAL_ERROR "Layering: ${t} links ${dep}, which is added after it: list ${dep_folder} "
                              "before ${folder} in the root CMakeLists.txt (lowest layer first)")
        endif()
        continue()
      endif()
      if(allowed)
        list(JOIN allowed " " allowed_text)
      else()
        set(allowed_text "none of ours")
      endif()
      message(FATAL_ERROR "Layering: ${t} links ${dep}, but ${name} may link only: ${allowed_text}. "
                          "Drop the link, or, if the dependency direction allows it, add ${dep_name} to "
                          "MAY_LINK in ${folder}/CMakeLists.txt.")
    endforeach()
  endforeach()
  _vexo_write_declared_links("${libraries}")
  set_property(GLOBAL PROPERTY VEXO_LAYERING_DONE "")
  foreach(t IN LISTS libraries)
    get_target_property(name ${t} VEXO_LIBRARY)
    _vexo_walk_declared(${name} "")
  endforeach()

  get_property(neutral GLOBAL PROPERTY VEXO_TOOLKIT_NEUTRAL_TARGETS)
  foreach(t IN LISTS neutral)
    set(all "")
    _vexo_collect_links(${t} all)
    foreach(dep IN LISTS all)
      if(dep MATCHES "wx|vexo_slint|slint_standin|gtk")
        message(FATAL_ERROR "Layering: ${t} is toolkit-neutral but links ${dep}")
      endif()
    endforeach()
  endforeach()
endfunction()
