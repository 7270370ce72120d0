// Reading and writing many values and descriptions at once: the same results
// as the one-at-a-time calls, for every kind of id.
#include "model_fixtures.h"

#include <plugin_model/iparam_mapper.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace JOX;
using vexo::test::ModeRecorder;
using vexo::test::percentParam;
using vexo::test::rangeParam;

/// Two of three parameter channels in use, two banks: a mapped parameter
/// (5), one that drives its mapper (6), a plain one (7), an extended one
/// (151) and a config-independent extended one (150).
struct Unit {
    // Both the recorder passed to the mapper and the tests read this one vector. Each Unit makes
    // its own, so two units in one test never mix their records.
    std::shared_ptr<std::vector<std::pair<int, int>>> modes = std::make_shared<std::vector<std::pair<int, int>>>();
    std::unique_ptr<ParamContainer> container = std::make_unique<ParamContainer>(2);

    // The channel count is set before any description is registered, and the copies on channels
    // 2000 and 4000 exist afterwards, as the id list in
    // ListsIdsAndDescriptionsIntoTheCallersStorage shows. EXPECT is used rather than ASSERT
    // because a constructor cannot return early from a fatal failure.
    Unit()
    {
        container->setParameterChannels(3);
        auto mapped = percentParam(5, "Mapped");
        mapped.setParamMapper(std::make_shared<ModeRecorder>(modes));
        auto trigger = rangeParam(6, "Shape", 0, 4, 0);
        trigger.triggeredMapperId = 3;
        auto global = percentParam(150, "Global");
        global.setGlobal(true);
        EXPECT_TRUE(container->setParameterConfig(5, mapped));
        EXPECT_TRUE(container->setParameterConfig(6, trigger));
        EXPECT_TRUE(container->setParameterConfig(7, percentParam(7, "Plain")));
        EXPECT_TRUE(container->setParameterConfig(150, global));
        EXPECT_TRUE(container->setParameterConfig(151, percentParam(151, "Extended")));
        container->sortParameters(false);
        // Three channels are registered but two are in use, which makes 4005 a known id whose
        // channel is idle. Several cases depend on that difference.
        container->setChannelCount(2);
        // Drops whatever the setup itself recorded, so a test compares only the modes its own
        // writes caused.
        modes->clear();
    }
};

/// Ids of every kind: registered channel ids in and beyond the channels in
/// use, extended ids, unregistered ids and ids the scheme does not give.
const std::vector<std::uint32_t> probeIds = {5,    6,    7,    2005, 2006, 2007, 4005, 150,
                                             151,  152,  8,    2099, 1999, 99,   40000, 255};

