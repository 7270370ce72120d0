// Channel copy, reset to defaults and container comparison.
#include "model_fixtures.h"

#include <plugin_model/param_container.h>
#include <plugin_model/simple_log_param_mapper.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;
using vexo::test::percentParam;
using vexo::test::rangeParam;

/// Two channels: gain (5, default 50), a log frequency (6, default 1000 Hz),
/// a meter (7, local), a solitary link (8) and a config-independent
/// extended parameter (150).
class ChannelOperations : public ::testing::Test {
protected:
    // The two channels are set up before the parameters are registered, so each parameter also has
    // a copy at 2000 plus its id. Tests that use 2005 to 2008 rely on this.
    void SetUp() override
    {
        c = std::make_unique<ParamContainer>(1);
        c->setParameterChannels(2);
        ASSERT_TRUE(c->setParameterConfig(5, percentParam(5, "Gain", 50)));
        auto freq = rangeParam(6, "Freq", 20, 20000, 1000, 1, 0, 0, 1000);
        // Built from the description it is then attached to, so the range has to be complete at
        // this point.
        freq.setParamMapper(std::make_shared<SimpleLogParamMapper>(freq));
        ASSERT_TRUE(c->setParameterConfig(6, freq));
        auto meter = percentParam(7, "Meter");
        meter.setLocal();
        ASSERT_TRUE(c->setParameterConfig(7, meter));
        auto solitary = percentParam(8, "Link");
        solitary.setSolitary();
        ASSERT_TRUE(c->setParameterConfig(8, solitary));
        auto global = percentParam(150, "Global", 10);
        global.setGlobal(true);
        ASSERT_TRUE(c->setParameterConfig(150, global));
        c->sortParameters(false);
        c->setChannelCount(2);
    }

    std::unique_ptr<ParamContainer> c;
};

// Channel 0 is copied to channel 1 within the configuration in use. The list holds only target
// ids: 2007 is missing as local and 2008 as solitary.
TEST_F(ChannelOperations, CopyOfTheCurrentConfigurationIsOneUndoStep)
{
    c->setParameterValue(5, 0.9);
    c->setParameterValue(6, 0.2);
    c->setParameterValue(7, 0.4);
    c->setParameterValue(2005, 0.1);
    // Id 2006 has not been written yet, so this is its default as a normalized value. It is saved
    // here because the log mapper makes that number awkward to write down.
    const double freq1 = c->getParameterValue(2006);
    const auto listed = c->copyChannels(0, 0, 1, true);
    EXPECT_EQ(listed, (std::vector<std::uint32_t>{2005, 2006}));
    EXPECT_DOUBLE_EQ(c->getParameterValue(2005), 0.9);
    EXPECT_DOUBLE_EQ(c->getParameterValue(2006), 0.2);
    EXPECT_DOUBLE_EQ(c->getParameterValue(2007), 0.0) << "local parameters are not copied";
    // The two events are the changes of 2005 and 2006, and the single undo below reverts both. The
    // plain setParameterValue calls before the copy added none, which is why id 5 stays at 0.9
    // after the undo.
    EXPECT_EQ(c->eventCount(), 2u);
    c->undo();
    EXPECT_DOUBLE_EQ(c->getParameterValue(2005), 0.1);
    EXPECT_DOUBLE_EQ(c->getParameterValue(2006), freq1);
    EXPECT_DOUBLE_EQ(c->getParameterValue(5), 0.9);
}

// Configuration 0 is in use here, so a copy inside configuration 2 changes nothing the caller
// currently shows. The value is therefore written, while the returned list and the undo record
// stay empty.
TEST_F(ChannelOperations, CopyIntoAnotherConfigurationWritesWithoutListingOrUndo)
{
    c->setConfigValue(2, 5, 0.6);
    EXPECT_TRUE(c->copyChannels(2, 0, 1, true).empty());
    EXPECT_DOUBLE_EQ(c->getConfigValue(2, 2005), 0.6);
    EXPECT_EQ(c->eventCount(), 0u);
}

// With one channel there is no second one to copy to, and the call must then leave both the list
// and the undo record empty.
TEST(ChannelCopy, OneChannelCopiesNothing)
{
    auto c = vexo::test::channelContainer(1, {5}, 1);
    c->setParameterValue(5, 0.3);
    EXPECT_TRUE(c->copyChannels(0, 0, 1, true).empty());
    EXPECT_EQ(c->eventCount(), 0u);
}

