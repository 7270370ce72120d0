/*
 * Compares the declared parameter table with a separate copy written out here, then checks what
 * the container makes of it: channel copies, names, unit defaults, value names, step snapping and
 * the set offered to hosts. The fixture declares the rows into a fresh container for each test,
 * and lookups use the id channel * 2000 + row. Channel rows are repeated on 16 channels while the
 * master section stays on the first. A change to the product table therefore needs the same change
 * in publishedRows.
 */
#include <products_meldra/meldra_parameter_table.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_mapper.h>
#include <plugin_model/param_container.h>
#include <plugin_model/param_conversions.h>

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {

using namespace JOX;

// Bits that can be combined, as the two meter rows do. A bit can stand for several properties at
// once; the row test spells out which getters it must turn on or off.
enum MeldraRowFlag : unsigned {
    Plain = 0,
    Master = 1, // solitary and unit-wide
    Word = 2,
    // Expected to be global and not persistent; Group has this flag and still counts as a host
    // parameter.
    OutOfState = 4,
    // Expected to be local, not persistent, not a host parameter, and set to its default on a
    // preset change.
    UnitMeter = 8,
};

// The product's published table, in registration order.
struct PublishedRow {
    std::uint32_t id;
    const char* name;
    int kind;
    const char* units;
    bool editable;
    double min, max, def, step;
    int precision;
    double remoteMax;
    // The default on the remote scale: for Level, (0 + 50) / 65 * 2600 = 2000.
    std::uint16_t remoteDefault;
    // A count of names, not of values: Balance has five values but four names, and 0 means the row
    // has no list.
    std::size_t valueNames;
    unsigned flags;
};

const PublishedRow publishedRows[] = {
    {9, "Level", 0, "dB", true, -50, 15, 0, 0.025, 2, 2600, 2000, 0, Word},
    {10, "THD", 0, "%", true, 0, 100, 0, 1, 0, 100, 0, 0, Plain},
    {11, "Solo", 1, "", true, 0, 1, 0, 1, 0, 1, 0, 2, Plain},
    {12, "Mute", 1, "", true, 0, 1, 0, 1, 0, 1, 0, 2, Plain},
    {13, "Track Mode", 1, "Mono/Dual/Stereo", true, 0, 2, 0, 1, 0, 2, 0, 3, Plain},
    {14, "Volume Trim", 0, "dB", true, -10, 5, 0, 0.025, 2, 600, 400, 0, Word},
    {15, "Group", 1, "group", false, 0, 8, 0, 1, 0, 8, 0, 9, OutOfState},
    {16, "Solo safe", 1, "on/off", true, 0, 1, 0, 1, 0, 1, 0, 2, Plain},
    {0, "Width", 0, "%", true, 0, 100, 0, 1, 0, 100, 0, 0, Master},
    {1, "Width bypass (Off/On)", 1, "Off/On", true, 0, 1, 0, 1, 0, 1, 0, 2, Master},
    {2, "Output", 0, "dB", true, -15, 15, 0, 0.25, 2, 120, 60, 0, Master},
    {3, "Iron Output", 0, "dB", true, -15, 15, 0, 0.25, 2, 120, 60, 0, Master},
    {5, "Iron", 1, "On/Off", true, 0, 1, 0, 1, 0, 1, 0, 2, Master},
    {4, "Iron Pad", 1, "dB", true, 0, 15, 3, 1, 0, 15, 3, 16, Master},
    {17, "Routing (Pre/Post Fader)", 1, "Pre/Post", true, 0, 1, 0, 1, 0, 1, 0, 2, Plain},
    {6, "Insert 1 (Off/On)", 1, "Off/On", true, 0, 1, 0, 1, 0, 1, 0, 2, Master},
    {7, "Insert 2 (Off/On)", 1, "Off/On", true, 0, 1, 0, 1, 0, 1, 0, 2, Master},
    {8, "Insert Order", 1, "1-2 / 2-1", true, 0, 1, 0, 1, 0, 1, 0, 2, Master},
    {18, "Balance (Auto/L/C/R/Off)", 1, "Auto/L/C/R/Off", true, 0, 4, 0, 1, 0, 4, 0, 4, Plain},
    {19, "THD State", 1, "on/off", true, 0, 1, 1, 1, 0, 1, 1, 2, Plain},
    {52, "Channel Color", 0, "color", false, 0, 11, 11, 1, 0, 11, 11, 0, Plain},
    {50, "VU", 0, "dB", false, 0, 80, 0, 1, 0, 80, 0, 0, UnitMeter | OutOfState},
    {51, "VU clip", 0, "OFF/ON", false, 0, 1, 0, 1, 0, 1, 0, 0, UnitMeter | OutOfState},
};

class MeldraTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The channel counts come before declare and sorting comes last, the order MeldraContainer
        // also uses. If declare fails, ASSERT ends SetUp and the test body doesn't run.
        container.setParameterChannels(MeldraParameters::ChannelCount);
        container.setChannelCount(MeldraParameters::ChannelCount);
        ASSERT_TRUE(MeldraParameters::declare(container));
        container.setHostParameterLimit(MeldraParameters::HostParameterLimit);
        container.sortParameters(false);
    }
    DefaultParameterConfig row(std::uint32_t id) const
    {
        DefaultParameterConfig d;
        EXPECT_TRUE(container.getParameterConfig(id, d)) << id;
        return d;
    }
    ParamContainer container{1};
};

