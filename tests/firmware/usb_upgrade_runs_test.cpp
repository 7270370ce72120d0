// Units in their USB bootloader (bootloader models on an emulated USB bus,
// real libusb under umockdev) written by the DFU agent and by the firmware
// manager entry's upgrade of all units.
#include "firmware_test_support.h"
#include "runtime_units.h"

#include <sim_bootloader/bootloader_model.h>
#include <sim_bootloader_usb/bootloader_usb_device.h>
#include "agents/dfu_agent_p.h"
#include <firmware/jox_sw_manager_entry.h>
#include "agents/libusb_bootloader_finder_p.h"
#include "runs/upgrade_result_registry_p.h"
#include "runs/upgrade_run_book_p.h"
#include "runs/upgraded_ids_p.h"
#include <runtime/simulation_control.h>
#include <sim_usb_device/usb_testbed.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;
using JOX::sim::BootloaderIdentity;
using JOX::sim::BootloaderModel;

// Writes simulated units that sit in their USB bootloader, first through the manager entry's
// upgrade of all units and then through the DFU agent alone. The fixture plugs bootloader models
// into an emulated bus and hands both of them a clock whose pauses run settle(), which unplugs
// units that have started their application. Bus changes therefore happen inside the upgrade
// code's own waits, on the same thread. Outcomes are read from the models, the result registry,
// the list of upgraded IDs, the log and the monitor.
constexpr const char* genericStem = "_bootloader_atxmega256a3u";
constexpr const char* oldTolviStem = "_tolvi_bootloader_atxmega256a3u";
// The firmware file names used below carry the same version, as in v19-0-5973.
const JOX::VersionInfo fileVersion{19, 0, 5973};

/// A clock whose pauses are also the moments at which the bus settles.
class SettlingClock : public vexo::test::QuickClock {
public:
    std::function<void()> onPause;
    void sleepFor(std::chrono::milliseconds duration) override
    {
        // The callback is empty until SetUp() sets it, and calling an empty std::function throws.
        if (onPause)
            onPause();
        QuickClock::sleepFor(duration);
    }
};

struct PluggedBootloader {
    // Not owned: it points at the device that the testbed returned when it was added, so the
    // testbed has to outlive its use.
    JOX::sim::EmulatedUsbDevice* device = nullptr;
    std::shared_ptr<BootloaderModel> model;
    std::uint32_t elementId = 0;
    /// The unit's presence in the connection pool, when it has one.
    bool hasTwin = false;
};

class UsbUpgrade : public ::testing::Test, public vexo::test::UpgradeEnvironment {
protected:
    void SetUp() override
    {
        testbed = std::make_unique<JOX::sim::UsbTestbed>();
        // The skip leaves SetUp() before the folders are made and the callback is set; TearDown()
        // still runs and copes with an entry that was not created.
        if (!testbed->inMockEnvironment())
            GTEST_SKIP() << "needs umockdev's preload";
        std::filesystem::create_directories(vexo::test::dataFolder() + "tmp");
        std::filesystem::create_directories(vexo::test::dataFolder() + "hw");
        // The callback captures the fixture, so nothing may pause on this clock after the fixture
        // is gone.
        settling->onPause = [this] { settle(); };
    }

    void TearDown() override
    {
        // The entry was given the manager that belongs to the units, so it has to go before they
        // are stopped.
        entry_.reset();
        units.stop();
    }

