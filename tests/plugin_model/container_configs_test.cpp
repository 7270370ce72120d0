// Configurations, config banks, configuration copies and preset application.
#include "model_fixtures.h"

#include <plugin_model/config_param_container.h>
#include <plugin_model/param_container_factory.h>
#include <plugin_model/param_conversions.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace JOX;
using vexo::test::percentParam;

// For checks where it matters only that an id is listed. Where the order counts as well, the tests
// compare whole vectors.
bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

/// The prototype of a two-channel product with three config banks: gain (5),
/// freq (6), a parameter excluded from bank recall (7) and a solitary one (8).
class Configurations : public ::testing::Test {
protected:
    // The bank count must be stored before the container is built, because configuredBankCount()
    // is evaluated as a constructor argument. The last assertion confirms that the setting
    // arrived.
    void SetUp() override
    {
        ASSERT_TRUE(ConfigReader::getInstance()->setValue(ConfigKeys::CoreConfigBanks, "3", ConfigSource::User));
        container = std::make_unique<ConfigParamContainer>(ConnectionParamOptions{}, 3,
                                                           std::map<int, GuiLayoutDefaults>{}, 16,
                                                           ParamContainerFactory::configuredBankCount());
        container->setParameterChannels(2);
        ASSERT_TRUE(container->setParameterConfig(5, percentParam(5, "Gain")));
        ASSERT_TRUE(container->setParameterConfig(6, percentParam(6, "Freq")));
        auto excluded = percentParam(7, "Trim");
        excluded.setExcludedFromBankRecall(true);
        ASSERT_TRUE(container->setParameterConfig(7, excluded));
        auto solitary = percentParam(8, "Link");
        solitary.setSolitary();
        ASSERT_TRUE(container->setParameterConfig(8, solitary));
        container->sortParameters(false);
        container->setChannelCount(2);
        ASSERT_EQ(container->getBankCount(), 3u);
    }

    // The reader is one shared instance that outlives the test, so a key left behind would give
    // later tests in the same process three banks. GoogleTest calls this even when SetUp stops at
    // a failed assertion.
    void TearDown() override
    {
        (void)ConfigReader::getInstance()->removeKey(ConfigKeys::CoreConfigBanks, ConfigSource::User);
    }

    std::unique_ptr<ConfigParamContainer> container;
};

TEST_F(Configurations, SelectingTheCurrentConfigurationChangesNothingUnlessForced)
{
    container->setPlainValue(132, 2); // a stale mirror value that a real switch would correct
    EXPECT_TRUE(container->selectConfiguration(0, false).empty());
    EXPECT_DOUBLE_EQ(container->getPlainValue(132), 2);
    // No value differs, yet the forced switch lists the parameters as if all had changed, and it
    // brings the mirror 132 back to the real configuration 0.
    const auto forced = container->selectConfiguration(0, true);
    EXPECT_TRUE(contains(forced, 5));
    EXPECT_TRUE(contains(forced, 2006));
    EXPECT_TRUE(contains(forced, 8));
    EXPECT_FALSE(contains(forced, 2008)) << "solitary copies are never listed";
    EXPECT_FALSE(contains(forced, 131)) << "config-independent parameters are never listed";
    EXPECT_DOUBLE_EQ(container->getPlainValue(132), 0);
}

// Three values differ in configuration 1, but 2008 belongs to a solitary parameter, so only 5 and
// 2006 are listed.
TEST_F(Configurations, SwitchListsTheValuesThatDifferAndMirrorsTheState)
{
    container->setConfigValue(1, 5, 0.5);
    container->setConfigValue(1, 2006, 0.25);
    container->setConfigValue(1, 2008, 0.75);
    const auto changed = container->selectConfiguration(1, false);
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{5, 2006}));
    EXPECT_EQ(container->getCurrentConfig(), 1);
    EXPECT_DOUBLE_EQ(container->getPlainValue(132), 1);
    EXPECT_DOUBLE_EQ(container->getParameterValue(5), 0.5);
    // Configuration 2 was never written, so 5 goes from 0.5 back to 0 and 2006 from 0.25 back to
    // 0. That is why the same two ids are listed again.
    EXPECT_EQ(container->selectConfiguration(7, false), (std::vector<std::uint32_t>{5, 2006}));
    EXPECT_EQ(container->getCurrentConfig(), 2) << "configurations above 2 are taken as 2";
}

