#pragma once
// What the tests of the product's plug-in files share: where the builds
// are, the product processor's class id, the lines the loaded library
// leaves in this process's data folder, the units simulated in this process
// that a loaded library pairs with, and real hosts' scanners run on a
// plug-in file.

#include <test_support/run_program.h>
#include <test_support_vst3/test_host.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test::crestor {

/// The VST3-only bundle, the VST3-and-VST2 bundle and its VST2 copy.
inline const std::string kVst3Bundle = VEXO_TEST_CRESTOR_VST3_BUNDLE;
inline const std::string kVst2Bundle = VEXO_TEST_CRESTOR_VST2_BUNDLE;
inline const std::string kVst2File = VEXO_TEST_CRESTOR_VST2_FILE;
/// The product test plug-in whose unit takes the host's sample rate.
inline const std::string kRateBundle = VEXO_TEST_CRESTOR_RATE_BUNDLE;

/// The product's audio processor class id, its 16 bytes as hosts pass it.
std::vector<Steinberg::int8> processorClass();

/// How often the library started (its first boot line) so far in this
/// process's data folder.
std::size_t startCount();
/// How often the library ended ("Module vtCrestor UNLOADED" in its log).
std::size_t endCount();

/// The whole unit's address on the link.
inline constexpr std::uint8_t kWholeUnit = 250;
/// The connection parameters of channel 1: the unit's id and the
/// connection's status (0 while active).
inline constexpr std::uint32_t kConnectionIdParam = 101;
inline constexpr std::uint32_t kConnectionStatusParam = 103;

/// Makes the runtime that a library starts next find the units of
/// `scenario` (scenario file text) simulated in this process, in direct
/// mode. False when the environment cannot be set.
bool simulateUnits(const std::string& scenario);

/// The last value that simulated unit `unitId` took at `address` (whole
/// unit) from its paired plug-in; none when it took none.
std::optional<std::uint16_t> unitValueOf(std::uint32_t unitId, std::uint8_t address);

/// Every value simulated unit `unitId` took at `address` for the whole unit
/// from a plug-in's parameter writes, in order of arrival (decoded from the
/// frames it received, so it also works through the simulated service).
std::vector<std::uint16_t> unitWritesTo(std::uint32_t unitId, std::uint8_t address);

/// Whether simulated unit `unitId` has a plug-in paired for the whole unit.
bool unitPaired(std::uint32_t unitId);

/// The host sets the instance's connection parameter to `unitId`, as a
/// project restored with that unit does; the pairing runs on the library's
/// own threads. False when the controller refuses the value.
bool selectUnit(vexo::test::vst3::PluginInstance& instance, std::uint32_t unitId);

/// Whether the controller shows the connection as active (status 0).
bool connectionActive(vexo::test::vst3::PluginInstance& instance);

/// Real Linux hosts' plug-in scanners (Debian package ardour).
inline const char* const kVst3Scanner = "/usr/lib/ardour7/ardour-vst3-scanner";
inline const char* const kVst2Scanner = "/usr/lib/ardour7/ardour-vst-scanner";

/// Why the scanners cannot load this build's plug-in files (missing, or a
/// sanitizer build's files that cannot load into them); empty when they can.
std::string scannersUnavailable();

struct ScanResult {
    vexo::test::ProgramRun run;
    std::string cache; // the cache records the scanner wrote
};

/// Runs `scanner` on `file` in a process of its own with a fresh data folder
/// (its configuration naming `servicePort` when given) and a fresh cache.
ScanResult scan(const char* scanner, const std::string& file, std::optional<std::uint16_t> servicePort = std::nullopt);

} // namespace vexo::test::crestor
