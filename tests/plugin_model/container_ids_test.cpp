// Identifier arithmetic, registration and copies of the parameter container.
#include "model_fixtures.h"

#include <plugin_model/iparam_mapper.h>
#include <plugin_model/param_container.h>
#include <plugin_model/param_container_factory.h>
#include <plugin_model/simple_log_param_mapper.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace JOX;
using vexo::test::channelContainer;
using vexo::test::percentParam;
using vexo::test::rangeParam;

// The rows sit on both sides of each edge. Ids from 99 to 1999 are extended, and the upper part of
// that range, from 1000, holds the command ids as well. 2099 is 2000 + 99, yet it is not extended:
// an extended id lies in the first block of 2000 and has no copies in the blocks of other
// channels.
TEST(ContainerIds, ExtendedAndCommandRanges)
{
    const ParamContainer c(1);
    const struct {
        std::uint32_t id;
        bool extended;
        bool command;
    } cases[] = {{0, false, false},   {98, false, false},  {99, true, false},     {999, true, false},
                 {1000, true, true},  {1999, true, true},  {2000, false, false}, {2099, false, false}};
    for (const auto& k : cases) {
        EXPECT_EQ(c.isExtendedParameter(k.id), k.extended) << k.id;
        EXPECT_EQ(c.isCommandParameter(k.id), k.command) << k.id;
    }
}

// One id to split. The channel and local fields are compared only when resolves is true, so the
// zeros in refused rows are placeholders and no promise about the outputs.
struct ResolveCase {
    const char* name;
    std::uint32_t channels;
    std::uint32_t id;
    bool resolves;
    std::int32_t channel;
    std::uint32_t local;
};

