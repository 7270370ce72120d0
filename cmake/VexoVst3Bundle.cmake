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
#
# The bundle carries our shared libraries that it reaches through its links
# (the window library and the unit runtime; on Windows they are installed
# system-wide, on Linux they ship with the plug-in): copies named by their
# SONAME beside the .so, which finds them through the RUNPATH $ORIGIN alone,
# so the bundle keeps working when copied out of the build tree. A bundle
# that needs none gets no RUNPATH. The copies are build products of the
# bundle target: they follow every rebuild of their libraries.
#
# vexo_add_vst2_file(<target> FILE <dir>/<file>.so SOURCES ... [DEPS ...]
#                    [EXPORTS symbol...])
# The same kind of shared object as a plain file for VST2 hosts. Those hosts
# load every .so in their folders, so its libraries go into the sub-folder
# <dir>/<file>.libs/ and its RUNPATH is $ORIGIN/<file>.libs alone.
#
# Both set the target property VEXO_CARRIED_LIBRARY_DIR: the folder of the
# libraries the module carries (when it needs any).
include_guard(GLOBAL)

# The module target common to both forms: `dir`/`file_name` is the shared
# object, `libs` the folder of the libraries it carries and `runpath` how the
# object finds that folder.
function(_vexo_add_plugin_module target dir file_name libs runpath)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;EXPORTS;ENTRY;ENTRY_EXPORTS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${target}: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  # The VST3 module entry points unless the caller names another entry.
  if(NOT ARG_ENTRY)
    set(ARG_ENTRY vexo_vst3_module vexo_vst3)
    set(ARG_ENTRY_EXPORTS GetPluginFactory ModuleEntry ModuleExit)
  endif()
  set(exports ${ARG_ENTRY_EXPORTS} ${ARG_EXPORTS})
  list(JOIN exports "; " export_list)
  set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.map)
  file(GENERATE OUTPUT ${version_script} CONTENT "{\n  global: ${export_list};\n  local: *;\n};\n")

  add_library(${target} MODULE ${ARG_SOURCES})
  _vexo_common_target_settings(${target})
  target_link_libraries(${target} PRIVATE ${ARG_ENTRY} ${ARG_DEPS})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${version_script}")
  # A missing symbol fails the link, not the host's load; sanitizer builds
  # leave their runtime's symbols to the program that loads the bundle.
  if(NOT VEXO_SANITIZERS)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
  get_filename_component(stem ${file_name} NAME_WE)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${stem}
    SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    # The build tree's RUNPATH would name build/lib by its absolute path.
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH ""
    VEXO_CARRIED_LIBRARY_DIR ${libs}
    VEXO_CARRIED_LIBRARY_RUNPATH ${runpath})
  # Which libraries a module reaches is known once every folder has linked
  # its targets: decided at the end of the top-level folder.
  set_property(GLOBAL APPEND PROPERTY VEXO_PLUGIN_MODULES ${target})
  get_property(scheduled GLOBAL PROPERTY VEXO_PLUGIN_LIBRARIES_SCHEDULED)
  if(NOT scheduled)
    set_property(GLOBAL PROPERTY VEXO_PLUGIN_LIBRARIES_SCHEDULED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vexo_carry_plugin_libraries)
  endif()
endfunction()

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
  set(binary_dir ${bundle}/Contents/x86_64-linux)
  _vexo_add_plugin_module(${name} ${binary_dir} ${name}.so ${binary_dir} "$ORIGIN"
    SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} EXPORTS ${ARG_EXPORTS})
  set_target_properties(${name} PROPERTIES VEXO_BUNDLE_DIR ${bundle})
endfunction()

