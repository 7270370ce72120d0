// The firmware upgrade dialog running the firmware library's entry against a
// unit simulated in this process: the unit comes back with the file's
// version, and a unit that is not connected ends the run with its error.
#include "../../src/manager/pages/src/sw_manager_entry_p.h"

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/event_ids.h>
#include <manager_pages/joxsa_upgrade.h>

#include "procedures/dfu_configurator_p.h"
#include "procedures/dfu_operation_p.h"
#include <firmware/idfu_clock.h>
#include <firmware/iusb_bootloader_finder.h>
#include <firmware/jox_sw_manager_entry.h>
#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>
#include <sim_bootloader/application_stamp.h>

#include <core/connection/connection_entry.h>

#include <test_support/image_files.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <test_support_wx/wx_testing.h>

#include <wx/app.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <mutex>

namespace {

using namespace JOX;

/// Pauses of the run pass at a fiftieth of their length; the clock runs ahead
/// by the rest, so that the run's own time-outs see the full pause.
class QuickClock : public IDFUClock {
public:
    std::chrono::steady_clock::time_point now() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::chrono::steady_clock::now() + skipped_;
    }
    void sleepFor(std::chrono::milliseconds duration) override
    {
        const auto real = duration / 50;
        std::this_thread::sleep_for(real);
        std::lock_guard<std::mutex> lock(mutex_);
        skipped_ += duration - real;
    }

private:
    std::mutex mutex_;
    std::chrono::steady_clock::duration skipped_{};
};

/// A USB bus without bootloaders: the unit is reached through the runtime.
class NoUsb : public IUsbBootloaderFinder {
public:
    void initialize() override {}
    void destroy() override {}
    std::vector<std::unique_ptr<IUsbBootloader>> find(const std::vector<std::string>&) override { return {}; }
};

const VersionInfo fileVersion{19, 0, 5973};

class UpgradeRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        RuntimeOptions options;
        options.mode = RuntimeOptions::Mode::Direct;
        options.scenarioText = "restart-delay-ms 100\nunit id=4101 type=13 firmware=18.5.100 hwversion=2\n";
        ASSERT_TRUE(VexoContextExt::configure(options));
        // The test holds one user of the runtime, so that the entry's own
        // release does not disconnect it.
        manager_ = VexoContextExt::getConnectionManagerExt();
        ASSERT_NE(manager_, nullptr);
        manager_->setup(0, 0, "sa", 0);
        ASSERT_TRUE(manager_->start());
        ASSERT_TRUE(vexo::test::waitUntil([&] { return version(4101) == "18.5.100"; }));
        setSWManagerEntryFactory([this](IProgressMonitor* monitor) {
            UpgradeTimings timings;
            timings.clock = clock_;
            return std::make_unique<FirmwareManagerEntry>(monitor, manager_, timings, std::make_unique<NoUsb>());
        });
    }

    void TearDown() override
    {
        setSWManagerEntryFactory({});
        if (dialog_ != nullptr) {
            dialog_->Destroy();
            wxTheApp->ProcessIdle();
        }
        if (manager_ != nullptr)
            manager_->release();
    }

    /// The unit's running version through the runtime; empty while it is
    /// not connected or in its bootloader.
    std::string version(std::uint32_t id) const
    {
        std::shared_ptr<ConnectionEntry> entry;
        if (!manager_->getConnectionEntry(entry, id) || !entry || entry->getSWStatus() == 0)
            return {};
        return entry->getVersion().toString();
    }

    /// The firmware file the deployment lookup names for the unit's type,
    /// stamped with `fileVersion`, so that the simulated unit runs it after.
    static void writeFirmwareFile()
    {
        std::vector<std::uint8_t> bytes = vexo::test::patternBytes(2048, 1);
        const auto stamp = sim::ApplicationStamp::encode(fileVersion);
        std::copy(stamp.begin(), stamp.end(), bytes.begin() + sim::ApplicationStamp::Offset);
        DFUOperation map;
        ASSERT_TRUE(DFUConfigurator::getMemoryMap(1, map));
        std::filesystem::create_directories(vexo::test::dataFolder() + "hw");
        vexo::test::writeDataFile("hw/_plix_v19-0-5973.hex", vexo::test::makeHex(bytes, map.addressOffset + map.programFirst));
    }

    void start(std::uint32_t element)
    {
        dialog_ = new JOXSAUpgrade(nullptr, false, 0, wxDefaultSize);
        dialog_->prepareElementUpgrade(manager_, element, "", false);
        dialog_->Show();
        wxCommandEvent event(wxEVT_BUTTON, Ids::UpgradeStart);
        event.SetEventObject(dialog_->button(Ids::UpgradeStart));
        dialog_->GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(vexo::test::pumpUntil(
            [&] { return !dialog_->ongoing() && dialog_->button(Ids::UpgradeQuit)->IsEnabled(); },
            std::chrono::seconds(60)));
    }

    std::string logText() const { return dialog_->logView()->GetValue().utf8_string(); }

    std::shared_ptr<QuickClock> clock_ = std::make_shared<QuickClock>();
    IConnectionManagerExt* manager_ = nullptr;
    JOXSAUpgrade* dialog_ = nullptr;
};

