#pragma once
// Identity of the adapter's test plug-in: the adapter's audio processor over
// scripted servants, with a plain edit controller as its other half.

namespace vexo::test::adapter_plugin {

inline constexpr const char* kProcessorClassId = "5645584F41445054505243455353524F";
inline constexpr const char* kControllerClassId = "5645584F41445054435452454449544F";
inline constexpr const char* kName = "Vexo Test Adapter";
inline constexpr const char* kVendor = "Lorvenix";

} // namespace vexo::test::adapter_plugin
