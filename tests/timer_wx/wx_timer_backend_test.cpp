/*
 * Checks a timer backend that ticks from the wxWidgets event loop, so the tests pump that loop to
 * let ticks come. The first test drives the backend directly. The second installs it under
 * JOXTimer and follows controller updates from the thread that pushes them to the main thread that
 * drains them.
 */
#include "recording_updater.h"

#include <plugin_controller/main_thread.h>
#include <timer/ijox_timer_callback.h>
#include <timer/jox_timer.h>
#include <timer_wx/wx_timer_backend.h>

#include <test_support_wx/wx_testing.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

TEST(WxTimerBackend, TicksRunInTheMainLoopUntilKilledEvenFromTheirOwnTick)
{
    JOX::WxTimerBackend backend;
    const auto mainThread = std::this_thread::get_id();
    int ticks = 0;
    bool offThread = false;
    std::uintptr_t id = 0;
    id = backend.startTimer(10, [&](std::uintptr_t tickId) {
        // Once true it stays true, so one bad tick is enough. It also trips on a tick whose id
        // differs from the one startTimer returned.
        offThread = offThread || std::this_thread::get_id() != mainThread || tickId != id;
        if (++ticks == 3)
            backend.killTimer(tickId);
    });
    ASSERT_NE(id, 0u);
    const std::uintptr_t second = backend.startTimer(10, [](std::uintptr_t) {});
    EXPECT_NE(second, id);
    backend.killTimer(second);
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return ticks >= 3; }));
    // Leaves room for about ten more ticks of 10 ms, in case the kill from inside the third one
    // had no effect.
    vexo::test::pumpFor(100ms);
    EXPECT_EQ(ticks, 3) << "no tick after the kill";
    EXPECT_FALSE(offThread);
    backend.killTimer(12345); // unknown ids are ignored
}

TEST(WxTimerBackend, DrainsTheControllersUpdatesOnTheMainThread)
{
    (void)JOX::getMainThreadId(); // this thread is the configured main thread
    JOX::WxTimerBackend backend;
    ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&backend));
    {
        vexo::test::RecordingUpdater updater;
        updater.startTimer();
        ASSERT_TRUE(updater.hasTimer());
        // Records pushed from another thread, as the unit link does.
        std::thread link([&] {
            updater.pushUpdate(JOX::ControllerUpdate(JOX::EDIT_DEFAULT, 5, 1.0));
            updater.pushUpdate(JOX::ControllerUpdate(JOX::EXTERNAL_DEFAULT, 5, 0.25));
            updater.pushUpdate(JOX::ControllerUpdate(JOX::EDIT_DEFAULT, 5, 0.0));
        });
        // Joined before the loop is pumped, so all three records are queued before a tick drains
        // them.
        link.join();
        // Three records make four calls: the edit record with 1.0 begins the edit, the external
        // one gives two calls with 0.25, and the edit record with 0.0 ends it.
        const Strings expected = {"beginDefault 5 0", "extDefault 5 0.25 1", "normalized 5 0.25", "endDefault 5 0"};
        const auto drained = [&] {
            Strings got;
            for (const auto& c : updater.calls)
                if (c != "second")
                    got.push_back(c);
            return got;
        };
        EXPECT_TRUE(vexo::test::pumpUntil([&] { return drained().size() >= expected.size(); }));
        EXPECT_EQ(drained(), expected);
        EXPECT_FALSE(updater.mainThreadMismatch());
        updater.stopTimer();
    }
    // The updater and its timer are gone by now; the backend could not be taken out while a timer
    // was registered.
    EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr));
}

} // namespace