TEST_F(ChannelOperations, ResetSetsDefaultsOfTheCurrentConfiguration)
{
    c->setParameterValue(5, 0.9);
    c->setParameterValue(2006, 0.9);
    c->setParameterValue(150, 0.9);
    c->setParameterValue(2008, 0.9);
    const auto listed = c->resetParameters();
    // Grouped by parameter, with both channels of one before the next parameter. Ids already at
    // their default are listed too, and the local parameter 7, which a channel copy skips, is
    // included.
    EXPECT_EQ(listed, (std::vector<std::uint32_t>{5, 2005, 6, 2006, 7, 2007, 8}));
    EXPECT_DOUBLE_EQ(c->getParameterValue(5), 0.5);
    // The tolerance of half a hertz allows for rounding on the way through the logarithmic mapping
    // and back.
    EXPECT_NEAR(c->getPlainValue(2006), 1000, 0.5) << "the default goes through the mapper";
    EXPECT_DOUBLE_EQ(c->getParameterValue(150), 0.9) << "config-independent values stay";
    EXPECT_DOUBLE_EQ(c->getParameterValue(2008), 0.9) << "only channel 0 of a solitary parameter is reset";
    // Only 5 and 2006 really changed. The other five listed ids were at their defaults already and
    // record nothing.
    EXPECT_EQ(c->eventCount(), 2u);
    c->undo();
    EXPECT_DOUBLE_EQ(c->getParameterValue(5), 0.9);
}

// The seven are 5, 2005, 6, 2006, 7, 2007 and 8. The list tells what was reset, not what changed,
// so it must not be used to judge whether there is something to undo.
TEST_F(ChannelOperations, ResetAtDefaultsListsEverythingButRecordsNothing)
{
    EXPECT_EQ(c->resetParameters().size(), 7u);
    EXPECT_EQ(c->eventCount(), 0u);
}

TEST_F(ChannelOperations, CompareFollowsThePresetRules)
{
    const auto copy = c->clone();
    EXPECT_TRUE(c->compare(copy.get()));
    // On the percent range 0.504 is 50.4, shown as 50. Values are compared as shown, so a
    // difference too small to see does not count.
    copy->setParameterValue(5, 0.504); // shows as 50 like the original
    EXPECT_TRUE(c->compare(copy.get()));
    copy->setParameterValue(2005, 0.7);
    EXPECT_FALSE(c->compare(copy.get()));
    // Takes back the one difference that counted, so the next comparison depends only on 150 and
    // 2008.
    copy->setParameterValue(2005, 0.5);
    copy->setParameterValue(150, 0.3);
    copy->setParameterValue(2008, 0.3);
    EXPECT_TRUE(c->compare(copy.get())) << "config-independent and solitary copies are not compared";
    copy->selectConfiguration(1, false);
    EXPECT_FALSE(c->compare(copy.get())) << "different configurations never match";
    EXPECT_FALSE(c->compare(nullptr));
}

// The comparison goes by the parameters of the container it is called on, so swapping the two
// sides can change the answer. The last part shows that a differing recall flag alone, with equal
// values, is enough for a mismatch.
TEST_F(ChannelOperations, CompareNeedsTheSameDescriptionsAndRecallFlags)
{
    ParamContainer smaller(1);
    ASSERT_TRUE(smaller.setParameterConfig(5, percentParam(5, "Gain", 50)));
    EXPECT_FALSE(c->compare(&smaller)) << "a parameter the other container lacks";
    EXPECT_TRUE(smaller.compare(c.get())) << "parameters only the other container has are not compared";
    const auto copy = c->clone();
    copy->setIncludedInBankRecall(6, false);
    EXPECT_FALSE(c->compare(copy.get()));
}

TEST(ChannelCompare, IgnoredParametersAreNotCompared)
{
    ParamContainer a(1);
    auto ignored = percentParam(9, "Status");
    ignored.setIgnoreOnPresetChange(true);
    ASSERT_TRUE(a.setParameterConfig(9, ignored));
    const auto b = a.clone();
    // Far from the default of the original, so only the ignore flag can make the two containers
    // match.
    b->setParameterValue(9, 0.8);
    EXPECT_TRUE(a.compare(b.get()));
}

} // namespace
