// One unit's whole upgrade, as the DFU agent runs it, on both roads to the
// bootloader model and for the MCU types that validate by read-back.
#include "firmware_test_support.h"
#include "bootloader_control_transfer.h"
#include "bootloader_tunnel.h"

#include "image/buffer_holder_p.h"
#include "image/dfu_buffer_writer_p.h"
#include "procedures/dfu_configurator_p.h"
#include "procedures/dfu_operation_p.h"
#include "transport/idfu_connection_manager_p.h"
#include <firmware/progress_monitor_publication.h>
#include <sim_bootloader/bootloader_model.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;
using JOX::DFUConfigurator;
using JOX::DFUOperation;
using JOX::sim::BootloaderModel;

// Takes one simulated unit through a complete upgrade with the configurator, for MCU types 1 and
// 2, each over a direct control transfer and through a tunnel. A case picks the chip and the road,
// and the fixture builds the identity, the bootloader model and the configurator from it. The
// tests keep to one order: prepare the flash buffer, start the upgrade, erase, program, launch.
// Results are checked in the model's own flash and, in the first test, also in what is read back
// through the process-wide BufferHolder.
struct RoadCase {
    const char* name;
    int mcuType;
    bool tunnel;
    // GoogleTest finds this friend through the argument's type and prints the name; without it a
    // failing case would be shown as raw bytes.
    friend void PrintTo(const RoadCase& c, std::ostream* out) { *out << c.name; }
};

class UpgradeRoad : public ::testing::TestWithParam<RoadCase> {
protected:
    // GetParam() is already usable in the constructor, so each test gets its own model and
    // configurator built for its case.
    UpgradeRoad()
    {
        identity.elementId = 777;
        identity.hwType = 5;
        identity.hwVersion = 3;
        identity.mcuType = static_cast<std::uint8_t>(GetParam().mcuType);
        model = std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(GetParam().mcuType), identity);
        model->setEraseBusyPolls(4);
        if (GetParam().tunnel) {
            tunnel = std::make_shared<JOX::sim::BootloaderTunnel>(model, 777);
            // The tunnel and the configurator are given the same ID as the identity record, 777;
            // the direct road below needs no ID.
            configurator = std::make_unique<DFUConfigurator>(nullptr, tunnel, 777);
        } else {
            configurator =
                std::make_unique<DFUConfigurator>(std::make_shared<JOX::sim::BootloaderControlTransfer>(model));
        }
        configurator->device().clock = std::make_shared<vexo::test::FakeClock>();
    }

    /// The program step of the DFU agent for an image file.
    DFUOperation programOf(const std::string& hex) const
    {
        // The image comes from the configurator's flash buffer, so prepareFlashBuffer() has to run
        // with the same file before this is called.
        DFUOperation program = operation(JOX::DFUCommand::Program);
        program.wholeRange = true;
        program.filePath = hex;
        program.preparsedImage = configurator->flashBuffer();
        return program;
    }

    DFUOperation operation(std::int32_t command) const
    {
        DFUOperation op;
        // An EXPECT is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns an operation.
        EXPECT_TRUE(DFUConfigurator::getMemoryMap(static_cast<std::uint32_t>(GetParam().mcuType), op));
        op.command = command;
        return op;
    }

    vexo::test::TempFolder folder;
    vexo::test::RecordingMonitor monitor;
    // Holds a pointer to the monitor, so it is declared after it and is destroyed before it.
    JOX::ProgressMonitorPublication published{&monitor};
    JOX::sim::BootloaderIdentity identity;
    std::shared_ptr<BootloaderModel> model;
    std::shared_ptr<JOX::sim::BootloaderTunnel> tunnel;
    std::unique_ptr<DFUConfigurator> configurator;
};

