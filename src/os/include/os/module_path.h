#pragma once
// Paths of loaded modules: the program and the shared libraries (plug-ins)
// mapped into this process.

#include <string>

namespace vexo::os {

/// Full path of the module (program or shared library) whose code or data
/// contains `addressInModule`, found through the dynamic loader (dladdr).
/// The program itself is named as /proc/self/exe names it; a shared library
/// by the path it was loaded from, made absolute. Empty for nullptr or an
/// address that no module maps (heap, stack). Never throws; any thread.
std::string modulePathOf(const void* addressInModule);

/// Full path of the module that contains the code calling this function.
///
/// The rule: vexo_os is a static library compiled with hidden visibility, so
/// every program and every shared library that links it carries its own copy,
/// bound inside that module. A plug-in's call therefore names the plug-in's
/// .so, never the host program, even when the host links vexo_os too.
/// Libraries linked into a module the same way (core does) get the module
/// they are linked into. Never build vexo_os as a shared library: this would
/// then always name that library. Empty on failure. Any thread.
__attribute__((visibility("hidden"))) std::string thisModulePath();

/// Full path of the running program (/proc/self/exe); empty on failure.
/// Inside a plug-in this is the host. Any thread.
std::string programPath();

} // namespace vexo::os
