// The linker's reusable result: LinkedChanges itself, the same answers as the
// map form on every kind of link, and no allocation per change once the
// result has its room.
#include "linker_fixtures.h"

#include <plugin_model/linked_changes.h>
#include <test_support/allocation_counter.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using namespace JOX;
using namespace vexo::test;
using namespace std::chrono_literals;

using Changes = std::map<std::uint32_t, double>;

// LinkedChanges ------------------------------------------------------------------

struct ListCase {
    const char* name;
    // The calls to set in their order, where an id may occur more than once.
    std::vector<std::pair<std::uint32_t, double>> sets;
    Changes expected;
};

class LinkedChangesSets : public ::testing::TestWithParam<ListCase> {};

// LinkedChanges has to be a drop-in for std::map: ids are unique, the last value set wins, and
// iteration runs in ascending order whatever the order of the calls. In LaterValueWins four calls
// leave two entries.
TEST_P(LinkedChangesSets, HoldWhatAMapWould)
{
    const auto& k = GetParam();
    LinkedChanges list;
    for (const auto& [id, value] : k.sets)
        list.set(id, value);
    EXPECT_EQ(list.toMap(), k.expected);
    EXPECT_EQ(list.size(), k.expected.size());
    std::vector<std::uint32_t> order;
    for (const auto& [id, value] : list) {
        order.push_back(id);
        // Fatal, because the next line dereferences the result; find returns null for an id that
        // is not listed.
        ASSERT_NE(list.find(id), nullptr);
        EXPECT_EQ(*list.find(id), value);
    }
    std::vector<std::uint32_t> expectedOrder;
    for (const auto& entry : k.expected)
        expectedOrder.push_back(entry.first);
    EXPECT_EQ(order, expectedOrder) << "ascending ids";
    EXPECT_EQ(list.find(7777), nullptr);
}

