// A whole firmware upgrade through the unit runtime, in the order the
// firmware manager runs it for a unit of the connection pool: the unit is
// sent into its bootloader, then the configurator, reached through the
// runtime adapters, announces the upgrade, reads the identity, erases,
// programs and validates, the image is read back, and the application is
// started. The units are simulated in this process (direct mode) or in the
// simulated service started as a real process (service mode); either way
// the unit's bootloader model answers the real tunnel frames.
#include "firmware_test_support.h"

#include <sim_bootloader/application_stamp.h>
#include "image/buffer_holder_p.h"
#include "image/dfu_buffer_reader_p.h"
#include "procedures/dfu_configurator_p.h"
#include "transport/dfu_connector_p.h"
#include "procedures/dfu_operation_p.h"
#include "flip/dfu_proxy_reader_p.h"
#include <dfu_protocol/dfu_status.h>
#include <firmware/progress_monitor_publication.h>
#include "runtime_link/runtime_dfu_connection_manager_p.h"
#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>

#include <core/jox_config_manager.h>

#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>
#include <test_support_runtime/scenario_runtime.h>

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <tuple>

namespace {

using Bytes = std::vector<std::uint8_t>;
using vexo::test::Road;
using vexo::test::roadName;
using JOX::DFUConfigurator;
using JOX::DFUOperation;

// Units run their application until the test sends them into their
// bootloader, unless the scenario says otherwise. The faults strike the
// 31st tunnelled request: past the identity read and the erase, inside the
// image transfer.
constexpr const char* scenarioText = "restart-delay-ms 300\n"
                                     "unit id=4101 type=13 firmware=18.5.100 hwversion=2\n"
                                     "unit id=4102 type=24 firmware=18.5.100 hwversion=3\n"
                                     "unit id=4103 type=21 firmware=18.5.100 hwversion=1\n"
                                     "unit id=4201 type=13 status=0\n"
                                     "fault unit=4201 kind=refuse type=19 after=30 count=1\n"
                                     "unit id=4202 type=13 status=0\n"
                                     "fault unit=4202 kind=no-reply type=19 after=30 count=6\n"
                                     "unit id=4203 type=24 status=0 firmware=18.5.100\n"
                                     "fault unit=4203 kind=stuck-in-bootloader\n"
                                     "unit id=4204 type=13 status=0\n"
                                     "fault unit=4204 kind=disconnect type=19 after=30\n";
constexpr std::size_t scenarioUnits = 7;
constexpr std::uint32_t imageSize = 40 * 1024;
const JOX::VersionInfo stampedVersion{20, 1, 6000};

/// Notes, at each update of the unit list, whether the watched unit was
/// listed then.
class UnitWatcher : public JOX::IUpdateListener {
public:
    UnitWatcher(JOX::IConnectionManager* manager, std::uint32_t id) : manager_(manager), id_(id) {}
    void update() override
    {
        std::shared_ptr<JOX::ConnectionEntry> entry;
        if (!manager_->getConnectionEntry(entry, id_))
            wasAbsent = true;
    }
    std::atomic<bool> wasAbsent{false};

private:
    JOX::IConnectionManager* manager_;
    std::uint32_t id_;
};

class RuntimeUpgrade : public vexo::test::UpgradeEnvironment {
protected:
    void start(Road road)
    {
        vexo::test::writeServicePort(vexo::test::freeTcpPort());
        JOX::RuntimeOptions options;
        ASSERT_TRUE(vexo::test::scenarioRuntimeOptions(road, scenarioText, service, options));
        ASSERT_TRUE(JOX::VexoContextExt::configure(options));
        runtime = JOX::VexoContextExt::getConnectionManagerExt();
        ASSERT_NE(runtime, nullptr);
        ASSERT_TRUE(runtime->setup(0, 0, "upgrade", 0));
        ASSERT_TRUE(runtime->start());
        ASSERT_TRUE(vexo::test::waitUntil([&] {
            std::shared_ptr<JOX::ConnectionEntry[]> units;
            std::uint16_t count = 0;
            runtime->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
            return count == scenarioUnits;
        }));
        manager = std::make_unique<JOX::RuntimeDFUConnectionManager>(runtime);
    }