void PrintTo(const ResolveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResolveId : public ::testing::TestWithParam<ResolveCase> {};

// A channel id is channel * 2000 + local, with local at most 98. So 4005 splits into channel 2 and
// local 5, which needs at least three channels in use.
TEST_P(ResolveId, SplitsChannelIds)
{
    const auto& k = GetParam();
    ParamContainer c(1);
    // Nothing is registered here, so resolving depends on the number and the channel count alone
    // and does not show that a parameter exists.
    c.setChannelCount(k.channels);
    // Neither start value occurs as an expected result, so a resolved row passes only if resolveId
    // has written both outputs.
    std::uint32_t local = 777;
    std::int32_t channel = -7;
    EXPECT_EQ(c.resolveId(k.id, local, channel), k.resolves);
    if (k.resolves) {
        EXPECT_EQ(channel, k.channel);
        EXPECT_EQ(local, k.local);
        EXPECT_EQ(c.getChannel(k.id), k.channel);
        EXPECT_TRUE(c.isOnChannel(k.id, static_cast<std::uint32_t>(k.channel)));
    } else {
        // 255 stands for "no channel". An id that does not resolve must not count as channel 0
        // either, or extended ids would be treated as parameters of the first channel.
        EXPECT_EQ(c.getChannel(k.id), 255);
        EXPECT_FALSE(c.isOnChannel(k.id, 0));
    }
}

// 30098 is 15 * 2000 + 98, the last local number of the last of sixteen channels. 2099 and 3999
// fall in channel 1's block, but their local parts 99 and 1999 are too high. 1500 would divide to
// channel 0 and is still refused, because it is extended.
INSTANTIATE_TEST_SUITE_P(Table, ResolveId,
                         ::testing::Values(ResolveCase{"BeyondTwoChannels", 2, 4005, false, 0, 0},
                                           ResolveCase{"ThirdChannel", 3, 4005, true, 2, 5},
                                           ResolveCase{"Extended", 3, 1500, false, 0, 0},
                                           ResolveCase{"ExtendedLow", 1, 99, false, 0, 0},
                                           ResolveCase{"FirstChannel", 1, 5, true, 0, 5},
                                           ResolveCase{"LastLocal", 2, 2098, true, 1, 98},
                                           ResolveCase{"LocalTooHigh", 2, 2099, false, 0, 0},
                                           ResolveCase{"LocalFarTooHigh", 2, 3999, false, 0, 0},
                                           ResolveCase{"SixteenChannels", 16, 30098, true, 15, 98},
                                           ResolveCase{"HugeId", 16, 0xFFFFFFFFu, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three separate reasons for refusal, each with a false result. The lookups afterwards make sure
// that a refused description leaves no entry behind.
TEST(ContainerRegistration, RefusesTheReservedIdLargeIdsAndClosedRegistration)
{
    ParamContainer c(1);
    // 255 would otherwise be an ordinary extended id, like the 150 that other cases register. It
    // is also the number getChannel returns for "no channel".
    EXPECT_FALSE(c.setParameterConfig(255, rangeParam(255, "Reserved", 0, 1, 0)));
    // Callers register the local id 5. The ids of further channels, such as 2005, are created by
    // the container itself, so they are refused as input.
    EXPECT_FALSE(c.setParameterConfig(2005, percentParam(2005, "Copy")));
    DefaultParameterConfig out;
    EXPECT_FALSE(c.getParameterConfig(255, out));
    EXPECT_FALSE(c.getParameterConfig(2005, out));
    EXPECT_TRUE(c.setParameterConfig(5, percentParam(5, "Gain")));
    // Sorting closes the registration. Id 5 was accepted just before and the equally valid id 6 is
    // refused just after, so everything must be registered before this call.
    c.sortParameters(false);
    EXPECT_FALSE(c.setParameterConfig(6, percentParam(6, "Late")));
    EXPECT_FALSE(c.getParameterConfig(6, out));
}

TEST(ContainerRegistration, ChannelCopiesAreNamedAndOwnTheirMappers)
{
    ParamContainer c(1);
    // Set before the registration, so that the single call for id 5 creates both 5 and 2005.
    c.setParameterChannels(2);
    auto gain = rangeParam(5, "Gain", 20, 20000, 1000);
    gain.setParamMapper(std::make_shared<SimpleLogParamMapper>(gain));
    ASSERT_TRUE(c.setParameterConfig(5, gain));
    DefaultParameterConfig first;
    DefaultParameterConfig second;
    ASSERT_TRUE(c.getParameterConfig(5, first));
    ASSERT_TRUE(c.getParameterConfig(2005, second));
    EXPECT_EQ(first.getName(), "Gain");
    // The copy carries its channel in the name from the start, while the first channel keeps the
    // plain name until setChannelCount puts several channels in use.
    EXPECT_EQ(second.getName(), "Gain CH2");
    EXPECT_EQ(second.getShortName(), "Gain_2");
    EXPECT_EQ(second.getId(), 2005);
    // Three different mappers exist now: the caller's, channel 0's and channel 1's. A mapper has a
    // mode that can be set, so a shared one would let a change on one channel alter the conversion
    // on the other.
    EXPECT_NE(first.getParamMapper(), second.getParamMapper());
    EXPECT_NE(first.getParamMapper(), gain.getParamMapper());
    // Descriptions handed out share the stored description's mapper.
    DefaultParameterConfig again;
    ASSERT_TRUE(c.getParameterConfig(5, again));
    EXPECT_EQ(again.getParamMapper(), first.getParamMapper());
}

// A unit-wide parameter gets no copies even with three channels set up. 7 exists, while 2007 and
// 4007, which an ordinary parameter would have, do not.
TEST(ContainerRegistration, UnitWideParametersStayOnChannelZero)
{
    ParamContainer c(1);
    c.setParameterChannels(3);
    auto wide = percentParam(7, "Mode");
    wide.setUnitWide();
    ASSERT_TRUE(c.setParameterConfig(7, wide));
    DefaultParameterConfig out;
    EXPECT_TRUE(c.getParameterConfig(7, out));
    EXPECT_FALSE(c.getParameterConfig(2007, out));
    EXPECT_FALSE(c.getParameterConfig(4007, out));
}

// Registering an id again returns true but changes nothing, so a true result does not mean that
// the description just passed is the one in use.
TEST(ContainerRegistration, RepeatedRegistrationKeepsTheFirst)
{
    ParamContainer c(1);
    ASSERT_TRUE(c.setParameterConfig(5, percentParam(5, "First", 10)));
    // The value is moved away from the default of 10 percent, so a second registration that reset
    // it to either default, 0.1 or 0.9, would show up below.
    c.setParameterValue(5, 0.6);
    EXPECT_TRUE(c.setParameterConfig(5, percentParam(5, "Second", 90)));
    DefaultParameterConfig out;
    ASSERT_TRUE(c.getParameterConfig(5, out));
    EXPECT_EQ(out.getName(), "First");
    EXPECT_DOUBLE_EQ(c.getParameterValue(5), 0.6);
    // Extended ids keep the first description too, which is checked separately because they get no
    // channel copies.
    ASSERT_TRUE(c.setParameterConfig(150, percentParam(150, "Extended", 10)));
    EXPECT_TRUE(c.setParameterConfig(150, percentParam(150, "Again", 90)));
    ASSERT_TRUE(c.getParameterConfig(150, out));
    EXPECT_EQ(out.getName(), "Extended");
}

// The stored normalized value keeps its full precision while the plain side is rounded to what the
// parameter can show. A default of 33.4 gives the value 0.334, but the description and
// getPlainValue both report 33.
TEST(ContainerRegistration, DefaultIsSnappedToWhatTheNormalizedValueShows)
{
    ParamContainer c(1);
    ASSERT_TRUE(c.setParameterConfig(3, percentParam(3, "P", 33.4)));
    DefaultParameterConfig out;
    ASSERT_TRUE(c.getParameterConfig(3, out));
    EXPECT_DOUBLE_EQ(out.getDefault(), 33);
    EXPECT_DOUBLE_EQ(c.getParameterValue(3), 0.334);
    EXPECT_DOUBLE_EQ(c.getPlainValue(3), 33);
}

TEST(ContainerChannels, ChannelCountRenamesOnce)
{
    ParamContainer c(1);
    c.setParameterChannels(2);
    ASSERT_TRUE(c.setParameterConfig(5, percentParam(5, "Gain")));
    auto solitary = percentParam(6, "Link");
    solitary.setSolitary();
    ASSERT_TRUE(c.setParameterConfig(6, solitary));
    // The second identical call must not add the suffix again, which would give "Gain CH1 CH1".
    c.setChannelCount(2);
    c.setChannelCount(2);
    DefaultParameterConfig out;
    ASSERT_TRUE(c.getParameterConfig(5, out));
    EXPECT_EQ(out.getName(), "Gain CH1");
    ASSERT_TRUE(c.getParameterConfig(2005, out));
    EXPECT_EQ(out.getName(), "Gain CH2");
    ASSERT_TRUE(c.getParameterConfig(6, out));
    // A solitary parameter is marked MASTER and gets no CH1 on the first channel, whereas its copy
    // on channel 1 carries both marks.
    EXPECT_EQ(out.getName(), "Link MASTER");
    ASSERT_TRUE(c.getParameterConfig(2006, out));
    EXPECT_EQ(out.getName(), "Link CH2 MASTER");
}

TEST(ContainerLists, ExtendedParametersComeLastAndUnusedChannelsAreHidden)
{
    ParamContainer c(1);
    // Copies are created for four channels, but just two are put in use below. 4005 and 6005 are
    // therefore registered and must still stay out of the lists.
    c.setParameterChannels(4);
    // Registered before the channel parameter on purpose: the extended one has to come last in the
    // list whatever the order of registration.
    ASSERT_TRUE(c.setParameterConfig(150, percentParam(150, "Extended")));
    ASSERT_TRUE(c.setParameterConfig(5, percentParam(5, "Gain")));
    c.setChannelCount(2);
    const auto ids = c.getParameterIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 4005u), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2005u), 1);
    const auto configs = c.getParameterConfigs();
    // The three are 5, 2005 and 150.
    ASSERT_EQ(configs.size(), 3u);
    EXPECT_EQ(configs.back().getId(), 150);
    // The argument is a local or extended id and the result holds its ids on the channels in use.
    // 4005 lies on an unused channel and yields an empty list.
    EXPECT_EQ(c.getAllInstances(5), (std::vector<std::uint32_t>{5, 2005}));
    EXPECT_EQ(c.getAllInstances(150), (std::vector<std::uint32_t>{150}));
    EXPECT_TRUE(c.getAllInstances(4005).empty());
}

TEST(ContainerLists, SolitaryParametersAreListedByTheirLocalNumber)
{
    ParamContainer c(1);
    c.setParameterChannels(2);
    auto solitary = percentParam(6, "Link");
    solitary.setSolitary();
    ASSERT_TRUE(c.setParameterConfig(5, percentParam(5, "Gain")));
    ASSERT_TRUE(c.setParameterConfig(6, solitary));
    c.setChannelCount(2);
    // Channel 1 lists its own copy 2005 of the ordinary parameter, but the solitary one appears as
    // 6 and not as 2006, although 2006 is also a valid id to ask about.
    EXPECT_EQ(c.getChannelParameterIds(1), (std::vector<std::uint32_t>{2005, 6}));
    std::uint32_t local = 0;
    EXPECT_TRUE(c.isSolitaryParameter(2006, local));
    EXPECT_EQ(local, 6u);
    std::int32_t channel = -1;
    EXPECT_TRUE(c.isKnownChannelParam(2005, channel));
    EXPECT_EQ(channel, 1);
    // 2007 splits cleanly into channel 1 and local 7, but no parameter 7 is registered, so it is
    // not known.
    EXPECT_FALSE(c.isKnownChannelParam(2007, channel));
}

// The source is filled with everything a container can hold here, so that each kind of state is
// seen either to come along or to start fresh in the copy.
TEST(ContainerCopies, CloneCopiesValuesButNotHistoryPresetsOrUnitValues)
{
    auto c = channelContainer(2, {5, 6}, 2);
    c->setPreviousValue(5, 0.2);
    c->setParameterValue(5, 0.7);
    c->addParameterEvent(5, 0.7);
    // The order is bank, configuration, id: bank 1, configuration 2, channel 1's copy of parameter
    // 6.
    c->setBankValue(1, 2, 2006, 0.4);
    c->setBankConfig(1, 2);
    c->setChannelName(1, "Right");
    c->setUnitName("Unit");
    c->setCurrentPresetInfo(0, "Preset", "Category");
    c->setUnitValue(5, 99);
    // Moves the previous value up to the current one after the edit was recorded. The history is
    // unaffected, and the copy can then be tested for having inherited 0.7 and not 0.2.
    c->setPreviousValue(5, 0.7);
    ASSERT_TRUE(c->canUndo());

    const auto copy = c->clone();
    EXPECT_DOUBLE_EQ(copy->getParameterValue(5), 0.7);
    EXPECT_DOUBLE_EQ(copy->getBankValue(1, 2, 2006), 0.4);
    EXPECT_EQ(copy->getBankConfig(1), 2);
    EXPECT_EQ(copy->getChannelName(1), "Right");
    EXPECT_EQ(copy->getUnitName(), "Unit");
    EXPECT_EQ(copy->getChannelCount(), 2u);
    EXPECT_FALSE(copy->canUndo());
    // The source holds 99 here. What was last noted for the unit belongs to the source container
    // and restarts at 0.
    EXPECT_EQ(copy->getUnitValue(5), 0);
    std::string name = "untouched";
    std::string category = "untouched";
    copy->getCurrentPresetInfo(0, name, category);
    EXPECT_EQ(name, "");
    // The previous value came along: recording 0.7 again is no change.
    copy->addParameterEvent(5, 0.7);
    EXPECT_FALSE(copy->canUndo());
    copy->addParameterEvent(5, 0.3);
    EXPECT_TRUE(copy->canUndo());
    // Registration stays closed in the copy.
    EXPECT_FALSE(copy->setParameterConfig(8, percentParam(8, "Late")));
}

struct BankCase {
    const char* name;
    const char* setting; // nullptr: key absent
    std::uint32_t banks;
};

void PrintTo(const BankCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfigBankSetting : public ::testing::TestWithParam<BankCase> {
protected:
    // The reader is one shared instance, so a key left behind by one row would still be set when
    // the row without a key runs.
    void TearDown() override
    {
        (void)ConfigReader::getInstance()->removeKey(ConfigKeys::CoreConfigBanks, ConfigSource::User);
    }
};

// The setting is limited to 1 to 40: 0 becomes 1 and 41 becomes 40. Text that is no number gives
// 1, while a negative number such as -3 ends at the upper limit and not at the lower one.
TEST_P(ConfigBankSetting, IsClampedToOneToForty)
{
    const auto& k = GetParam();
    auto* reader = ConfigReader::getInstance();
    if (k.setting != nullptr) {
        ASSERT_TRUE(reader->setValue(ConfigKeys::CoreConfigBanks, k.setting, ConfigSource::User));
    }
    const ParamContainer c(ParamContainerFactory::configuredBankCount());
    EXPECT_EQ(c.getBankCount(), k.banks);
    ParamContainer writable(ParamContainerFactory::configuredBankCount());
    // Banks count from 0, so with 40 banks the last index is 39.
    writable.setBankValue(static_cast<std::uint8_t>(k.banks - 1), 0, 5, 0.5); // no crash at the last bank
    EXPECT_EQ(writable.getBankCount(), k.banks);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigBankSetting,
                         ::testing::Values(BankCase{"Absent", nullptr, 1}, BankCase{"Zero", "0", 1},
                                           BankCase{"One", "1", 1}, BankCase{"Seven", "7", 7},
                                           BankCase{"Forty", "40", 40}, BankCase{"FortyOne", "41", 40},
                                           BankCase{"Negative", "-3", 40}, BankCase{"NotANumber", "many", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