// The orders make new entries land in different places. EditedChannelFirst starts with 6 and then
// needs room before it for 0 and 3, after it for 9 and between the two for 7.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkedChangesSets,
    ::testing::Values(ListCase{"Empty", {}, {}},
                      ListCase{"Ascending", {{1, 0.1}, {5, 0.5}, {9, 0.9}}, {{1, 0.1}, {5, 0.5}, {9, 0.9}}},
                      ListCase{"EditedChannelFirst", {{6, 0.6}, {0, 0.0}, {3, 0.3}, {9, 0.9}, {7, 0.7}},
                               {{0, 0.0}, {3, 0.3}, {6, 0.6}, {7, 0.7}, {9, 0.9}}},
                      ListCase{"LaterValueWins", {{4, 0.1}, {2, 0.2}, {4, 0.4}, {2, 0.25}}, {{2, 0.25}, {4, 0.4}}},
                      ListCase{"Descending", {{30, 3.0}, {20, 2.0}, {10, 1.0}}, {{10, 1.0}, {20, 2.0}, {30, 3.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkedChanges, ClearKeepsTheRoomAndAssignRoundTrips)
{
    LinkedChanges list(32);
    EXPECT_GE(list.capacity(), 32u);
    // Ids come in descending order, from 31 to 0, so each new entry belongs in front of all the
    // others.
    for (std::uint32_t id = 0; id < 32; ++id)
        list.set(31 - id, id * 0.5);
    // Measured after filling, since the constructor's argument is only a lower bound for the
    // capacity.
    const auto room = list.capacity();
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.capacity(), room);

    const Changes map{{3, 0.3}, {1, 0.1}, {2000, 1.0}};
    // The stray entry 99 must be gone after assign, which replaces the contents and does not
    // merge.
    list.set(99, 9.9);
    list.assign(map);
    EXPECT_EQ(list.toMap(), map) << "assign replaces what was listed";
    // Filled in another order than the map's, so equality must not depend on the order of the
    // calls.
    LinkedChanges other;
    other.set(2000, 1.0);
    other.set(1, 0.1);
    other.set(3, 0.3);
    EXPECT_EQ(list, other);
}

// The same answers as the map form --------------------------------------------------

/// One step of a scenario, applied to a linker world.
struct Step {
    // The first three kinds are set-up steps, carried out by setUp. The others need the clock, the
    // product or the result and are handled in World::run. A new kind has to be added to one of
    // the two, or it silently does nothing.
    enum Kind { UnitValue, Select, Active, Advance, Limit, Change, ChangeKept };
    Kind kind;
    std::uint32_t channel = 0;
    std::uint32_t local = 0;
    // For Change and ChangeKept it is the normalized value, for Limit the limit of the product
    // double.
    double value = 0.0; // plain for UnitValue, selection type for Select, state for Active, ms for Advance
};

Step unitValue(std::uint32_t channel, std::uint32_t local, double plain)
{
    return {Step::UnitValue, channel, local, plain};
}
// The scenarios use type 0 for the first channel of a selection, 1 for each further channel and 2
// for the far end of a range.
Step select(std::uint32_t channel, int type)
{
    return {Step::Select, channel, 0, static_cast<double>(type)};
}
// State 1 begins a gesture on the parameter and 0 ends it.
Step active(std::uint32_t channel, std::uint32_t local, int state)
{
    return {Step::Active, channel, local, static_cast<double>(state)};
}
Step advance(int ms)
{
    return {Step::Advance, 0, 0, static_cast<double>(ms)};
}
Step limit(int unitValue)
{
    return {Step::Limit, 0, 0, static_cast<double>(unitValue)};
}
/// An edit; the result is cleared first, as the controller does.
Step edit(std::uint32_t channel, std::uint32_t local, double value)
{
    return {Step::Change, channel, local, value};
}
/// An edit into the result of the step before, not cleared.
Step editKept(std::uint32_t channel, std::uint32_t local, double value)
{
    return {Step::ChangeKept, channel, local, value};
}

/// Runs a set-up step (a unit value, a selection, a gesture); false for the
/// other kinds.
bool setUp(const Step& step, ParamContainer& container, ParamLinkerEmbWrapper& linker, INotifyManager& notify)
{
    // The step names a channel and a parameter within it; the container's ids are the channel's
    // base id plus that local number.
    const std::uint32_t id = container.channelBaseId(step.channel) + step.local;
    switch (step.kind) {
    case Step::UnitValue: {
        DefaultParameterConfig d;
        // The range is looked up under the local number, so one configuration serves the parameter
        // in whichever channel the step names.
        EXPECT_TRUE(container.getParameterConfig(step.local, d));
        // Maps the plain value onto 0 to 1: in a range from 0 to 2, a plain 1 becomes 0.5.
        const double normalized = (step.value - d.getMin()) / (d.getMax() - d.getMin());
        // The container and the linker must both learn the value: the container stores it, and the
        // linker is told separately so that it can update its links.
        container.setParameterValue(id, normalized);
        linker.applyUnitValue(id, normalized, container);
        return true;
    }
    case Step::Select:
        linker.selectChannel(step.channel, static_cast<int>(step.value), container, &notify);
        return true;
    case Step::Active:
        linker.setLinkerActive(id, static_cast<std::uint8_t>(step.value), container, false);
        return true;
    // False tells the caller that nothing was done: World::run then handles the step itself, and
    // NoAllocation reports a failure.
    default:
        return false;
    }
}

/// A 16-channel container and linker with a recording product; `Result` is
/// what the caller keeps its linked changes in.
template <class Result>
struct World {
    // The linker refers to the container and the product, so both have to be declared before it in
    // the class. Members are initialized in order of declaration, whatever the order of this list.
    World() : container(linkerContainer(16)), linker(linkerOver(*container, 16, product.calculator()))
    {
        // The clock reads the member now, so time stands still between Advance steps. The lambda
        // holds this, so a World must not be copied or moved.
        linker->setClock([this] { return now; });
    }

    std::uint32_t id(std::uint32_t channel, std::uint32_t local) const
    {
        return container->channelBaseId(channel) + local;
    }

    /// Runs one step; for an edit, records its answer.
    void run(const Step& step)
    {
        if (setUp(step, *container, *linker, notify))
            return;
        switch (step.kind) {
        case Step::Advance:
            now += std::chrono::milliseconds(static_cast<int>(step.value));
            break;
        case Step::Limit:
            product.limit = static_cast<int>(step.value);
            break;
        case Step::Change:
        case Step::ChangeKept: {
            // Only a plain Change starts with an empty result. ChangeKept leaves the old entries
            // in place, to show that both forms treat leftovers alike.
            if (step.kind == Step::Change)
                changes.clear();
            // Reset so that the answer recorded is that of this edit and not of an earlier one.
            handled = false;
            linked = linker->processChange({.id = id(step.channel, step.local), .value = step.value}, *container,
                                           changes, &notify, handled);
            // When the edit is linked, the list includes the edited parameter itself, so writing
            // the list is enough. Otherwise only the edited parameter is written, since the linker
            // leaves that to its caller.
            if (linked) {
                for (const auto& [target, v] : changes)
                    container->setParameterValue(target, v);
            } else {
                container->setParameterValue(id(step.channel, step.local), step.value);
            }
            break;
        }
        default: // set-up steps, run above
            break;
        }
    }

    Changes listed() const
    {
        // The branch has to be chosen at compile time, because a std::map has no toMap and the
        // other branch would not compile for it.
        if constexpr (std::is_same_v<Result, Changes>)
            return changes;
        else
            return changes.toMap();
    }

    // Six parameters of 16 channels make 96 values in a fixed order, so two worlds can be compared
    // element by element.
    std::vector<double> values() const
    {
        std::vector<double> all;
        for (std::uint32_t c = 0; c < 16; ++c)
            for (const std::uint32_t local : {Gain, Freq, Other, LinkMode, Quad, Group})
                all.push_back(container->getParameterValue(id(c, local)));
        return all;
    }

    // A clock under the test's control, which makes the time between a selection write and its
    // echo exact and independent of the machine's speed.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    ProductDouble product;
    RecordingNotifyManager notify;
    // Has to stay above linker: it is then built first and destroyed last, so the linker never
    // refers to a container that is gone.
    std::unique_ptr<ParamContainer> container;
    std::unique_ptr<ParamLinkerEmbWrapper> linker;
    Result changes;
    bool linked = false;
    bool handled = false;
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

class SameAnswers : public ::testing::TestWithParam<Scenario> {};

TEST_P(SameAnswers, MapAndReusedListAgreeAfterEveryStep)
{
    // Two complete worlds are needed, because an edit changes the container and the linker. With a
    // shared one, the second run would start from the results of the first.
    World<Changes> map;
    World<LinkedChanges> list;
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        map.run(steps[i]);
        list.run(steps[i]);
        // Names the step in a failure message. The checks that follow are mostly fatal, because
        // after the first difference the later steps would only repeat it.
        SCOPED_TRACE("step " + std::to_string(i));
        ASSERT_EQ(list.linked, map.linked);
        ASSERT_EQ(list.handled, map.handled);
        ASSERT_EQ(list.listed(), map.listed());
        ASSERT_EQ(list.values(), map.values());
        // Calls pile up over the steps, so this compares the whole record so far. The equal size
        // is also what allows the loop to index both records with c.
        ASSERT_EQ(list.product.calls.size(), map.product.calls.size());
        for (std::size_t c = 0; c < map.product.calls.size(); ++c) {
            EXPECT_EQ(list.product.calls[c].channels, map.product.calls[c].channels);
            EXPECT_EQ(list.product.calls[c].value, map.product.calls[c].value);
            EXPECT_EQ(list.product.calls[c].mode, map.product.calls[c].mode);
        }
        ASSERT_EQ(list.notify.sent.size(), map.notify.sent.size());
    }
    // The result holds what the last edit listed, so the last edit of a scenario has to be a
    // linked one. Two empty results would agree without showing anything.
    EXPECT_FALSE(map.listed().empty()) << "the scenario must link something";
}

// Scenarios are grouped by what links the channels: pair, quad, group or selection. In
// SelectionRelativeAndItsEcho the first edit of channel 3 during its own gesture comes 100 ms
// after the gesture on channel 1 ended, within the 500 ms in which selection writes are echoed.
// The next one follows another 600 ms later and so counts as a new edit.
// GroupDisabledIntoKeptResult edits the group parameter itself and then goes on with the uncleared
// result.
INSTANTIATE_TEST_SUITE_P(
    Table, SameAnswers,
    ::testing::Values(
        Scenario{"StereoPair", {unitValue(2, LinkMode, 3), edit(2, Gain, 0.4), edit(3, Gain, 0.5), edit(2, Freq, 0.1)}},
        Scenario{"DualFromOdd", {unitValue(2, LinkMode, 1), edit(3, Gain, 0.4), edit(2, Gain, 0.7)}},
        Scenario{"QuadSettling", {unitValue(4, Quad, 1), limit(70), edit(4, Gain, 0.9), edit(6, Gain, 0.2)}},
        Scenario{"Group",
                 {unitValue(2, Group, 1), unitValue(5, Group, 1), unitValue(9, Group, 1), unitValue(11, Group, 2),
                  edit(5, Freq, 0.3), edit(5, Other, 0.3), edit(9, Gain, 0.6)}},
        Scenario{"GroupOfSixteen",
                 {unitValue(0, Group, 1), unitValue(1, Group, 1), unitValue(2, Group, 1), unitValue(3, Group, 1),
                  unitValue(4, Group, 1), unitValue(5, Group, 1), unitValue(6, Group, 1), unitValue(7, Group, 1),
                  unitValue(8, Group, 1), unitValue(9, Group, 1), unitValue(10, Group, 1), unitValue(11, Group, 1),
                  unitValue(12, Group, 1), unitValue(13, Group, 1), unitValue(14, Group, 1), unitValue(15, Group, 1),
                  edit(6, Freq, 0.3), edit(15, Gain, 0.8)}},
        Scenario{"GroupDisabledIntoKeptResult",
                 {unitValue(2, Group, 1), unitValue(5, Group, 1), unitValue(9, Group, 1), edit(5, Freq, 0.3),
                  editKept(5, Group, 5.0 / 8.0), editKept(2, Gain, 0.5)}},
        Scenario{"EditedMemberFallsBackToThePair",
                 {unitValue(4, Group, 1), unitValue(7, Group, 1), unitValue(4, LinkMode, 1), active(7, Gain, 1),
                  edit(4, Gain, 0.3), active(7, Gain, 0), edit(4, Gain, 0.4)}},
        Scenario{"FormingAStereoPair", {edit(0, Gain, 0.25), edit(1, Gain, 0.9), edit(0, LinkMode, 1.0)}},
        Scenario{"FormingAPairOutOfASelection",
                 {select(4, 0), select(9, 1), edit(4, Gain, 0.3), edit(4, LinkMode, 1.0), edit(4, LinkMode, 1.0)}},
        Scenario{"SelectionAbsolute",
                 {select(1, 0), select(3, 1), select(8, 1), active(3, Freq, 1), edit(3, Freq, 0.6), active(3, Freq, 0)}},
        Scenario{"SelectionRelativeAndItsEcho",
                 {edit(3, Gain, 0.9), select(1, 0), select(3, 1), active(1, Gain, 1), edit(1, Gain, 0.4), advance(100),
                  edit(1, Gain, 0.2), active(1, Gain, 0), advance(100), active(3, Gain, 1), edit(3, Gain, 0.9),
                  active(3, Gain, 0), advance(600), active(3, Gain, 1), edit(3, Gain, 0.5), active(3, Gain, 0)}},
        Scenario{"SelectionRange", {select(2, 0), select(6, 2), active(4, Freq, 1), edit(4, Freq, 0.75)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SameAnswers, UnitModeListsTheSameChanges)
{
    ParamContainer withMode(1);
    withMode.setParameterChannels(2);
    (void)withMode.setParameterConfig(Other, percentParam(Other, "Other", 30));
    (void)withMode.setParameterConfig(121, rangeParam(121, "Unit mode", 0, 2, 0, 1, 0, 0, 2));
    withMode.setChannelCount(2);
    ProductDouble product;
    // Both linkers can share the container, because applyUnitModeParam takes it as const and only
    // lists its changes. Each form gets its own linker, so that state kept by one call cannot
    // influence the other form.
    auto first = linkerOver(withMode, 2, product.calculator());
    auto second = linkerOver(withMode, 2, product.calculator());
    first->setModeLinkedParams({Other});
    second->setModeLinkedParams({Other});
    // The order moves from one mode to another on the same linkers, so the two forms must also
    // agree after a change of mode and not just on a new linker.
    for (const double mode : {1.0, 0.0, 0.5}) {
        Changes map;
        LinkedChanges list;
        EXPECT_EQ(first->applyUnitModeParam(121, mode, withMode, map),
                  second->applyUnitModeParam(121, mode, withMode, list));
        EXPECT_EQ(list.toMap(), map) << mode;
    }
    Changes map;
    LinkedChanges list;
    // 122 is not the unit mode parameter, so the call is refused and lists nothing.
    EXPECT_FALSE(second->applyUnitModeParam(122, 1.0, withMode, list));
    EXPECT_TRUE(list.empty());
}

/// A linker that knows only the map form: the interface's list form goes
/// through it, keeping what the list held before.
class MapOnlyLinker : public IParamLinker {
public:
    // The stubs return fixed answers and exist only to satisfy the interface. The test relies on
    // processChange and applyUnitModeParam alone, and neither list form is overridden here.
    void onOptionChanged(bool) override {}
    void disable() override {}
    void onChannelOptionChanged(bool, int) override {}
    bool isAvailable() const override { return true; }
    bool getLinkedParam(std::uint32_t, std::int32_t&) override { return false; }
    bool getLinkedParams(std::uint32_t, std::vector<std::uint32_t>&) override { return false; }
    bool processChange(const ParamChangeRequest& request, const IParamContainer&, Changes& changes, INotifyManager*,
                       bool& handledBySelection) override
    {
        // The force flag steers both outputs, so that a test can produce either answer and check
        // that it passes through the list form unchanged.
        handledBySelection = request.force;
        changes[request.id] = request.value;
        const auto listed = changes.size(); // depends on what the caller kept
        // The value tells how many entries the map had after the edit was added, and so reveals
        // whether the caller's earlier entries were handed in.
        changes[request.id + 1000] = static_cast<double>(listed);
        return !request.force;
    }
    bool applyUnitValue(std::uint32_t, double, const IParamContainer&) override { return true; }
    bool checkParam(std::uint32_t, double, const IParamContainer&, double&) override { return true; }
    bool getRelativeRange(std::uint32_t, const IParamContainer&, double&, double&, bool) override { return false; }
    bool isLinkedTo(std::uint32_t, std::uint32_t) override { return false; }
    bool hasLinkedParam(std::uint32_t) override { return false; }
    void setLinkerActive(std::uint32_t, std::uint8_t, const IParamContainer&, bool) override {}
    bool isChannelSelected(std::uint32_t) override { return false; }
    void setRelativeLinking(bool) override {}
    bool applyUnitModeParam(std::uint32_t id, double value, const IParamContainer&, Changes& changes) override
    {
        changes[id] = value;
        return true;
    }
    void selectChannel(std::uint32_t, int, const IParamContainer&, INotifyManager*) override {}
    void clearSelection() override {}
    bool checkGroup(int) override { return true; }
    void setParamLinkable(std::uint32_t, std::uint8_t) override {}
    bool getChannelSelection(std::uint32_t) override { return false; }
};

TEST(SameAnswers, ListFormOfAMapOnlyLinkerGoesThroughTheMap)
{
    MapOnlyLinker mapOnly;
    // The call goes through the interface because the override of processChange in MapOnlyLinker
    // hides the base class's overload for LinkedChanges.
    IParamLinker& linker = mapOnly;
    ParamContainer container(1);
    LinkedChanges list;
    list.set(5, 0.5);
    // Starts as true, so that the false expected below must have been written by the call.
    bool handled = true;
    EXPECT_TRUE(linker.processChange({.id = 7, .value = 0.25}, container, list, nullptr, handled));
    EXPECT_FALSE(handled);
    // The map starts with entry 5, adding 7 makes two entries, and the value of 1007 is therefore
    // 2.
    EXPECT_EQ(list.toMap(), (Changes{{5, 0.5}, {7, 0.25}, {1007, 2.0}})) << "the earlier entry stays";
    EXPECT_FALSE(linker.processChange({.id = 8, .value = 0.5, .force = true}, container, list, nullptr, handled));
    EXPECT_TRUE(handled);
    EXPECT_TRUE(linker.applyUnitModeParam(121, 1.0, container, list));
    // The entries are 5, 7, 1007, 8, 1008 and 121. The pair for 8 is there although that call
    // returned false, so the list is filled whatever the answer is.
    EXPECT_EQ(list.size(), 6u);
    EXPECT_DOUBLE_EQ(*list.find(121), 1.0);
}

// No allocation per change ----------------------------------------------------------

/// Unit values in, the same values out: a product calculator that keeps no
/// record (recording would allocate).
bool quietCalculator(const LinkedValuesRequest& request)
{
    // The answer is written into the request's own targets, so no container is needed for it.
    for (std::uint8_t i = 0; i < request.count; ++i)
        request.targets[i].value = request.value;
    return true;
}

struct QuietCase {
    const char* name;
    std::vector<Step> setup; // steps before the counted changes
    std::uint32_t channel;
    std::uint32_t local;
    // Includes the edited channel, so a stereo pair counts as 2.
    std::size_t linked; // channels each change lists
};

void PrintTo(const QuietCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoAllocation : public LinkerTest, public ::testing::WithParamInterface<QuietCase> {
protected:
    void SetUp() override
    {
        // The base has to run first, since it provides the container that the new linker is built
        // over. Its linker is replaced because a recording product would allocate during the
        // counted calls.
        LinkerTest::SetUp();
        linker = linkerOver(*container, 16, quietCalculator);
        linker->setClock([this] { return now; });
    }

    // Accepts only set-up steps; an edit in the table would fail here and not slip into the
    // preparation unnoticed.
    void run(const Step& step) { ASSERT_TRUE(setUp(step, *container, *linker, notify)) << "not a set-up step"; }

    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    RecordingNotifyManager notify;
};

TEST_P(NoAllocation, ThousandChangesIntoAReusedResult)
{
    const auto& k = GetParam();
    for (const auto& step : k.setup)
        run(step);
    const std::uint32_t edited = id(k.channel, k.local);
    LinkedChanges changes;
    bool handled = false;
    // The first change gives the result its room and the selection its
    // snapshots.
    ASSERT_TRUE(linker->processChange({.id = edited, .value = 0.5}, *container, changes, &notify, handled));

    // Deviations are tallied in plain integers and asserted after the loop, so that a failure
    // report by GoogleTest does not allocate within the counted stretch.
    std::size_t wrongCount = 0;
    std::size_t unlinked = 0;
    // Created after the preparation and the first change, so that only the repeated changes are
    // counted.
    AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        changes.clear();
        // Selection writes are echoed back within 500 ms: let time pass.
        now += 1s;
        // Runs through 0.00, 0.01 and so on up to 1.00 at i = 100, then starts again at 0, so both
        // ends of the range are covered.
        const double value = (i % 101) / 100.0;
        if (!linker->processChange({.id = edited, .value = value}, *container, changes, &notify, handled))
            ++unlinked;
        if (changes.size() != k.linked)
            ++wrongCount;
    }
    // Read before the first assertion, since the assertions may allocate themselves.
    const std::size_t allocations = counter.count();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(unlinked, 0u);
    EXPECT_EQ(wrongCount, 0u);
}

TEST_P(NoAllocation, ThousandChecks)
{
    const auto& k = GetParam();
    for (const auto& step : k.setup)
        run(step);
    // As in the test above, one call before counting lets the linker set up whatever it keeps, so
    // the loop measures the steady state.
    double corrected = 0;
    (void)linker->checkParam(id(k.channel, k.local), 0.5, *container, corrected);
    std::size_t refused = 0;
    AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        const double value = (i % 101) / 100.0;
        // checkParam compares what the targets would become with the value asked for. The quiet
        // calculator gives all targets that very value, so a refusal would be an error.
        if (!linker->checkParam(id(k.channel, k.local), value, *container, corrected))
            ++refused;
    }
    const std::size_t allocations = counter.count();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(refused, 0u) << "every target follows the quiet calculator";
}

// All 16 channels in group 1, the largest link the container allows and so the one that needs the
// most room in the result.
std::vector<Step> wholeUnitGroup()
{
    std::vector<Step> steps;
    for (std::uint32_t c = 0; c < 16; ++c)
        steps.push_back(unitValue(c, Group, 1));
    return steps;
}

// The last number is the expected length of the list: the quad that contains channel 5 gives 4,
// and the selection of channels 1, 3 and 8 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Table, NoAllocation,
    ::testing::Values(QuietCase{"GroupOfSixteen", wholeUnitGroup(), 6, Freq, 16},
                      QuietCase{"StereoPair", {unitValue(2, LinkMode, 3)}, 2, Gain, 2},
                      QuietCase{"Quad", {unitValue(4, Quad, 1)}, 5, Gain, 4},
                      QuietCase{"SelectionAbsolute", {select(1, 0), select(3, 1), select(8, 1), active(3, Freq, 1)},
                                3, Freq, 3},
                      QuietCase{"SelectionRelative", {select(1, 0), select(3, 1), active(1, Gain, 1)}, 1, Gain, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards the tests above: if the counter missed allocations, their expected zero would hold
// without meaning anything.
TEST(AllocationCounting, SeesTheAllocationsOfItsThread)
{
    AllocationCounter counter;
    // One allocation for the map object and one for the node of key 1. This relies on an empty
    // std::map allocating nothing, as in libstdc++ and libc++.
    auto changes = std::make_unique<Changes>();
    (*changes)[1] = 1.0;
    EXPECT_EQ(counter.count(), 2u) << "the map and its node";
}

} // namespace