    void stop()
    {
        if (runtime != nullptr)
            runtime->release();
        service.stop();
    }

    std::shared_ptr<JOX::ConnectionEntry> entryOf(std::uint32_t id) const
    {
        std::shared_ptr<JOX::ConnectionEntry> entry;
        return runtime->getConnectionEntry(entry, id) ? entry : nullptr;
    }

    /// A configurator for a unit of the pool, as the DFU agent builds it.
    std::unique_ptr<DFUConfigurator> configuratorFor(std::uint32_t id)
    {
        auto element = manager->getElement(id);
        EXPECT_NE(element, nullptr);
        auto configurator = std::make_unique<DFUConfigurator>(manager.get(), std::move(element), id);
        configurator->device().clock = clock;
        return configurator;
    }

    static DFUOperation operation(int mcuType, std::int32_t command)
    {
        DFUOperation op;
        EXPECT_TRUE(DFUConfigurator::getMemoryMap(static_cast<std::uint32_t>(mcuType), op));
        op.command = command;
        return op;
    }

    /// Random bytes at the start of the application region of `mcuType`,
    /// made into an Intel HEX file by objcopy; with a version stamp when
    /// `version` is given.
    Bytes makeImage(int mcuType, const std::optional<JOX::VersionInfo>& version, std::uint32_t seed)
    {
        Bytes bytes = vexo::test::patternBytes(imageSize, seed);
        if (version) {
            const auto stamp = JOX::sim::ApplicationStamp::encode(*version);
            std::copy(stamp.begin(), stamp.end(), bytes.begin() + JOX::sim::ApplicationStamp::Offset);
        }
        const DFUOperation map = operation(mcuType, 0);
        const std::string binary = folder.path() + "firmware.bin";
        vexo::test::writeBinaryFile(binary, bytes);
        EXPECT_TRUE(vexo::test::runObjcopy({"-I", "binary", "-O", "ihex", "--change-addresses",
                                            std::to_string(map.addressOffset + map.programFirst), binary, hexPath()}));
        return bytes;
    }

    std::string hexPath() const { return folder.path() + "firmware.hex"; }

    /// The DFU agent's steps up to the image transfer: announce, read and
    /// check the identity (not for MCU type 3), erase.
    void prepare(DFUConfigurator& configurator, std::uint32_t id, int mcuType, std::uint16_t hwType)
    {
        configurator.prepareFlashBuffer(static_cast<std::uint32_t>(mcuType), hexPath());
        ASSERT_TRUE(configurator.sendUpgradeStart());
        if (mcuType != JOX::McuType::Stm32H7S7L8H6H) {
            JOX::BufferHolder::getInstance()->activate();
            DFUOperation identityRead = operation(mcuType, JOX::DFUCommand::Read);
            identityRead.readMemory = 1;
            identityRead.wholeRange = true;
            ASSERT_TRUE(configurator.run(identityRead));
            const std::uint8_t* record = JOX::BufferHolder::getInstance()->getIdentityRecord();
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record[6] | record[7] << 8 | record[8] << 16 | std::uint32_t{record[9]} << 24, id);
            EXPECT_EQ(record[10] | record[11] << 8, hwType);
            EXPECT_EQ(record[15], mcuType);
        }
        ASSERT_TRUE(configurator.eraseFlash(static_cast<std::uint32_t>(mcuType), hexPath()));
    }

    bool program(DFUConfigurator& configurator, int mcuType)
    {
        DFUOperation op = operation(mcuType, JOX::DFUCommand::Program);
        op.wholeRange = true;
        op.filePath = hexPath();
        op.preparsedImage = configurator.flashBuffer();
        return configurator.run(op);
    }