# vexo_add_aax_bundle(<name> SOURCES ... [DEPS ...] [OUTPUT_DIRECTORY dir])
# An AAX plug-in bundle: <dir>/<name>.aaxplugin/Contents/x86_64-linux/<name>.so
# exporting only the seven ACF entry points (vexo_aax_entry), with the
# libraries it needs beside it as in a VST3 bundle. Property VEXO_BUNDLE_DIR.
function(vexo_add_aax_bundle name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES;DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vexo_add_aax_bundle(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/plugins)
  if(ARG_OUTPUT_DIRECTORY)
    set(dir ${ARG_OUTPUT_DIRECTORY})
  endif()
  set(bundle ${dir}/${name}.aaxplugin)
  set(binary_dir ${bundle}/Contents/x86_64-linux)
  _vexo_add_plugin_module(${name} ${binary_dir} ${name}.so ${binary_dir} "$ORIGIN"
    SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS}
    ENTRY vexo_aax_entry vexo_aax
    ENTRY_EXPORTS ACFStartup ACFShutdown ACFRegisterPlugin ACFRegisterComponent ACFGetClassFactory ACFCanUnloadNow
      ACFGetSDKVersion)
  set_target_properties(${name} PROPERTIES VEXO_BUNDLE_DIR ${bundle})
endfunction()

function(vexo_add_vst2_file target)
  cmake_parse_arguments(ARG "" "FILE" "SOURCES;DEPS;EXPORTS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_FILE MATCHES "\\.so$")
    message(FATAL_ERROR "vexo_add_vst2_file(${target}): give FILE <dir>/<name>.so and no other arguments")
  endif()
  get_filename_component(dir ${ARG_FILE} DIRECTORY)
  get_filename_component(file_name ${ARG_FILE} NAME)
  get_filename_component(stem ${ARG_FILE} NAME_WE)
  _vexo_add_plugin_module(${target} ${dir} ${file_name} ${dir}/${stem}.libs "$ORIGIN/${stem}.libs"
    SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} EXPORTS ${ARG_EXPORTS})
endfunction()

