// The parameter registry's lookup: every added id is found at its stored
// description, in the registry and in each copy of it, whether the id is one
// of the id scheme (slot table) or not (tree).
#include <plugin_model/parameter_registry.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace JOX;

DefaultParameterConfig named(std::uint32_t id)
{
    DefaultParameterConfig d;
    d.setName("P" + std::to_string(id));
    return d;
}

// First and last ids of the scheme's ranges, and ids the slot table leaves to
// the tree: a local number of 99 or more above channel 0, a channel of 16 or more.
const std::vector<std::uint32_t> addedIds = {0, 98, 99, 255, 1999, 2000, 2098, 31998, 2099, 3999, 32000, 70001};
// Neighbours never added, on both sides of the slot table's reach.
const std::vector<std::uint32_t> missingIds = {1, 97, 100, 1998, 2001, 2097, 31997, 2100, 32001, 70000};

void expectFindsOwnDescriptions(const ParameterRegistry& r)
{
    for (const std::uint32_t id : addedIds) {
        ASSERT_NE(r.find(id), nullptr) << id;
        EXPECT_EQ(r.find(id), &r.descriptions().at(id)) << id << " is found at its stored description";
        EXPECT_EQ(r.find(id)->getName(), "P" + std::to_string(id));
        EXPECT_TRUE(r.contains(id)) << id;
    }
    for (const std::uint32_t id : missingIds) {
        EXPECT_EQ(r.find(id), nullptr) << id;
        EXPECT_FALSE(r.contains(id)) << id;
    }
}

TEST(ParameterRegistry, FindsEveryAddedIdAtItsStoredDescription)
{
    ParameterRegistry r;
    EXPECT_EQ(r.find(0), nullptr) << "nothing registered yet";
    for (const std::uint32_t id : addedIds)
        r.add(id, named(id));
    expectFindsOwnDescriptions(r);
}

TEST(ParameterRegistry, ACopyFindsItsOwnDescriptions)
{
    ParameterRegistry original;
    for (const std::uint32_t id : addedIds)
        original.add(id, named(id));
    const ParameterRegistry copy(original);
    expectFindsOwnDescriptions(copy);
    for (const std::uint32_t id : addedIds)
        EXPECT_NE(copy.find(id), original.find(id)) << id << " of the copy is the copy's own";

    // A change through the original's lookup stays in the original.
    original.edit(2000)->setName("changed");
    EXPECT_EQ(copy.find(2000)->getName(), "P2000");
    original.edit(70001)->setName("changed");
    EXPECT_EQ(copy.find(70001)->getName(), "P70001");
}

TEST(ParameterRegistry, AddressesStayWhileDescriptionsAreAdded)
{
    ParameterRegistry r;
    r.add(5, named(5));
    const DefaultParameterConfig* first = r.find(5);
    for (std::uint32_t id = 6; id < 99; ++id)
        r.add(id, named(id));
    EXPECT_EQ(r.find(5), first);
    EXPECT_EQ(first->getName(), "P5");
}

TEST(ParameterRegistry, TellsWhetherSomeDescriptionDrivesAMapper)
{
    ParameterRegistry r;
    r.add(5, named(5));
    r.add(150, named(150));
    EXPECT_FALSE(r.anyTriggeredMapper());
    EXPECT_FALSE(ParameterRegistry(r).anyTriggeredMapper());

    DefaultParameterConfig trigger = named(70001); // outside the slot table too
    trigger.triggeredMapperId = 3;
    r.add(70001, trigger);
    EXPECT_TRUE(r.anyTriggeredMapper());
    EXPECT_TRUE(ParameterRegistry(r).anyTriggeredMapper()) << "a copy keeps the flag";
}

TEST(ParameterRegistry, EveryPossibleChangeTakesANewRevisionAndLookupsNone)
{
    ParameterRegistry r;
    std::set<std::uint64_t> seen{r.revision()};
    const auto expectNew = [&](const char* change) {
        EXPECT_TRUE(seen.insert(r.revision()).second) << change << " keeps an earlier revision";
    };
    r.add(5, named(5));
    expectNew("add");
    r.add(150, named(150));
    expectNew("add");
    const std::uint64_t before = r.revision();
    (void)r.find(5);
    (void)r.contains(150);
    (void)std::as_const(r).descriptions();
    EXPECT_EQ(r.revision(), before) << "lookups change nothing";
    r.edit(5)->setDefault(3);
    expectNew("edit");
    (void)r.edit(9999); // not registered: still counted as a possible change
    expectNew("edit of an unknown id");
    r.editEach([](std::uint32_t, DefaultParameterConfig&) {});
    expectNew("editEach");
    r.sort(false);
    expectNew("sort");
    const ParameterRegistry copy(r);
    EXPECT_TRUE(seen.insert(copy.revision()).second) << "a copy shares the original's revision";
    EXPECT_TRUE(seen.insert(ParameterRegistry().revision()).second) << "a new registry reuses a revision";
}

} // namespace
