// The unit link's threads report values, meters, edit events and local
// changes while the main thread ticks and applies host, configuration and
// unit changes: nothing is lost, and every value ends where it belongs. Run
// under ThreadSanitizer too (the unit link's threading command).
#include "values_host.h"

#include <plugin_controller/param_edit_manager.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/param_linker_emb_wrapper.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using vexo::test::ProductOptions;

class ValuesThreadingTest : public vexo::test::ValuesFixture {};

TEST_F(ValuesThreadingTest, ReportsOfTwoUnitsWhileTheMainThreadWorks)
{
    ProductOptions options;
    options.linker = ProductOptions::Linker::Embedded;
    start(JOX::PluginType::Stereo, options);
    for (std::uint32_t index = 0; index < 2; ++index) {
        // Units 10 and 11 become the links of masters 0 and 1, so their parameter 1 is stored
        // under ids 1 and 2001. State 0 makes their reports count.
        host->master(index)->unitId = 10 + index;
        host->master(index)->state = 0;
    }
    host->recording = true;
    constexpr int Rounds = 400;
    std::atomic<int> linksDone{0};
    const auto link = [&](std::uint32_t unit) {
        for (int i = 0; i < Rounds; ++i) {
            const auto value = static_cast<std::uint16_t>(i % 49);
            // Every third report is of kind 2 and arrives as "entry", the others as "extDefault";
            // the count at the end therefore looks for both.
            host->parameterChanged(unit, 250, 1, value, i % 3 == 0 ? 2 : 0);
            const JOX::UnitParamValue meters[] = {{0, 0, value, 250, 0}, {3, 0, value, 250, 0}};
            host->parametersChanged(unit, 250, meters, 2, 1);
            const std::uint8_t address = 2;
            // Alternates edit start (0) and stop (1). Rounds is even, so the last event, at i =
            // 399, is a stop and no edit stays open.
            const std::uint16_t event = static_cast<std::uint16_t>(i % 2);
            host->parameterEvent(unit, 250, &address, &event);
            host->localParameterChanged(unit, 250, 121, static_cast<std::uint16_t>(i % 10));
        }
        host->parameterChanged(unit, 250, 1, 36, 0); // the last word: 6 dB
        ++linksDone;
    };
    std::thread first(link, 10u);
    std::thread second(link, 11u);
    int round = 0;
    // The backend is fired directly because tick() would empty the recorded calls that are counted
    // at the end. The ids written in this loop differ from 1 and 2001, whose final values are
    // checked.
    while (linksDone.load() < 2) {
        (void)backend.fire(10);
        host->setParamNormalizedEntry(0, (round % 10) / 10.0, true, true, false);
        std::vector<std::uint32_t> ids;
        std::map<std::uint32_t, double> linked;
        (void)host->processConfigParam(125, round % 2, ids, linked);
        (void)host->setExtParamNormalizedDefault(2003, 0.5, true);
        ++round;
    }
    // Both threads are joined first, so the last fire drains whatever they queued after the loop's
    // final round.
    first.join();
    second.join();
    (void)backend.fire(10);
    EXPECT_DOUBLE_EQ(container->getParameterValue(1), 0.75) << "unit 10's last value";
    EXPECT_DOUBLE_EQ(container->getParameterValue(2001), 0.75) << "unit 11's last value";
    EXPECT_FALSE(host->hasPendingGUIValueUpdates());
    std::size_t fromUnits = 0;
    // The space after the id keeps "entry 1 " from matching the local changes, which read "entry
    // 121 ".
    for (const auto& call : calls())
        if (call.rfind("extDefault 1 ", 0) == 0 || call.rfind("extDefault 2001 ", 0) == 0 ||
            call.rfind("entry 1 ", 0) == 0 || call.rfind("entry 2001 ", 0) == 0)
            ++fromUnits;
    // Each thread sends 400 values and a last one, so at least 2 x 401 = 802 calls are due.
    EXPECT_GE(fromUnits, 2u * (Rounds + 1)) << "every reported value reached the main thread";
}

TEST_F(ValuesThreadingTest, EditsOnTheUnitWhileTheHostEditsLinkedChannels)
{
    startFourLinkedChannels();
    host->master(0)->unitId = 10;
    host->master(0)->state = 0;

    constexpr int Rounds = 300;
    std::atomic<bool> done{false};
    std::thread unit([&] {
        for (int i = 0; i < Rounds; ++i) {
            // Edits on the unit's channel 2 and 3 controls, with values.
            const std::uint8_t address = 1;
            // Channels 2 and 3 give ids 4001 and 6001. Channel 2 is linked to channel 0, which the
            // main thread writes meanwhile; channel 3 is not selected.
            const std::uint8_t channel = static_cast<std::uint8_t>(2 + i % 2);
            const std::uint16_t start = 0, stop = 1;
            host->parameterEvent(10, channel, &address, &start);
            host->parameterChanged(10, channel, 1, static_cast<std::uint16_t>(i % 49), 0);
            host->parameterEvent(10, channel, &address, &stop);
        }
        done = true;
    });
    int round = 0;
    while (!done.load()) {
        (void)backend.fire(10);
        host->setParamNormalizedEntry(1, (round % 10) / 10.0, true, true, false);
        ++round;
    }
    unit.join();
    (void)backend.fire(10);
    // A stop first only schedules the end of an edit, so time has to pass before isOff can be
    // expected.
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(host->hasPendingGUIValueUpdates());
    for (const std::uint32_t id : {4001u, 6001u})
        EXPECT_TRUE(host->getEditManager()->isOff(id)) << id << ": every edit on the unit ended";
}

} // namespace
