// The DFU agent's flash procedure on one unit reached over the USB road in
// this process (the bootloader model behind a control-transfer adapter).
#include "firmware_test_support.h"

#include "bootloader_control_transfer.h"
#include <sim_bootloader/bootloader_model.h>
#include "agents/dfu_agent_p.h"
#include "procedures/dfu_configurator_p.h"
#include <firmware/iusb_bootloader_finder.h>
#include "runs/upgrade_result_registry_p.h"
#include "runs/upgrade_run_book_p.h"
#include "runs/upgraded_ids_p.h"

#include <core/file/file_helpers.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

/// The model's USB road, stalling the start-application command.
class StartRefusingTransfer : public JOX::IDFUControlTransfer {
public:
    // The model is shared with the fixture, so what the code under test writes through this road
    // can be read back from the same model in a test's checks.
    explicit StartRefusingTransfer(std::shared_ptr<JOX::sim::BootloaderModel> model) : inner_(std::move(model)) {}
    int controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::uint8_t* data, std::uint16_t length, std::uint32_t timeoutMs) override
    {
        // Bit 7 clear means host to device, and request 1 is the DFU download. The length is
        // tested before the two bytes are read, so an empty download passes through without `data`
        // being touched.
        const bool startCommand = (requestType & 0x80) == 0 && request == 1 && length >= 2 && data[0] == 0x04 &&
                                  data[1] == 0x03;
        // The refused command does not reach the model, so its application stays unstarted, while
        // erasing, writing and validating work as usual. The failure is thereby confined to the
        // last step.
        if (refuseStart && startCommand)
            return JOX::DFUError::Pipe;
        return inner_.controlTransfer(requestType, request, value, index, data, length, timeoutMs);
    }
    bool refuseStart = false;

private:
    JOX::sim::BootloaderControlTransfer inner_;
};

// Lets the agent be built without a USB bus: a search finds nothing, and the tests hand the
// configurator to the agent themselves.
class NoUsb : public JOX::IUsbBootloaderFinder {
public:
    void initialize() override {}
    void destroy() override {}
    std::vector<std::unique_ptr<JOX::IUsbBootloader>> find(const std::vector<std::string>&) override { return {}; }
};

class FlashProcedure : public ::testing::Test, public vexo::test::UpgradeEnvironment {
protected:
    FlashProcedure()
    {
        JOX::sim::BootloaderIdentity identity;
        identity.elementId = 5301;
        identity.hwType = 13;
        identity.hwVersion = 1;
        identity.mcuType = 1;
        model = std::make_shared<JOX::sim::BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1), identity);
        transfer = std::make_shared<StartRefusingTransfer>(model);
        configurator = std::make_unique<JOX::DFUConfigurator>(transfer);
        // The device gets a clock of its own, apart from `clock` in the agent's timings. Pauses of
        // the device therefore don't appear in `clock->sleeps()`, which the first test compares
        // with exactly one pause.
        configurator->device().clock = std::make_shared<vexo::test::FakeClock>();
        JOX::UpgradeTimings timings;
        timings.clock = clock;
        agent = std::make_unique<JOX::DFUAgent>(JOX::processUpgradeBook(), std::make_unique<NoUsb>(), timings);
        image = vexo::test::patternBytes(1024, 4);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test has it read.
        std::ofstream(hexPath()) << vexo::test::makeHex(image, 0);
    }

    // The name is appended without a separator, so `folder.path()` has to end in one.
    std::string hexPath() const { return folder.path() + "_plix_v19-0-5973.hex"; }

    bool flash(std::uint32_t& id)
    {
        return agent->flashElement(*configurator, hexPath(), 1, 13, 0xFFFF, &id, false, true);
    }

    std::shared_ptr<JOX::sim::BootloaderModel> model;
    std::shared_ptr<StartRefusingTransfer> transfer;
    std::unique_ptr<JOX::DFUConfigurator> configurator;
    std::unique_ptr<JOX::DFUAgent> agent;
    Bytes image;
};

