// The whole road over the real libusb: a bootloader model on an emulated USB
// bus (umockdev), found and opened by the USB interface factory and driven by
// the configurator through libusb control transfers.
#include "firmware_test_support.h"

#include <sim_bootloader/bootloader_model.h>
#include <sim_bootloader_usb/bootloader_usb_device.h>
#include "image/buffer_holder_p.h"
#include "image/dfu_buffer_writer_p.h"
#include "procedures/dfu_configurator_p.h"
#include "procedures/dfu_operation_p.h"
#include "transport/libusb_control_transfer_p.h"
#include <firmware/progress_monitor_publication.h>
#include <usb/interface_lib_usb_factory.h>
#include <sim_usb_device/usb_testbed.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;
using JOX::DFUConfigurator;
using JOX::DFUOperation;
using JOX::sim::BootloaderModel;

// Upgrades a simulated bootloader over the real libusb, with umockdev emulating the bus. The
// fixture plugs the device in, lets the factory find it by this product name, and builds the
// configurator on the opened interface's handle; teardown takes this apart in reverse. The tests
// send operations through the configurator and then look at the model's flash, the monitor's calls
// and the shared BufferHolder.
constexpr const char* productName = "_bootloader_atxmega256a3u";

class UsbBootloader : public ::testing::Test, public vexo::test::UpgradeEnvironment {
protected:
    void SetUp() override
    {
        testbed = std::make_unique<JOX::sim::UsbTestbed>();
        // Without the preloaded umockdev library there is no emulated bus. The skip leaves SetUp()
        // here, so the test body does not run, but TearDown() still does, with no configurator and
        // no interfaces.
        if (!testbed->inMockEnvironment())
            GTEST_SKIP() << "needs umockdev's preload";
        identity.elementId = 5123;
        identity.hwType = 13;
        identity.hwVersion = 1;
        identity.mcuType = 1;
        model = std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1), identity);
        // The device has to be on the bus before the factory searches, as the search result is
        // taken once and must hold exactly one interface.
        testbed->addDevice(JOX::sim::BootloaderUsbDevice::unitBootloader(productName),
                           std::make_shared<JOX::sim::BootloaderUsbDevice>(model));
        factory.initialize();
        interfaces = factory.create({productName});
        // Stops the set-up when nothing was found, since the next statement uses the first
        // element.
        ASSERT_EQ(interfaces.size(), 1u);
        configurator = std::make_unique<DFUConfigurator>(
            std::make_shared<JOX::LibusbControlTransfer>(interfaces[0]->getHandle()));
        configurator->device().clock = clock;
        JOX::BufferHolder::getInstance()->activate();
    }

    void TearDown() override
    {
        // The configurator's transfer works on the interface's handle, so it goes first, then the
        // interfaces are stopped and released, and the factory is closed last.
        configurator.reset();
        for (auto& interface : interfaces)
            EXPECT_TRUE(interface->stop());
        interfaces.clear();
        factory.destroy();
    }

    DFUOperation operation(std::int32_t command) const
    {
        DFUOperation op;
        // Type 1 matches the chip and the identity that SetUp() gives the model; another type
        // would bring the memory map of a different chip.
        EXPECT_TRUE(DFUConfigurator::getMemoryMap(1, op));
        op.command = command;
        return op;
    }

    std::unique_ptr<JOX::sim::UsbTestbed> testbed;
    JOX::sim::BootloaderIdentity identity;
    std::shared_ptr<BootloaderModel> model;
    JOX::InterfaceLibUSBFactory factory;
    std::vector<std::unique_ptr<JOX::InterfaceLibUSB>> interfaces;
    std::unique_ptr<DFUConfigurator> configurator;
};