TEST_F(Configurations, BankRecallKeepsExcludedParametersAndEachBanksConfiguration)
{
    // Sets 7 in bank 0 to 0.3, while bank 2 gets 0.9 for it below. After the recall the value
    // tells which bank it came from, and 0.3 means the exclusion held.
    container->setParameterValue(7, 0.3);
    container->setBankValue(2, 0, 6, 0.6);
    container->setBankValue(2, 0, 7, 0.9);
    const auto changed = container->selectConfigBank(2);
    // Fatal, because front() on an empty vector is undefined behaviour.
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.front(), 132u);
    EXPECT_TRUE(contains(changed, 6));
    EXPECT_FALSE(contains(changed, 7));
    EXPECT_DOUBLE_EQ(container->getParameterValue(7), 0.3) << "excluded parameters keep their value";
    EXPECT_DOUBLE_EQ(container->getPlainValue(131), 2);

    // Leaves bank 2 in configuration 1 and goes to bank 0, which was last in configuration 0.
    // Returning to bank 2 must bring back 1, so each bank remembers its own configuration.
    container->selectConfiguration(1, false);
    container->selectConfigBank(0);
    EXPECT_EQ(container->getCurrentConfig(), 0);
    container->selectConfigBank(2);
    EXPECT_EQ(container->getCurrentConfig(), 1) << "a bank returns to the configuration it was left in";
    // Selecting the bank already in use and selecting one past the last both return an empty list,
    // and bank 2 stays current. An empty list therefore does not say which of the two happened.
    EXPECT_TRUE(container->selectConfigBank(2).empty());
    EXPECT_TRUE(container->selectConfigBank(3).empty());
    EXPECT_EQ(container->getCurrentBank(), 2);
    // Asking for the configuration of a bank that does not exist gives 0 rather than an error.
    EXPECT_EQ(container->getBankConfig(3), 0);
}

TEST_F(Configurations, CopyIntoAnotherConfigurationRecordsThreeSteps)
{
    // A clone has the same descriptions, so the two containers differ only in the values set next.
    const auto source = container->clone();
    source->setConfigValue(0, 5, 0.8);
    source->setConfigValue(0, 2006, 0.4);
    const auto listed = container->copyConfiguration(source.get(), 0, 2);
    EXPECT_TRUE(listed.empty()) << "the target is not the current configuration";
    EXPECT_DOUBLE_EQ(container->getConfigValue(2, 5), 0.8);
    EXPECT_DOUBLE_EQ(container->getConfigValue(2, 2006), 0.4);
    // Id 5 still reads 0.0 in the configuration in use, so the 0.8 went to configuration 2 alone.
    // This is also why the returned list is empty.
    EXPECT_DOUBLE_EQ(container->getParameterValue(5), 0.0);
    EXPECT_EQ(container->eventCount(), 6u);
    // Undo switches "Config" to the target first (the caller follows it).
    const auto first = container->undo();
    EXPECT_EQ(first, (std::vector<std::uint32_t>{132}));
    EXPECT_DOUBLE_EQ(container->getPlainValue(132), 2);
}

// Here the target is the configuration in use, so the changed ids are returned for the caller to
// update. One undo takes both of them back.
TEST_F(Configurations, CopyIntoTheCurrentConfigurationListsAndUndoes)
{
    const auto source = container->clone();
    source->setConfigValue(0, 5, 0.8);
    source->setConfigValue(0, 2005, 0.1);
    const auto listed = container->setCurrentConfiguration(source.get());
    EXPECT_EQ(listed, (std::vector<std::uint32_t>{5, 2005}));
    EXPECT_DOUBLE_EQ(container->getParameterValue(5), 0.8);
    container->undo();
    EXPECT_DOUBLE_EQ(container->getParameterValue(5), 0.0);
    EXPECT_DOUBLE_EQ(container->getParameterValue(2005), 0.0);
}

TEST_F(Configurations, IdenticalCopyIntoTheCurrentConfigurationRecordsNothing)
{
    const auto source = container->clone();
    EXPECT_TRUE(container->copyConfiguration(source.get(), 0, 0).empty());
    EXPECT_EQ(container->eventCount(), 0u);
    // Without a source the call does nothing and returns an empty list.
    EXPECT_TRUE(container->copyConfiguration(nullptr, 0, 0).empty());
}

TEST_F(Configurations, ApplyingAPresetIsOneUndoStepWithItsName)
{
    // A preset without values is ignored as a whole, its name included. The empty name read back
    // below confirms that, and also that the lookup overwrites the caller's "keep".
    EXPECT_TRUE(container->switchConfig({}, "Ignored", "Ignored").empty());
    std::string name = "keep";
    std::string category;
    container->getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name, "");

    // Five entries go in but only 5 and 2006 come back: 134, 132 and 77 are not listed. The two
    // events counted below match these two ids.
    const auto changed = container->switchConfig({{5, 0.5}, {2006, 0.25}, {134, 0.1}, {132, 0.0}, {77, 1.0}},
                                                 "Warm", "Vocals");
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{5, 2006}));
    container->getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name, "Warm");
    EXPECT_EQ(container->eventCount(), 2u);
    // One undo restores the values and the preset name together. Otherwise the old values would
    // stand under the name "Warm".
    container->undo();
    EXPECT_DOUBLE_EQ(container->getParameterValue(5), 0.0);
    EXPECT_DOUBLE_EQ(container->getParameterValue(2006), 0.0);
    container->getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name, "");
}

// With a single bank the requested number is not checked against a range: bank 9 ends up as bank
// 0. The configuration is still followed, so 5 changes from 0 to 0.7 and is listed.
TEST(ConfigurationsOneBank, AnyBankMeansTheOnlyBank)
{
    ParamContainer c(1);
    ASSERT_TRUE(c.setParameterConfig(5, percentParam(5, "Gain")));
    c.setConfigValue(2, 5, 0.7);
    EXPECT_EQ(c.setConfiguration({.bank = 9, .configuration = 2}), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(c.getCurrentBank(), 0);
    EXPECT_EQ(c.getCurrentConfig(), 2);
}

} // namespace