    PluggedBootloader& plug(const std::string& product, const BootloaderIdentity& identity, bool hasTwin = false)
    {
        auto model = std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1), identity);
        JOX::sim::UsbDeviceDescription description = JOX::sim::BootloaderUsbDevice::unitBootloader(product);
        // Gives each device its own bus address: the first gets 2, the second 3. The list keeps
        // unplugged devices as well, so an address is not used twice within a test.
        description.address = static_cast<std::uint8_t>(2 + bootloaders.size());
        auto& device = testbed->addDevice(description, std::make_shared<JOX::sim::BootloaderUsbDevice>(model));
        bootloaders.push_back({&device, model, identity.elementId, hasTwin});
        // The reference stays valid while more bootloaders are plugged, since adding at the end of
        // a deque does not move its elements.
        return bootloaders.back();
    }

    /// A unit whose bootloader started its application leaves the bus once
    /// no handle holds it (it comes back as a running unit, which the
    /// bootloader search does not match), and shows in the pool running.
    void settle()
    {
        for (PluggedBootloader& bootloader : bootloaders) {
            // Skips a device that has already left the bus, one whose application has not started,
            // and one with an interface still claimed. The last keeps a unit from vanishing while
            // the upgrade code still holds it; a later pause picks it up.
            if (!bootloader.device->isPlugged() || !bootloader.model->applicationStarted() ||
                !bootloader.device->activity().claimedInterfaces.empty())
                continue;
            // After this isPlugged() is false, so later pauses skip the unit and its twin is
            // started once.
            testbed->unplug(*bootloader.device);
            std::shared_ptr<JOX::IUnitProxy> twin;
            // The lookup has to succeed and also give a proxy before the pool's unit is switched
            // to its application.
            if (bootloader.hasTwin && units.manager()->getProxy(twin, bootloader.elementId) && twin)
                twin->startApplication(bootloader.elementId);
        }
    }

    static BootloaderIdentity identity(std::uint32_t id, std::uint16_t type, std::uint16_t version = 1)
    {
        BootloaderIdentity record;
        record.elementId = id;
        record.hwType = type;
        record.hwVersion = version;
        record.mcuType = 1;
        return record;
    }

    JOX::UpgradeTimings timings() const
    {
        JOX::UpgradeTimings t;
        // The same clock object goes to every agent and entry, so a pause in any of them settles
        // the one bus.
        t.clock = settling;
        // Keeps a transfer that gets no answer from holding up the test for long.
        t.dfu.usbTransferTimeoutMs = 200;
        return t;
    }

    Bytes firmware(const std::string& name, std::uint32_t seed)
    {
        // Returns the image that was put in the file, so a test can compare it with the model's
        // flash.
        return vexo::test::writeFirmwareFile(vexo::test::dataFolder() + "hw/" + name, 1, fileVersion, 2048, seed);
    }

    std::string results() const { return JOX::UpgradeResultRegistry::getInstance().getResultsText(); }

    /// The agent's request for type-13 units with the Plix file.
    static JOX::DFUAgent::BootloaderUpgrade plixRequest(std::vector<std::uint32_t>* written, bool forced,
                                                        bool singleUnitExpected, bool waitForUnit,
                                                        std::uint32_t requestedId)
    {
        JOX::DFUAgent::BootloaderUpgrade request;
        request.vendorId = 1;
        request.hwType = 13;
        request.productNames = {genericStem};
        request.firmwarePath = vexo::test::dataFolder() + "hw/_plix_v19-0-5973.hex";
        // May be null when the caller does not want the list of written IDs.
        request.upgradedIds = written;
        request.forced = forced;
        request.singleUnitExpected = singleUnitExpected;
        request.waitForUnit = waitForUnit;
        // With no particular unit wanted the tests pass 65530, and a failure is booked under that
        // ID when the unit's own could not be read.
        request.requestedId = requestedId;
        return request;
    }

    std::unique_ptr<JOX::sim::UsbTestbed> testbed;
    std::shared_ptr<SettlingClock> settling = std::make_shared<SettlingClock>();
    /// A deque: the tests keep references to its elements.
    std::deque<PluggedBootloader> bootloaders;
    vexo::test::RuntimeUnits units;
    std::unique_ptr<JOX::JOXSWManagerEntry> entry_;
};

// The parameter interface is added beside the fixture because TestWithParam would bring in a
// second ::testing::Test base.
class UsbUpgradeAll : public UsbUpgrade, public ::testing::WithParamInterface<bool> {};

