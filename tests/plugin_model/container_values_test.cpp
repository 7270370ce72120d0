// Values, unit values and the records the container builds for the unit.
#include "model_fixtures.h"

#include <plugin_model/connection_param_container.h>
#include <plugin_model/iparam_mapper.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/parameters_state.h>
#include <plugin_model/unit_mode_setup.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace JOX;
using vexo::test::channelContainer;
using vexo::test::percentParam;
using vexo::test::rangeParam;

// Two banks allow the indices 0 and 1, and the configurations are 0 to 2. A write outside either
// range is dropped and a read there gives 0.0.
TEST(ContainerValues, BanksAndConfigurationsOutOfRangeAreIgnored)
{
    auto c = channelContainer(1, {5}, 2);
    c->setBankValue(2, 0, 5, 0.5);
    EXPECT_DOUBLE_EQ(c->getBankValue(2, 0, 5), 0.0);
    c->setBankValue(1, 3, 5, 0.5);
    c->setBankValue(1, 255, 5, 0.5);
    EXPECT_DOUBLE_EQ(c->getBankValue(1, 3, 5), 0.0);
    // Makes sure that the refused writes did not land in a valid configuration, as they would if
    // the index were clamped or wrapped.
    for (std::uint8_t k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(c->getBankValue(1, k, 5), 0.0);
    c->setBankValue(1, 2, 5, 0.5);
    EXPECT_DOUBLE_EQ(c->getBankValue(1, 2, 5), 0.5);
    EXPECT_DOUBLE_EQ(c->getBankValue(0, 2, 5), 0.0);
}

// The container stores whatever it is given, even NaN. The limits are applied when the record for
// the unit is built, because converting NaN or an oversized double to an integer is undefined in
// C++.
TEST(ContainerValues, OutOfBordersValuesAreStoredAndStayDefinedForTheUnit)
{
    auto c = channelContainer(1, {5}, 1);
    c->setParameterValue(5, 1.5);
    EXPECT_DOUBLE_EQ(c->getParameterValue(5), 1.5);
    c->setParameterValue(5, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(c->getParameterValue(5)));
    const auto beans = c->getCurrentChannelParamChangeBeans(0);
    ASSERT_EQ(beans.size(), 1u);
    // NaN is sent as 0, while infinity saturates at the largest 16-bit value, even though this
    // parameter normally stays within 0 to 100.
    EXPECT_EQ(beans[0].getValue(), 0);
    c->setParameterValue(5, std::numeric_limits<double>::infinity());
    EXPECT_EQ(c->getCurrentChannelParamChangeBeans(0)[0].getValue(), 0xFFFF);
}

TEST(ContainerValues, ConfigIndependentExtendedParameterHasOneValue)
{
    ParamContainer c(3);
    auto global = percentParam(150, "Global");
    global.setGlobal(true);
    ASSERT_TRUE(c.setParameterConfig(150, global));
    ASSERT_TRUE(c.setParameterConfig(151, percentParam(151, "PerConfig")));
    // Written through one bank and configuration only. 150 must then read 0.25 in all nine
    // combinations, but 151 only in bank 2, configuration 1.
    c.setBankValue(2, 1, 150, 0.25);
    c.setBankValue(2, 1, 151, 0.25);
    for (std::uint8_t b = 0; b < 3; ++b) {
        for (std::uint8_t k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(c.getBankValue(b, k, 150), 0.25);
            EXPECT_DOUBLE_EQ(c.getBankValue(b, k, 151), (b == 2 && k == 1) ? 0.25 : 0.0);
        }
    }
    // 151 keeps a value per configuration, so this has to reach them all. Bank 1, configuration 2
    // was still 0.0 before.
    c.setValueInAllBanks(151, 0.5);
    EXPECT_DOUBLE_EQ(c.getBankValue(1, 2, 151), 0.5);
}

// A start value, a requested one and the one that must remain, all plain. The test converts the
// request to a normalized value itself.
struct PairingCase {
    const char* name;
    std::uint32_t id;
    double start;     // plain
    double requested; // plain
    double expected;  // plain
};

void PrintTo(const PairingCase& c, std::ostream* os)
{
    *os << c.name;
}

class PairingParameters : public ::testing::TestWithParam<PairingCase> {};

// For certain ids one plain value means "none": 65530 for 101 and 108, 250 for 119. Once a real
// value is stored, a request for "none" is ignored, while a request for another real value goes
// through.
TEST_P(PairingParameters, NoneValueNeverReplacesARealOne)
{
    const auto& k = GetParam();
    ConnectionParamContainer c({.virtualChannel = true, .meters = true}, 1);
    ASSERT_TRUE(c.setPlainValue(k.id, k.start));
    // Confirms the starting state, since a start value that was not taken would make the final
    // check meaningless. The values are whole numbers, so half a unit still tells neighbours
    // apart.
    ASSERT_NEAR(c.getPlainValue(k.id), k.start, 0.5);
    DefaultParameterConfig d;
    ASSERT_TRUE(c.getParameterConfig(k.id, d));
    c.setParameterValue(k.id, plainToNormalized(d, k.requested, false));
    EXPECT_NEAR(c.getPlainValue(k.id), k.expected, 0.5);
}

// 70000 lies above the "none" value and must not replace 12 either. The last row sends the same
// 65530 to id 100, where it is stored, so the rule belongs to particular ids and not to the
// number.
INSTANTIATE_TEST_SUITE_P(Table, PairingParameters,
                         ::testing::Values(PairingCase{"PairedToNone", 101, 12, 65530, 12},
                                           PairingCase{"NoneToPaired", 101, 65530, 12, 12},
                                           PairingCase{"PairedToOther", 101, 12, 40, 40},
                                           PairingCase{"PairedAboveNone", 101, 12, 70000, 12},
                                           PairingCase{"StereoPairedToNone", 108, 7, 65530, 7},
                                           PairingCase{"VirtualToNone", 119, 3, 250, 3},
                                           PairingCase{"NoneToVirtual", 119, 250, 3, 3},
                                           PairingCase{"OtherIdToNone", 100, 12, 65530, 65530}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing is registered, so the answer follows from the number alone.
TEST(ContainerValues, HostParameters)
{
    ParamContainer c(1);
    c.setChannelCount(2);
    EXPECT_TRUE(c.isHostParameter(131));
    EXPECT_TRUE(c.isHostParameter(101));
    EXPECT_FALSE(c.isHostParameter(133));
    EXPECT_FALSE(c.isHostParameter(1000));
    EXPECT_TRUE(c.isHostParameter(98));
    // The limit is exclusive and applies to the local number: 49 passes and 50 does not, and
    // likewise 2049 and 2050 on channel 1.
    c.setHostParameterLimit(50);
    EXPECT_TRUE(c.isHostParameter(49));
    EXPECT_FALSE(c.isHostParameter(50));
    EXPECT_TRUE(c.isHostParameter(2049));
    EXPECT_FALSE(c.isHostParameter(2050));
}

// The two flags tell which range a registered parameter lies in, and the result also requires that
// it is local. So 30 reports the second range and is still no meter.
TEST(ContainerValues, MeterRanges)
{
    ParamContainer c(1);
    auto meter = percentParam(10, "Meter");
    meter.setLocal();
    ASSERT_TRUE(c.setParameterConfig(10, meter));
    ASSERT_TRUE(c.setParameterConfig(30, percentParam(30, "Other")));
    c.setMeterRanges(8, 12, 28, 32);
    // Both start as true, so a false seen below was really written by the call.
    bool first = true;
    bool second = true;
    EXPECT_TRUE(c.isMeter(10, first, second));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(c.isMeter(30, first, second));
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    // 11 lies inside the first range but is not registered, so even the flag stays false.
    EXPECT_FALSE(c.isMeter(11, first, second));
    EXPECT_FALSE(first);
}

TEST(ContainerValues, PresetInfoOfConfigurationThreeIsIgnored)
{
    ParamContainer c(2);
    c.setPresetInfo(1, 2, "Warm", "Vocals");
    c.setPresetInfo(1, 3, "Lost", "Lost");
    std::string name = "keep";
    std::string category = "keep";
    // Reading configuration 3 leaves the caller's strings as they were, so a caller has to
    // initialise them.
    c.getPresetInfo(1, 3, name, category);
    EXPECT_EQ(name, "keep");
    c.getPresetInfo(1, 2, name, category);
    EXPECT_EQ(name, "Warm");
    EXPECT_EQ(category, "Vocals");
}

TEST(ContainerValues, ConstantParameterHoldsOnEveryChannel)
{
    auto c = channelContainer(2, {5}, 2);
    // Fixes parameter 5 at plain 40 in configuration 1, which is stored as 0.4 in both banks.
    c->setConstantParameter(1, 5, 40);
    EXPECT_DOUBLE_EQ(c->getBankValue(0, 1, 5), 0.4);
    EXPECT_DOUBLE_EQ(c->getBankValue(1, 1, 5), 0.4);
    c->setBankValue(0, 1, 5, 0.9);
    c->setBankValue(0, 1, 2005, 0.9);
    EXPECT_DOUBLE_EQ(c->getBankValue(0, 1, 5), 0.4);
    // The write to channel 1 is refused as well, but the fixed value was not copied there, so 2005
    // keeps its earlier 0.0.
    EXPECT_DOUBLE_EQ(c->getBankValue(0, 1, 2005), 0.0);
    // Configuration 0 has no constant and still takes new values.
    c->setBankValue(0, 0, 5, 0.9);
    EXPECT_DOUBLE_EQ(c->getBankValue(0, 0, 5), 0.9);
}

// A unit value is kept per channel id. The extended 150 and the unused channel's 4005 are dropped
// silently and read as 0, and the value of 2005 does not show up under 5.
TEST(ContainerValues, UnitValuesAreKeptForChannelParametersOnly)
{
    auto c = channelContainer(2, {5}, 1);
    c->setUnitValue(2005, 300);
    c->setUnitValue(150, 7);
    c->setUnitValue(4005, 9);
    EXPECT_EQ(c->getUnitValue(2005), 300);
    EXPECT_EQ(c->getUnitValue(5), 0);
    EXPECT_EQ(c->getUnitValue(150), 0);
    EXPECT_EQ(c->getUnitValue(4005), 0);
}

TEST(ContainerValues, DiffersFromDefaults)
{
    ParamContainer c(1);
    ASSERT_TRUE(c.setParameterConfig(5, percentParam(5, "Whole", 50)));
    ASSERT_TRUE(c.setParameterConfig(6, rangeParam(6, "Fine", 0, 1, 0.5, 0.01, 2)));
    EXPECT_FALSE(c.differsFromDefaults());
    c.setParameterValue(5, 0.504); // 50.4 shows as 50
    EXPECT_FALSE(c.differsFromDefaults());
    c.setParameterValue(5, 0.51);
    EXPECT_TRUE(c.differsFromDefaults());
    // Parameter 5 goes back to its default, so the last check depends on parameter 6 alone.
    c.setParameterValue(5, 0.5);
    c.setParameterValue(6, 0.51);
    EXPECT_TRUE(c.differsFromDefaults());
}

// Mapper modes ------------------------------------------------------------------

struct ModeLog {
    // Each entry is the mapper id and the mode it was given, in order of the calls.
    std::vector<std::pair<int, int>> calls;
};

// A mapper that converts like a plain percentage and notes every mode it is given, so the calls
// can be checked apart from the values.
class RecordingMapper : public IParamMapper {
public:
    explicit RecordingMapper(std::shared_ptr<ModeLog> log)
        : log_(std::move(log))
    {
    }
    double toPlain(double normalized, bool) const override { return normalized * 100; }
    double toNormalized(double plain, bool) const override { return plain / 100; }
    bool hasText() const override { return false; }
    void setMode(int mapperId, int value) override { log_->calls.emplace_back(mapperId, value); }
    // The container stores clones and not the caller's mapper. They share one log, otherwise the
    // test could not see calls made on them.
    std::unique_ptr<IParamMapper> clone() const override { return std::make_unique<RecordingMapper>(log_); }

private:
    std::shared_ptr<ModeLog> log_;
};

TEST(ContainerMappers, ChangingATriggeringParameterSetsTheModeOfItsChannel)
{
    auto log = std::make_shared<ModeLog>();
    ParamContainer c(1);
    c.setParameterChannels(2);
    auto mapped = percentParam(5, "Mapped");
    mapped.setParamMapper(std::make_shared<RecordingMapper>(log));
    auto trigger = rangeParam(6, "Shape", 0, 4, 0, 1);
    // Links the two parameters: a change of 6 sends its plain value as the mode for mapper id 3.
    trigger.triggeredMapperId = 3;
    ASSERT_TRUE(c.setParameterConfig(5, mapped));
    ASSERT_TRUE(c.setParameterConfig(6, trigger));
    c.sortParameters(false);
    c.setChannelCount(2);
    // Drops modes that may have been set during the setup, so the next check sees the one change
    // alone.
    log->calls.clear();

    c.setParameterValue(2006, 0.5); // plain 2 on channel 1
    // Exactly one call, although both channels have a mapper writing to this log, so channel 0's
    // mapper was left alone.
    EXPECT_EQ(log->calls, (std::vector<std::pair<int, int>>{{3, 2}}));
    EXPECT_EQ(c.getMapperModes().at(3), 2u);
    log->calls.clear();
    // Mappers follow the configuration in use. A value stored for another one must not change how
    // the current values convert.
    c.setConfigValue(1, 2006, 1.0); // not the configuration in use
    EXPECT_TRUE(log->calls.empty());
    // Sets the mode directly from a normalized value: 0.25 of the range 0 to 4 is mode 1. The
    // result tells whether the parameter drives a mapper at all.
    EXPECT_TRUE(c.updateMapperFromParam(6, 0.25, true));
    EXPECT_EQ(log->calls, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_FALSE(c.updateMapperFromParam(5, 0.25, true)) << "drives no mapper";
    c.setParameterValue(6, -1.0); // a negative plain mode saturates at 0
    EXPECT_EQ(c.getMapperModes().at(3), 0u);
}

// Records for the unit --------------------------------------------------------------

TEST(ContainerUnitRecords, ChannelBeansCarryAddressUnitValueAndWidth)
{
    ParamContainer c(1);
    c.setParameterChannels(2);
    ASSERT_TRUE(c.setParameterConfig(5, percentParam(5, "Gain")));
    // Shown as 0 to 1 but sent as 0 to 1000, so 0.5 goes out as 500. That does not fit a byte,
    // hence the wide mark.
    auto wide = rangeParam(6, "Freq", 0, 1, 0, 0.001, 3, 0, 1000);
    wide.setWideValue();
    ASSERT_TRUE(c.setParameterConfig(6, wide));
    auto meter = percentParam(7, "Meter");
    meter.setLocal();
    ASSERT_TRUE(c.setParameterConfig(7, meter));
    auto solitary = percentParam(8, "Link");
    solitary.setSolitary();
    ASSERT_TRUE(c.setParameterConfig(8, solitary));
    c.sortParameters(false);
    c.setChannelCount(2);
    c.setParameterValue(2005, 0.42);
    c.setParameterValue(2006, 0.5);
    c.setParameterValue(8, 0.3);
    // Channel 1's own copy of the solitary parameter gets a different value, so the check below
    // can tell which of the two is sent.
    c.setParameterValue(2008, 0.9);

    const auto beans = c.getCurrentChannelParamChangeBeans(1);
    // Four parameters are registered, but the local meter is not sent to the unit.
    ASSERT_EQ(beans.size(), 3u);
    // A record carries the local number 5 and not 2005.
    EXPECT_EQ(beans[0].getParamId(), 5);
    EXPECT_EQ(beans[0].getValue(), 42);
    EXPECT_FALSE(beans[0].isHighParam());
    EXPECT_EQ(beans[1].getParamId(), 6);
    EXPECT_EQ(beans[1].getValue(), 500);
    EXPECT_TRUE(beans[1].isHighParam());
    EXPECT_EQ(beans[2].getParamId(), 8);
    EXPECT_EQ(beans[2].getValue(), 30) << "a solitary parameter sends channel 0's value";

    std::vector<ParamChangeBean> reused;
    c.getCurrentChannelParamChangeBeans(1, reused);
    ASSERT_EQ(reused.size(), beans.size());
    EXPECT_EQ(reused[1].getValue(), beans[1].getValue());
    // 3 is no valid configuration, and the result is an empty list.
    EXPECT_TRUE(c.getChannelParamChangeBeans(3, 1).empty());

    // Of the six ids, 5 belongs to channel 0, 2007 is the local meter and 150 is not registered.
    // 2005, 2006 and the solitary 8 remain, the last one although its number lies in channel 0's
    // block.
    const auto picked = c.getParamChangeBeans({5, 2005, 2006, 2007, 8, 150}, 1);
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0].getValue(), 42);
    EXPECT_EQ(picked[2].getParamId(), 8);
}

TEST(ContainerUnitRecords, ParametersStateSplitsWidthsPerConfiguration)
{
    ParamContainer c(1);
    ASSERT_TRUE(c.setParameterConfig(5, percentParam(5, "Gain")));
    auto wide = rangeParam(6, "Freq", 0, 1, 0, 0.001, 3, 0, 1000);
    wide.setWideValue();
    ASSERT_TRUE(c.setParameterConfig(6, wide));
    c.sortParameters(false);
    c.setConfigValue(0, 5, 0.1);
    c.setConfigValue(1, 5, 0.2);
    c.setConfigValue(1, 6, 0.3);
    // The configuration selected here is the one the state reports as active below.
    c.selectConfiguration(1, false);

    const auto state = c.getParametersState(5, 0);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getActiveSetup(), 1);
    // Five configurations are requested but three exist, so the count is capped. The request for
    // two at the end returns two.
    EXPECT_EQ(state->getSetupCount(), 3);
    std::uint8_t id = 0;
    std::uint8_t byteValue = 0;
    std::uint16_t wordValue = 0;
    ASSERT_TRUE(state->getByteParam(1, 0, id, byteValue));
    EXPECT_EQ(id, 5);
    EXPECT_EQ(byteValue, 20);
    // Byte and word values are kept in separate lists that each count from 0, so the wide
    // parameter is at index 0 here and not at 1.
    ASSERT_TRUE(state->getWordParam(1, 0, id, wordValue));
    EXPECT_EQ(id, 6);
    EXPECT_EQ(wordValue, 300);
    EXPECT_EQ(c.getParametersState(2, 0)->getSetupCount(), 2);
}

TEST(ContainerUnitRecords, UnitModeSetupNeedsBothModeParameters)
{
    ParamContainer c(1);
    EXPECT_EQ(c.getUnitModeSetup(3), nullptr);
    ASSERT_TRUE(c.setParameterConfig(121, rangeParam(121, "Submode", 0, 2, 0)));
    // One of the two parameters is not enough. Without 122 there is still no setup, and callers
    // have to expect nullptr.
    EXPECT_EQ(c.getUnitModeSetup(3), nullptr);
    ASSERT_TRUE(c.setParameterConfig(122, rangeParam(122, "Mode", 0, 4, 0)));
    c.setConfigValue(1, 122, 0.5);  // mode 2
    c.setConfigValue(1, 121, 0.5);  // submode 1
    c.setConfigValue(2, 121, 99.0); // far out of range: still a defined byte
    const auto setup = c.getUnitModeSetup(5);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->getModeCount(), 3);
    EXPECT_EQ(setup->getMode(1), 2);
    EXPECT_EQ(setup->getSubmode(1), 1);
    // 99.0 times the range of 2 gives 198. The value is not limited to the parameter's range, only
    // to what a byte can hold.
    EXPECT_EQ(setup->getSubmode(2), 198);
    EXPECT_EQ(c.getUnitModeSetup(1)->getModeCount(), 1);
}

} // namespace