// NaN is unequal even to itself, so a plain comparison would report a mismatch where both sides
// hold NaN. The sign of zero is not told apart, since -0.0 == 0.0 is true.
bool sameValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The two lists run in parallel: ids[i] receives values[i]. They must have the same length,
// because the test counts by ids and indexes values with that count.
struct WriteCase {
    const char* name;
    std::uint8_t bank;
    std::uint8_t configuration;
    std::vector<std::uint32_t> ids;
    std::vector<double> values;
    // Last and defaulted, so a case that leaves it out gets no constant parameter.
    bool constants = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WriteCase. It makes a failure show the case's name instead of the object's bytes.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class BulkWrite : public ::testing::TestWithParam<WriteCase> {};

// Runs the same writes against two units built alike, one through single calls and one through the
// bulk call, then requires equal mapper records and equal values. The single calls are the
// reference, so no expected numbers are written down here.
TEST_P(BulkWrite, StoresAsOneAtATimeDoes)
{
    const WriteCase& c = GetParam();
    Unit single;
    Unit bulk;
    // Both units get the same constant before the writes. The records are cleared again, so that
    // only modes caused by the writes themselves are compared.
    if (c.constants) {
        single.container->setConstantParameter(0, 7, 40);
        bulk.container->setConstantParameter(0, 7, 40);
        single.modes->clear();
        bulk.modes->clear();
    }
    // Writes in list order, which settles what a repeated id ends with: for ids 7, 7, 2007, 7 with
    // 0.1, 0.2, 0.3, 0.4, id 7 ends on the 0.4 write and 2007 on 0.3. The bulk call must agree.
    for (std::size_t i = 0; i < c.ids.size(); ++i)
        single.container->setBankValue(c.bank, c.configuration, c.ids[i], c.values[i]);
    bulk.container->setBankValues(c.bank, c.configuration, c.ids, c.values);

    // Compares the whole sequence, so a mode that is missing, doubled or in another order fails
    // even when the final modes are equal.
    EXPECT_EQ(*bulk.modes, *single.modes) << "mapper modes";
    EXPECT_EQ(bulk.container->getMapperModes(), single.container->getMapperModes());
    // The probe ids are checked along with the written ones, so a bulk write that spills into a
    // neighbouring id or another channel is noticed too.
    std::vector<std::uint32_t> checked = probeIds;
    checked.insert(checked.end(), c.ids.begin(), c.ids.end());
    // With two banks and three configurations, bank 2 and configuration 3 are the first out of
    // range. Reading them as well shows that both ways of writing leave the same answer there.
    for (std::uint8_t b = 0; b < 3; ++b)
        for (std::uint8_t k = 0; k < 4; ++k)
            for (const std::uint32_t id : checked)
                EXPECT_TRUE(sameValue(bulk.container->getBankValue(b, k, id), single.container->getBankValue(b, k, id)))
                    << "id " << id << " in bank " << int(b) << ", configuration " << int(k);
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// In LongRunsWithOneBadValueAtEitherEnd the first run, 0 to 17, goes from -0.0 to 1.0, while the
// second, 2000 to 2017, starts just below 0 and ends on the next double above 1. The generator at
// the end turns each name into part of a test name, so names must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BulkWrite,
    ::testing::Values(
        WriteCase{"AwayFromTheConfigurationInUse", 1, 2, {5, 6, 7, 2005, 2006, 2007}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}},
        WriteCase{"InTheConfigurationInUseDrivingMappers", 0, 0, {6, 2006, 7, 6}, {0.5, 1.0, 0.25, 0.75}},
        WriteCase{"ConstantParameters", 1, 0, {7, 2007, 5}, {0.9, 0.8, 0.7}, true},
        WriteCase{"ValuesOutside0To1", 1, 1, {5, 2007, 7, 6}, {1.5, -0.25, NaN, 2.0}},
        WriteCase{"RepeatedIdsKeepTheLast", 1, 1, {7, 7, 2007, 7}, {0.1, 0.2, 0.3, 0.4}},
        WriteCase{"ExtendedUnknownAndUnusedIds",
                  0,
                  1,
                  {150, 151, 152, 8, 4005, 2099, 99, 40000},
                  {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}},
        WriteCase{"RunsOfConsecutiveIds",
                  1,
                  2,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 95, 96, 97, 98, 99, 100, 1998, 1999, 2000, 2001, 3999, 4000, 4001},
                  {0.1, 0.2, NaN, 0.3, 1.5, 0.4, 0.5, 0.6, 0.7, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.15,
                   0.25, 0.35, 0.45}},
        // Runs longer than the blocks their ids are compared in: one bad
        // value anywhere in a long run, first or last, must leave the rest to
        // the one-by-one way.
        WriteCase{"LongRunsWithOneBadValueAtEitherEnd",
                  1,
                  2,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 2000, 2001, 2002, 2003, 2004, 2005,
                   2006, 2007, 2008, 2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017},
                  {-0.0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8, 1.0,
                   -1e-300, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8,
                   1.0000000000000002}},
        WriteCase{"ALongRunWithANaNInTheMiddle",
                  0,
                  1,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                  {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, NaN, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
        WriteCase{"ARunThatBreaksAfterAWholeBlock",
                  1,
                  0,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 2000},
                  {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0,
                   0.5}},
        WriteCase{"ARunPastTheLastLocalNumber",
                  1,
                  1,
                  {90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102},
                  {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 0.1, 0.2, 0.3}},
        WriteCase{"ARunInTheConfigurationInUseDrivingMappers", 0, 0, {3, 4, 5, 6, 7, 8}, {0.1, 0.2, 0.3, 0.75, 0.4, 0.5}},
        WriteCase{"ARunWithConstantParameters", 1, 0, {5, 6, 7, 8}, {0.9, 0.8, 0.7, 0.6}, true},
        WriteCase{"BankOutOfRange", 2, 0, {5, 151}, {0.5, 0.5}},
        WriteCase{"ConfigurationOutOfRange", 0, 3, {5, 151}, {0.5, 0.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BulkRead, ReadsWhatOneAtATimeReads)
{
    Unit unit;
    auto& c = *unit.container;
    // Gives ids, banks and configurations different values so that a mix-up shows. For id 2005 in
    // bank 1, configuration 2, 2005 % 97 is 65, so the value is 0.65 + 0.1 + 0.04 = 0.79. With
    // these ids the sum stays below 1.
    for (std::uint8_t b = 0; b < 2; ++b)
        for (std::uint8_t k = 0; k < 3; ++k)
            for (const std::uint32_t id : probeIds)
                c.setBankValue(b, k, id, 0.01 * (id % 97) + 0.1 * b + 0.02 * k);
    // The marker -1.0 lies outside the values written above, so an entry the first read skips
    // stands out. The vector is not reset between passes, so a later read must also overwrite what
    // the previous one left.
    std::vector<double> values(probeIds.size(), -1.0);
    for (std::uint8_t b = 0; b < 3; ++b)
        for (std::uint8_t k = 0; k < 4; ++k) {
            c.getBankValues(b, k, probeIds, values);
            for (std::size_t i = 0; i < probeIds.size(); ++i)
                EXPECT_EQ(values[i], c.getBankValue(b, k, probeIds[i]))
                    << "id " << probeIds[i] << " in bank " << int(b) << ", configuration " << int(k);
        }
}

// Runs of consecutive ids are read as one piece of a channel: every run
// must stop where the channel's local numbers or the channels in use end.
TEST(BulkRead, RunsOfConsecutiveIdsReadWhatOneAtATimeReads)
{
    Unit unit;
    auto& c = *unit.container;
    // Among the runs are one crossing local number 99, one passing from channel 2000 into the idle
    // channel 4000, one that jumps between channels, and one with a gap after eight ids, where
    // 2008 is left out.
    const std::vector<std::vector<std::uint32_t>> runs = {
        {5, 6, 7, 8, 9, 10},       {0, 1, 2, 3, 4, 5, 6, 7},  {95, 96, 97, 98, 99, 100}, {1998, 1999, 2000, 2001},
        {2096, 2097, 2098, 2099},  {3997, 3998, 3999, 4000, 4001, 4002}, {7, 2007, 2008, 9, 10}, {149, 150, 151, 152},
        // Runs longer than the blocks they are compared in, broken at and
        // just after a block's end.
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
        {2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018},
        {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101}};
    // The remainder by 997 separates equal local numbers on different channels: id 5 gives 0.005
    // and id 2005 gives 0.011, before the bank and configuration shares are added.
    for (std::uint8_t b = 0; b < 2; ++b)
        for (std::uint8_t k = 0; k < 3; ++k)
            for (const auto& ids : runs)
                for (const std::uint32_t id : ids)
                    c.setBankValue(b, k, id, 0.001 * (id % 997) + 0.1 * b + 0.02 * k);
    for (const auto& ids : runs) {
        std::vector<double> values(ids.size(), -1.0);
        for (std::uint8_t b = 0; b < 2; ++b)
            for (std::uint8_t k = 0; k < 3; ++k) {
                c.getBankValues(b, k, ids, values);
                for (std::size_t i = 0; i < ids.size(); ++i)
                    EXPECT_TRUE(sameValue(values[i], c.getBankValue(b, k, ids[i])))
                        << "id " << ids[i] << " of the run from " << ids.front() << " in bank " << int(b)
                        << ", configuration " << int(k);
            }
    }
}

// A run located in place holds what one-at-a-time reads give for each of its
// ids, and is refused wherever its ids do not lie side by side in the
// channels in use.
TEST(BulkRead, LocatedRunsHoldWhatOneAtATimeReads)
{
    Unit unit;
    auto& c = *unit.container;
    // Fills the local numbers 0 to 98 on both channels in use. The second channel is raised by
    // 0.3, while the first reaches at most 0.098 + 0.1 + 0.04 = 0.238, so a pointer into the wrong
    // channel cannot match by chance.
    for (std::uint8_t b = 0; b < 2; ++b)
        for (std::uint8_t k = 0; k < 3; ++k)
            for (std::uint32_t local = 0; local < 99; ++local)
                for (const std::uint32_t channel : {0u, 2000u})
                    c.setBankValue(b, k, channel + local, 0.001 * local + 0.1 * b + 0.02 * k + (channel ? 0.3 : 0));
    struct RunCase {
        // A first id and a count: {5, 3} means ids 5, 6 and 7.
        BankValueRun run;
        bool located;
    };
    // The accepted cases touch both edges: {0, 99} is a whole channel and {2090, 9} ends exactly
    // on 2098. {95, 5} reaches 99, one too far, and is refused as a whole rather than shortened.
    const std::vector<RunCase> cases = {
        {{5, 3}, true},     {{0, 99}, true},  {{2090, 9}, true},  {{98, 1}, true},
        {{95, 5}, false},   // past the last local number
        {{2098, 2}, false}, // the same on the second channel
        {{4005, 2}, false}, // a channel beyond those in use
        {{150, 2}, false},  // extended ids
        {{99, 1}, false},   // no local number
    };
    std::vector<BankValueRun> runs;
    for (const auto& each : cases)
        runs.push_back(each.run);
    // Kept across the passes, so a refused run must be set back to null each time. Otherwise
    // configuration 3 would still show the pointers found for configuration 2.
    std::vector<const double*> at(runs.size(), nullptr);
    for (std::uint8_t b = 0; b < 3; ++b)
        for (std::uint8_t k = 0; k < 4; ++k) {
            // The pointers lead into the container's own storage, so the lock is held from
            // locating them until the last read of the pass. It is released and taken anew for
            // each bank and configuration.
            const auto lock = c.lockState();
            c.locateBankValues(b, k, runs, at);
            const bool held = b < 2 && k < 3;
            for (std::size_t r = 0; r < cases.size(); ++r) {
                const BankValueRun run = cases[r].run;
                // Fatal on purpose: a run located where it should be refused must not be read
                // through below, where the count could lead past the channel's values.
                ASSERT_EQ(at[r] != nullptr, held && cases[r].located)
                    << "run from " << run.first << " in bank " << int(b) << ", configuration " << int(k);
                if (at[r] == nullptr)
                    continue;
                for (std::uint32_t i = 0; i < run.count; ++i)
                    EXPECT_EQ(at[r][i], c.getBankValue(b, k, run.first + i))
                        << "id " << run.first + i << " in bank " << int(b) << ", configuration " << int(k);
            }
        }
}

TEST(BulkRead, ListsIdsAndDescriptionsIntoTheCallersStorage)
{
    Unit unit;
    auto& c = *unit.container;
    // Starts with two unrelated ids, so the comparison fails if the call appends to the caller's
    // list instead of replacing it.
    std::vector<std::uint32_t> ids = {42, 43};
    c.getParameterIds(ids);
    EXPECT_EQ(ids, c.getParameterIds());

    std::vector<ParameterConfigRef> refs(1);
    c.getParameterConfigRefs(refs);
    std::vector<std::uint32_t> listed;
    for (const auto& [id, description] : refs) {
        // Each reference is checked against the copying lookup of the same id, which ties the id
        // and the description in an entry to each other.
        listed.push_back(id);
        DefaultParameterConfig copy;
        ASSERT_TRUE(c.getParameterConfig(id, copy));
        EXPECT_EQ(description->getName(), copy.getName()) << id;
    }
    // Every registered id in id order, the third channel's copies included.
    EXPECT_EQ(listed, (std::vector<std::uint32_t>{5, 6, 7, 150, 151, 2005, 2006, 2007, 4005, 4006, 4007}));

    // The stored description itself: a change shows through the reference.
    ASSERT_TRUE(c.setDefaultValue(7, 30));
    // Index 2 is id 7 in the order just checked. The references were fetched before the default
    // changed, so seeing 30 here proves that they are not copies.
    EXPECT_EQ(refs[2].description->getDefault(), 30);
}

TEST(BulkRead, ChannelNameIntoTheCallersString)
{
    Unit unit;
    auto& c = *unit.container;
    c.setChannelName(1, "A channel name longer than a short string");
    std::string name = "previous";
    c.getChannelName(1, name);
    EXPECT_EQ(name, c.getChannelName(1));
    // The string still holds the long name from the call before. A channel without a name must
    // clear it, or the caller would take over the other channel's name.
    c.getChannelName(5, name);
    EXPECT_EQ(name, "") << "a channel without a name";
}

// Gives the same id different defaults in the source and in its clone, 80 and 20. If the clone
// still looked up descriptions in the source, both reads would return the value set last.
TEST(DescriptionLookup, ACopyFindsItsOwnDescriptions)
{
    Unit unit;
    const auto copy = unit.container->clone();
    ASSERT_TRUE(unit.container->setDefaultValue(2007, 80));
    ASSERT_TRUE(copy->setDefaultValue(2007, 20));
    DefaultParameterConfig original;
    DefaultParameterConfig copied;
    ASSERT_TRUE(unit.container->getParameterConfig(2007, original));
    ASSERT_TRUE(copy->getParameterConfig(2007, copied));
    EXPECT_EQ(original.getDefault(), 80);
    EXPECT_EQ(copied.getDefault(), 20);
    // Neither an unregistered local number nor an id far beyond the channels is found, and the
    // lookup reports that through its result.
    EXPECT_FALSE(copy->getParameterConfig(2008, copied));
    EXPECT_FALSE(copy->getParameterConfig(40000, copied));
}

} // namespace