// The generic bootloader of a type-13 unit and the older Tolvi bootloader;
// the type-13 unit is also in the connection pool. Forced or not, the
// type-3 pass refuses the type-13 unit without making that final, and its
// own pass writes it once, over USB.
TEST_P(UsbUpgradeAll, WritesEveryUsbBootloaderOnceWithItsTypesFile)
{
    const bool forced = GetParam();
    // The pool's unit has the ID and type of the generic bootloader plugged below, which is marked
    // as having a twin, so settle() can start it in the pool after the USB upgrade.
    ASSERT_TRUE(units.start(vexo::test::Road::Direct,
                            "restart-delay-ms 50\nunit id=5123 type=13 status=0 firmware=19.0.5973\n", 1));
    PluggedBootloader& generic = plug(genericStem, identity(5123, 13), true);
    // The second unit is of type 3 and has no counterpart in the pool, so it can be reached over
    // USB alone.
    PluggedBootloader& tolvi = plug(oldTolviStem, identity(5124, 3));
    // The two files are made with different seeds, so that a unit written with the wrong type's
    // file shows up in the flash comparison.
    const Bytes plixImage = firmware("_plix_v19-0-5973.hex", 1);
    const Bytes tolviImage = firmware("_tolvi_v19-0-5973.hex", 2);

    entry_ = std::make_unique<JOX::JOXSWManagerEntry>(&monitor, units.manager(), timings());
    EXPECT_TRUE(entry_->upgradeAllUnits(forced));

    EXPECT_EQ(results(), "Element: 5123 Result: SUCCESS\nElement: 5124 Result: SUCCESS\n");
    EXPECT_EQ(generic.model->flash(0, static_cast<std::uint32_t>(plixImage.size())), plixImage);
    EXPECT_EQ(tolvi.model->flash(0, static_cast<std::uint32_t>(tolviImage.size())), tolviImage);
    EXPECT_GE(generic.model->eraseCount(), 1u);
    EXPECT_EQ(tolvi.model->eraseCount(), 0u) << "the older bootloader is not erased";
    EXPECT_TRUE(log.contains("This is old bootloader, erase won't be performed."));
    // Type 3 also searches for the generic product name, so its pass meets unit 5123 and must turn
    // it away by the type in its identity record.
    EXPECT_EQ(monitor.count("log(Element 5123 upgrade - Not performed. HW type doesn't match: 13 upgrade requested for: 3)"),
              1u);
    EXPECT_EQ(monitor.count("log(STARTING upgrade procedure for element ID: 5123...)"), 1u) << "written once";
    // The pool still lists unit 5123 after the USB pass, so the run has to recognise it there and
    // leave it alone.
    EXPECT_TRUE(log.contains("Ignoring element 5123. already upgraded via USB."));
    for (const auto& frame : JOX::SimulationControl::receivedFrames(5123))
        EXPECT_NE(frame[1], 19) << "no DFU traffic reached the unit through the pool";
    EXPECT_TRUE(log.contains("1st iteration of Upgrade done correctly."));
}

