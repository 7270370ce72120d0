#pragma once
// What the tests of the product's plug-in files share: where the builds
// are, the product processor's class id, the lines the loaded library
// leaves in this process's data folder, the 16-channel unit simulated in
// this process that a loaded library pairs with, and real hosts' scanners
// (over what every product's plug-in files share).

#include <test_support_plugin_files/plugin_files.h>
#include <test_support_vst3/test_host.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexo::test::meldra {

using plugin_files::connectionActive;
using plugin_files::kVst2Scanner;
using plugin_files::kVst3Scanner;
using plugin_files::scan;
using plugin_files::ScanResult;
using plugin_files::simulateUnits;
using plugin_files::startCount;
using plugin_files::unitPaired;

/// The VST3-only bundle, the VST3-and-VST2 bundle and its VST2 copy.
inline const std::string kMeldraVst3Bundle = VEXO_TEST_MELDRA_VST3_BUNDLE;
inline const std::string kMeldraVst2Bundle = VEXO_TEST_MELDRA_VST2_BUNDLE;
inline const std::string kMeldraVst2File = VEXO_TEST_MELDRA_VST2_FILE;

/// The product's audio processor class id, its 16 bytes as hosts pass it.
std::vector<Steinberg::int8> meldraProcessorClass();

/// How often the library ended ("Module vtMeldra UNLOADED" in its log).
std::size_t meldraEndCount();

/// Every value simulated unit `unitId` took at `address` on virtual channel
/// `vid` from a plug-in's parameter writes, in order of arrival, with
/// whether it came as a 16-bit word (decoded from the frames it received).
struct UnitWrite {
    std::uint16_t value;
    bool word;
};
std::vector<UnitWrite> meldraWritesTo(std::uint32_t unitId, std::uint8_t vid, std::uint8_t address);
/// The virtual channels that took any write at `address`.
std::vector<std::uint8_t> meldraChannelsWrittenAt(std::uint32_t unitId, std::uint8_t address);

/// The host pairs the instance with unit `unitId` for all its channels, as
/// a project restored with that unit does. False when the controller
/// refuses a value.
bool selectMeldraUnit(vexo::test::vst3::PluginInstance& instance, std::uint32_t unitId);

} // namespace vexo::test::meldra
