#pragma once
// What the tests of the product's plug-in files share: where the builds
// are, whether the factory can make the edit controller, the lines the
// loaded library leaves in this process's data folder, and real hosts'
// scanners run on a plug-in file.

#include <test_support/run_program.h>
#include <test_support_vst3/test_host.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vexo::test::crestor {

/// The VST3-only bundle, the VST3-and-VST2 bundle and its VST2 copy.
inline const std::string kVst3Bundle = VEXO_TEST_CRESTOR_VST3_BUNDLE;
inline const std::string kVst2Bundle = VEXO_TEST_CRESTOR_VST2_BUNDLE;
inline const std::string kVst2File = VEXO_TEST_CRESTOR_VST2_FILE;

/// Whether the module's factory makes the edit controller (the VST2 wrapper
/// needs it). It cannot while the controller core leaves operations open.
bool controllerAvailable(vexo::test::vst3::Vst3Module& module);

/// How often the library started (its first boot line) so far in this
/// process's data folder.
std::size_t startCount();
/// How often the library ended ("Module vtCrestor UNLOADED" in its log).
std::size_t endCount();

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