TEST_F(FlashProcedure, WritesValidatesStartsAndBooksTheUnit)
{
    // Starts at 0, so that 5301 can only have come from the call, which reports the id of the unit
    // it found.
    std::uint32_t id = 0;
    ASSERT_TRUE(flash(id));
    EXPECT_EQ(id, 5301u);
    EXPECT_EQ(model->flash(0, 1024), image);
    EXPECT_TRUE(model->applicationStarted());
    EXPECT_EQ(JOX::UpgradeResultRegistry::getInstance().getResultsText(), "Element: 5301 Result: SUCCESS\n");
    EXPECT_EQ(JOX::getUpgradedIds(), (std::vector<std::uint32_t>{5301}));
    EXPECT_EQ(monitor.count("setMainRange(5)"), 1u);
    std::vector<std::string> steps;
    // `rfind` with position 0 matches at the start of the text only, which makes it a prefix test.
    // Calls with an empty text are dropped, so the list holds just the named steps, five of them
    // as in the main range above.
    for (const std::string& call : monitor.calls())
        if (call.rfind("setPartialText(", 0) == 0 && call != "setPartialText()")
            steps.push_back(call);
    // The library's own validation step shows between writing and starting.
    EXPECT_EQ(steps, (std::vector<std::string>{"setPartialText(EEPROM read)", "setPartialText(FLASH erase)",
                                               "setPartialText(FLASH upgrade)", "setPartialText(FLASH validate)",
                                               "setPartialText(Starting program)"}));
    EXPECT_EQ(monitor.count("log(Element 5301 upgrade SUCCESS (total time: 0 s))"), 1u);
    EXPECT_EQ(clock->sleeps(), (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(100)}))
        << "the pause after the application start";
}

TEST_F(FlashProcedure, AFailedApplicationStartIsNoSuccess)
{
    transfer->refuseStart = true;
    std::uint32_t id = 0;
    EXPECT_FALSE(flash(id));
    EXPECT_EQ(model->flash(0, 1024), image) << "written and validated";
    EXPECT_FALSE(model->applicationStarted());
    EXPECT_TRUE(log.contains("Error during Program launch, continue anyway."));
    EXPECT_EQ(JOX::UpgradeResultRegistry::getInstance().getResultsText(),
              "Element: 5301 Result: FAILED , reason: Firmware written, but the application could not be started.\n");
    // The verdict and the list of upgraded units are separate records: this unit is booked as
    // FAILED and still counts as upgraded, because its flash already holds the new image.
    EXPECT_TRUE(JOX::isAlreadyUpgraded(5301)) << "written: not written again in this run";
}

TEST_F(FlashProcedure, TheDumpFileIsLookedForInTheDataFoldersTmpOnly)
{
    const std::string dataDump = vexo::test::dataFolder() + "tmp/eeprom_dump.bin";
    vexo::test::writeDataFile("tmp/eeprom_dump.bin", "dump");
    // A file of that name in the current folder belongs to the user.
    const std::string previous = std::filesystem::current_path();
    // The current folder belongs to the whole process. The outcomes are therefore kept in
    // variables and the old folder is restored before the checks, so that later tests don't run
    // inside a temporary folder.
    std::filesystem::current_path(folder.path());
    std::ofstream("eeprom_dump.bin") << "the user's";
    std::uint32_t id = 0;
    const bool flashed = flash(id);
    const bool userFileKept = JOX::fileExists(folder.path() + "eeprom_dump.bin");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(flashed);
    EXPECT_TRUE(userFileKept);
    EXPECT_FALSE(JOX::fileExists(dataDump));
}

TEST_F(FlashProcedure, AnUnknownMicrocontrollerIsRefused)
{
    std::uint32_t id = 0;
    // The same arguments as in `flash`, but with 4 in place of 13.
    EXPECT_FALSE(agent->flashElement(*configurator, hexPath(), 1, 4, 0xFFFF, &id, false, true));
    // The caller's id is set even on refusal, and the failure is booked under that same number,
    // since the unit's own 5301 is not used.
    EXPECT_EQ(id, 65530u);
    EXPECT_EQ(monitor.count("log(UNKNOWN DEV TYPE! Terminating init of this element.)"), 1u);
    EXPECT_EQ(JOX::UpgradeResultRegistry::getInstance().getResultsText(),
              "Element: 65530 Result: FAILED , reason: UNKNOWN DEV TYPE! Terminating init of this element. No retry "
              "will be performed.\n");
    // No erase at all: the refusal has to come before the old firmware is touched.
    EXPECT_EQ(model->eraseCount(), 0u);
}

} // namespace
