// The bootloader model checked by an independent DFU host: Debian's
// dfu-programmer, run as its own process against the model on the emulated
// USB bus, presented with the chip maker's own IDs. What it dumps and what it
// flashes must agree with the model's memory.
#include <sim_bootloader/bootloader_model.h>
#include <sim_bootloader_usb/bootloader_usb_device.h>
#include <sim_usb_device/usb_testbed.h>

#include <test_support/image_files.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <algorithm>

namespace {

using Bytes = std::vector<std::uint8_t>;
using JOX::sim::BootloaderModel;

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// Runs dfu-programmer with `arguments` (no shell); the emulated bus reaches
/// it through the inherited preload environment.
RunResult runDfuProgrammer(const std::vector<std::string>& arguments, const std::string& folder)
{
    RunResult result;
    const vexo::test::ProgramExit run = vexo::test::runProgram("dfu-programmer", arguments, folder);
    if (!run.started)
        return result;
    result.exitCode = run.exitCode;
    result.out = vexo::test::readTextFile(folder + "stdout");
    result.err = vexo::test::readTextFile(folder + "stderr");
    return result;
}

/// The model as the chip maker's own bootloader shows on the bus. It
/// finishes an erase at once: this host does not know the units' busy
/// reports. Only the FLASH is compared: this host's EEPROM commands address
/// memory 0 on this chip family.
class DfuProgrammerCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        testbed = std::make_unique<JOX::sim::UsbTestbed>();
        if (!testbed->inMockEnvironment())
            GTEST_SKIP() << "needs umockdev's preload";
        model = std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1));
        model->setEraseBusyPolls(0);
        testbed->addDevice(JOX::sim::BootloaderUsbDevice::describe(0x03EB, 0x2FEC, "ATxmega256A3U DFU"),
                           std::make_shared<JOX::sim::BootloaderUsbDevice>(model));
    }

    RunResult run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "atxmega256a3u");
        RunResult result = runDfuProgrammer(arguments, folder.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result;
    }

    std::string writeHex(const Bytes& bytes, std::uint32_t address)
    {
        const std::string path = folder.path() + "image" + std::to_string(address) + ".hex";
        std::ofstream(path) << vexo::test::makeHex(bytes, address);
        return path;
    }

    vexo::test::TempFolder folder;
    std::shared_ptr<BootloaderModel> model;
    std::unique_ptr<JOX::sim::UsbTestbed> testbed;
};

TEST_F(DfuProgrammerCheck, DumpsWhatTheModelHolds)
{
    const Bytes flash = vexo::test::patternBytes(0x40000, 40);
    model->setFlash(0, flash);
    const RunResult dump = run({"dump"});
    ASSERT_GE(dump.out.size(), 0x30000u);
    EXPECT_EQ(Bytes(dump.out.begin(), dump.out.end()), model->flash(0, static_cast<std::uint32_t>(dump.out.size())));
}

TEST_F(DfuProgrammerCheck, ErasesAndFlashesIntoTheModel)
{
    model->setFlash(0, Bytes(0x40000, 0x00));
    run({"erase"});
    const Bytes erased = model->flash(0, 0x40000);
    EXPECT_EQ(std::count(erased.begin(), erased.end(), 0xFF), 0x40000);

    const Bytes firmware = vexo::test::patternBytes(0x12345, 41);
    // Validation by dfu-programmer reads the image back through the model.
    run({"flash", writeHex(firmware, 0x100)});
    EXPECT_EQ(model->flash(0x100, static_cast<std::uint32_t>(firmware.size())), firmware);
    EXPECT_EQ(model->flash(0, 0x100), Bytes(0x100, 0xFF));
    EXPECT_EQ(model->flashByte(0x100 + static_cast<std::uint32_t>(firmware.size())), 0xFF);
}

TEST_F(DfuProgrammerCheck, StartsTheApplication)
{
    run({"start"});
    EXPECT_TRUE(model->applicationStarted());
}

} // namespace
