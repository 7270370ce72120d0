// The stored hardware configuration, checked end to end against units
// simulated behind the runtime.
#include <unit_config/hw_config_writer.h>
#include <runtime/iconnection_manager.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>
#include <test_support/temp_data_folder.h>
#include <unit/hw_config.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <os/file_lock.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

using namespace JOX;

// Unit 1000 is the chassis that 1001 and 1234 name as parent. Unit 1300 has status=0, which the
// check reports as the BOOTLOADER state. The params=12 of unit 1234 is the count expected later in
// the stored file.
constexpr const char* baseScenario = "unit id=1000 type=1\n"
                                     "unit id=1001 type=22 parent=1000 slot=0\n"
                                     "unit id=1234 type=3 parent=1000 slot=1 params=12\n"
                                     "unit id=1300 type=9 status=0\n";

// Runs a HWConfigWriter against simulated units and collects the lines it reports. A test calls
// start() first, because check() and writeParams() use the writer and the manager it sets up.
// Files that a test wants in place are written before start().
class HWConfigWriterTest : public testing::Test {
protected:
    // Returns void because the ASSERT macros need it. A failed one leaves this helper only, not
    // the calling test.
    void start(const std::string& scenario)
    {
        RuntimeOptions options;
        options.mode = RuntimeOptions::Mode::Direct;
        options.scenarioText = scenario;
        // The options must be set before the connection manager is fetched, since they select the
        // mode and the scenario it works with.
        ASSERT_TRUE(VexoContextExt::configure(options));
        manager_ = VexoContext::getConnectionManager();
        ASSERT_TRUE(manager_->setup(0, 0, "sa", 0));
        ASSERT_TRUE(manager_->start());
        // The callback appends to `lines_` of this fixture, so the writer must not outlive it. The
        // last argument is the deadline for answers.
        writer_ = std::make_unique<HWConfigWriter>(manager_, [this](const std::string& line) { lines_.push_back(line); },
                                                   30000);
    }
    // The writer holds the manager's pointer, so it goes first and the manager is released after
    // it. The manager is still null when start() failed early or was not called.
    void TearDown() override
    {
        writer_.reset();
        if (manager_ != nullptr)
            manager_->release();
    }

    // Runs one check and returns a copy of the lines of that run alone, so results of successive
    // checks can be kept side by side.
    std::vector<std::string> check()
    {
        lines_.clear();
        writer_->checkForChanges();
        return lines_;
    }

    // Changes parameters in the simulated unit directly, past the writer, so the next check meets
    // values it did not store. The count travels in one byte, which limits a call to 255
    // parameters.
    void writeParams(std::uint32_t unit, std::uint8_t channel, const std::vector<NarrowParam>& params)
    {
        std::shared_ptr<IUnitProxy> proxy;
        ASSERT_TRUE(manager_->getProxy(proxy, unit));
        HWConfig message(0xFFFC, unit, channel, params.data(), static_cast<std::uint8_t>(params.size()));
        ASSERT_TRUE(proxy->send(message));
    }

    static std::string stored()
    {
        return vexo::test::readTextFile(PathManager::getInstance()->getPath("config/hwconfig.xml"));
    }

    IConnectionManager* manager_ = nullptr;
    std::unique_ptr<HWConfigWriter> writer_;
    std::vector<std::string> lines_;
};

// The full list is compared, so an extra line, such as one for the chassis, would fail the test as
// surely as a missing one.
TEST_F(HWConfigWriterTest, FirstCheckAddsUnitsSkipsChassisSilentlyAndBootloaderWithALine)
{
    start(baseScenario);
    const std::vector<std::string> expected{"Checking for hardware configuration changes.",
                                            "Adding HW configuration for: _vordaIODante-1001",
                                            "Adding HW configuration for: _tolvi-1234",
                                            "_quenlor-1300 is in BOOTLOADER state, storing of HW configuration skipped.",
                                            "Done."};
    EXPECT_EQ(check(), expected);
    // Neither the chassis nor the unit in its bootloader was asked anything.
    EXPECT_TRUE(SimulationControl::receivedFrames(1000).empty());
    EXPECT_TRUE(SimulationControl::receivedFrames(1300).empty());
    const std::string file = stored();
    EXPECT_NE(file.find("<_tolvi-1234>"), std::string::npos);
    EXPECT_NE(file.find("<params-count>12</params-count>"), std::string::npos);
    // 8-bit units answer only the 8-bit query: no high section.
    EXPECT_EQ(file.find("<high>"), std::string::npos);
}

// The first check fills the store, and only the second has something to compare with.
TEST_F(HWConfigWriterTest, UnchangedUnitGainsNoPreviousEntry)
{
    start(baseScenario);
    check();
    const auto second = check();
    EXPECT_NE(std::find(second.begin(), second.end(), "HW configuration for: _tolvi-1234 did not change."),
              second.end());
    EXPECT_EQ(stored().find("<previous>"), std::string::npos);
}

