#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace JOX {

class IParamContainer;

/// The product's name: base of its log name and of its class names.
inline constexpr const char* ProductName = "vtMeldra";
/// The name the unit shows for the plug-in's container.
inline constexpr const char* ProductUnitName = "LVL";
/// The unit hardware type the product's masters expect.
inline constexpr int ProductHardwareType = 20;

/// The process-wide start of a plug-in library of the product: the unit
/// runtime and the window platform, the product's log, the plug-in menu, the
/// parameter prototype with the product's table on 16 channels, and the
/// seven beans every instance takes from the registry. Does its work only
/// while not yet initialised; a failed run leaves the library
/// uninitialised, so the next call starts over. Exceptions of its steps are
/// logged, never thrown.
///
/// Threads: the thread that loads the library or creates an instance; calls
/// must not overlap (the entry points serialise them).
void initPlugin();

/// Undoes `initPlugin` (runtime user, registry, window platform) while
/// initialised; a failed run leaves it initialised.
void deinitPlugin();

/// Whether the last `initPlugin` completed and no `deinitPlugin` followed.
bool isPluginInitialized();

/// The plug-in menu's items per layout: the Multichannel layout's reset,
/// separator and the two GUI preference items.
std::map<std::uint32_t, std::vector<std::uint32_t>> pluginMenuItems();

namespace PluginInitHooks {
/// Declares the product's rows into the prototype. Replaceable for tests
/// that make a step fail; an empty function restores the product table.
void setTableDeclaration(std::function<void(IParamContainer&)> declare);
} // namespace PluginInitHooks

} // namespace JOX
