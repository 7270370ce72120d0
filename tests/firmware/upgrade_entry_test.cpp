// The firmware manager entry end to end, through the unit runtime: units
// simulated in this process (direct mode) or in the simulated service run as
// a process; the entry is driven with a recording progress monitor.
#include "firmware_test_support.h"
#include "runtime_units.h"

#include <firmware/firmware_image_file.h>
#include <firmware/iusb_bootloader_finder.h>
#include <firmware/jox_sw_manager_entry.h>
#include "runs/jox_upgrade_marker_p.h"
#include "runs/upgrade_result_registry_p.h"
#include <runtime/simulation_control.h>
#include <sim_bootloader/simulated_firmware.h>

#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using vexo::test::Road;

// Must agree with the v19-0-5973 in the file names and with the version strings the tests wait
// for. A unit already running it counts as up to date.
const JOX::VersionInfo fileVersion{19, 0, 5973};

/// A USB bus without bootloaders: these units are reached through the pool.
class NoUsbFinder : public JOX::IUsbBootloaderFinder {
public:
    void initialize() override {}
    void destroy() override {}
    std::vector<std::unique_ptr<JOX::IUsbBootloader>> find(const std::vector<std::string>&) override { return {}; }
};

// Not a gtest Test itself, so that a derived fixture can add either Test or TestWithParam without
// having two Test bases. Tests call startUnits first, then write their files, then use entry().
class UpgradeRun : public vexo::test::UpgradeEnvironment {
protected:
    // Must run before entry(), which takes the manager made here. Callers pass as count the number
    // of unit lines in their scenario.
    void startUnits(Road road, const std::string& scenario, std::size_t count)
    {
        std::filesystem::create_directories(vexo::test::dataFolder() + "tmp");
        std::filesystem::create_directories(vexo::test::dataFolder() + "hw");
        ASSERT_TRUE(units.start(road, scenario, count));
        manager = std::make_unique<vexo::test::FaultyManager>(units.manager());
    }

    /// A firmware file in the data folder's hw/, found by the firmware lookup.
    Bytes firmware(const std::string& name, int mcuType, std::uint32_t seed, std::size_t size = 2048)
    {
        return vexo::test::writeFirmwareFile(vexo::test::dataFolder() + "hw/" + name, mcuType, fileVersion, size, seed);
    }

    // The entry's pauses run on the quick clock; the wait for a minor upgrade reply is set to 2000
    // ms.
    JOX::UpgradeTimings timings() const
    {
        JOX::UpgradeTimings t;
        t.clock = quick;
        t.minorReplyWaitMs = 2000;
        return t;
    }

    // Built on first use, because the manager exists only after startUnits. Later calls return the
    // same object, so several operations in one test share one entry and one setup of the manager.
    JOX::JOXSWManagerEntry& entry()
    {
        if (!entry_)
            entry_ = std::make_unique<JOX::JOXSWManagerEntry>(&monitor, manager.get(), timings(), std::make_unique<NoUsbFinder>());
        return *entry_;
    }

    /// Runs an operation while the monitor checks, at each of its calls,
    /// that the upgrade marker exists.
    template <class Operation>
    bool watchingTheMarker(Operation&& operation)
    {
        // The path is copied into the callback, while the counters are reached through the
        // fixture. Both counters start from 0 so that a second call in the same test is judged by
        // itself.
        const std::string marker = vexo::test::dataFolder() + JOX::JOXUpgradeMarker::relativePath;
        markerPresent = 0;
        markerMissing = 0;
        monitor.onCall = [&, marker] { ++(JOX::fileExists(marker) ? markerPresent : markerMissing); };
        const bool result = operation();
        // The callback is taken off before the checks, so monitor calls after the operation, when
        // the marker is gone, are not counted as missing.
        monitor.onCall = nullptr;
        // Without this check an operation that never called the monitor would pass with nothing
        // observed.
        EXPECT_GT(markerPresent.load(), 0) << "the marker exists while the operation runs";
        EXPECT_EQ(markerMissing.load(), 0);
        EXPECT_FALSE(JOX::fileExists(marker)) << "and is gone after it";
        return result;
    }