    /// The image's bytes as the unit's bootloader reads them back.
    Bytes readBack(DFUConfigurator& configurator, int mcuType)
    {
        const DFUOperation map = operation(mcuType, 0);
        JOX::DFUBufferReader reader(std::uint64_t{map.flashLast} + 1, map.flashPageSize);
        reader.addressOffset = map.addressOffset;
        reader.dataFirst = map.programFirst;
        reader.dataLast = map.programFirst + imageSize - 1;
        JOX::DFUProxyReader proxy(reader);
        EXPECT_TRUE(proxy.read(&configurator.device(), 0));
        Bytes bytes(imageSize);
        for (std::uint32_t i = 0; i < imageSize; ++i)
            bytes[i] = reader.byte(map.programFirst + i);
        return bytes;
    }

    JOX::sim::ServiceProcess service;
    JOX::IConnectionManagerExt* runtime = nullptr;
    std::unique_ptr<JOX::RuntimeDFUConnectionManager> manager;
};

struct UnitCase {
    const char* name;
    std::uint32_t id;
    std::uint16_t hwType;
    int mcuType;
    bool stamped;
};

class RuntimeUpgradeOfUnit : public RuntimeUpgrade, public ::testing::TestWithParam<std::tuple<Road, UnitCase>> {
protected:
    void SetUp() override { start(std::get<0>(GetParam())); }
    void TearDown() override { stop(); }
};

TEST_P(RuntimeUpgradeOfUnit, WritesTheImageAndComesBackRunningIt)
{
    const UnitCase& c = std::get<1>(GetParam());
    ASSERT_EQ(JOX::JOXConfigManager::getMCUType(1, c.hwType), c.mcuType);

    // The network agent's part: the running unit enters its bootloader.
    std::shared_ptr<JOX::IUnitElement> element;
    ASSERT_TRUE(runtime->getElement(element, c.id));
    std::uint16_t cause = 0;
    ASSERT_TRUE(element->enterBootloader(cause));
    ASSERT_TRUE(vexo::test::waitUntil([&] {
        const auto entry = entryOf(c.id);
        return entry && entry->getSWStatus() == 0;
    }));
    EXPECT_EQ(entryOf(c.id)->getVersion().major, 0xFFFF) << "a unit in its bootloader has no firmware version";

    const Bytes image = makeImage(c.mcuType, c.stamped ? std::optional(stampedVersion) : std::nullopt, c.id);
    auto configurator = configuratorFor(c.id);
    prepare(*configurator, c.id, c.mcuType, c.hwType);
    ASSERT_TRUE(program(*configurator, c.mcuType));
    EXPECT_EQ(readBack(*configurator, c.mcuType), image);

    ASSERT_TRUE(configurator->startLaunchProcedure(static_cast<std::uint32_t>(c.mcuType)));
    configurator->stop();
    const std::string expected = c.stamped ? stampedVersion.toString() : "18.5.100";
    EXPECT_TRUE(vexo::test::waitUntil([&] {
        const auto entry = entryOf(c.id);
        return entry && entry->getSWStatus() == 1 && entry->getVersion().toString() == expected;
    })) << "the unit runs the image it was given, version " << expected;
}

INSTANTIATE_TEST_SUITE_P(
    Units, RuntimeUpgradeOfUnit,
    ::testing::Combine(::testing::Values(Road::Direct, Road::Service),
                       ::testing::Values(UnitCase{"Atxmega", 4101, 13, 1, true}, UnitCase{"Atsam", 4102, 24, 2, false},
                                         UnitCase{"Stm32", 4103, 21, 3, true})),
    [](const auto& info) { return roadName(std::get<0>(info.param)) + std::get<1>(info.param).name; });

class RuntimeUpgradeOnRoad : public RuntimeUpgrade, public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override { start(GetParam()); }
    void TearDown() override { stop(); }
};

struct FaultCase {
    const char* name;
    std::uint32_t id;
    const char* logged;
};

