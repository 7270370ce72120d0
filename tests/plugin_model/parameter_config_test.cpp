// The parameter description value type.
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/simple_log_param_mapper.h>

#include <gtest/gtest.h>

namespace {

using JOX::DefaultParameterConfig;

TEST(DefaultParameterConfig, DefaultConstructionIsAnEmptyDescription)
{
    const DefaultParameterConfig d;
    EXPECT_EQ(d.getId(), -1);
    EXPECT_TRUE(d.getPersistent());
    EXPECT_TRUE(d.isHostParameter());
    EXPECT_EQ(d.getSortOrder(), 10);
    // 255 is the id that goes with having no triggered mapper, as the next check shows.
    EXPECT_EQ(d.getTriggeredMapperId(), 255u);
    EXPECT_FALSE(d.hasTriggeredMapper());
    EXPECT_FALSE(d.isGlobal());
    EXPECT_FALSE(d.isLocal());
    EXPECT_FALSE(d.isSolitary());
    EXPECT_FALSE(d.isWideValue());
    EXPECT_FALSE(d.isAutomatable());
    EXPECT_TRUE(d.getName().empty());
    EXPECT_TRUE(d.getValueNames().empty());
    EXPECT_EQ(d.getParamMapper(), nullptr);
}

// The sort order follows from the id: the tested ids 0 and 99 get 9, while 100, 2005 and the unset
// id -1 get 10. The rows 99 and 100 hold the boundary.
TEST(DefaultParameterConfig, FullConstructorSetsFieldsAndSortOrder)
{
    const struct {
        std::int32_t id;
        std::uint16_t sortOrder;
    } cases[] = {{0, 9}, {99, 9}, {100, 10}, {-1, 10}, {2005, 10}};
    for (const auto& c : cases) {
        // After the id come min -10, max 10, default 0, step 0.5, precision 1, then the remote
        // range 0 to 40 with remote default 20. Neighbouring arguments convert silently into each
        // other, so a swapped pair would still compile.
        const DefaultParameterConfig d(1, "Gain", "dB", true, c.id, -10, 10, 0, 0.5, 1, 0, 40, 20, 1, false);
        EXPECT_EQ(d.getSortOrder(), c.sortOrder) << c.id;
        // No short name is passed; it starts out equal to the name.
        EXPECT_EQ(d.getShortName(), "Gain");
        EXPECT_EQ(d.getUnits(), "dB");
        EXPECT_EQ(d.getKind(), 1);
        EXPECT_DOUBLE_EQ(d.getMin(), -10);
        EXPECT_DOUBLE_EQ(d.getRemoteMax(), 40);
        EXPECT_EQ(d.getRemoteDefault(), 20);
        EXPECT_FALSE(d.getPersistent());
        EXPECT_TRUE(d.isHostParameter());
    }
}

TEST(DefaultParameterConfig, RenamingKeepsTheShortName)
{
    DefaultParameterConfig d(0, "Gain", "dB", true, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, true);
    d.setName("Gain CH1");
    EXPECT_EQ(d.getShortName(), "Gain");
}

// hasParamMapper needs both a mapper and the enabled flag. The two descriptions each start with
// one half missing or off.
TEST(DefaultParameterConfig, MapperEnabledFlagDecidesHasParamMapper)
{
    DefaultParameterConfig fromTable(0, "F", "Hz", true, 1, 20, 20000, 20, 1, 0, 0, 100, 0, 1, true);
    DefaultParameterConfig empty;
    auto mapper = std::make_shared<JOX::SimpleLogParamMapper>(fromTable);
    EXPECT_FALSE(fromTable.hasParamMapper()) << "enabled but no mapper";
    fromTable.setParamMapper(mapper);
    empty.setParamMapper(mapper);
    EXPECT_TRUE(fromTable.hasParamMapper());
    // A default-constructed description has the flag off, and setting a mapper does not turn it
    // on.
    EXPECT_FALSE(empty.hasParamMapper());
    empty.setParamMapperEnabled(true);
    EXPECT_TRUE(empty.hasParamMapper());
}

// A copy shares the mapper object but has its own value names, so changing names on one side
// leaves the other alone.
TEST(DefaultParameterConfig, CopiesShareTheMapper)
{
    DefaultParameterConfig d(0, "F", "Hz", true, 1, 20, 20000, 20, 1, 0, 0, 100, 0, 1, true);
    d.setParamMapper(std::make_shared<JOX::SimpleLogParamMapper>(d));
    d.setValueNames({"a", "b"});
    auto copy = std::make_unique<DefaultParameterConfig>(d);
    EXPECT_EQ(copy->getParamMapper(), d.getParamMapper());
    copy->setValueNames({"c"});
    EXPECT_EQ(d.getValueNames().size(), 2u);
    const auto mapper = d.getParamMapper();
    // Assigning an empty description drops d's reference to the mapper.
    d = DefaultParameterConfig();
    EXPECT_EQ(copy->getParamMapper(), mapper) << "the copy keeps the mapper alive";
    // The two owners left are the local variable and the copy. A count of 3 would mean that d
    // still held on to the mapper.
    EXPECT_EQ(mapper.use_count(), 2);
}

} // namespace
