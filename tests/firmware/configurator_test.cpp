// The per-unit configurator: memory maps, the upgrade start and stop frames
// of a tunnelled unit, refreshing its executor, the erase size of a
// pre-loaded image.
#include "firmware_test_support.h"
#include "bootloader_control_transfer.h"
#include "bootloader_tunnel.h"

#include "image/dfu_buffer_writer_p.h"
#include "procedures/dfu_configurator_p.h"
#include "procedures/dfu_operation_p.h"
#include "transport/idfu_connection_manager_p.h"
#include <sim_bootloader/bootloader_model.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

using Bytes = std::vector<std::uint8_t>;
using JOX::DFUConfigurator;
using JOX::DFUOperation;
using JOX::sim::BootloaderModel;
using JOX::sim::BootloaderTunnel;

// One row of the memory map table. The expected operation doubles as the expected return value: a
// zero mcuType in it means the lookup has to fail.
struct MapCase {
    const char* name;
    std::uint32_t mcuType;
    DFUOperation expected;
    // GoogleTest finds this through the argument's namespace and prints the row's name in failure
    // messages instead of the raw bytes of the struct.
    friend void PrintTo(const MapCase& c, std::ostream* out) { *out << c.name; }
};

// Builds an expected map for the table rows; fields without a parameter keep what a default-built
// DFUOperation holds. The arguments are plain neighbouring integers, so two swapped ones still
// compile and show up just as a failing row.
DFUOperation map(std::int32_t type, std::uint32_t flashLast, std::uint32_t first, std::uint32_t last,
                 std::uint64_t page, std::uint32_t bootFirst, std::uint32_t bootLast, std::uint64_t eeprom,
                 std::uint64_t eepromPage, std::uint32_t offset)
{
    DFUOperation op;
    op.mcuType = type;
    op.flashLast = flashLast;
    op.programFirst = first;
    op.programLast = last;
    op.flashPageSize = page;
    op.bootFirst = bootFirst;
    op.bootLast = bootLast;
    op.eepromSize = eeprom;
    op.eepromPageSize = eepromPage;
    op.addressOffset = offset;
    return op;
}

class ConfiguratorMemoryMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(ConfiguratorMemoryMap, FillsTheMapOfTheMcuType)
{
    const MapCase& c = GetParam();
    DFUOperation op;
    // Leftovers put in beforehand. If the lookup filled in the map fields alone, 4 and 77 would
    // survive and the last two checks would fail, also for the unknown type.
    op.command = 4;
    op.eraseSize = 77;
    EXPECT_EQ(DFUConfigurator::getMemoryMap(c.mcuType, op), c.expected.mcuType != 0);
    const DFUOperation& e = c.expected;
    EXPECT_EQ(op.mcuType, e.mcuType);
    EXPECT_EQ(op.flashLast, e.flashLast);
    EXPECT_EQ(op.programFirst, e.programFirst);
    EXPECT_EQ(op.programLast, e.programLast);
    EXPECT_EQ(op.flashPageSize, e.flashPageSize);
    EXPECT_EQ(op.bootFirst, e.bootFirst);
    EXPECT_EQ(op.bootLast, e.bootLast);
    EXPECT_EQ(op.eepromSize, e.eepromSize);
    EXPECT_EQ(op.eepromPageSize, e.eepromPageSize);
    EXPECT_EQ(op.addressOffset, e.addressOffset);
    // Everything else starts zeroed.
    EXPECT_EQ(op.command, 0);
    EXPECT_EQ(op.eraseSize, 0u);
}

// The ranges include their last address: for type 1 the program region ends at 0x3FFFF and the
// boot region starts at 0x40000. Type 3 has a boot range from 1 to 0, which no address falls into,
// and an offset of 0x70000000, the base its hex images are written at in the tests below.
INSTANTIATE_TEST_SUITE_P(
    Types, ConfiguratorMemoryMap,
    ::testing::Values(MapCase{"Atxmega", 1, map(1, 0x41FFF, 0, 0x3FFFF, 512, 0x40000, 0x41FFF, 1024, 32, 0)},
                      MapCase{"Atsam", 2, map(2, 0xFFFFF, 0xC0000, 0xFFFFF, 256, 0, 0x7FFFF, 1024, 512, 0)},
                      MapCase{"Stm32", 3, map(3, 0x8000000, 0, 0x8000000, 512, 1, 0, 0, 0, 0x70000000)},
                      MapCase{"Unknown", 7, DFUOperation{}}),
    [](const auto& info) { return std::string(info.param.name); });