TEST_F(MeldraTable, EveryRowMatchesThePublishedTableOnEveryChannel)
{
    // A row added to the product without one here stops the build, so the loop can't silently miss
    // it.
    static_assert(std::size(publishedRows) == MeldraParameters::RowCount);
    for (const PublishedRow& e : publishedRows) {
        // The master section is one set of values for the unit: the
        // container keeps it on the first channel only.
        const std::uint32_t channels = (e.flags & Master) != 0 ? 1 : MeldraParameters::ChannelCount;
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            const std::uint32_t id = e.id + channel * 2000;
            SCOPED_TRACE(id);
            const DefaultParameterConfig d = row(id);
            EXPECT_EQ(d.getKind(), e.kind);
            EXPECT_EQ(d.getUnits(), e.units);
            EXPECT_EQ(d.isAutomatable(), e.editable);
            EXPECT_EQ(d.getMin(), e.min);
            EXPECT_EQ(d.getMax(), e.max);
            EXPECT_DOUBLE_EQ(d.getDefault(), e.def);
            EXPECT_DOUBLE_EQ(d.getStep(), e.step);
            EXPECT_EQ(d.getPrecision(), e.precision);
            EXPECT_EQ(d.getRemoteMin(), 0.0);
            EXPECT_EQ(d.getRemoteMax(), e.remoteMax);
            EXPECT_EQ(d.getRemoteDefault(), e.remoteDefault);
            EXPECT_EQ(d.getRemoteStep(), 1.0);
            EXPECT_EQ(d.getValueNames().size(), e.valueNames);
            EXPECT_EQ(d.isSolitary(), (e.flags & Master) != 0);
            EXPECT_EQ(d.isUnitWide(), (e.flags & Master) != 0);
            EXPECT_EQ(d.isWideValue(), (e.flags & Word) != 0);
            EXPECT_EQ(d.isGlobal(), (e.flags & OutOfState) != 0);
            EXPECT_EQ(d.isLocal(), (e.flags & UnitMeter) != 0);
            EXPECT_EQ(d.getPersistent(), (e.flags & (UnitMeter | OutOfState)) == 0);
            EXPECT_EQ(d.getDefaultOnPresetChange(), (e.flags & UnitMeter) != 0);
            // Group passes this although it isn't editable; a host is still not offered it, as the
            // host test below shows.
            EXPECT_EQ(d.isHostParameter(), (e.flags & UnitMeter) == 0);
        }
    }
}

TEST_F(MeldraTable, MasterSectionRowsHaveNoChannelCopies)
{
    DefaultParameterConfig d;
    for (std::uint32_t local = 0; local <= 8; ++local) {
        EXPECT_TRUE(container.getParameterConfig(local, d)) << local;
        // Starts at channel 1, since channel 0 holds the one real copy. Ids such as 2000 and 30008
        // must be absent rather than aliases of the first channel.
        for (std::uint32_t channel = 1; channel < 16; ++channel)
            EXPECT_FALSE(container.getParameterConfig(local + channel * 2000, d)) << local << " on " << channel;
    }
}

TEST_F(MeldraTable, ChannelCopiesAreNamedAfterTheirChannel)
{
    // Ids count channels from 0 and names from 1: 2009 is channel index 1 and reads CH2. The first
    // channel gets no suffix.
    const struct {
        std::uint32_t id;
        const char* name;
        const char* shortName;
    } cases[] = {
        {9, "Level", "Level"},
        {2009, "Level CH2", "Level_2"},
        {30009, "Level CH16", "Level_16"},
        {30051, "VU clip CH16", "VU clip_16"},
    };
    for (const auto& c : cases) {
        const DefaultParameterConfig d = row(c.id);
        EXPECT_EQ(d.getName(), c.name) << c.id;
        EXPECT_EQ(d.getShortName(), c.shortName) << c.id;
    }
    DefaultParameterConfig beyond;
    EXPECT_FALSE(container.getParameterConfig(32009, beyond)) << "no seventeenth channel";
}

TEST_F(MeldraTable, UnitDefaultsOfTheFaders)
{
    const struct {
        std::uint32_t id;
        std::uint16_t unit;
    } cases[] = {{9, 2000}, {4009, 2000}, {14, 400}, {2, 60}, {3, 60}, {4, 3}, {52, 11}};
    for (const auto& c : cases) {
        const DefaultParameterConfig d = row(c.id);
        // Level's unit value is linear over the remote range, not mapped.
        EXPECT_FALSE(d.hasParamMapper() && c.id % 2000 == 9) << c.id;
        // Turns the container's normalized value back into remote units. Volume Trim starts at 10
        // / 15, and two thirds of 600 is 400; Iron Pad starts at 3 / 15 = 0.2, and 0.2 * 15 = 3.
        const double normalized = container.getParameterValue(c.id);
        const double unit = d.getRemoteMin() + normalized * (d.getRemoteMax() - d.getRemoteMin());
        EXPECT_NEAR(unit, c.unit, 1e-6) << c.id;
    }
    EXPECT_NEAR(container.getParameterValue(9), 50.0 / 65.0, 1e-9);
}

