# One case of the layering check (run with cmake -P): writes a tiny project
# of libraries under WORK_DIR, configures it with the project's own
# VexoTargets.cmake and checks the outcome. Variables: CASE, VEXO_CMAKE_DIR,
# WORK_DIR, GENERATOR, PLATFORM_INFO_DIR (the calling build's
# CMakeFiles/<version>, whose compiler description is reused so that the
# case does not detect the compiler again).
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
set(src ${WORK_DIR}/src)

# library(<folder> <cmake text>): a library folder with one source file.
function(library folder text)
  file(WRITE ${src}/${folder}/CMakeLists.txt "${text}\n")
  string(MAKE_C_IDENTIFIER ${folder} id)
  file(WRITE ${src}/${folder}/${id}.cpp "int ${id}Marker() { return 0; }\n")
endfunction()

# project_with(<folders> [extra cmake text]): the root CMakeLists.txt adding
# the folders in the given order, then the check.
function(project_with folders)
  set(extra "${ARGN}")
  set(adds "")
  foreach(folder IN LISTS folders)
    string(APPEND adds "add_subdirectory(${folder})\n")
  endforeach()
  file(WRITE ${src}/CMakeLists.txt
"cmake_minimum_required(VERSION 3.25)
project(LayeringCase LANGUAGES CXX)
list(APPEND CMAKE_MODULE_PATH ${VEXO_CMAKE_DIR})
include(VexoTargets)
${adds}${extra}
vexo_check_layering()
")
endfunction()

# Libraries shaped like the real ones: a core, a runtime with an interface
# face, a parameter model that may link only the core.
set(core "vexo_add_library(core MAY_LINK SOURCES core.cpp)")
set(runtime "vexo_add_library(runtime API MAY_LINK core SOURCES runtime.cpp PUBLIC_DEPS vexo::core)")
set(model_ok "vexo_add_library(plugin_model MAY_LINK core SOURCES plugin_model.cpp PUBLIC_DEPS vexo::core)")

set(expect_success FALSE)
set(expect "")
if(CASE STREQUAL "declared_links_pass")
  library(core "${core}")
  library(runtime "${runtime}")
  library(plugin_model "${model_ok}")
  library(unit_config
    "vexo_add_library(unit_config MAY_LINK core runtime SOURCES unit_config.cpp PUBLIC_DEPS vexo::runtime_api)")
  library(plugin_link "vexo_add_library(plugin_link MAY_LINK core runtime plugin_model not_built_here
    SOURCES plugin_link.cpp PUBLIC_DEPS vexo::plugin_model PRIVATE_DEPS vexo::runtime)")
  project_with("core;runtime;plugin_model;unit_config;plugin_link")
  set(expect_success TRUE)
elseif(CASE STREQUAL "model_links_runtime")
  library(core "${core}")
  library(runtime "${runtime}")
  library(plugin_model
    "vexo_add_library(plugin_model MAY_LINK core SOURCES plugin_model.cpp PUBLIC_DEPS vexo::core vexo::runtime)")
  project_with("core;runtime;plugin_model")
  set(expect "vexo_plugin_model links vexo_runtime, but plugin_model may link only: core\\. .*MAY_LINK in plugin_model/CMakeLists\\.txt")
elseif(CASE STREQUAL "late_link_is_seen")
  library(core "${core}")
  library(runtime "${runtime}")
  library(plugin_model "${model_ok}")
  project_with("core;runtime;plugin_model" "target_link_libraries(vexo_plugin_model PRIVATE vexo::runtime)")
  set(expect "vexo_plugin_model links vexo_runtime, but plugin_model may link only: core")
elseif(CASE STREQUAL "interface_face_counts_as_its_library")
  library(core "${core}")
  library(runtime "${runtime}")
  library(plugin_model "vexo_add_library(plugin_model MAY_LINK core SOURCES plugin_model.cpp
    PUBLIC_DEPS vexo::core vexo::runtime_api)")
  project_with("core;runtime;plugin_model")
  set(expect "vexo_plugin_model links vexo_runtime_api, but plugin_model may link only: core")
elseif(CASE STREQUAL "undeclared_library")
  library(core "vexo_add_library(core SOURCES core.cpp)")
  project_with("core")
  set(expect "declare the libraries vexo_core may link with MAY_LINK")
elseif(CASE STREQUAL "declared_cycle")
  library(alpha "vexo_add_library(alpha MAY_LINK beta SOURCES alpha.cpp)")
  library(beta "vexo_add_library(beta MAY_LINK alpha SOURCES beta.cpp)")
  project_with("alpha;beta")
  set(expect "MAY_LINK declarations form a cycle: (alpha -> beta -> alpha|beta -> alpha -> beta)")
elseif(CASE STREQUAL "dependency_listed_later")
  library(core "${core}")
  library(plugin_model "${model_ok}")
  project_with("plugin_model;core")
  set(expect "vexo_plugin_model links vexo_core, which is added after it: list core before plugin_model")
elseif(CASE STREQUAL "second_library_in_a_folder")
  library(core "${core}\nvexo_add_library(extra MAY_LINK core SOURCES core.cpp)")
  project_with("core")
  set(expect "Layering: core already holds the library core; extra needs a folder of its own")
elseif(CASE STREQUAL "include_prefix_of_another_name")
  library(core "${core}")
  file(WRITE ${src}/core/include/hwconfig/reply.h "#pragma once\n")
  project_with("core")
  set(expect "the include folder of core \\(core/include\\) must hold exactly one folder, core/")
elseif(CASE STREQUAL "toolkit_reached_through_a_library")
  library(widgets "vexo_add_library(widgets MAY_LINK SOURCES widgets.cpp PUBLIC_DEPS wx_standin)")
  library(plugin_model "vexo_add_library(plugin_model TOOLKIT_NEUTRAL MAY_LINK widgets SOURCES plugin_model.cpp
    PRIVATE_DEPS vexo::widgets)")
  project_with("widgets;plugin_model")
  file(READ ${src}/CMakeLists.txt root)
  string(REPLACE "include(VexoTargets)\n" "include(VexoTargets)\nadd_library(wx_standin INTERFACE)\n" root "${root}")
  file(WRITE ${src}/CMakeLists.txt "${root}")
  set(expect "vexo_plugin_model is toolkit-neutral but links wx_standin")
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

file(COPY ${PLATFORM_INFO_DIR}/CMakeSystem.cmake ${PLATFORM_INFO_DIR}/CMakeCXXCompiler.cmake
     DESTINATION ${WORK_DIR}/build/CMakeFiles/${CMAKE_VERSION})
file(WRITE ${WORK_DIR}/build/CMakeCache.txt "CMAKE_PLATFORM_INFO_INITIALIZED:INTERNAL=1\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${src} -B ${WORK_DIR}/build -G ${GENERATOR}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
# CMake wraps long messages: compare with the line breaks flattened.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out} ${err}")

if(expect_success)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CASE}: the configure step failed but should pass:\n${err}")
  endif()
  if(flat MATCHES "Layering")
    message(FATAL_ERROR "${CASE}: a layering message appeared:\n${err}")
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