/// A connection manager that knows the unit only when told.
class FakeConnectionManager : public JOX::IDFUConnectionManager {
public:
    std::shared_ptr<JOX::IDFUElement> getElement(std::uint32_t elementId) override
    {
        // Misses count too, which lets a test read off how often the configurator tried.
        ++elementLookups;
        return elementId == knownId ? element : nullptr;
    }
    std::shared_ptr<JOX::IDFUSender> getProxy(std::uint32_t elementId) override
    {
        return elementId == knownId ? proxy : nullptr;
    }

    // With 0 here and no element set, a lookup of 321 yields null until a test fills in all three
    // fields.
    std::uint32_t knownId = 0;
    std::shared_ptr<JOX::IDFUElement> element;
    std::shared_ptr<JOX::IDFUSender> proxy;
    int elementLookups = 0;
};

// Wires a configurator to a simulated unit with id 321. The declaration order matters: the
// configurator is built from the manager's address and the tunnel, so both have to be declared
// before it, and it is destroyed ahead of them.
class TunnelledConfigurator : public ::testing::Test {
protected:
    // The default argument lets TEST_F create the fixture without parameters, while a derived
    // fixture can pick another chip.
    explicit TunnelledConfigurator(int mcuType = 1)
        : model(std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(mcuType))),
          tunnel(std::make_shared<BootloaderTunnel>(model, 321)), configurator(&manager, tunnel, 321)
    {
        // Pauses go to the fake clock, so the tests can compare their lengths without waiting for
        // them.
        configurator.device().clock = clock;
    }

    vexo::test::FirmwareLog log;
    std::shared_ptr<vexo::test::FakeClock> clock = std::make_shared<vexo::test::FakeClock>();
    FakeConnectionManager manager;
    std::shared_ptr<BootloaderModel> model;
    std::shared_ptr<BootloaderTunnel> tunnel;
    DFUConfigurator configurator;
};

TEST_F(TunnelledConfigurator, TakesTheSenderOfTheElement)
{
    EXPECT_EQ(configurator.mode(), DFUConfigurator::Mode::ConnectionManager);
    EXPECT_EQ(configurator.getElementId(), 321u);
    EXPECT_EQ(configurator.device().kind, JOX::DFUTransportKind::Tunnel);
    // The manager knows no unit 321 at this point and would hand out null, so this sender can only
    // stem from the element given to the constructor.
    EXPECT_EQ(configurator.device().sender, tunnel);
}

struct StartCase {
    const char* name;
    // No value stands for a unit that stays silent, which is a different case from one that
    // answers with false.
    std::optional<bool> reply;
    bool result;
    std::size_t frames;
    friend void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }
};

class UpgradeStart : public TunnelledConfigurator, public ::testing::WithParamInterface<StartCase> {};

TEST_P(UpgradeStart, TriesThreeTimesOnlyWithoutReply)
{
    const StartCase& c = GetParam();
    tunnel->setUpgradeStartReply(c.reply);
    EXPECT_EQ(configurator.sendUpgradeStart(), c.result);
    const auto frames = tunnel->frames(17);
    ASSERT_EQ(frames.size(), c.frames);
    // A set drops duplicates, so its size matches the number of frames only if every attempt
    // carried a sequence number of its own.
    std::set<int> sequences;
    for (const auto& frame : frames) {
        EXPECT_NE(frame.sequence, 0);
        EXPECT_EQ(frame.addressA, 321u);
        EXPECT_EQ(frame.timeoutMs, 5000u);
        sequences.insert(frame.sequence);
    }
    EXPECT_EQ(sequences.size(), frames.size());
}

