// The AAX controller's paths: host values against the editor's edits (with
// the test's clock), the configuration switch through the main thread, and
// a core that failed to start.
#include "adapter_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace vexo::test;
using namespace vexo::test::aaxadapter;
using namespace std::chrono_literals;

class AaxController : public AdapterTest {};

TEST_F(AaxController, HostAutomationWaitsWhileTheEditorDragsAndForAQuarterSecondAfter)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready());
    JOX::AAXGUIController& controller = controllerOf(*instance);
    // Drops whatever was recorded while the instance started, so that the front event below
    // belongs to this edit.
    instance->clearAutomation();
    ASSERT_TRUE(controller.beginParamEdit(Rows::Steps121));
    ASSERT_FALSE(instance->automation().empty());
    EXPECT_EQ(instance->automation().front().kind, aax::AutomationEvent::Touch);
    EXPECT_EQ(instance->automation().front().id, "Steps121");

    struct Step {
        const char* name;
        std::chrono::milliseconds advance;
        bool release;
        double host;
        double expected;
    };
    // The steps build on each other, and the clock adds up over them: 0 ms, then 249 ms, then 251
    // ms after the release, one on each side of the 250 ms limit. Each step sends its own host
    // value, so a value let through too early can be told from the others.
    const Step steps[] = {
        {"during the drag", 0ms, false, 0.9, 0.0},
        {"released just now", 0ms, true, 0.8, 0.0},
        {"249 ms after", 249ms, false, 0.7, 0.0},
        {"251 ms after", 2ms, false, 0.6, 0.6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The release comes before the clock moves, so the step's advance counts as time after the
        // drag.
        if (step.release) {
            ASSERT_TRUE(controller.endParamEdit(Rows::Steps121));
        }
        clock.advance(step.advance);
        (void)instance->setParameter("Steps121", step.host);
        // The row has 121 steps, and 0.6 falls exactly on step 72 of 0 to 120, so rounding to a
        // step does not affect the comparison.
        EXPECT_NEAR(coreValue(*instance, Rows::Steps121), step.expected, 1e-9);
    }
}

TEST_F(AaxController, TheConfigurationSwitchesReachTheCoreOnlyThroughTheMainThreadQueue)
{
    struct Case {
        const char* identifier;
        std::uint32_t id;
    };
    const Case cases[] = {{"Config Bank", 131}, {"Config", 132}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        // A new instance for each case, so the second switch does not start from a configuration
        // that the first has already changed.
        auto instance = makeInstance();
        ASSERT_TRUE(instance && instance->ready());
        const double before = coreValue(*instance, c.id);
        (void)instance->parameters()->UpdateParameterNormalizedValue(c.identifier, 1.0, AAX::UpdateSourceParameter);
        // Checked before the UI loop is pumped. A change visible here would have been made
        // directly by the call above.
        EXPECT_DOUBLE_EQ(coreValue(*instance, c.id), before) << "nothing on the caller's path";
        // Waits for a move away from the old value instead of a particular new one. The wait gives
        // up after 10 seconds and fails the test if the queued change never runs.
        EXPECT_TRUE(instance->pumpUIUntil([&] { return coreValue(*instance, c.id) != before; }, 10s))
            << "the queued change runs on the UI loop";
    }
}

TEST_F(AaxController, AutomationFromTheHostsOtherThreadsIsAppliedOnTheUiLoopAndNotSentBack)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready());
    instance->clearAutomation();
    // A real second thread is needed, because the adapter treats a call from the UI thread
    // differently: in the drag test above, such a value reaches the core without pumping.
    std::thread automation([&] {
        (void)instance->parameters()->UpdateParameterNormalizedValue("Steps121", 0.5, AAX::UpdateSourceParameter);
    });
    // Joined before the check, so the host's call has returned and the unchanged core value is not
    // just a matter of timing.
    automation.join();
    EXPECT_NEAR(coreValue(*instance, Rows::Steps121), 0.0, 1e-9) << "not on the host's thread";
    // The exact comparison holds because 0.5 is step 60 of 120 and has an exact binary form.
    EXPECT_TRUE(instance->pumpUIUntil([&] { return coreValue(*instance, Rows::Steps121) == 0.5; }, 10s));
    for (const auto& event : instance->automation())
        EXPECT_NE(event.id, "Steps121") << "the host's own value is not a new gesture";
}

TEST_F(AaxController, AHostValueOfAnUnknownIdentifierIsRefusedAndChangesNothing)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready());
    EXPECT_EQ(instance->parameters()->UpdateParameterNormalizedValue("NoSuchParameter", 0.5,
                                                                     AAX::UpdateSourceParameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_NEAR(coreValue(*instance, Rows::Steps121), 0.0, 1e-9);
}

class AaxControllerWithoutMasters : public AdapterTest {
protected:
    AaxControllerWithoutMasters() : AdapterTest(options()) {}
    // Static because it supplies the argument of the base constructor, before this object is
    // built.
    static ProductOptions options()
    {
        ProductOptions o = productOptions();
        o.nullMasters = true;
        return o;
    }
};

TEST_F(AaxControllerWithoutMasters, TheRateIsNotAppliedWithoutAPluginMaster)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready()) << "the host still gets its objects";
    JOX::IAAXControllerDelegate* delegate = parametersOf(*instance).controllerDelegate();
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->getPluginMaster(0), nullptr);
    // The delegate is there even though the master is null, so the call itself is valid. The
    // result 0 reports that no rate was applied.
    EXPECT_EQ(delegate->setSampleRate(44100.0f), 0u);
    EXPECT_EQ(instance->wakeDirectData(), AAX_SUCCESS) << "the wake-up forwards the rate and survives";
}

} // namespace