TEST_F(MeldraTable, ValueNamesOfGroupAndBalance)
{
    // The position in the list is the value: 0 is None, 1 to 4 are the groups, and adding 4 gives
    // the disabled form, so Group 2 is 2 and Group 2 Disabled is 6. Reordering the names would
    // change what a stored number shows.
    const std::list<std::string> groups{"None",    "Group 1",          "Group 2",          "Group 3",
                                        "Group 4", "Group 1 Disabled", "Group 2 Disabled", "Group 3 Disabled",
                                        "Group 4 Disabled"};
    EXPECT_EQ(row(15).getValueNames(), groups);
    const auto balance = row(18).getValueNames();
    EXPECT_EQ(balance, (std::list<std::string>{"Auto", "L", "R", "C"}));
    EXPECT_LT(balance.size(), std::size_t(row(18).getMax()) + 1) << "value 4 has no name";
    const auto pads = row(4).getValueNames();
    ASSERT_EQ(pads.size(), 16u);
    EXPECT_EQ(pads.front(), "0 dB");
    EXPECT_EQ(pads.back(), "15 dB");
}

TEST_F(MeldraTable, HostParametersAreTheEditableRowsBelowFiftyAndTheMasterOnChannelZeroOnly)
{
    // What a host is offered: a host-parameter row of an editable
    // description, below the limit, and a master-section row on the first
    // channel only.
    const auto offered = [&](std::uint32_t id) {
        DefaultParameterConfig d;
        if (!container.getParameterConfig(id, d))
            return false;
        // Group and Channel Color drop out as not editable, and the meters as not being host
        // parameters as well. Master copies beyond the first channel don't exist, so the lookup
        // above already rejects them.
        return container.isHostParameter(id) && d.isHostParameter() && d.isAutomatable() &&
               !(d.isSolitary() && id >= 2000);
    };
    for (std::uint32_t local = 0; local <= 8; ++local) {
        EXPECT_TRUE(offered(local)) << local;
        for (std::uint32_t channel = 1; channel < 16; ++channel)
            EXPECT_FALSE(offered(local + channel * 2000)) << local << " on " << channel;
    }
    for (std::uint32_t channel = 0; channel < 16; ++channel) {
        // These ten rows and the four below make up the 14 channel rows, so each is tested one way
        // or the other.
        for (const std::uint32_t local : {9u, 10u, 11u, 12u, 13u, 14u, 16u, 17u, 18u, 19u})
            EXPECT_TRUE(offered(local + channel * 2000)) << local << " on " << channel;
        for (const std::uint32_t local : {15u, 50u, 51u, 52u})
            EXPECT_FALSE(offered(local + channel * 2000)) << local << " on " << channel;
    }
}

TEST_F(MeldraTable, OutputAndIronOutputSnapToTheirQuarterDecibelStep)
{
    for (const std::uint32_t id : {2u, 3u}) {
        const DefaultParameterConfig d = row(id);
        ASSERT_TRUE(d.hasParamMapper()) << id;
        EXPECT_FALSE(d.getParamMapper()->hasText()) << id;
        // 0.51 of the range -15 to 15 is 0.3 dB, and the nearest multiple of 0.25 is 0.25;
        // unsnapped it would stay 0.3.
        EXPECT_DOUBLE_EQ(normalizedToPlain(d, 0.51, true, false), 0.25) << id;
    }
    EXPECT_EQ(row(0).getParamMapper(), nullptr);
}

TEST(MeldraUnitConfig, AddsTheUnitModeAndBinaryConfigurationParameters)
{
    // A fresh container with no channel counts set and no product table shows that the two unit
    // rows stand on their own.
    ParamContainer container{1};
    MeldraParameters::addUnitConfigParameters(container);
    DefaultParameterConfig mode;
    ASSERT_TRUE(container.getParameterConfig(129, mode));
    EXPECT_EQ(mode.getName(), "SimpleUnitModeId");
    EXPECT_EQ(mode.getUnits(), "mode");
    EXPECT_EQ(mode.getMax(), 1.0);
    EXPECT_FALSE(mode.isAutomatable());
    DefaultParameterConfig binary;
    ASSERT_TRUE(container.getParameterConfig(130, binary));
    EXPECT_EQ(binary.getName(), "UnitBinaryConfig");
    // 65535 fills 16 bits, the width that RMeldraBinaryConfigConverter::convert is tested with, so
    // a smaller maximum would cut off part of the word.
    EXPECT_EQ(binary.getMax(), 65535.0);
    EXPECT_EQ(binary.getRemoteMax(), 65535.0);
    EXPECT_FALSE(container.isHostParameter(129));
    EXPECT_FALSE(container.isHostParameter(130));
}

} // namespace
