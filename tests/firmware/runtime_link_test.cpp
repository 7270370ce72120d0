// The tunnelled road through the unit runtime's connection manager (direct
// mode: units simulated in this process decode the real frames).
#include "firmware_test_support.h"

#include "image/buffer_holder_p.h"
#include "procedures/dfu_configurator_p.h"
#include "transport/dfu_connector_p.h"
#include "procedures/dfu_operation_p.h"
#include "runtime_link/runtime_dfu_connection_manager_p.h"
#include <runtime/iconnection_manager_ext.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>

#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

namespace {

// Must equal the unit id in the scenario text of SetUp, or the wait for the unit's element there
// fails.
constexpr std::uint32_t tunnelUnitId = 4100;

class RuntimeLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No local service may answer: the runtime simulates the units itself.
        vexo::test::writeServicePort(vexo::test::freeTcpPort());
        JOX::RuntimeOptions options;
        options.mode = JOX::RuntimeOptions::Mode::Direct;
        // The type given here, 13, is what the identity record has to show later; status 0 has the
        // unit start in its bootloader.
        options.scenarioText = "restart-delay-ms 50\nunit id=4100 type=13 status=0\n";
        ASSERT_TRUE(JOX::VexoContextExt::configure(options));
        runtime = JOX::VexoContextExt::getConnectionManagerExt();
        ASSERT_NE(runtime, nullptr);
        ASSERT_TRUE(runtime->setup(0, 0, nullptr, 0));
        ASSERT_TRUE(runtime->start());
        manager = std::make_unique<JOX::RuntimeDFUConnectionManager>(runtime);
        // The configurator below is built on the unit's element, so SetUp waits until the started
        // runtime can supply one.
        ASSERT_TRUE(vexo::test::waitUntil([&] { return manager->getElement(tunnelUnitId) != nullptr; }));
        configurator = std::make_unique<JOX::DFUConfigurator>(manager.get(), manager->getElement(tunnelUnitId), tunnelUnitId);
        configurator->device().clock = clock;
        JOX::BufferHolder::getInstance()->activate();
    }

    void TearDown() override
    {
        // The configurator was built on the manager's raw pointer, and the manager on the runtime,
        // so it goes first, while both still exist.
        configurator.reset();
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the runtime may
        // never have been obtained.
        if (runtime != nullptr)
            runtime->release();
    }

    /// Types of the frames the simulated unit received.
    std::vector<std::uint8_t> receivedTypes() const
    {
        std::vector<std::uint8_t> types;
        for (const auto& frame : JOX::SimulationControl::receivedFrames(tunnelUnitId)) {
            EXPECT_GE(frame.size(), 13u);
            // The unit address is little-endian in bytes 4 to 7: 4100 is 0x1004, so the bytes are
            // 04 10 00 00. The top byte is widened first because shifting it by 24 as an int could
            // reach the sign bit.
            const std::uint32_t addressA = frame[4] | frame[5] << 8 | frame[6] << 16 | std::uint32_t{frame[7]} << 24;
            EXPECT_EQ(addressA, tunnelUnitId);
            types.push_back(frame[1]);
        }
        return types;
    }

    vexo::test::FirmwareLog log;
    std::shared_ptr<vexo::test::FakeClock> clock = std::make_shared<vexo::test::FakeClock>();
    JOX::IConnectionManagerExt* runtime = nullptr;
    std::unique_ptr<JOX::RuntimeDFUConnectionManager> manager;
    std::unique_ptr<JOX::DFUConfigurator> configurator;
};

TEST_F(RuntimeLink, UnknownUnitHasNoElement)
{
    EXPECT_EQ(manager->getElement(9999), nullptr);
    EXPECT_EQ(manager->getProxy(9999), nullptr);
    EXPECT_NE(manager->getProxy(tunnelUnitId), nullptr);
}

TEST_F(RuntimeLink, CarriesTheUpgradeThroughTheUnitsLink)
{
    ASSERT_TRUE(configurator->sendUpgradeStart());

    JOX::DFUStatus status;
    ASSERT_EQ(JOX::DFUConnector::dfu_get_status(configurator->device(), status, 0), JOX::DFUResult::transferred(6));
    EXPECT_EQ(status.bStatus, JOX::DFUStatusCode::Ok);
    EXPECT_EQ(status.bState, JOX::DFUState::Idle);

    // The simulated unit's bootloader keeps the unit's identity in its EEPROM.
    JOX::DFUOperation identityRead;
    // The memory map for MCU type 1 fills the operation first; the command and the read options
    // are then set on top of it.
    EXPECT_TRUE(JOX::DFUConfigurator::getMemoryMap(1, identityRead));
    identityRead.command = JOX::DFUCommand::Read;
    identityRead.readMemory = 1;
    identityRead.wholeRange = true;
    ASSERT_TRUE(configurator->run(identityRead));
    EXPECT_EQ(JOX::BufferHolder::getInstance()->recordCount(), 64u);
    const std::uint8_t* identity = JOX::BufferHolder::getInstance()->getIdentityRecord();
    ASSERT_NE(identity, nullptr);
    // Bytes 6 to 9 hold the unit id, low byte first (0x04 + 0x10 * 256 = 4100), and bytes 10 and
    // 11 the type from the scenario, 13.
    EXPECT_EQ(identity[6] | identity[7] << 8 | identity[8] << 16 | identity[9] << 24, 4100);
    EXPECT_EQ(identity[10] | identity[11] << 8, 13);

    ASSERT_TRUE(configurator->eraseFlash(1, ""));
    // Stopping comes before the frames are collected, so that the closing frame, expected to be of
    // type 22, is among them.
    configurator->stop();

    const std::vector<std::uint8_t> types = receivedTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), 17);
    EXPECT_EQ(types.back(), 22);
    // Type 19 marks the tunnelled requests; the status query, the identity read and the erase
    // together need more than ten.
    EXPECT_GT(std::count(types.begin(), types.end(), 19), 10);
}

TEST_F(RuntimeLink, LaunchOfMcuType3RestartsTheUnit)
{
    ASSERT_TRUE(configurator->startLaunchProcedure(3));
    const std::vector<std::uint8_t> types = receivedTypes();
    EXPECT_EQ(std::count(types.begin(), types.end(), 19), 0);
    // No upgrade start was sent in this test, so the launch alone accounts for the single frame,
    // and it is not a tunnelled one.
    EXPECT_EQ(types.size(), 1u);
}

} // namespace
