// The unit-side records: mode setups and parameter states.
#include <plugin_model/parameters_state.h>
#include <plugin_model/unit_mode_setup.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;

// Setups are numbered from 0 in the order they are added, and each holds a mode and a submode. A
// number without a setup answers 255 instead of failing.
TEST(UnitModeSetup, AnswersPerSetupAnd255WhenNotListed)
{
    UnitModeSetup empty;
    EXPECT_EQ(empty.getModeCount(), 0);
    EXPECT_EQ(empty.getMode(0), 255);
    UnitModeSetup setup;
    setup.addMode(1, 0);
    setup.addMode(2, 3);
    // Equal to the first setup on purpose: duplicates are kept, so the count becomes 3 and setup 2
    // answers mode 1.
    setup.addMode(1, 0);
    EXPECT_EQ(setup.getModeCount(), 3);
    EXPECT_EQ(setup.getMode(2), 1);
    EXPECT_EQ(setup.getSubmode(1), 3);
    // Setup 3 is one past the last.
    EXPECT_EQ(setup.getSubmode(3), 255);
    EXPECT_EQ(setup.getMode(255), 255);
}

TEST(ParametersState, EmptyStateAnswersZeroAndFalse)
{
    const ParametersState state;
    EXPECT_EQ(state.getSetupCount(), 0);
    EXPECT_EQ(state.getByteParamCount(), 0);
    EXPECT_EQ(state.getWordParamCount(), 0);
    EXPECT_EQ(state.getParamCount(), 0);
    EXPECT_FALSE(state.reservedQuery());
    // Filled with values that a read would replace, so that a failed getParam can be seen to leave
    // the entry alone.
    ParamStateEntry entry(9, 9, 1);
    EXPECT_FALSE(state.getParam(0, 0, entry));
    EXPECT_EQ(entry.paramId, 9) << "untouched on failure";
}

// The index counts parameter ids in ascending order, not in the order of writing: id 7 is written
// first but is found at index 1, after id 3.
TEST(ParametersState, IndexedReadsWalkParamIdsInOrder)
{
    ParametersState state;
    state.setByteParam(0, 7, 70);
    state.setByteParam(0, 3, 30);
    state.setByteParam(2, 3, 33);
    state.setByteParam(0, 7, 71); // overwrites
    state.setWordParam(0, 9, 0x1234);
    state.setActiveSetup(2);
    EXPECT_EQ(state.getActiveSetup(), 2);
    // Counts recorded setups, here 0 and 2, and not the highest number plus one.
    EXPECT_EQ(state.getSetupCount(), 2);
    // Ids 3 and 7. Neither the overwrite of id 7 nor id 3 in setup 2 adds to the count.
    EXPECT_EQ(state.getByteParamCount(), 2);
    EXPECT_EQ(state.getWordParamCount(), 1);
    std::uint8_t id = 0;
    std::uint8_t value = 0;
    ASSERT_TRUE(state.getByteParam(0, 1, id, value));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(value, 71);
    EXPECT_FALSE(state.getByteParam(1, 0, id, value)) << "setup 1 is not recorded";
    EXPECT_FALSE(state.getByteParam(0, 2, id, value));
    std::uint16_t word = 0;
    // Word values have an index of their own, so id 9 is at index 0 despite the two byte values in
    // the same setup.
    ASSERT_TRUE(state.getWordParam(0, 0, id, word));
    EXPECT_EQ(word, 0x1234);
}

// Bytes and words are merged by ascending id. Id 5 is in both, counts once and shows its word
// value 500 instead of the byte value 50, which leaves the three ids 3, 5 and 8.
TEST(ParametersState, MergedViewPutsWordValuesInPlace)
{
    ParametersState state;
    state.setByteParam(0, 3, 30);
    state.setByteParam(0, 5, 50);
    state.setWordParam(0, 5, 500);
    state.setWordParam(0, 8, 800);
    EXPECT_EQ(state.getParamCount(), 3);
    const struct {
        std::uint8_t id;
        std::uint16_t value;
        std::uint8_t isWord;
    } expected[] = {{3, 30, 0}, {5, 500, 1}, {8, 800, 1}};
    for (std::uint8_t i = 0; i < 3; ++i) {
        ParamStateEntry entry;
        ASSERT_TRUE(state.getParam(0, i, entry));
        EXPECT_EQ(entry.paramId, expected[i].id);
        EXPECT_EQ(entry.value, expected[i].value);
        EXPECT_EQ(entry.isWord, expected[i].isWord);
        EXPECT_EQ(entry.virtualId, 250);
    }
    ParamStateEntry entry;
    // The first index past the merged count is refused.
    EXPECT_FALSE(state.getParam(0, 3, entry));
}

// Bytes cover two setups and words only one. Every read is then refused, even for setup 0, which
// both of them hold.
TEST(ParametersState, DifferentSetupCountsRefuseTheMergedView)
{
    ParametersState state;
    state.setByteParam(0, 3, 30);
    state.setByteParam(1, 3, 31);
    state.setWordParam(0, 5, 500);
    ParamStateEntry entry;
    for (std::uint8_t position = 0; position < 2; ++position)
        for (std::uint8_t index = 0; index < 2; ++index)
            EXPECT_FALSE(state.getParam(position, index, entry));
}

// Having no words at all is not treated as a differing setup count: two byte setups against none
// still read, and the entries are marked as bytes.
TEST(ParametersState, StateWithoutWordValuesIsReadFromItsBytes)
{
    ParametersState state;
    state.setByteParam(0, 3, 30);
    state.setByteParam(1, 3, 31);
    ParamStateEntry entry;
    ASSERT_TRUE(state.getParam(1, 0, entry));
    EXPECT_EQ(entry.value, 31);
    EXPECT_EQ(entry.isWord, 0);
}

} // namespace