# vexo_add_product_plugins(<Name> PRODUCT <library> SOURCES ... VST2_MAIN <file>
#                          AAX_MAIN <file> [DEFINITIONS ...])
# Every plug-in file of one product, built from one set of objects (<name>
# is <Name> in lower case; folders below ${CMAKE_BINARY_DIR}/plugins):
#   <name>_plugin_objects  the objects of SOURCES, compiled with DEFINITIONS,
#                          that the VST3 and VST2 files share;
#   <name>_x64             the VST3-only bundle <name>_x64.vst3;
#   <Name>_vst2_x64        the VST3 and VST2 library in a bundle of its own,
#   <Name>_vst2_file       and the same library linked once more as
#                          vst2/<name>_vst2_x64.so for VST2 hosts: it finds
#                          the libraries it carries in
#                          vst2/<name>_vst2_x64.libs/ (built with the bundle);
#   <name>                 the AAX bundle <name>.aaxplugin, its effect ids
#                          headed by VEXO_AAX_MAKER_DOMAIN.
# Only the module entry points (and VSTPluginMain) are exported; every
# product symbol stays hidden, so each file keeps its own copy of the core
# services.
function(vexo_add_product_plugins display_name)
  cmake_parse_arguments(ARG "" "PRODUCT;VST2_MAIN;AAX_MAIN" "SOURCES;DEFINITIONS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_PRODUCT OR NOT ARG_SOURCES OR NOT ARG_VST2_MAIN OR NOT ARG_AAX_MAIN)
    message(FATAL_ERROR "vexo_add_product_plugins(${display_name}): give PRODUCT, SOURCES, VST2_MAIN and AAX_MAIN")
  endif()
  string(TOLOWER ${display_name} name)

  add_library(${name}_plugin_objects OBJECT ${ARG_SOURCES})
  target_link_libraries(${name}_plugin_objects PUBLIC ${ARG_PRODUCT} vexo::plugin_vst3 vexo_vst3)
  target_compile_options(${name}_plugin_objects PRIVATE ${VEXO_WARNING_FLAGS})
  target_compile_definitions(${name}_plugin_objects PRIVATE ${ARG_DEFINITIONS})
  set_target_properties(${name}_plugin_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  vexo_add_vst3_bundle(${name}_x64
    SOURCES $<TARGET_OBJECTS:${name}_plugin_objects>
    DEPS ${ARG_PRODUCT} vexo::plugin_vst3)

  set(vst2_sources $<TARGET_OBJECTS:${name}_plugin_objects> ${ARG_VST2_MAIN})
  set(vst2_deps ${ARG_PRODUCT} vexo::plugin_vst3 vexo::plugin_vst2 vexo_vst2_main vexo::vst2)
  vexo_add_vst3_bundle(${display_name}_vst2_x64
    SOURCES ${vst2_sources}
    DEPS ${vst2_deps}
    EXPORTS VSTPluginMain)
  vexo_add_vst2_file(${display_name}_vst2_file
    FILE ${CMAKE_BINARY_DIR}/plugins/vst2/${name}_vst2_x64.so
    SOURCES ${vst2_sources}
    DEPS ${vst2_deps}
    EXPORTS VSTPluginMain)
  add_dependencies(${display_name}_vst2_x64 ${display_name}_vst2_file)

  vexo_add_aax_bundle(${name}
    SOURCES ${ARG_AAX_MAIN}
    DEPS ${ARG_PRODUCT} vexo::plugin_aax vexo::aax)
  target_compile_definitions(${name} PRIVATE VEXO_AAX_MAKER_DOMAIN="${VEXO_AAX_MAKER_DOMAIN}")
endfunction()

# The file name a shared library target's users record (DT_NEEDED): its SONAME.
function(_vexo_soname_file_name library out)
  # Unset properties take CMake's defaults; an empty PREFIX stays empty.
  foreach(part PREFIX SUFFIX)
    get_target_property(${part} ${library} ${part})
    if(NOT ${part} AND NOT ${part} STREQUAL "")
      set(${part} ${CMAKE_SHARED_LIBRARY_${part}})
    endif()
  endforeach()
  get_target_property(base ${library} OUTPUT_NAME)
  if(NOT base)
    set(base ${library})
  endif()
  get_target_property(soversion ${library} SOVERSION)
  if(NOT soversion)
    get_target_property(soversion ${library} VERSION)
  endif()
  set(name ${PREFIX}${base}${SUFFIX})
  if(soversion)
    string(APPEND name .${soversion})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Runs at the end of the top-level folder: gives every plug-in module the
# copies of the shared libraries of this build that it reaches, and the
# RUNPATH that finds them.
function(_vexo_carry_plugin_libraries)
  get_property(modules GLOBAL PROPERTY VEXO_PLUGIN_MODULES)
  foreach(module IN LISTS modules)
    set(reached "")
    _vexo_collect_links(${module} reached)
    set(carried "")
    foreach(dep IN LISTS reached)
      if(TARGET ${dep})
        get_target_property(type ${dep} TYPE)
        get_target_property(imported ${dep} IMPORTED)
        if(type STREQUAL "SHARED_LIBRARY" AND NOT imported)
          list(APPEND carried ${dep})
        endif()
      endif()
    endforeach()
    if(NOT carried)
      continue()
    endif()
    get_target_property(libs ${module} VEXO_CARRIED_LIBRARY_DIR)
    get_target_property(runpath ${module} VEXO_CARRIED_LIBRARY_RUNPATH)
    set(copies "")
    foreach(library IN LISTS carried)
      _vexo_soname_file_name(${library} file_name)
      add_custom_command(OUTPUT ${libs}/${file_name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${libs}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${library}> ${libs}/${file_name}
        DEPENDS ${library}
        COMMENT "Copying ${file_name} into ${module}'s libraries"
        VERBATIM)
      list(APPEND copies ${libs}/${file_name})
    endforeach()
    add_custom_target(${module}_libraries DEPENDS ${copies})
    add_dependencies(${module} ${module}_libraries)
    set_target_properties(${module} PROPERTIES INSTALL_RPATH "${runpath}")
  endforeach()
endfunction()