// The DFU agent's order for one unit: identity, erase, program with
// validation, start; the FLASH read back afterwards holds the image.
TEST_F(UsbBootloader, UpgradesAUnitAndReadsTheImageBack)
{
    // The size is no multiple of the 512-byte page: 0x3F123 is 258339 bytes, that is 504 full
    // pages and 291 bytes, so the last page is written in part.
    const Bytes firmware = vexo::test::patternBytes(0x3F123, 31);
    const std::string binary = folder.path() + "firmware.bin";
    const std::string hex = folder.path() + "firmware.hex";
    vexo::test::writeBinaryFile(binary, firmware);
    // objcopy writes the hex file, so the parser is tried on the output of a common tool and not
    // just on the test's own writer. Raw binary input starts at address 0, which is where the
    // flash is compared.
    ASSERT_TRUE(vexo::test::runObjcopy({"-I", "binary", "-O", "ihex", binary, hex}));

    ASSERT_TRUE(configurator->sendUpgradeStart());
    DFUOperation identityRead = operation(JOX::DFUCommand::Read);
    identityRead.readMemory = 1;
    identityRead.wholeRange = true;
    ASSERT_TRUE(configurator->run(identityRead));
    const std::uint8_t* record = JOX::BufferHolder::getInstance()->getIdentityRecord();
    ASSERT_NE(record, nullptr);
    const auto expected = identity.encode();
    // This form of std::equal takes its length from the expected bytes alone, so the record must
    // be at least as long as the encoded identity.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record));

    ASSERT_TRUE(configurator->eraseFlash(1, hex));
    DFUOperation program = operation(JOX::DFUCommand::Program);
    program.wholeRange = true;
    // Just the path is given here, with no preparsed image, so the program step has to get its
    // data from the file.
    program.filePath = hex;
    ASSERT_TRUE(configurator->run(program));
    EXPECT_EQ(model->flash(0, static_cast<std::uint32_t>(firmware.size())), firmware);

    JOX::BufferHolder::getInstance()->activate();
    DFUOperation flashRead = operation(JOX::DFUCommand::Read);
    ASSERT_TRUE(configurator->run(flashRead));
    JOX::DFUBufferWriter readBack;
    // 0x42000 is 270336 bytes, enough for the 258339 bytes of the image, and cells are indexed by
    // flash address.
    ASSERT_TRUE(readBack.init(0x42000, 512));
    ASSERT_TRUE(readBack.loadHexText(JOX::BufferHolder::getInstance()->hexText(), 0, false));
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < firmware.size(); ++i)
        wrong += readBack.cell(i) != firmware[i];
    EXPECT_EQ(wrong, 0u);

    ASSERT_TRUE(configurator->startLaunchProcedure(1));
    EXPECT_TRUE(model->applicationStarted());
    configurator->stop();
}

TEST_F(UsbBootloader, StalledProgramCommandIsWriteProtection)
{
    // With the protection on, the run has to fail, tell the user once, and leave the first byte in
    // its erased state, 0xFF.
    model->setWriteProtected(true);
    const std::string hex = folder.path() + "small.hex";
    std::ofstream(hex) << vexo::test::makeHex(Bytes(100, 0x12), 0);
    DFUOperation program = operation(JOX::DFUCommand::Program);
    program.filePath = hex;
    EXPECT_FALSE(configurator->run(program));
    EXPECT_EQ(monitor.count("log(Can't write _ WRITE PROTECTION IS ON.)"), 1u);
    EXPECT_EQ(model->flashByte(0), 0xFF);
}

TEST_F(UsbBootloader, ErasePollsWhileTheBootloaderIsBusy)
{
    // The five busy polls must not end the erase early: the run still succeeds, and the model has
    // counted seven requests of number 3, written below as 6 + 1.
    model->setEraseBusyPolls(5);
    DFUOperation erase = operation(JOX::DFUCommand::Erase);
    ASSERT_TRUE(configurator->run(erase));
    EXPECT_EQ(monitor.count("setPartialRange(100)"), 1u);
    EXPECT_EQ(monitor.count("setPartialValue(80)"), 1u);
    EXPECT_EQ(model->requestCount(3), 6u + 1u);
}

} // namespace
