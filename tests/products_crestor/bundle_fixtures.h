#pragma once
// What the tests of the product's plug-in files share: where the builds
// are, the product processor's class id, the lines the loaded library
// leaves in this process's data folder, the units simulated in this process
// that a loaded library pairs with, and real hosts' scanners run on a
// plug-in file (over what every product's plug-in files share).

#include <test_support_plugin_files/plugin_files.h>
#include <test_support_vst3/test_host.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test::crestor {

using plugin_files::connectionActive;
using plugin_files::kVst2Scanner;
using plugin_files::kVst3Scanner;
using plugin_files::kWholeUnit;
using plugin_files::scan;
using plugin_files::ScanResult;
using plugin_files::simulateUnits;
using plugin_files::startCount;
using plugin_files::unitPaired;

/// The VST3-only bundle, the VST3-and-VST2 bundle and its VST2 copy.
inline const std::string kVst3Bundle = VEXO_TEST_CRESTOR_VST3_BUNDLE;
inline const std::string kVst2Bundle = VEXO_TEST_CRESTOR_VST2_BUNDLE;
inline const std::string kVst2File = VEXO_TEST_CRESTOR_VST2_FILE;
/// The product test plug-in whose unit takes the host's sample rate.
inline const std::string kRateBundle = VEXO_TEST_CRESTOR_RATE_BUNDLE;

/// The product's audio processor class id, its 16 bytes as hosts pass it.
std::vector<Steinberg::int8> processorClass();

/// How often the library ended ("Module vtCrestor UNLOADED" in its log).
std::size_t endCount();

/// The connection parameters of channel 1: the unit's id and the
/// connection's status (0 while active).
inline constexpr std::uint32_t kConnectionIdParam = 101;
inline constexpr std::uint32_t kConnectionStatusParam = 103;

/// The last value that simulated unit `unitId` took at `address` (whole
/// unit) from its paired plug-in; none when it took none.
std::optional<std::uint16_t> unitValueOf(std::uint32_t unitId, std::uint8_t address);

/// Every value simulated unit `unitId` took at `address` for the whole unit
/// from a plug-in's parameter writes, in order of arrival.
std::vector<std::uint16_t> unitWritesTo(std::uint32_t unitId, std::uint8_t address);

/// The host sets the instance's connection parameter to `unitId`, as a
/// project restored with that unit does; the pairing runs on the library's
/// own threads. False when the controller refuses the value.
bool selectUnit(vexo::test::vst3::PluginInstance& instance, std::uint32_t unitId);

/// Why the scanners cannot load this build's plug-in files (missing, or a
/// sanitizer build's files that cannot load into them); empty when they can.
std::string scannersUnavailable();

} // namespace vexo::test::crestor