TEST_P(UpgradeRoad, ProgramsAFullImageAndReadsItBack)
{
    const DFUOperation map = operation(0);
    // Both bounds of the program region are inclusive, hence the + 1: a region from 0 to 0xFF
    // would hold 256 bytes.
    const std::uint32_t size = map.programLast - map.programFirst + 1;
    const Bytes firmware = vexo::test::patternBytes(size, 51);
    const std::string hex = folder.path() + "firmware.hex";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the configurator opens it.
    std::ofstream(hex) << vexo::test::makeHex(firmware, map.programFirst);
    JOX::BufferHolder* holder = JOX::BufferHolder::getInstance();

    configurator->prepareFlashBuffer(static_cast<std::uint32_t>(GetParam().mcuType), hex);
    ASSERT_TRUE(configurator->sendUpgradeStart());
    holder->activate();
    DFUOperation identityRead = operation(JOX::DFUCommand::Read);
    identityRead.readMemory = 1;
    identityRead.wholeRange = true;
    ASSERT_TRUE(configurator->run(identityRead));
    const std::uint8_t* record = holder->getIdentityRecord();
    ASSERT_NE(record, nullptr);
    // The element ID is stored low byte first: 777 is 0x0309, so byte 6 holds 0x09 and byte 7
    // holds 0x03. The shift binds tighter than the OR.
    EXPECT_EQ(record[6] | record[7] << 8, 777);

    ASSERT_TRUE(configurator->eraseFlash(static_cast<std::uint32_t>(GetParam().mcuType), hex));
    DFUOperation program = programOf(hex);
    ASSERT_TRUE(configurator->run(program));
    EXPECT_EQ(model->flash(map.programFirst, size), firmware);

    holder->activate();
    DFUOperation flashRead = operation(JOX::DFUCommand::Read);
    ASSERT_TRUE(configurator->run(flashRead));
    JOX::DFUBufferWriter readBack;
    // Sized to reach the last flash address, so that cells can be indexed by flash address even
    // when the program region does not start at 0.
    ASSERT_TRUE(readBack.init(map.flashLast + 1, map.flashPageSize));
    ASSERT_TRUE(readBack.loadHexText(holder->hexText(), 0, false));
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    // The range found must be the program region exactly, which also shows that no data was read
    // back outside it.
    ASSERT_TRUE(readBack.findDataRange(first, last));
    EXPECT_EQ(first, map.programFirst);
    EXPECT_EQ(last, map.programLast);
    // Differences are summed and checked once, so a bad read-back gives one failure with a count
    // instead of one failure per byte.
    std::size_t wrong = 0;
    for (std::uint32_t i = 0; i < size; ++i)
        wrong += readBack.cell(map.programFirst + i) != firmware[i];
    EXPECT_EQ(wrong, 0u);

    ASSERT_TRUE(configurator->startLaunchProcedure(static_cast<std::uint32_t>(GetParam().mcuType)));
    EXPECT_TRUE(model->applicationStarted());
    configurator->stop();
    holder->deactivate();
    EXPECT_EQ(holder->recordCount(), 0u);
}

// A unit whose bootloader erases exactly the size it is given, with the last
// byte of its application region written by an older firmware: the erase must
// cover the whole region, or that byte fails the validation of every upgrade
// (as a byte outside a smaller image, or as a wrong byte of a full one).
TEST_P(UpgradeRoad, ExactEraseLeavesNoOldByteAtTheEndOfTheRegion)
{
    const DFUOperation map = operation(0);
    const auto mcuType = static_cast<std::uint32_t>(GetParam().mcuType);
    const std::uint32_t regionSize = map.programLast - map.programFirst + 1;
    model->setExactErase(true);
    // The half image leaves the region's last byte outside the data, while the full image covers
    // it; the old byte has to be gone after the erase in both rounds.
    for (const std::uint32_t size : {regionSize / 2, regionSize}) {
        SCOPED_TRACE("image of " + std::to_string(size) + " bytes");
        model->setFlash(map.programLast, Bytes{0x5A});
        const Bytes firmware = vexo::test::patternBytes(size, 61);
        const std::string hex = folder.path() + "firmware.hex";
        std::ofstream(hex) << vexo::test::makeHex(firmware, map.programFirst);

        configurator->prepareFlashBuffer(mcuType, hex);
        ASSERT_TRUE(configurator->sendUpgradeStart());
        ASSERT_TRUE(configurator->eraseFlash(mcuType, hex));
        // Checked before programming, because a full image would overwrite the old byte and hide
        // an erase that stopped one byte short.
        EXPECT_EQ(model->flashByte(map.programLast), 0xFF);
        DFUOperation program = programOf(hex);
        ASSERT_TRUE(configurator->run(program));
        EXPECT_EQ(model->flash(map.programFirst, size), firmware);
        ASSERT_TRUE(configurator->startLaunchProcedure(mcuType));
        EXPECT_TRUE(model->applicationStarted());
        configurator->stop();
        // Both rounds share one model and one configurator, so the model is reset after its
        // application was started.
        model->reset();
    }
}

// Two MCU types times two roads give four cases. The case name becomes part of the test name, so
// it has to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Roads, UpgradeRoad,
                         ::testing::Values(RoadCase{"AtxmegaOverUsb", 1, false}, RoadCase{"AtxmegaTunnelled", 1, true},
                                           RoadCase{"AtsamOverUsb", 2, false}, RoadCase{"AtsamTunnelled", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