// Bool() gives false and true, so the whole scenario runs as NotForced and as Forced with the same
// expectations.
INSTANTIATE_TEST_SUITE_P(Forced, UsbUpgradeAll, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Forced" : "NotForced"; });

// Each row plugs in one bootloader with a bad identity or a fault, and the upgrade has to fail
// without starting the application. The booked ID is where the failure is recorded, and the listed
// flag tells whether the unit also enters the already-upgraded list. A type mismatch is not
// listed, even when forced, so a pass for the right type can still take the unit; the other
// refusals in the table are final.
TEST_F(UsbUpgrade, IdentityRefusals)
{
    firmware("_plix_v19-0-5973.hex", 1);
    JOX::DFUAgent agent(JOX::processUpgradeBook(), nullptr, timings());
    // The agent is used here without a manager entry, so the test itself opens the USB search and
    // closes it at the end.
    agent.usb().initialize();
    struct Case {
        const char* name;
        BootloaderIdentity identity;
        std::function<void(BootloaderModel&)> fault;
        bool forced;
        std::uint32_t bookedId;
        const char* reason;
        bool listed;
    };
    // For rows where the identity alone is the reason for the refusal.
    const auto none = [](BootloaderModel&) {};
    const Case cases[] = {
        {"element ID not set", identity(0xFFFFFFFF, 13), none, false, 0xFFFFFFFF,
         "ERROR: Element ID is not SET! Use --init before --upgrade! Terminating... No retry will be performed.", true},
        {"type not set", identity(7001, 0xFFFF), none, false, 7001,
         "ERROR: HW_TYPE is not SET! Use --init before --upgrade! Terminating... No retry will be performed.", true},
        {"version not set", identity(7002, 13, 0), none, false, 7002,
         "ERROR: HW_VERSION is not SET! Use --init before --upgrade! Terminating... No retry will be performed.", true},
        {"another type", identity(7003, 5), none, false, 7003, "HW type doesn't match: 5 upgrade requested for: 13",
         false},
        {"another type, forced", identity(7004, 5), none, true, 7004,
         "HW type doesn't match: 5 upgrade requested for: 13", false},
        {"identity unreadable", identity(7005, 13), [](BootloaderModel& m) { m.setShortUploads(1); }, false, 65530,
         "Error during EEPROM read, terminating upgrade of this element. No retry will be performed.", true},
        {"write protected", identity(7006, 13), [](BootloaderModel& m) { m.setWriteProtected(true); }, false, 7006,
         "Error during FLASH update, terminating upgrade of this element. No retry will be performed.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refused units can enter this list, so it is emptied to let each row start without IDs
        // from the row before.
        JOX::clearUpgradedIds();
        PluggedBootloader& bootloader = plug(genericStem, c.identity);
        // The fault is set after plugging and before the upgrade, so it is in force from the
        // agent's first request.
        c.fault(*bootloader.model);
        std::vector<std::uint32_t> written;
        EXPECT_FALSE(agent.upgrade(nullptr, plixRequest(&written, c.forced, false, false, 65530)));
        // A refused unit must not be reported as written, even when it does enter the
        // already-upgraded list.
        EXPECT_TRUE(written.empty());
        // Results pile up over the rows, so the row's own line is searched for. The booked IDs all
        // differ, which keeps one row from replacing the line of another. The unreadable unit 7005
        // is booked under the requested 65530.
        EXPECT_NE(results().find("Element: " + std::to_string(c.bookedId) + " Result: FAILED , reason: " + c.reason +
                                 "\n"),
                  std::string::npos)
            << results();
        EXPECT_EQ(JOX::isAlreadyUpgraded(c.bookedId), c.listed);
        EXPECT_FALSE(bootloader.model->applicationStarted());
        // Without this the next row's search would meet this bootloader as well as its own.
        testbed->unplug(*bootloader.device);
    }

    // A unit written earlier in the run that shows up in its bootloader again.
    JOX::clearUpgradedIds();
    // The list alone decides here: the identity is good and matches the request, yet the unit is
    // refused before any erase.
    JOX::addUpgradedId(7007);
    PluggedBootloader& again = plug(genericStem, identity(7007, 13));
    EXPECT_FALSE(agent.upgrade(nullptr, plixRequest(nullptr, false, false, false, 65530)));
    EXPECT_NE(results().find("Element: 7007 Result: FAILED , reason: No retry will be performed.\n"), std::string::npos);
    EXPECT_EQ(again.model->eraseCount(), 0u);
    testbed->unplug(*again.device);
    agent.usb().destroy();
}

TEST_F(UsbUpgrade, ARequestedUnitIsPickedByItsElementId)
{
    firmware("_plix_v19-0-5973.hex", 1);
    JOX::DFUAgent agent(JOX::processUpgradeBook(), nullptr, timings());
    agent.usb().initialize();
    // Both units have the same product name and type, so the element ID in the identity record is
    // all that tells them apart.
    PluggedBootloader& other = plug(genericStem, identity(7101, 13));
    PluggedBootloader& wanted = plug(genericStem, identity(7102, 13));
    std::vector<std::uint32_t> written;
    // Asks for a single unit and allows waiting for it. Unit 7101 comes up in the same search and
    // has to be released neither erased nor started.
    EXPECT_TRUE(agent.upgrade(nullptr, plixRequest(&written, false, true, true, 7102)));
    EXPECT_EQ(written, (std::vector<std::uint32_t>{7102}));
    EXPECT_TRUE(wanted.model->applicationStarted());
    EXPECT_FALSE(other.model->applicationStarted());
    EXPECT_EQ(other.model->eraseCount(), 0u);
    EXPECT_EQ(monitor.count("log(Requested element found. Connected through USB.)"), 1u);
    // The other bootloader is let go whichever the bus lists first.
    EXPECT_TRUE(log.contains("ID not found...clearing...") || log.contains("Deleting interface..."));

    // A requested unit that never shows up fails and is booked.
    EXPECT_FALSE(agent.upgrade(nullptr, plixRequest(&written, false, true, true, 7199)));
    EXPECT_NE(results().find("Element: 7199 Result: FAILED , reason: The unit did not appear in its bootloader, "
                             "upgrade not performed.\n"),
              std::string::npos);
    EXPECT_EQ(monitor.count("log(Requested ID: 7199 not connected, upgrade won't be performed.)"), 1u);
    agent.usb().destroy();
}

TEST_F(UsbUpgrade, AnIdThatTwoUnitsShareIsRefusedForBoth)
{
    firmware("_plix_v19-0-5973.hex", 1);
    JOX::DFUAgent agent(JOX::processUpgradeBook(), nullptr, timings());
    agent.usb().initialize();
    // The two units that share 7301 are plugged before and after the one with its own ID, so the
    // first of them must not be written before the second is noticed.
    PluggedBootloader& first = plug(genericStem, identity(7301, 13));
    PluggedBootloader& own = plug(genericStem, identity(7302, 13));
    PluggedBootloader& second = plug(genericStem, identity(7301, 13));
    std::vector<std::uint32_t> written;
    // The call fails because of the shared ID although one unit was written, so the return value
    // alone does not tell what was done.
    EXPECT_FALSE(agent.upgrade(nullptr, plixRequest(&written, false, false, false, 65530)));
    EXPECT_EQ(written, (std::vector<std::uint32_t>{7302})) << "the unit with its own ID is written";
    EXPECT_TRUE(own.model->applicationStarted());
    for (const PluggedBootloader* shared : {&first, &second}) {
        EXPECT_EQ(shared->model->eraseCount(), 0u);
        EXPECT_FALSE(shared->model->applicationStarted());
    }
    EXPECT_EQ(results(), "Element: 7301 Result: FAILED , reason: ID 7301 is shared by 2 units: none of them was "
                         "upgraded. Give each unit its own ID first.\n"
                         "Element: 7302 Result: SUCCESS\n");
    // The refused ID stays out of the list, which holds what was really written.
    EXPECT_EQ(JOX::getUpgradedIds(), (std::vector<std::uint32_t>{7302}));
    agent.usb().destroy();
}

// The whole run names the shared ID and counts only the unit written.
TEST_F(UsbUpgrade, TheRunsSummaryNamesASharedIdAndCountsWhatWasWritten)
{
    // The pool's one unit is of type 21, which has no USB bootloader name, so the USB results come
    // from the three plugged bootloaders.
    ASSERT_TRUE(units.start(vexo::test::Road::Direct, "unit id=5999 type=21 firmware=19.0.5973\n", 1));
    PluggedBootloader& first = plug(genericStem, identity(7401, 13));
    PluggedBootloader& second = plug(genericStem, identity(7401, 13));
    PluggedBootloader& own = plug(genericStem, identity(7402, 13));
    firmware("_plix_v19-0-5973.hex", 1);
    entry_ = std::make_unique<JOX::JOXSWManagerEntry>(&monitor, units.manager(), timings());
    // One refused ID makes the whole run report failure, while unit 7402 is still upgraded and
    // started.
    EXPECT_FALSE(entry_->upgradeAllUnits(false));
    EXPECT_TRUE(own.model->applicationStarted());
    // Neither count can be negative, so a sum of zero shows that both units were left alone.
    EXPECT_EQ(first.model->eraseCount() + second.model->eraseCount(), 0u);
    // The total counts units written and not units found: three bootloaders are plugged, and the
    // summary names one.
    EXPECT_NE(monitor.printed().find("Upgraded 1 number of elements total. Upgraded IDs : 7402..."), std::string::npos)
        << monitor.printed();
    EXPECT_NE(results().find("Element: 7401 Result: FAILED , reason: ID 7401 is shared by 2 units"), std::string::npos)
        << results();
}

} // namespace