    // The registry is one shared instance, so its text gathers the results of all operations in a
    // test until clear() is called.
    std::string results() const { return JOX::UpgradeResultRegistry::getInstance().getResultsText(); }

    std::shared_ptr<vexo::test::QuickClock> quick = std::make_shared<vexo::test::QuickClock>();
    vexo::test::RuntimeUnits units;
    std::unique_ptr<vexo::test::FaultyManager> manager;
    // Declared after the manager and the units, so it is destroyed before them; it holds a plain
    // pointer to the manager and releases it when it goes.
    std::unique_ptr<JOX::JOXSWManagerEntry> entry_;
    // Atomic, so the counts hold even if monitor calls come from different threads.
    std::atomic<int> markerPresent{0};
    std::atomic<int> markerMissing{0};
};

class UpgradeElementOnRoad : public UpgradeRun, public ::testing::TestWithParam<Road> {
protected:
    void TearDown() override
    {
        // The entry goes first, because its destruction still calls release on the manager, which
        // wraps the one belonging to the units.
        entry_.reset();
        units.stop();
    }
};

TEST_P(UpgradeElementOnRoad, ARunningUnitComesBackWithTheFilesVersion)
{
    startUnits(GetParam(), "restart-delay-ms 100\nunit id=4101 type=13 firmware=18.5.100 hwversion=2\n", 1);
    firmware("_plix_v19-0-5973.hex", 1, 1);
    EXPECT_TRUE(watchingTheMarker([&] { return entry().upgradeElement(4101, false); }));
    EXPECT_TRUE(units.waitForVersion(4101, "19.0.5973"));
    EXPECT_EQ(results(), "Element: 4101 Result: SUCCESS\n");
    EXPECT_EQ(monitor.count("log(STARTING upgrade procedure for element ID: 4101...)"), 1u);
    EXPECT_EQ(manager->setups.load(), 1) << "the entry sets the connection manager up once";
    // Destroyed here instead of in TearDown so that the release can be counted; the later reset
    // then finds nothing to do.
    entry_.reset();
    EXPECT_EQ(manager->releases.load(), 1) << "and releases it when it goes";
}

// Gives each road its own named test, so a failure shows whether the direct units or the service
// process were in use.
INSTANTIATE_TEST_SUITE_P(Roads, UpgradeElementOnRoad, ::testing::Values(Road::Direct, Road::Service),
                         [](const auto& info) { return vexo::test::roadName(info.param); });

class UpgradeInProcess : public UpgradeRun, public ::testing::Test {
protected:
    void TearDown() override
    {
        entry_.reset();
        units.stop();
    }
};

TEST_F(UpgradeInProcess, AUnitWithoutEepromIdentityIsWrittenWithoutReadingIt)
{
    // An IO module of the frame: its bootloader is reached only through the
    // pool, and it keeps no identity to read.
    startUnits(Road::Direct, "restart-delay-ms 100\nunit id=4601 type=21 firmware=18.5.100\n", 1);
    firmware("_vordaio_usb_v19-0-5973.hex", 3, 6);
    EXPECT_TRUE(entry().upgradeElement(4601, false));
    EXPECT_TRUE(units.waitForVersion(4601, "19.0.5973"));
    EXPECT_EQ(results(), "Element: 4601 Result: SUCCESS\n");
    // The range of 4 and the absent EEPROM text belong together: the read step is left out for
    // this unit, not merely passed over in silence.
    EXPECT_EQ(monitor.count("setMainRange(4)"), 1u);
    EXPECT_EQ(monitor.count("setPartialText(EEPROM read)"), 0u);
    EXPECT_EQ(monitor.count("setMainText(UPGRADE ID: 4601)"), 1u);
}

