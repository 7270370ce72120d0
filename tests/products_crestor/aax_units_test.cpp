// vtCrestor's AAX bundle in the AAX test host against a vtCrestor unit
// simulated in this process: host automation reaches the unit, and a value
// turned on the unit reaches the host as touch, set and release.
#include "aax_fixtures.h"
#include "bundle_fixtures.h"

#include <runtime/simulation_control.h>
#include <unit/message_type.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

namespace aax = vexo::test::aax;
namespace crestor = vexo::test::crestor;

// Must match the id in the text given to simulateUnits() in SetUp.
constexpr std::uint32_t aaxUnitId = 2002;
// Serves both as the product parameter id that gives the AAX identifier and as the parameter's
// number in the unit's messages.
constexpr std::uint8_t inputHpfFreq = 3;
constexpr auto aaxDeadline = std::chrono::seconds(30);

class CrestorAaxUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulated unit is set up before the plug-in loads, so it is already there when the
        // instance is told to connect.
        ASSERT_TRUE(crestor::simulateUnits("unit id=2002 type=24 slot=3\n"));
        module = std::make_unique<aax::AaxModule>(crestor::kAaxBundle);
        ASSERT_TRUE(module->loaded()) << module->error();
        ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
        instance = std::make_unique<aax::AaxInstance>(*module, aax::InstanceOptions{.effectId = crestor::kAaxMonoEffect});
        ASSERT_TRUE(instance->ready()) << instance->error();
        hpf = crestor::aaxIdentifierOf(inputHpfFreq);
        // The lookup returns an empty string for an unknown id; stopping here keeps the tests from
        // addressing a parameter that does not exist.
        ASSERT_FALSE(hpf.empty());
        // The host sets the connection parameter to the unit's id (its
        // plain range 0..10,000,000), as a project restored with that unit.
        (void)instance->parameters()->UpdateParameterNormalizedValue("ConnectionId", aaxUnitId / 10'000'000.0,
                                                                     AAX::UpdateSourceParameter);
        // The value sent is 2002 / 10,000,000 = 0.0002002. Pairing is only awaited while the UI is
        // pumped, and the instance's own status is awaited separately below, since the tests need
        // both.
        ASSERT_TRUE(instance->pumpUIUntil([] { return crestor::unitPaired(aaxUnitId); }, aaxDeadline))
            << "the unit is paired with the instance";
        ASSERT_TRUE(instance->pumpUIUntil([&] { return instance->parameter("ConnectionStatus") == 0.0; }, aaxDeadline))
            << "the instance shows the connection as active: " << instance->parameter("ConnectionStatus");
    }
    void TearDown() override
    {
        instance.reset();
        module.reset();
    }

    vexo::test::LogCapture log;
    std::unique_ptr<aax::AaxModule> module;
    std::unique_ptr<aax::AaxInstance> instance;
    std::string hpf;
};

TEST_F(CrestorAaxUnits, AutomationOfTheInputHighPassReachesTheUnitAsItsStep)
{
    // Going up, down and up again makes the result independent of the starting value: if the unit
    // already stood at 41, the first check would prove nothing, but the next two need real
    // changes.
    for (const auto& [normalized, step] : {std::pair{1.0, 41}, std::pair{0.0, 0}, std::pair{1.0, 41}}) {
        ASSERT_EQ(instance->setParameter(hpf, normalized), AAX_SUCCESS);
        // While the unit has no value, 0xFFFF stands in; it equals neither step, so the wait goes
        // on.
        EXPECT_TRUE(instance->pumpUIUntil(
            [&] { return crestor::unitValueOf(aaxUnitId, inputHpfFreq).value_or(0xFFFF) == step; }, aaxDeadline))
            << normalized << " gave " << crestor::unitValueOf(aaxUnitId, inputHpfFreq).value_or(0xFFFF);
    }
}

TEST_F(CrestorAaxUnits, AValueTurnedOnTheUnitReachesTheHostAsTouchSetRelease)
{
    instance->clearAutomation();
    // Announces step 41 for parameter 3, the step the automation test gets for normalized 1.0,
    // which is why 1.0 is expected below.
    const std::vector<std::uint8_t> body{inputHpfFreq, 41, 0, crestor::kWholeUnit, 0, 0, 0, 0};
    ASSERT_TRUE(JOX::SimulationControl::announce(aaxUnitId, JOX::ReplyType::ParamFromUnit, body));
    // Copies this parameter's events in recorded order and leaves out those of other parameters.
    const auto mine = [&] {
        std::vector<aax::AutomationEvent> events;
        for (const auto& event : instance->automation())
            if (event.id == hpf)
                events.push_back(event);
        return events;
    };
    ASSERT_TRUE(instance->pumpUIUntil(
        [&] {
            // The gesture is complete only when its last event is a Release; stopping at the first
            // event could miss the Set.
            const auto events = mine();
            return !events.empty() && events.back().kind == aax::AutomationEvent::Release;
        },
        aaxDeadline));
    const auto events = mine();
    // At least three, as more than one Set is accepted; each must then carry 1.0.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, aax::AutomationEvent::Touch);
    // Without this flag the loop would pass even if no Set had come.
    bool set = false;
    for (const auto& event : events)
        if (event.kind == aax::AutomationEvent::Set) {
            set = true;
            EXPECT_DOUBLE_EQ(event.value, 1.0);
        }
    EXPECT_TRUE(set);
    EXPECT_DOUBLE_EQ(instance->parameter(hpf), 1.0);
}

} // namespace