// A fault in the middle of the image transfer fails the program step; what
// was written before the fault stays, the rest stays erased.
TEST_P(RuntimeUpgradeOnRoad, FaultInTheMiddleOfTheTransferIsAFailure)
{
    const FaultCase cases[] = {
        {"refusal", 4201, "Reply received, FAILURE marked by remote endpoint!"},
        {"no reply", 4202, "Reply NOT received even with re-trying..."},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = makeImage(1, std::nullopt, c.id);
        auto configurator = configuratorFor(c.id);
        prepare(*configurator, c.id, 1, 13);
        configurator->device().timings.tunnelReplyMs = 250;
        EXPECT_FALSE(program(*configurator, 1));
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_TRUE(log.contains("Exception : Can't WRITE!"));

        // The fault is spent: the unit answers again and shows what it holds.
        configurator->device().timings.tunnelReplyMs = 1200;
        const Bytes held = readBack(*configurator, 1);
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + 1024, held.begin())) << "written before the fault";
        EXPECT_EQ(Bytes(held.end() - 1024, held.end()), Bytes(1024, 0xFF)) << "never written";
        EXPECT_EQ(entryOf(c.id)->getSWStatus(), 0) << "no application was started";
    }
}

// A unit stuck in its bootloader takes the whole upgrade, restarts at the
// launch and comes back in its bootloader, whose tunnel answers again.
TEST_P(RuntimeUpgradeOnRoad, StuckUnitComesBackInItsBootloader)
{
    constexpr std::uint32_t id = 4203;
    makeImage(2, stampedVersion, id);
    auto configurator = configuratorFor(id);
    prepare(*configurator, id, 2, 24);
    ASSERT_TRUE(program(*configurator, 2));

    UnitWatcher watcher(runtime, id);
    runtime->addUpdateListener(&watcher);
    ASSERT_TRUE(configurator->startLaunchProcedure(2));
    configurator->stop();
    EXPECT_TRUE(vexo::test::waitUntil([&] { return watcher.wasAbsent.load() && entryOf(id) != nullptr; }))
        << "the unit restarts";
    runtime->removeUpdateListener(&watcher);
    const auto entry = entryOf(id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->getSWStatus(), 0);
    EXPECT_EQ(entry->getVersion().minor, 0xFFFF);

    auto again = configuratorFor(id);
    again->device().mcuType = 2;
    JOX::DFUStatus status;
    ASSERT_EQ(JOX::DFUConnector::dfu_get_status(again->device(), status, 0), JOX::DFUResult::transferred(6));
    EXPECT_EQ(status.bStatus, JOX::DFUStatusCode::Ok);
    EXPECT_EQ(status.bState, JOX::DFUState::Idle);
}

// A unit that goes away for good in the middle of the transfer: once the
// runtime no longer lists it, its request is not sent again to wait out
// further time-outs, on either road.
TEST_P(RuntimeUpgradeOnRoad, AUnitGoneForGoodIsNotAskedAgain)
{
    constexpr std::uint32_t id = 4204;
    makeImage(1, std::nullopt, id);
    auto configurator = configuratorFor(id);
    prepare(*configurator, id, 1, 13);
    configurator->device().timings.tunnelReplyMs = 1000;
    EXPECT_FALSE(program(*configurator, 1));
    EXPECT_EQ(entryOf(id), nullptr) << "the unit is gone";
    EXPECT_TRUE(log.contains("Unit 4204 is gone: the request is not tried again."));
    // The removal can reach the runtime just after the first wait ended.
    EXPECT_LE(log.count("Reply NOT received, SEQ="), 2u) << "not all " << JOX::DFUConnector::TunnelAttempts;
    EXPECT_FALSE(configurator->sendUpgradeStart());
    EXPECT_LE(log.count("NO REPLY RECEIVED for SW UPGRADE Start"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Roads, RuntimeUpgradeOnRoad, ::testing::Values(Road::Direct, Road::Service),
                         [](const auto& info) { return roadName(info.param); });

} // namespace
