// Looking one unit up costs the same whatever the number of units: the
// runtime finds it by its ID without copying the list of units. Measured in
// heap allocations (an entry copy allocates), not in time.
#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context_ext.h>
#include <test_support/allocation_counter.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace JOX;

struct LookupCase {
    const char* name;
    int units;
};

class LookupCostTest : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupCostTest, LookingOneUnitUpCopiesNoOtherEntry)
{
    const int units = GetParam().units;
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Direct;
    options.scenarioText = "unit id=1000 type=1\n";
    for (int i = 1; i < units; ++i)
        options.scenarioText += "unit id=" + std::to_string(2000 + i) + " type=3\n";
    ASSERT_TRUE(VexoContextExt::configure(options));
    IConnectionManager* manager = VexoContext::getConnectionManager();
    ASSERT_TRUE(manager->setup(0, 0, "sa", 0));
    ASSERT_TRUE(manager->start());
    const auto last = static_cast<std::uint32_t>(2000 + units - 1);

    // What copying one entry allocates, as a yardstick.
    std::shared_ptr<ConnectionEntry> entry;
    ASSERT_TRUE(manager->getConnectionEntry(entry, last));
    std::size_t oneEntry = 0;
    std::optional<ConnectionEntry> copy;
    {
        const vexo::test::AllocationCounter counter;
        copy.emplace(*entry);
        oneEntry = counter.count();
    }

    constexpr int lookups = 20;
    const vexo::test::AllocationCounter counter;
    for (int i = 0; i < lookups; ++i) {
        std::shared_ptr<IUnitProxy> proxy;
        ASSERT_TRUE(manager->getProxy(proxy, last));
        ASSERT_TRUE(proxy->isValid());
        ASSERT_TRUE(manager->getConnectionEntry(entry, last));
    }
    const std::size_t perLookup = counter.count() / lookups;
    // The proxy, the returned entry and a little bookkeeping; never the list.
    EXPECT_LE(perLookup, oneEntry + 8) << "one entry allocates " << oneEntry;
    EXPECT_EQ(copy->getElementId(), last);
    manager->release();
}

INSTANTIATE_TEST_SUITE_P(Units, LookupCostTest, testing::Values(LookupCase{"Eight", 8}, LookupCase{"TwoHundred", 200}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