// Both ways into an upgrade, by lookup and by chosen file, must turn an exception into false and
// still remove the marker.
TEST_F(UpgradeInProcess, AnExceptionIsAFailureAndTheMarkerStillGoes)
{
    startUnits(Road::Direct, "unit id=4101 type=13 firmware=18.5.100\n", 1);
    firmware("_plix_v19-0-5973.hex", 1, 1);
    manager->throwOnProxyLookups = true;
    EXPECT_FALSE(watchingTheMarker([&] { return entry().upgradeElement(4101, false); }));
    // This file is never created by the test; the proxy lookup throws and decides the outcome.
    EXPECT_FALSE(watchingTheMarker([&] { return entry().upgradeElementWithFile(4101, "x.hex", true, false, false); }));
    // Compared after both runs: two failures of the same unit leave one line, since results are
    // kept per element.
    EXPECT_EQ(results(), "Element: 4101 Result: FAILED , reason: Exception: proxy lookup failed\n");
    EXPECT_TRUE(log.contains("Exception: proxy lookup failed"));
}

TEST_F(UpgradeInProcess, AFailedSearchWithoutUnitToBookIsAFailure)
{
    // The unit runs the expected firmware: nothing is booked, and nothing
    // is written, but a type's search failed.
    startUnits(Road::Direct, "unit id=4102 type=13 firmware=19.0.5973\n", 1);
    firmware("_plix_v19-0-5973.hex", 1, 1);
    // The failed query has to reach the return value by itself. The registry stays empty and the
    // log still reports the first iteration as done correctly, so neither of them would reveal the
    // failure.
    manager->throwOnUnitQueries = true;
    EXPECT_FALSE(watchingTheMarker([&] { return entry().upgradeAllUnits(false); }));
    EXPECT_EQ(monitor.count("log(unit query failed)"), 1u);
    EXPECT_EQ(results(), "");
    EXPECT_TRUE(log.contains("1st iteration of Upgrade done correctly."));
}

