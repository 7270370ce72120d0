// Element IDs and the counted set-up of the runtime.
#include <runtime/iconnection_manager.h>
#include <runtime/vexo_context_ext.h>

#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <atomic>

#include <set>

namespace {

using namespace JOX;

// All 100 IDs stay live until the loop ends, so a repeat cannot be excused as the reuse of a
// destroyed one.
TEST(ElementIdsTest, CreatedIdsAreDistinctAndNeverUnitIds)
{
    std::set<std::uint32_t> ids;
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t id = VexoContext::createElementId();
        EXPECT_GE(id, 0x00100000u);
        EXPECT_TRUE(ids.insert(id).second) << id;
    }
    for (std::uint32_t id : ids)
        VexoContext::destroyElementId(id);
    // The set still holds the 100 destroyed IDs, so this checks that the next one is new rather
    // than one just given back.
    EXPECT_EQ(ids.count(VexoContext::createElementId()), 0u) << "an ID handed out again while others were never reused";
}

// Two setups need two releases: the first leaves the connection Direct, the second takes it to
// None. The extra start is not counted and needs no release of its own.
TEST(CountedSetupTest, LastReleaseDisconnects)
{
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Direct;
    ASSERT_TRUE(VexoContextExt::configure(options));
    IConnectionManager* manager = VexoContext::getConnectionManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getConnectionType(), ConnectionType::None);
    ASSERT_TRUE(manager->setup(0, 0, "sa", 0));
    ASSERT_TRUE(manager->setup(0, 0, nullptr, 0));
    ASSERT_TRUE(manager->start());
    EXPECT_TRUE(manager->start()) << "a second start keeps the connection";
    EXPECT_EQ(manager->getConnectionType(), ConnectionType::Direct);
    EXPECT_FALSE(VexoContextExt::configure(options)) << "options cannot change while connected";
    manager->release();
    EXPECT_EQ(manager->getConnectionType(), ConnectionType::Direct);
    manager->release();
    EXPECT_EQ(manager->getConnectionType(), ConnectionType::None);
    std::shared_ptr<ConnectionEntry[]> units;
    // Starts at a non-zero value so that the 0 expected below can only have been written by the
    // call.
    std::uint16_t count = 7;
    manager->getConnectedUnits(units, 0xFFFE, 255, 0xFFFF, count);
    EXPECT_EQ(count, 0);
}

/// Releases the runtime from inside its own callback, once.
class ReleasingListener : public IUpdateListener {
public:
    explicit ReleasingListener(IConnectionManager* manager) : manager_(manager) {}
    void update() override
    {
        // The exchange lets just the first update through, so the single setup is released once
        // however often the callback runs. The flag is set before the release, so done() may
        // already be true while the release is still under way.
        if (!done_.exchange(true)) {
            manager_->removeUpdateListener(this);
            manager_->release();
        }
    }
    bool done() const { return done_.load(); }

private:
    IConnectionManager* manager_;
    std::atomic<bool> done_{false};
};

// The listener gives up the only setup from inside update(), so the test itself calls no release
// until it has connected again.
TEST(CountedSetupTest, LastReleaseFromTheRuntimesOwnThreadDoesNotDeadlock)
{
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Direct;
    ASSERT_TRUE(VexoContextExt::configure(options));
    IConnectionManager* manager = VexoContext::getConnectionManager();
    ReleasingListener listener(manager);
    manager->addUpdateListener(&listener);
    ASSERT_TRUE(manager->setup(0, 0, "sa", 0));
    ASSERT_TRUE(manager->start());
    ASSERT_TRUE(vexo::test::waitUntil([&] { return listener.done(); }));
    // done() says only that the callback began its release, so the disconnect needs a wait of its
    // own.
    EXPECT_TRUE(vexo::test::waitUntil([&] { return manager->getConnectionType() == ConnectionType::None; }));
    // A new user connects again, with a working dispatch thread.
    ASSERT_TRUE(manager->setup(0, 0, "sa", 0));
    ASSERT_TRUE(manager->start());
    std::shared_ptr<IUnitProxy> proxy;
    ASSERT_TRUE(manager->getProxy(proxy, 1002));
    std::shared_ptr<IUnitElement> element;
    ASSERT_TRUE(manager->getElement(element, 1002));
    // Zero before the call, so 1002 must come from the element's reply.
    std::uint32_t id = 0;
    EXPECT_TRUE(element->getExecutor()->getConfigExt(0, &id, 4));
    EXPECT_EQ(id, 1002u);
    manager->release();
}

// The bad text passes configure and setup and is refused only by start. The setup still counts
// after that failure, hence the release at the end.
TEST(CountedSetupTest, BadScenarioLeavesNoConnection)
{
    RuntimeOptions options;
    options.mode = RuntimeOptions::Mode::Direct;
    options.scenarioText = "unit id=1 type=3 colour=red\n";
    ASSERT_TRUE(VexoContextExt::configure(options));
    IConnectionManager* manager = VexoContext::getConnectionManager();
    ASSERT_TRUE(manager->setup(0, 0, "sa", 0));
    EXPECT_FALSE(manager->start());
    EXPECT_EQ(manager->getConnectionType(), ConnectionType::None);
    manager->release();
}

} // namespace
