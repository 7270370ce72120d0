#pragma once
// Identity of the adapter's test plug-in: the adapter's audio processor over
// scripted servants (or the unit link's own), with a plain edit controller
// as its other half.

namespace vexo::test::adapter_plugin {

#ifdef VEXO_TEST_REAL_UNIT_LINK
inline constexpr const char* kProcessorClassId = "5645584F554E49544C494E4B50524F43";
inline constexpr const char* kControllerClassId = "5645584F554E49544C494E4B43545244";
inline constexpr const char* kName = "Vexo Test Unit Link";
#else
inline constexpr const char* kProcessorClassId = "5645584F41445054505243455353524F";
inline constexpr const char* kControllerClassId = "5645584F41445054435452454449544F";
inline constexpr const char* kName = "Vexo Test Adapter";
#endif
inline constexpr const char* kVendor = "Lorvenix";

} // namespace vexo::test::adapter_plugin