// Each row ends at a different stage: the unit refuses, never appears in its bootloader, is
// already up to date, has no file for its type, or is not connected.
TEST_F(UpgradeInProcess, EveryRefusedOrMissingUnitIsBooked)
{
    // The fault of 4202 has no count, so every start request is refused. 4204 is of type 4, and
    // the only file written below is for type 13.
    startUnits(Road::Direct,
               "restart-delay-ms 100\n"
               "unit id=4201 type=13 firmware=18.5.100\n"
               "fault unit=4201 kind=refuse type=17 cause=10\n"
               "unit id=4202 type=13 firmware=18.5.100\n"
               "fault unit=4202 kind=refuse type=17 cause=3\n"
               "unit id=4203 type=13 firmware=19.0.5973\n"
               "unit id=4204 type=4 firmware=18.5.100\n",
               4);
    firmware("_plix_v19-0-5973.hex", 1, 1);
    struct Case {
        std::uint32_t id;
        bool result;
        const char* booked; ///< null: no entry
        const char* shown;
    };
    // Only the unit that is up to date returns true. 9999 is in no scenario line, so it returns
    // false without an entry in the registry.
    const Case cases[] = {
        {4201, false, "FAILED , reason: This software version isn't supported for this Hardware type.",
         "log(Upgrade for id: 4201 CANCELED. This software version isn't supported for this Hardware type: 13)"},
        {4202, false, "FAILED , reason: The unit did not appear in its bootloader, upgrade not performed.",
         "log(Requested ID: 4202 not connected, upgrade won't be performed.)"},
        {4203, true, "SUCCESS, reason: Firmware up to date",
         "log(FIRMWARE version is up to date. Use \"Forced\" flag to overwrite.)"},
        {4204, false, "FAILED , reason: No firmware file found.", nullptr},
        {9999, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(entry().upgradeElement(c.id, false), c.result);
        const std::string line = "Element: " + std::to_string(c.id) + " Result: ";
        if (c.booked) {
            EXPECT_NE(results().find(line + c.booked + "\n"), std::string::npos) << results();
        } else {
            EXPECT_EQ(results().find(line), std::string::npos);
        }
        // The monitor is not cleared between rows, so a count of 1 also means that no earlier row
        // logged the same text.
        if (c.shown) {
            EXPECT_EQ(monitor.count(c.shown), 1u);
        }
    }
    EXPECT_EQ(monitor.count("log(Upgrade for id: 4202 CANCELED. CAUSE: 3)"), 3u) << "three start requests";
    // Comes from 9999 alone: with no registry entry, the monitor's result list is where its
    // failure can be seen.
    EXPECT_EQ(monitor.getResults(), (std::vector<std::string>{"No element connected with that ID."}));
}

// One run over five units with different fates: 5001 is up to date, 5002 is outdated, 5003
// refuses, 5004 needs a main and a conditional file, and 5005 starts in its bootloader and stays
// there. The two failures make the whole run return false.
TEST_F(UpgradeInProcess, AllUnitsOfAMixedScenario)
{
    startUnits(Road::Direct,
               "restart-delay-ms 100\n"
               "unit id=5001 type=13 firmware=19.0.5973\n"
               "unit id=5002 type=13 firmware=18.5.100\n"
               "unit id=5003 type=5 firmware=18.5.100\n"
               "fault unit=5003 kind=refuse type=17 cause=10\n"
               "unit id=5004 type=8 firmware=18.5.100\n"
               "unit id=5005 type=9 status=0\n"
               "fault unit=5005 kind=stuck-in-bootloader\n",
               5);
    firmware("_plix_v19-0-5973.hex", 1, 1);
    firmware("_fennik_v19-0-5973.hex", 1, 2);
    firmware("_jorrel_adat_v19-0-5973.hex", 1, 3);
    firmware("_quenlor_v19-0-5973.hex", 1, 4);
    // The conditional file of type 8 (an FPGA image, also Intel HEX).
    const Bytes conditional = vexo::test::patternBytes(300, 5);
    vexo::test::writeDataFile("hw/_jorrel_fpga_v19-0-5973.mcs", vexo::test::makeHex(conditional, 0));

    EXPECT_FALSE(watchingTheMarker([&] { return entry().upgradeAllUnits(false); }));

    EXPECT_TRUE(units.waitForVersion(5002, "19.0.5973"));
    EXPECT_TRUE(units.waitForVersion(5004, "19.0.5973"));
    // Rebuilds the image from the frames the unit received, so all 300 bytes are checked as they
    // arrived and not merely the reported success.
    EXPECT_EQ(vexo::test::minorImageFromFrames(JOX::SimulationControl::receivedFrames(5004)), conditional)
        << "the conditional file went through the minor upgrade";
    // The exact text fixes one line per unit, in ascending order of id, although some units went
    // through two passes.
    EXPECT_EQ(results(), "Element: 5001 Result: SUCCESS, reason: Firmware up to date\n"
                         "Element: 5002 Result: SUCCESS\n"
                         "Element: 5003 Result: FAILED , reason: This software version isn't supported for this "
                         "Hardware type.\n"
                         "Element: 5004 Result: SUCCESS\n"
                         "Element: 5005 Result: FAILED , reason: Firmware version still incompatible after the second "
                         "pass.\n");
    // The second pass takes only the units still incompatible.
    EXPECT_EQ(monitor.count("log(Available FIRMWARE version is already installed. Use \"Forced\" flag to overwrite.)"),
              1u);
    EXPECT_EQ(monitor.count("log(STARTING upgrade procedure for element ID: 5002...)"), 1u);
    EXPECT_EQ(monitor.count("log(STARTING upgrade procedure for element ID: 5004...)"), 1u);
    // Started in both passes, because it is still incompatible after the first. 5002 and 5004 are
    // started once, since they came back with the new version.
    EXPECT_EQ(monitor.count("log(STARTING upgrade procedure for element ID: 5005...)"), 2u);
    EXPECT_EQ(monitor.count("log(Module: 5005 have incompatible version - upgrade will be performed again.)"), 1u);
    EXPECT_EQ(monitor.count("log(Module: 5003 have incompatible version - upgrade will be performed again.)"), 1u);
    // The refusal is repeated in the second pass, so it is logged twice while the registry keeps a
    // single line for the unit.
    EXPECT_EQ(monitor.count("log(Upgrade for id: 5003 CANCELED. This software version isn't supported for this "
                            "Hardware type: 5)"),
              2u);
    // The summary: the units written and still listed, then every result.
    const std::string summary = "Upgraded 2 number of elements total. Upgraded IDs : 5004...5002..." + results();
    EXPECT_NE(monitor.printed().find(summary), std::string::npos) << monitor.printed();
    EXPECT_EQ(monitor.count("log(-------------SUMMARY-------------)"), 1u);
}

// A failure early in the run must not decide the return value once a later attempt has brought the
// unit up.
TEST_F(UpgradeInProcess, ARetryWithinTheRunMakesUpForAFailedStart)
{
    // With count=1 only the first type-17 request is refused. The start error therefore appears
    // once and the next attempt goes through.
    startUnits(Road::Direct,
               "restart-delay-ms 100\n"
               "unit id=6001 type=13 status=0\n"
               "fault unit=6001 kind=refuse type=17 count=1\n",
               1);
    firmware("_plix_v19-0-5973.hex", 1, 1);
    EXPECT_TRUE(entry().upgradeAllUnits(false));
    EXPECT_EQ(results(), "Element: 6001 Result: SUCCESS\n");
    EXPECT_EQ(monitor.count("log(ERROR: can't start SW Upgrade for element: 6001)"), 1u);
    EXPECT_TRUE(log.contains("All upgrades were successful, let's update result to TRUE."));
    EXPECT_TRUE(units.waitForVersion(6001, "19.0.5973"));
}

TEST_F(UpgradeInProcess, TheSimulatorsFirmwareFilesUpgradeEveryUnitOfTheirModels)
{
    // What the run command puts into the data folder's hw/: the simulator's
    // marked image of the version, in the HEX form of the library's writer.
    startUnits(Road::Direct,
               "restart-delay-ms 100\n"
               "unit id=6201 type=13 firmware=18.5.100\n"
               "unit id=6202 type=24 firmware=18.5.100\n"
               "unit id=6203 type=24 firmware=18.5.100\n",
               3);
    // Two files serve three units, because 6202 and 6203 share type 24. The MCU type is looked up
    // for each model, as it decides the memory map the image is formatted for.
    for (const std::uint16_t type : {13, 24}) {
        const auto image = JOX::sim::simulatedFirmwareImage("model", fileVersion);
        std::string text;
        ASSERT_TRUE(JOX::formatFirmwareImage(JOX::JOXConfigManager::getMCUType(1, type), image, text)) << type;
        // The stem from the configuration ends just before the version digits, so only the digits
        // and the extension are added.
        vexo::test::writeDataFile("hw/" + JOX::JOXConfigManager::getFirmwareFileStem(type) + "19-0-5973.hex", text);
    }
    EXPECT_TRUE(entry().upgradeAllUnits(false));
    for (const std::uint32_t id : {6201u, 6202u, 6203u})
        EXPECT_TRUE(units.waitForVersion(id, "19.0.5973")) << id;
    EXPECT_EQ(results(), "Element: 6201 Result: SUCCESS\nElement: 6202 Result: SUCCESS\nElement: 6203 Result: SUCCESS\n");
    std::string text;
    // 99 has no memory map: formatting reports false and leaves the text empty instead of half
    // written.
    EXPECT_FALSE(JOX::formatFirmwareImage(99, JOX::sim::simulatedFirmwareImage("model", fileVersion), text))
        << "an MCU without a memory map";
    EXPECT_TRUE(text.empty());
}

// One unit is connected, but it is of type 21 while the only file is for type 13. Having nothing
// to upgrade counts as success, and nothing is booked.
TEST_F(UpgradeInProcess, NoUnitAtAll)
{
    startUnits(Road::Direct, "unit id=6101 type=21 firmware=19.0.5973\n", 1);
    firmware("_plix_v19-0-5973.hex", 1, 1);
    EXPECT_TRUE(entry().upgradeAllUnits(false));
    EXPECT_EQ(monitor.count("log(There are no elements of type 13 connected with Active JOX Protocol. This HW upgrade "
                            "will terminate.)"),
              1u);
    EXPECT_EQ(monitor.count("log(Please plug-in all devices and run this installer again...)"), 1u);
    EXPECT_TRUE(log.contains("1st iteration of Upgrade done correctly."));
    EXPECT_NE(monitor.printed().find("Upgraded 0 number of elements total. "), std::string::npos);
    // With a total of 0 the list of ids is left out altogether, heading included.
    EXPECT_EQ(monitor.printed().find("Upgraded IDs : "), std::string::npos);
    EXPECT_EQ(results(), "");
}

// The two calls differ in their flags: false, true, true sends the file through the minor upgrade,
// and true, false, false writes it through the bootloader.
TEST_F(UpgradeInProcess, AChosenFileThroughEitherRoad)
{
    startUnits(Road::Direct,
               "restart-delay-ms 100\n"
               "unit id=4301 type=8 firmware=19.0.5973\n"
               "unit id=4302 type=13 firmware=19.0.5973\n",
               2);
    const Bytes conditional = vexo::test::patternBytes(500, 9);
    // Both files lie outside hw/, so they can be reached only by the path that is passed in.
    const std::string mcs = folder.path() + "chosen.mcs";
    const std::string text = vexo::test::makeHex(conditional, 0);
    vexo::test::writeBinaryFile(mcs, Bytes(text.begin(), text.end()));
    EXPECT_TRUE(entry().upgradeElementWithFile(4301, mcs, false, true, true));
    EXPECT_EQ(vexo::test::minorImageFromFrames(JOX::SimulationControl::receivedFrames(4301)), conditional);
    EXPECT_EQ(monitor.count("log(VALIDATION DONE - let's activate.)"), 1u);

    // A main firmware file is written through the bootloader, forced even
    // though the unit runs the expected version.
    const std::string hex = folder.path() + "chosen.hex";
    // Version 20.1.6000 differs from the 19.0.5973 the unit already runs, so waiting for it proves
    // that the chosen file was the one written.
    vexo::test::writeFirmwareFile(hex, 1, JOX::VersionInfo{20, 1, 6000}, 2048, 3);
    EXPECT_TRUE(entry().upgradeElementWithFile(4302, hex, true, false, false));
    EXPECT_TRUE(units.waitForVersion(4302, "20.1.6000"));
    EXPECT_EQ(results(), "Element: 4301 Result: SUCCESS\nElement: 4302 Result: SUCCESS\n");
}

/// Whether unit `id` got a frame of the bootloader switch (17) or of the
/// DFU traffic (19).
bool bootloaderTrafficReached(std::uint32_t id)
{
    // Looks at everything the unit has received so far, so one such frame keeps the answer true
    // for the rest of the test.
    for (const auto& frame : JOX::SimulationControl::receivedFrames(id))
        if (frame.size() > 1 && (frame[1] == 17 || frame[1] == 19))
            return true;
    return false;
}

/// A firmware file that must not be written to a type-13 unit (MCU 1): it
/// is refused, with the reason, before the unit hears of an upgrade.
struct UnusableFile {
    const char* name;
    std::string fileName;
    // Called when the case runs; the lambdas hold their own copies of the image or the text, so
    // they outlive the function that builds the table.
    std::function<std::string()> text;
    const char* reason;
};

// The cases fail at different checks: reading the records, placing their addresses, the
// application region, and finally the model. The last case has faultless content, and its file
// name alone marks it as belonging to type 5.
std::vector<UnusableFile> unusableFiles()
{
    const Bytes image = vexo::test::patternBytes(2048, 11);
    // Based at address 0, this text is the valid form that the first, second and last cases start
    // from.
    const std::string good = vexo::test::makeHex(image, 0);
    return {
        {"a damaged checksum", "_plix_v19-0-5973.hex",
         [good] {
             std::string text = good;
             const std::size_t third = text.find('\n', text.find('\n') + 1) + 1;
             const std::size_t checksum = text.find('\n', third) - 1;
             // Changes the last digit of the line's checksum, and the choice guarantees a
             // different digit: '0' becomes '1', and any other digit, such as 'A', becomes '0'.
             text[checksum] = text[checksum] == '0' ? '1' : '0';
             return text;
         },
         "The firmware file _plix_v19-0-5973.hex cannot be used: LINE ERROR:  3"},
        {"no end record", "_plix_v19-0-5973.hex",
         [good] { return good.substr(0, good.rfind(':')); },
         "The firmware file _plix_v19-0-5973.hex cannot be used: Error reading line 129"},
        {"another MCU's file", "_plix_v19-0-5973.hex",
         [image] { return vexo::test::makeHex(image, 0x70000000); },
         "The firmware file _plix_v19-0-5973.hex cannot be used: ADDRESS OUT OF IMAGE in line 2"},
        {"data in the bootloader region", "_plix_v19-0-5973.hex",
         [image] { return vexo::test::makeHex(image, 0x40000); },
         "The firmware file _plix_v19-0-5973.hex reaches outside the application region of the unit's MCU."},
        {"another model with the same MCU", "_fennik_v19-0-5973.hex", [good] { return good; },
         "The firmware file _fennik_v19-0-5973.hex is for vtModule Bus Compressor (type 5), the unit is a vtModule "
         "Tube Compressor (type 13): upgrade refused."},
    };
}

// All cases run against the same unit, so its version and status must survive each refusal, and a
// frame sent in one case would also fail the cases after it.
TEST_F(UpgradeInProcess, AFileThatCannotBeWrittenLeavesTheRunningUnitAlone)
{
    startUnits(Road::Direct, "restart-delay-ms 100\nunit id=4701 type=13 firmware=18.5.100 hwversion=2\n", 1);
    for (const UnusableFile& file : unusableFiles()) {
        SCOPED_TRACE(file.name);
        // The result is compared as a whole text, so the entry of the previous case has to go
        // first.
        JOX::UpgradeResultRegistry::getInstance().clear();
        const std::string path = folder.path() + file.fileName;
        const std::string text = file.text();
        vexo::test::writeBinaryFile(path, Bytes(text.begin(), text.end()));
        EXPECT_FALSE(entry().upgradeElementWithFile(4701, path, true, false, false));
        EXPECT_EQ(results(), std::string("Element: 4701 Result: FAILED , reason: ") + file.reason + "\n");
        EXPECT_FALSE(bootloaderTrafficReached(4701)) << "nothing was sent";
        const auto unit = units.entryOf(4701);
        // Stops here if the unit is no longer listed, because the next checks read through the
        // pointer.
        ASSERT_TRUE(unit);
        // Status 0 is what the scenarios give a unit that sits in its bootloader.
        EXPECT_NE(unit->getSWStatus(), 0) << "the unit still runs its application";
        EXPECT_EQ(unit->getVersion().toString(), "18.5.100");
        std::filesystem::remove(path);
    }
}

// A unit already in its bootloader needs no switch first, so the damaged file must be refused
// before the DFU traffic (type 19) that would erase it.
TEST_F(UpgradeInProcess, AFileThatCannotBeWrittenSendsNothingToAUnitInItsBootloader)
{
    startUnits(Road::Direct, "restart-delay-ms 100\nunit id=4702 type=13 status=0\n", 1);
    // Takes the first row, the damaged checksum; its file name matches the one written to hw/
    // below, which the reason text repeats.
    const UnusableFile damaged = unusableFiles().front();
    vexo::test::writeDataFile("hw/_plix_v19-0-5973.hex", damaged.text());
    EXPECT_FALSE(entry().upgradeAllUnits(false));
    EXPECT_FALSE(bootloaderTrafficReached(4702)) << "nothing was erased";
    // At least one, since a run over all units may report the same file more than once.
    EXPECT_GE(monitor.count(std::string("log(") + damaged.reason + " Nothing was sent to the units.)"), 1u);
}

} // namespace
