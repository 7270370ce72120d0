# vexo_add_vst3_bundle(<name> SOURCES ... [DEPS ...] [EXPORTS symbol...]
#                      [OUTPUT_DIRECTORY dir])
# Builds a VST3 bundle as Linux hosts expect it:
#   <dir>/<name>.vst3/Contents/x86_64-linux/<name>.so
# (<dir> defaults to ${CMAKE_BINARY_DIR}/plugins). The shared object links
# the module entry points (vexo_vst3_module) and exports exactly
# GetPluginFactory, ModuleEntry and ModuleExit, plus EXPORTS (for example
# VSTPluginMain); a linker version script hides every other symbol, also
# those of the static libraries linked in, so that two bundles in one host
# never bind to each other's code. Unresolved symbols fail the link.
# The bundle supplies Steinberg::Module::createFactory, initModule and
# deinitModule (vst3/kit/module.h). The target is <name>; its property
# VEXO_BUNDLE_DIR holds the bundle folder.
include_guard(GLOBAL)

function(vexo_add_vst3_bundle name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES;DEPS;EXPORTS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vexo_add_vst3_bundle(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/plugins)
  if(ARG_OUTPUT_DIRECTORY)
    set(dir ${ARG_OUTPUT_DIRECTORY})
  endif()
  set(bundle ${dir}/${name}.vst3)
  set(exports GetPluginFactory ModuleEntry ModuleExit ${ARG_EXPORTS})
  list(JOIN exports "; " export_list)
  set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_exports.map)
  file(GENERATE OUTPUT ${version_script} CONTENT "{\n  global: ${export_list};\n  local: *;\n};\n")

  add_library(${name} MODULE ${ARG_SOURCES})
  _vexo_common_target_settings(${name})
  target_link_libraries(${name} PRIVATE vexo_vst3_module vexo_vst3 ${ARG_DEPS})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${version_script}")
  # A missing symbol fails the link, not the host's load; sanitizer builds
  # leave their runtime's symbols to the program that loads the bundle.
  if(NOT VEXO_SANITIZERS)
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${version_script})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/x86_64-linux
    VEXO_BUNDLE_DIR ${bundle})
endfunction()