// A refusal is an answer and ends the attempts after one frame; silence alone leads to the second
// and third.
INSTANTIATE_TEST_SUITE_P(Replies, UpgradeStart,
                         ::testing::Values(StartCase{"Accepted", true, true, 1}, StartCase{"Refused", false, false, 1},
                                           StartCase{"Unanswered", std::nullopt, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelledConfigurator, UpgradeStartWithoutExecutorGivesUpAtOnce)
{
    configurator.device().sender.reset();
    EXPECT_FALSE(configurator.sendUpgradeStart());
    // A single log entry shows that the missing sender is noticed before the attempts begin, not
    // once per attempt.
    EXPECT_EQ(log.count("PROXY is null, can't send SW UPGRADE START!"), 1u);
    EXPECT_TRUE(tunnel->frames().empty());
}

TEST_F(TunnelledConfigurator, StopSendsTheFrameAndPauses)
{
    configurator.stop();
    const auto frames = tunnel->frames(22);
    ASSERT_EQ(frames.size(), 1u);
    // A time-out of 0 means that no answer is awaited; the pause of 500 ms afterwards takes its
    // place.
    EXPECT_EQ(frames[0].timeoutMs, 0u);
    EXPECT_EQ(clock->sleeps(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500)});
}

TEST_F(TunnelledConfigurator, StopThatCannotBeSentIsLogged)
{
    // This tunnel belongs to unit 322 while the configurator still addresses 321, which makes the
    // send fail.
    configurator.device().sender = std::make_shared<BootloaderTunnel>(model, 322);
    configurator.stop();
    EXPECT_TRUE(log.contains("Upgrade stop for element 321 could not be sent."));
}

TEST_F(TunnelledConfigurator, RefreshGivesUpAfterThreeLookups)
{
    EXPECT_FALSE(configurator.refreshExecutor());
    EXPECT_EQ(manager.elementLookups, 3);
    // Three lookups have two pauses between them: after the last miss the method returns without
    // sleeping again.
    EXPECT_EQ(clock->sleeps(), std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(1000)));
    const long first = log.lineOf("Can't get executor to ID: 321, retry: 3");
    const long second = log.lineOf("Can't get executor to ID: 321, retry: 2");
    const long third = log.lineOf("Can't get executor to ID: 321, retry: 1");
    // Checking the first position is enough, because the two comparisons below force the others to
    // lie above it.
    ASSERT_GE(first, 0);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

TEST_F(TunnelledConfigurator, RefreshTakesTheNewElementAndProxy)
{
    // A second link to the same bootloader model under the same id, as after a restart of the
    // unit.
    auto restarted = std::make_shared<BootloaderTunnel>(model, 321);
    manager.knownId = 321;
    manager.element = restarted;
    manager.proxy = restarted;
    ASSERT_TRUE(configurator.refreshExecutor());
    EXPECT_EQ(configurator.device().element, restarted);
    EXPECT_EQ(configurator.device().sender, restarted);
    EXPECT_TRUE(clock->sleeps().empty());
    ASSERT_TRUE(configurator.sendUpgradeStart());
    // The start has to travel over the new link. A frame on the old one would mean that the
    // replaced sender was still in use.
    EXPECT_TRUE(tunnel->frames().empty());
    EXPECT_EQ(restarted->frames().size(), 1u);
}

// Over USB the calls meant for a unit's link succeed without doing anything: no pause, no request,
// and a fixed number as element id.
TEST(UsbConfigurator, NeedsNoUnitLink)
{
    auto model = std::make_shared<BootloaderModel>(JOX::sim::BootloaderChip::forMcuType(1));
    auto clock = std::make_shared<vexo::test::FakeClock>();
    DFUConfigurator configurator(std::make_shared<JOX::sim::BootloaderControlTransfer>(model));
    configurator.device().clock = clock;
    EXPECT_EQ(configurator.mode(), DFUConfigurator::Mode::UsbBootloader);
    EXPECT_EQ(configurator.getElementId(), 65530u);
    EXPECT_TRUE(configurator.sendUpgradeStart());
    EXPECT_TRUE(configurator.refreshExecutor());
    configurator.stop();
    EXPECT_TRUE(clock->sleeps().empty());
    // The counts are unsigned, so a sum of zero means that none of the three requests was made.
    EXPECT_EQ(model->requestCount(1) + model->requestCount(2) + model->requestCount(3), 0u);
}

struct EraseSizeCase {
    const char* name;
    // Offset of the image's last byte from 0x70000000, not its length.
    std::uint32_t highestIndex;
    std::uint32_t eraseSize;
    const char* logged;
    friend void PrintTo(const EraseSizeCase& c, std::ostream* out) { *out << c.name; }
};

class PreloadedErase : public TunnelledConfigurator, public ::testing::WithParamInterface<EraseSizeCase> {
protected:
    PreloadedErase() : TunnelledConfigurator(3) {}
    vexo::test::TempFolder folder;
};

TEST_P(PreloadedErase, ErasesTheImageRoundedUpTo64K)
{
    const EraseSizeCase& c = GetParam();
    const std::string path = folder.path() + "image.hex";
    // Places 16 bytes so that the last one falls on highestIndex: for 0xFFFF they run from
    // 0x7000FFF0 to 0x7000FFFF. The temporary stream closes at the end of the statement, so the
    // file is complete before eraseFlash reads it.
    std::ofstream(path) << vexo::test::makeHex(Bytes(16, 0x42), 0x70000000 + c.highestIndex - 15);
    ASSERT_TRUE(configurator.eraseFlash(3, path));
    ASSERT_NE(configurator.flashBuffer(), nullptr);
    EXPECT_EQ(configurator.flashBuffer()->dataLast, c.highestIndex);
    const Bytes erase = model->commands().back();
    // The size sits in bytes 3 to 6, lowest byte first: 0x40000 arrives as 00 00 04 00. The top
    // byte is widened before the shift because a plain int could overflow into its sign bit.
    const std::uint32_t size = erase[3] | erase[4] << 8 | erase[5] << 16 | std::uint32_t{erase[6]} << 24;
    EXPECT_EQ(size, c.eraseSize);
    EXPECT_TRUE(log.contains(c.logged));
    // The configurator noted the MCU type: its select command waits the short
    // default time-out, the erase and its polls their own.
    const auto frames = tunnel->frames(19);
    EXPECT_EQ(frames.front().timeoutMs, 200u);
    EXPECT_EQ(frames.back().timeoutMs, 500u);
}

// The length, last index plus one, is what gets rounded. 0x3A2F1 becomes 0x40000; 0xFFFF gives
// exactly 0x10000 and needs no further block; one byte more, 0x10001, already takes 0x20000.
INSTANTIATE_TEST_SUITE_P(
    Extents, PreloadedErase,
    ::testing::Values(EraseSizeCase{"Inside", 0x3A2F0, 0x40000, "Flash data range: 0 - 0x3a2f1, erase aligned: 0x40000"},
                      EraseSizeCase{"EndOfBlock", 0xFFFF, 0x10000, "erase aligned: 0x10000"},
                      EraseSizeCase{"StartOfBlock", 0x10000, 0x20000, "erase aligned: 0x20000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelledConfigurator, OtherTypesEraseTheApplicationRegion)
{
    vexo::test::TempFolder folder;
    const std::string path = folder.path() + "image.hex";
    std::ofstream(path) << vexo::test::makeHex(Bytes(16, 0x42), 0);
    ASSERT_TRUE(configurator.eraseFlash(1, path));
    EXPECT_EQ(configurator.flashBuffer(), nullptr);
    // The last four bytes give 0x40000, the whole program region of type 1, although the image has
    // just 16 bytes.
    EXPECT_EQ(model->commands().back(), (Bytes{0x04, 0x00, 0xFF, 0x00, 0x00, 0x04, 0x00}));
}

// Without a memory map nothing tells what to erase: the unit is left as it is.
TEST_F(TunnelledConfigurator, UnknownTypeErasesNothing)
{
    vexo::test::TempFolder folder;
    const std::string path = folder.path() + "image.hex";
    std::ofstream(path) << vexo::test::makeHex(Bytes(16, 0x42), 0);
    const Bytes programmed(0x100, 0x00);
    // Known content in the flash, so that the comparison after both refused calls would reveal an
    // erase.
    model->setFlash(0, programmed);
    EXPECT_FALSE(configurator.eraseFlash(0, path));
    EXPECT_FALSE(configurator.eraseFlash(7, path));
    EXPECT_EQ(model->eraseCount(), 0u);
    EXPECT_EQ(model->flash(0, 0x100), programmed);
    EXPECT_TRUE(log.contains("No memory map for MCU type 7: nothing erased."));
}

TEST_F(TunnelledConfigurator, PreparingForOtherTypesDropsTheImage)
{
    vexo::test::TempFolder folder;
    const std::string path = folder.path() + "image.hex";
    std::ofstream(path) << vexo::test::makeHex(Bytes(16, 0x42), 0x70000000);
    configurator.prepareFlashBuffer(3, path);
    ASSERT_NE(configurator.flashBuffer(), nullptr);
    // The file is still the valid one from before; the changed type alone makes the buffer go
    // away.
    configurator.prepareFlashBuffer(1, path);
    EXPECT_EQ(configurator.flashBuffer(), nullptr);
    // A file that does not load leaves no image either.
    std::ofstream(path) << "not a hex file\n";
    configurator.prepareFlashBuffer(3, path);
    EXPECT_EQ(configurator.flashBuffer(), nullptr);
}

TEST_F(TunnelledConfigurator, LaunchOfMcuType3GoesThroughTheSender)
{
    ASSERT_TRUE(configurator.startLaunchProcedure(3));
    EXPECT_EQ(tunnel->startedElements(), std::vector<std::uint32_t>{321});
    EXPECT_TRUE(model->applicationStarted());
    // The launch is handed to the sender directly, so no DFU request may show up in the tunnel.
    EXPECT_TRUE(tunnel->frames(19).empty());
}

} // namespace
