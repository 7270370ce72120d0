/*
 * Pins down what the property store promises its users: set tells a change from a repeat,
 * observers live as long as their subscription, and callbacks are stored and invoked by name.
 * Special care goes to lifetimes, with a subscription ended from inside its own observer and one
 * that outlives the store.
 */
#include <slint/property_store.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using slint::PropertyStore;
using slint::Value;

TEST(PropertyStore, SetReportsChangesOnlyAndCountsThem)
{
    PropertyStore store;
    EXPECT_FALSE(store.has("width"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(store.get("width")));
    EXPECT_TRUE(store.set("width", 1200));
    EXPECT_FALSE(store.set("width", 1200));
    EXPECT_TRUE(store.set("width", 1300));
    EXPECT_TRUE(store.set("width", 1300.0f)) << "another type is another value";
    // 1200, 1300 and 1300.0f count as changes; the repeated 1200 does not.
    EXPECT_EQ(store.revision(), 3u);
    EXPECT_EQ(store.value<float>("width", 0.0f), 1300.0f);
    EXPECT_EQ(store.value<int>("width", -1), -1) << "a value of another type gives the fallback";
    store.set("a", std::string("x"));
    // "a" was set last but is listed first, so names() does not follow the order of setting.
    EXPECT_EQ(store.names(), (std::vector<std::string>{"a", "width"}));
}

TEST(PropertyStore, ObserversSeeTheirPropertyAndEndWithTheirSubscription)
{
    PropertyStore store;
    std::vector<std::string> seen;
    // The returned subscription must be kept, since ending it ends the observation.
    auto one = store.observe("meter.7.0", [&](std::string_view name, const Value& v) {
        seen.push_back(std::string(name) + "=" + std::to_string(std::get<float>(v)));
    });
    auto all = store.observeAll([&](std::string_view name, const Value&) { seen.push_back("all:" + std::string(name)); });
    store.set("meter.7.0", 0.5f);
    store.set("meter.8.0", 0.25f);
    store.set("meter.7.0", 0.5f); // unchanged: nobody told
    one.reset();
    store.set("meter.7.0", 0.75f);
    // Assigning an empty subscription ends the old one, just as reset() does.
    all = slint::Subscription();
    store.set("meter.7.0", 0.0f);
    // The first set reaches both observers, the named one first. The set of meter.8.0 and the one
    // after one.reset() reach observeAll alone, and the last set reaches nobody.
    EXPECT_EQ(seen, (std::vector<std::string>{"meter.7.0=0.500000", "all:meter.7.0", "all:meter.8.0",
                                              "all:meter.7.0"}));
}

TEST(PropertyStore, AnObserverMayEndItsOwnSubscriptionAndSetOtherProperties)
{
    PropertyStore store;
    int calls = 0;
    // Declared ahead of the observer, which captures it by reference; it is filled before the
    // first set can run the observer.
    slint::Subscription self;
    self = store.observe("x", [&](std::string_view, const Value&) {
        ++calls;
        // Both calls re-enter the store while it is still notifying about "x".
        self.reset();
        store.set("y", 1);
    });
    store.set("x", 1);
    store.set("x", 2);
    // Going from 1 to 2 is a real change, so a count of one proves that the subscription had
    // ended.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(store.value<int>("y", 0), 1);
}

TEST(PropertyStore, ASubscriptionOutlivingItsStoreDoesNothing)
{
    slint::Subscription kept;
    {
        PropertyStore store;
        kept = store.observe("x", [](std::string_view, const Value&) {});
    }
    kept.reset(); // must not touch the destroyed store
    SUCCEED();
}

TEST(PropertyStore, CallbacksRunWithTheirArgumentsAndAnswer)
{
    PropertyStore store;
    EXPECT_FALSE(store.hasCallback("control-edit"));
    // Invoking a name without a callback gives an empty value and no failure.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(store.invoke("control-edit", {1, 2, true})));
    store.setCallback("control-edit", [](std::span<const Value> args) -> Value {
        return static_cast<int>(args.size()) == 3 && std::get<bool>(args[2]);
    });
    EXPECT_TRUE(std::get<bool>(store.invoke("control-edit", {1, 2, true})));
    EXPECT_FALSE(std::get<bool>(store.invoke("control-edit", {1, 2, false})));
    // A null function removes the callback.
    store.setCallback("control-edit", nullptr);
    EXPECT_FALSE(store.hasCallback("control-edit"));
}

} // namespace
