#pragma once
// Identity of the product test plug-in that tells its unit the host's sample
// rate: vtCrestor's library (its parameter table, unit link and edit
// controller) with one more unit parameter, the sample rate, named in its
// generic settings.

#include <cstdint>

namespace vexo::test::rate_plugin {

inline constexpr const char* kProcessorClassId = "5645584F524154455052434553534F52";
inline constexpr const char* kControllerClassId = "5645584F52415445434F4E54524F4C4C";
inline constexpr const char* kName = "Vexo Test Unit Rate";
/// The unit's sample-rate parameter: an address the product's table leaves
/// free.
inline constexpr std::uint8_t kSampleRateTag = 40;
/// The highest unit sample-rate code.
inline constexpr int kSampleRateCodes = 6;

} // namespace vexo::test::rate_plugin
