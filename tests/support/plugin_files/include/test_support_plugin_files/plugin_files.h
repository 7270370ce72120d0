#pragma once
// What the tests of every product's plug-in files share: the product's
// class ids as hosts pass them, the start and end lines a loaded library
// leaves in this process's data folder, the units simulated in this process
// that a loaded library pairs with and the parameter writes they received,
// and real hosts' scanners run on a plug-in file.

#include <test_support/log_capture.h>
#include <test_support/run_program.h>
#include <test_support_vst3/test_host.h>

#include <os/shared_library.h>

#include <vst2/aeffect.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test::plugin_files {

/// A class id's 16 bytes as hosts pass them, from its 32 hex digits.
std::vector<Steinberg::int8> classIdBytes(const std::string& id);

/// How often a plug-in library started (its first boot line) so far in this
/// process's data folder.
std::size_t startCount();
/// How often the library of `product` ended ("Module <product> UNLOADED" in
/// its logs).
std::size_t endCount(const std::string& product);

/// Makes the runtime that a library starts next find the units of
/// `scenario` (scenario file text) simulated in this process, in direct
/// mode. False when the environment cannot be set.
bool simulateUnits(const std::string& scenario);

/// The key of the whole unit (no virtual channel) on the link.
inline constexpr std::uint8_t kWholeUnit = 250;

/// One parameter a simulated unit took from a plug-in's writes.
struct ParamWrite {
    std::uint8_t vid;     // virtual channel; kWholeUnit for the whole unit
    std::uint8_t address; // the parameter's address on the unit
    std::uint16_t value;
    bool word; // sent as a 16-bit word
};
/// Every parameter simulated unit `unitId` took, in order of arrival
/// (decoded from the frames it received, so it also works through the
/// simulated service).
std::vector<ParamWrite> paramWritesTo(std::uint32_t unitId);

/// Whether simulated unit `unitId` has a plug-in paired for the whole unit.
bool unitPaired(std::uint32_t unitId);

/// Whether the instance's controller shows its connection as active
/// (channel 1's connection status 0).
bool connectionActive(vexo::test::vst3::PluginInstance& instance);

/// Real Linux hosts' plug-in scanners (Debian package ardour).
inline const char* const kVst3Scanner = "/usr/lib/ardour7/ardour-vst3-scanner";
inline const char* const kVst2Scanner = "/usr/lib/ardour7/ardour-vst-scanner";

/// Why the scanners cannot load this build's plug-in files (missing, or
/// `sanitized`: a sanitizer build's files cannot load into them); empty
/// when they can.
std::string scannersUnavailable(bool sanitized);

struct ScanResult {
    vexo::test::ProgramRun run;
    std::string cache; // the cache records the scanner wrote
};

/// Runs `scanner` on `file` in a process of its own with a fresh data folder
/// (its configuration naming `servicePort` when given) and a fresh cache.
ScanResult scan(const char* scanner, const std::string& file, std::optional<std::uint16_t> servicePort = std::nullopt);

/// Whether a scan runs with no local service or with the simulated service
/// answering.
enum class ScanService { None, Simulated };
/// "NoService" or "SimulatedService": the name of a scan case.
std::string scanServiceName(const testing::TestParamInfo<ScanService>& info);

/// Scans of a product's files, once per ScanService: skipped where the
/// scanners cannot load them; with the simulated service, one unit of the
/// product's hardware type answers on `port()`. A product's fixture derives
/// from it with its hardware type and whether this is a sanitizer build.
class ScannerTest : public testing::TestWithParam<ScanService> {
protected:
    ScannerTest(int hardwareType, bool sanitized);
    ~ScannerTest() override;
    void SetUp() override;
    void TearDown() override;
    /// The simulated service's port; none without it.
    std::optional<std::uint16_t> port() const;

private:
    struct Service;
    int hardwareType_;
    bool sanitized_;
    std::unique_ptr<Service> service_;
};

/// A product's VST3-and-VST2 file loaded as a VST2 host loads it, kept
/// loaded for the whole test (the library's state must not vanish with an
/// unload between the steps), with its VST2 entry, its module entry and
/// exit, and a host callback. A product's fixture derives from it with its
/// file.
/// Moves every product parameter of a VST3 controller (local ids below 99
/// on every channel; not the connection and command parameters) as a host
/// does, each to its own value between the steps of a stepped one.
void moveProductParameters(Steinberg::Vst::IEditController& controller);

/// Both states a VST3 host keeps of `instance` (component, then controller)
/// as one byte string, or nothing when one is missing.
std::optional<std::vector<std::uint8_t>> vst3States(vexo::test::vst3::PluginInstance& instance);
/// Restores what `vst3States` gave, as a host opening its project; whether
/// both halves took it.
bool restoreVst3States(vexo::test::vst3::PluginInstance& instance, const std::vector<std::uint8_t>& states);

class Vst2LibraryTest : public testing::Test {
protected:
    explicit Vst2LibraryTest(const std::string& file);
    void SetUp() override;

    /// Creates and opens one VST2 instance through `hostCallback`; null when
    /// the library gives none.
    vst2::AEffect* open();
    static void close(vst2::AEffect* effect);
    /// Every parameter's name as a VST2 host reads it whole
    /// (effGetParameterProperties), in index order; empty for one that is
    /// not answered.
    static std::vector<std::string> wholeParameterNames(vst2::AEffect* effect);
    /// The chunk the instance hands its host now (empty when none), and
    /// handing one back (the answer of effSetChunk tells nothing).
    static std::vector<std::uint8_t> chunkOf(vst2::AEffect* effect);
    static void restoreChunk(vst2::AEffect* effect, std::vector<std::uint8_t> chunk);
    /// Moves the first `count` parameters as a host does, each to its own
    /// value between the steps of a stepped one.
    static void moveParameters(vst2::AEffect* effect, int32_t count);
    /// A host that restores an instance's own state and saves it again gets
    /// the same bytes, in both formats of the file (the VST3 class
    /// `processorClass`): as the instance starts, and after the host moved
    /// every product parameter (GoogleTest assertions).
    void expectEachFormatSavesWhatItRestored(const std::vector<Steinberg::int8>& processorClass);

    /// The host: answers audioMasterVersion with `hostVersion` (2400 at the
    /// start of each test), every other opcode with 0.
    static intptr_t hostCallback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt);
    static intptr_t hostVersion;

    std::string file;
    // Writes the configuration the library's logger needs to open.
    vexo::test::LogCapture log;
    vexo::os::SharedLibrary library;
    vst2::AEffect* (*main)(vst2::HostCallback) = nullptr;
    bool (*entry)(void*) = nullptr;
    bool (*exit)() = nullptr;
};

} // namespace vexo::test::plugin_files
