#pragma once
// What the tests of the product's plug-in files share: where the builds
// are, the product processor's class id, the lines the loaded library
// leaves in this process's data folder, the 16-channel unit simulated in
// this process that a loaded library pairs with, and real hosts' scanners.

#include <test_support/run_program.h>
#include <test_support_vst3/test_host.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test::meldra {

/// The VST3-only bundle, the VST3-and-VST2 bundle and its VST2 copy.
inline const std::string kMeldraVst3Bundle = VEXO_TEST_MELDRA_VST3_BUNDLE;
inline const std::string kMeldraVst2Bundle = VEXO_TEST_MELDRA_VST2_BUNDLE;
inline const std::string kMeldraVst2File = VEXO_TEST_MELDRA_VST2_FILE;

/// The product's audio processor class id, its 16 bytes as hosts pass it.
std::vector<Steinberg::int8> meldraProcessorClass();

/// How often the library started (its first boot line) so far in this
/// process's data folder.
std::size_t meldraStartCount();
/// How often the library ended ("Module vtMeldra UNLOADED" in its log).
std::size_t meldraEndCount();

/// Makes the runtime that a library starts next find the units of
/// `scenario` (scenario file text) simulated in this process, in direct
/// mode. False when the environment cannot be set.
bool simulateMeldraUnits(const std::string& scenario);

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

/// Whether simulated unit `unitId` has a plug-in paired for all channels.
bool meldraUnitPaired(std::uint32_t unitId);

/// The host pairs the instance with unit `unitId` for all its channels, as
/// a project restored with that unit does. False when the controller
/// refuses a value.
bool selectMeldraUnit(vexo::test::vst3::PluginInstance& instance, std::uint32_t unitId);

/// Whether the controller shows the connection as active (status 0).
bool meldraConnectionActive(vexo::test::vst3::PluginInstance& instance);

/// Real Linux hosts' plug-in scanners (Debian package ardour).
inline const char* const kMeldraVst3Scanner = "/usr/lib/ardour7/ardour-vst3-scanner";
inline const char* const kMeldraVst2Scanner = "/usr/lib/ardour7/ardour-vst-scanner";

/// Why the scanners cannot load this build's plug-in files; empty when
/// they can.
std::string meldraScannersUnavailable();

struct MeldraScan {
    vexo::test::ProgramRun run;
    std::string cache; // the cache records the scanner wrote
};

/// Runs `scanner` on `file` in a process of its own with a fresh data folder
/// (its configuration naming `servicePort` when given) and a fresh cache.
MeldraScan scanMeldra(const char* scanner, const std::string& file,
                      std::optional<std::uint16_t> servicePort = std::nullopt);

} // namespace vexo::test::meldra