TEST_F(HWConfigWriterTest, ChangedUnitKeepsItsOldValuesUnderPrevious)
{
    start(baseScenario);
    check();
    const auto before = stored();
    // This must come between two checks: the first has stored the old values, and the second finds
    // 99 in parameter 3.
    writeParams(1234, 0, {{3, 99}});
    const auto second = check();
    EXPECT_NE(std::find(second.begin(), second.end(), "Storing and updating HW configuration for: _tolvi-1234"),
              second.end());
    const std::string file = stored();
    const auto previous = file.find("<previous>");
    ASSERT_NE(previous, std::string::npos);
    // The search starts at the <previous> element, so the current entry cannot satisfy it. Keys of
    // previous entries go on after the unit id with an underscore, which tells <_tolvi-1234_ from
    // the current <_tolvi-1234>.
    EXPECT_NE(file.find("<_tolvi-1234_", previous), std::string::npos);
    // The IO module did not change and gained no previous entry.
    EXPECT_EQ(file.find("<_vordaIODante-1001_"), std::string::npos);
    EXPECT_NE(file.find("<param-value-3>99</param-value-3>"), std::string::npos);
    // A third check shows that the new values became the current ones; compared with the old ones,
    // the unit would be reported as changed again.
    const auto third = check();
    EXPECT_NE(std::find(third.begin(), third.end(), "HW configuration for: _tolvi-1234 did not change."), third.end());
}

TEST_F(HWConfigWriterTest, UnsignedParametersAreStoredUnsignedOthersSigned)
{
    start(baseScenario);
    // The same byte goes to both parameters. Parameter 10 is unsigned and is stored as 200,
    // parameter 0 is signed and is stored as 200 - 256 = -56.
    writeParams(1234, 0, {{10, 200}, {0, 200}});
    check();
    const std::string file = stored();
    EXPECT_NE(file.find("<param-value-10>200</param-value-10>"), std::string::npos);
    EXPECT_NE(file.find("<param-value-0>-56</param-value-0>"), std::string::npos);
}

// The unit has two channels of 12 parameters, and finding <channel-1> shows that the second one
// was stored too. The repeated check reads the high section back and must find it equal.
TEST_F(HWConfigWriterTest, SixteenBitUnitsFillTheHighSectionPerChannel)
{
    start("unit id=2002 type=24 params=12,12 wide=1\n");
    check();
    const std::string file = stored();
    EXPECT_NE(file.find("<high>"), std::string::npos);
    EXPECT_EQ(file.find("<low>"), std::string::npos);
    EXPECT_NE(file.find("<channel-1>"), std::string::npos);
    const auto second = check();
    EXPECT_NE(std::find(second.begin(), second.end(), "HW configuration for: vtCrestor-2002 did not change."),
              second.end());
}

TEST_F(HWConfigWriterTest, ChannelsWithDifferentCountsAreNotReportedChangedAgain)
{
    // One unit has the larger count in its first channel, the other in its second, so a count
    // carried over from one channel to the next would show in either direction.
    start("unit id=2001 type=15 channels=2 params=20,8\nunit id=2005 type=15 channels=2 params=6,14\n");
    check();
    const auto second = check();
    EXPECT_NE(std::find(second.begin(), second.end(), "HW configuration for: vt52-2001 did not change."), second.end());
    EXPECT_NE(std::find(second.begin(), second.end(), "HW configuration for: vt52-2005 did not change."), second.end());
}

TEST_F(HWConfigWriterTest, UnitKeysAreElementNamesWhateverTheUnitName)
{
    // The vendor file is written before start() so that it is in place when the runtime is
    // configured. The name in it is the unescaped `9 Acme/Comp <x>`.
    vexo::test::writeDataFile("deploy/config/acme.xml",
                              "<vexo-vendor-config version=\"1\"><vendor id=\"2\" name=\"acme\"><units>"
                              "<unit hw-type=\"3\" name=\"9 Acme/Comp &lt;x&gt;\"/></units></vendor>"
                              "</vexo-vendor-config>");
    start("unit id=1400 type=3 vendor=2\n");
    ConnectionEntry entry;
    entry.setVendorId(2);
    entry.setHWType(3);
    entry.setElementId(1400);
    // An XML element name cannot begin with a digit, so an underscore goes in front. The space,
    // the slash and both angle brackets each become one underscore, which gives two in a row
    // between "Comp" and "x". The unit id follows after a hyphen.
    EXPECT_EQ(HWConfigWriter::unitKey(entry), "_9_Acme_Comp__x_-1400");
    check();
    EXPECT_NE(stored().find("<_9_Acme_Comp__x_-1400>"), std::string::npos);
    const auto second = check();
    EXPECT_NE(std::find(second.begin(), second.end(), "HW configuration for: _9_Acme_Comp__x_-1400 did not change."),
              second.end());
}

TEST_F(HWConfigWriterTest, UnitThatDoesNotAnswerIsLeftOut)
{
    start("unit id=1234 type=3\nfault unit=1234 kind=no-reply\n");
    // A short deadline: this test waits for two unanswered queries.
    writer_ = std::make_unique<HWConfigWriter>(manager_, [this](const std::string& line) { lines_.push_back(line); }, 50);
    const std::vector<std::string> expected{"Checking for hardware configuration changes.", "Done."};
    EXPECT_EQ(check(), expected);
    // Two frames show that the unit was really queried; without this, a unit skipped from the
    // start would pass as well.
    EXPECT_EQ(SimulationControl::receivedFrames(1234).size(), 2u);
}

