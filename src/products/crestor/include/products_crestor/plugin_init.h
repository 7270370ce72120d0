#pragma once

#include <functional>
#include <string>

namespace JOX {

class IParamContainer;

/// The product's name: base of its log name, name of its parameter
/// container and of its classes.
inline constexpr const char* ProductName = "vtCrestor";
/// The unit hardware type the product's masters expect.
inline constexpr int ProductHardwareType = 24;

/// The process-wide start of a plug-in library of the product: the unit
/// runtime and the window platform, the product's log, the plug-in menu, the
/// parameter prototype with the product's table, and the six beans every
/// instance takes from the registry. Does its work only while not yet
/// initialised; a failed run leaves the library uninitialised, so the next
/// call starts over. Exceptions of its steps are logged, never thrown.
///
/// Threads: the thread that loads the library or creates an instance; calls
/// must not overlap (the entry points serialise them).
void initPlugin();

/// Undoes `initPlugin` (runtime user, registry, window platform) while
/// initialised; a failed run leaves it initialised.
void deinitPlugin();

/// Whether the last `initPlugin` completed and no `deinitPlugin` followed.
bool isPluginInitialized();

/// The log name of the product inside the program at `programPath`: the
/// product name in a DAW, with "_" and the program's name inside the
/// system's own host programs.
std::string pluginLogNameFor(const std::string& programPath);

namespace PluginInitHooks {
/// Declares the product's rows into the prototype. Replaceable for tests
/// that make a step fail; an empty function restores the product table.
void setTableDeclaration(std::function<void(IParamContainer&)> declare);
} // namespace PluginInitHooks

} // namespace JOX