TEST_F(UpgradeRunTest, TheUnitComesBackWithTheFilesVersionAndTheDialogEndsWithDone)
{
    writeFirmwareFile();
    start(4101);
    EXPECT_TRUE(vexo::test::waitUntil([&] { return version(4101) == "19.0.5973"; })) << logText();
    EXPECT_TRUE(dialog_->button(Ids::UpgradeDone)->IsShown()) << logText();
    EXPECT_NE(logText().find("STARTING upgrade procedure for element ID: 4101"), std::string::npos) << logText();
    EXPECT_EQ(logText().find("Following errors have been detected"), std::string::npos) << logText();
    EXPECT_EQ(JOXSWManagerEntry::getProgressMonitor(), nullptr) << "the entry withdrew the dialog's monitor";
}

TEST_F(UpgradeRunTest, AUnitThatIsNotConnectedEndsTheRunWithItsError)
{
    writeFirmwareFile();
    start(4999);
    EXPECT_FALSE(dialog_->button(Ids::UpgradeDone)->IsShown());
    EXPECT_NE(logText().find("Following errors have been detected: \n\n  - No element connected with that ID."),
              std::string::npos)
        << logText();
    EXPECT_EQ(version(4101), "18.5.100") << "no other unit was touched";
}

TEST(UpgradeEntryFactory, TheProgramsEntryIsTheFirmwareLibrarys)
{
    // Without a runtime user nothing is connected; the entry only has to be
    // the library's, and an installed factory has to take its place.
    class Silent : public IProgressMonitor {
    public:
        void log(std::string) override {}
        void print(std::string) override {}
        void setMainRange(int) override {}
        void setMainValue(int) override {}
        void stepMain() override {}
        void setMainText(std::string) override {}
        void setPartialRange(int) override {}
        void setPartialValue(int) override {}
        void stepPartial() override {}
        void setPartialText(std::string) override {}
        void addResult(const std::string&) override {}
        std::vector<std::string> getResults() override { return {}; }
    } monitor;
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Direct;
    options.scenarioText = "unit id=4101 type=13 firmware=18.5.100\n";
    ASSERT_TRUE(VexoContextExt::configure(options));
    {
        const auto entry = makeSWManagerEntry(&monitor);
        EXPECT_NE(dynamic_cast<FirmwareManagerEntry*>(entry.get()), nullptr);
        EXPECT_EQ(JOXSWManagerEntry::getProgressMonitor(), &monitor);
    }
    EXPECT_EQ(JOXSWManagerEntry::getProgressMonitor(), nullptr);
}

} // namespace