// What a check reports is what it stored. A damaged store is replaced by a
// sound one, its copy kept beside it; something that is not a file is left
// alone, and then nothing is reported as added.
struct StoreCase {
    const char* name;
    friend void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }
    const char* content; ///< the file found at start; nullptr: a folder in its place
    // `damaged` and `stored` are separate because a sound file is stored into without a copy, and
    // a folder is neither replaced nor stored into.
    bool damaged;        ///< replaced, with a copy kept
    bool stored;         ///< the unit's configuration ends up in the file
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HWConfigStore : public HWConfigWriterTest, public testing::WithParamInterface<StoreCase> {};

TEST_P(HWConfigStore, ReportsWhatWasStored)
{
    namespace fs = std::filesystem;
    const StoreCase& c = GetParam();
    const fs::path path = PathManager::getInstance()->getPath("config/hwconfig.xml");
    // Clears whatever stands at the path, file or folder, so that each row starts from its own
    // content only.
    fs::remove_all(path);
    if (c.content != nullptr)
        vexo::test::writeDataFile("config/hwconfig.xml", c.content);
    else
        fs::create_directories(path);
    start("unit id=1234 type=3\n");
    const auto lines = check();
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    // Exactly one of the two lines may appear: a unit that could not be stored must not be
    // reported as added.
    EXPECT_EQ(has("Adding HW configuration for: _tolvi-1234"), c.stored);
    EXPECT_EQ(has("HW configuration for: _tolvi-1234 could not be stored."), !c.stored);

    std::vector<fs::path> copies;
    // rfind with position 0 matches only at the start of the name, so it works as a prefix test.
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().rfind("hwconfig.xml.damaged-", 0) == 0)
            copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), c.damaged ? 1u : 0u);
    if (c.damaged) {
        // The copy must hold the damaged content unchanged, and the reported line must give the
        // name it was kept under.
        EXPECT_EQ(vexo::test::readTextFile(copies.front().string()), c.content);
        EXPECT_TRUE(has("Damaged HW configuration file replaced, the damaged one kept as: " +
                        copies.front().filename().string()));
    }
    // With a folder at the path there is no file to read back, so that row ends here.
    if (c.stored) {
        const std::string file = stored();
        EXPECT_NE(file.find("<_tolvi-1234>"), std::string::npos) << file;
        // The next check finds what this one stored.
        const auto second = check();
        EXPECT_NE(std::find(second.begin(), second.end(), "HW configuration for: _tolvi-1234 did not change."),
                  second.end());
    }
}

// Damage is more than broken syntax: OtherRoot is well-formed XML but has a different root
// element, and it is replaced too. Malformed already contains the unit's key, yet the unit is
// expected to be reported as added, not as unchanged.
INSTANTIATE_TEST_SUITE_P(
    Files, HWConfigStore,
    testing::Values(StoreCase{"Sound", "<jox-config><kept>1</kept></jox-config>", false, true},
                    StoreCase{"Malformed", "<jox-config><current><_tolvi-1234><low>", true, true},
                    StoreCase{"NotXml", "\x01\x02 this is no configuration", true, true},
                    StoreCase{"OtherRoot", "<other><current>1</current></other>", true, true},
                    StoreCase{"FolderInItsPlace", nullptr, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program that holds the store's lock while it repairs the file: the
// check waits for it and keeps what it wrote instead of replacing it.
TEST_F(HWConfigWriterTest, StoreRepairedByAnotherProgramMeanwhileIsKept)
{
    namespace fs = std::filesystem;
    const fs::path path = PathManager::getInstance()->getPath("config/hwconfig.xml");
    vexo::test::writeDataFile("config/hwconfig.xml", "<jox-config><current><_tolvi-1234><low>");
    start("unit id=1234 type=3\n");
    // The lock is taken before the thread starts; otherwise the check could reach the broken file
    // first and replace it.
    auto lock = vexo::os::FileLock::acquire(vexo::os::lockPathBeside(path.string()));
    ASSERT_TRUE(lock.held()) << lock.error();
    std::vector<std::string> lines;
    // `lines` is written by the thread and may be read only after join().
    std::thread checking([&] { lines = check(); });
    ASSERT_TRUE(writeFileAtomically(path.string(), "<jox-config><kept>1</kept></jox-config>"));
    // The release must come before join(): the check waits for the lock, so joining first would
    // wait forever.
    lock.release();
    checking.join();

    // A copy would mean that the check had judged the file by its broken content from before the
    // repair.
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind("hwconfig.xml.damaged-", 0), 0u) << entry.path();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Adding HW configuration for: _tolvi-1234"), lines.end());
    const std::string file = stored();
    // Both elements must be present: the one the other program wrote and the entry this check
    // added to it.
    EXPECT_NE(file.find("<kept>1</kept>"), std::string::npos) << file;
    EXPECT_NE(file.find("<_tolvi-1234>"), std::string::npos) << file;
}

} // namespace
