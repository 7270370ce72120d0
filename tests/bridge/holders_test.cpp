// The controller, MIDI-mapping and manage bridges over the recording window
// library: setters dropped before attach and forwarded after, the manage
// window's second timer and forwarders, the deferral of the apps' callbacks.
#include "bridge_fixture.h"

#include <bridge/controller_bridge.h>
#include <bridge/manage_bridge.h>
#include <bridge/midi_mapping_bridge.h>
#include <bridge/starter_bridge.h>
#include <timer/jox_timer.h>

#include <wx/sizer.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace vexo::test {
namespace {

class Holders : public BridgeFixture {};

TEST_F(Holders, ControllerSettersAreDroppedBeforeAttachAndForwardedAfter)
{
    auto* host = place<JOX::SlintControllerHost>();
    JOX::DefaultControllerApp app(frame);
    host->setControllerApp(&app);
    host->setFactory(&createControllerWindow);
    JOX::DefaultSlintController& holder = host->holder();
    // Sends one value through each setter. The mode argument tells the rounds apart: round 0 goes
    // out before the attach and round 1 after it.
    const auto sendAll = [&holder](int mode) {
        holder.setMode(mode);
        holder.setDawToggleKey("91 40");
        holder.setTrimToggleKey("OFF");
        holder.setMappingEntries({{"UNIT_01", "In A", "Set port", "", "", "HUI", true, true}});
        holder.setMidiPortsIn({"In A", "In B"});
        holder.setMidiPortsOut({"Out A"});
        holder.setProtocols({"HUI", "Mackie Control"});
        holder.setMidiLearnActive(true, "TOGGLE DAW");
    };
    sendAll(0);
    ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
    // The prefix "setM" covers the mode, mapping, port and learn setters of round 0 but leaves out
    // setGeometry, which the window does receive while it attaches.
    EXPECT_THAT(windows().entries("controller", "setM"), IsEmpty());
    EXPECT_THAT(windows().entries("controller", "initializeWindow").back(), ::testing::HasSubstr("parent"));
    sendAll(1);
    // The list is exact and in call order, so a setter held back and replayed from round 0 would
    // show up as an extra entry. The two true flags of the mapping entry are recorded as "on" and
    // "set".
    EXPECT_THAT(windows().entries("controller", "set"),
                ElementsAre(::testing::StartsWith("setGeometry"), "setMode 1", "setDawToggleKey 91 40",
                            "setTrimToggleKey OFF", "setMappingEntries UNIT_01/In A/HUI/on/set",
                            "setMidiPortsIn In A,In B", "setMidiPortsOut Out A", "setProtocols HUI,Mackie Control",
                            "setMidiLearnActive true TOGGLE DAW"));
    EXPECT_EQ(windows().controllerApp, &app);
    EXPECT_FALSE(host->holder().secondTimerRunning());
}

TEST_F(Holders, APageBuiltHiddenTakesItsWindowWhenAttachedBeforeItIsShown)
{
    // The frame is on screen before the page exists, so the hidden page is the one thing that
    // keeps the host from being seen.
    frame->Show();
    ASSERT_TRUE(waitFor([this] { return frame->IsShownOnScreen(); }));
    auto* page = new wxPanel(frame);
    page->Hide();
    auto* host = new JOX::SlintControllerHost(page, wxID_ANY, wxDefaultPosition, wxSize(300, 200));
    host->setFactory(&createControllerWindow);
    // No event loop runs between building the host and the check below, so the attach can come
    // only from this direct call and not from a show event.
    host->attachSlint(); // as the frame does before it shows the page
    ASSERT_TRUE(host->isAttached());
    host->holder().setMode(1);
    EXPECT_THAT(windows().entries("controller", "setMode"), ElementsAre("setMode 1"));
    // The library window must be parented to the host's own native window, not to the page or the
    // frame around it.
    EXPECT_EQ(windows().controller.lastParent, host->nativeHandle());
}

TEST_F(Holders, ControllerCallbacksRunTheFramesHooksDeferred)
{
    JOX::DefaultControllerApp app(frame);
    std::vector<std::string> ran;
    app.mappingFieldChangedHook = [&](int row, const std::string& field, const std::string& value) {
        ran.push_back(std::to_string(row) + " " + field + "=" + value);
    };
    // The hooks capture ran by reference, and the calls are run later from the event loop, so ran
    // has to live until the waits below are over.
    app.modeSelectedHook = [&](int mode) { ran.push_back("mode " + std::to_string(mode)); };
    app.backHook = [&] { ran.push_back("back"); };
    app.onMappingFieldChanged(2, "toDaw", "Port 3");
    app.onModeSelected(1);
    app.onLearnDawToggleKey(); // no hook: queued, nothing runs
    app.onBack();
    // The loop has not run since the four calls, so an entry here would mean that a hook ran
    // directly inside its callback.
    EXPECT_THAT(ran, IsEmpty());
    // Four callbacks were made but one has no hook, so three entries are the full result, in the
    // order of the calls.
    ASSERT_TRUE(waitFor([&] { return ran.size() == 3; }));
    EXPECT_THAT(ran, ElementsAre("2 toDaw=Port 3", "mode 1", "back"));

    // An app built without a frame drops its callbacks. The call on app after it is the marker:
    // its "back" arrives as the fourth entry, which leaves no room for one from orphan.
    JOX::DefaultControllerApp orphan(nullptr);
    orphan.backHook = [&] { ran.push_back("orphan"); };
    orphan.onBack();
    app.onBack();
    ASSERT_TRUE(waitFor([&] { return ran.size() == 4; }));
    EXPECT_EQ(ran.back(), "back");
}

TEST_F(Holders, MidiMappingHostAttachesAt600By500DefaultsAndDropsEarlySetters)
{
    auto* host = place<JOX::SlintMidiMappingHost>();
    JOX::DefaultMidiMappingApp app(frame);
    host->setMidiMappingApp(&app);
    host->setFactory(&createMidiMappingWindow);
    // There is no window yet, so this title is lost and not kept for later; the empty "setTitle"
    // list below depends on that.
    host->holder().setTitle("early");
    ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
    host->holder().setMode(1);
    host->holder().setAvailableChannels(0, {"1", "2"});
    host->holder().setWorkspacePopupOpen(true);
    EXPECT_THAT(windows().entries("midimapping", "setTitle"), IsEmpty());
    EXPECT_THAT(windows().entries("midimapping", "set"),
                ElementsAre(::testing::StartsWith("setGeometry"), "setMode 1", "setAvailableChannels 0 1,2",
                            "setWorkspacePopupOpen true"));

    // Defaults apply only to sizes that are not positive.
    host->holder().destroy();
    // Width -1, height 0 and scale 0 are not positive, so they become 600, 500 and 1. The
    // destroy() before it is needed because create() on an attached holder is ignored, as the next
    // call shows.
    host->holder().create(host->nativeHandle(), -1, 0, 0);
    EXPECT_THAT(windows().entries("midimapping", "initializeWindow").back(), ::testing::EndsWith(" 600x500 @1"));
    // The holder is attached again by now, so these positive sizes are not used and the call
    // leaves only a log entry.
    host->holder().create(host->nativeHandle(), 10, 10, 2);
    EXPECT_TRUE(log.has(3, "DefaultSlintMidiMapping already attached - ignoring create()."));

    // Detaching also takes the window from the holder, so the setMode(0) that follows is dropped
    // and the count stays at the one call made while attached.
    host->detachSlint();
    EXPECT_FALSE(host->isAttached());
    host->holder().setMode(0);
    EXPECT_EQ(windows().entries("midimapping", "setMode").size(), 1u);
}

TEST_F(Holders, MidiMappingCallbacksReachTheDialogsHooksWithTheirArguments)
{
    JOX::DefaultMidiMappingApp app(frame);
    std::vector<std::string> ran;
    // Row and text are joined without a separator, so row 3 with channel "16" is recorded as "ch
    // 316".
    app.channelChangedHook = [&](int row, const std::string& text) { ran.push_back("ch " + std::to_string(row) + text); };
    app.workspaceSelectedHook = [&](int row, const std::string& path) {
        ran.push_back("ws " + std::to_string(row) + path);
    };
    app.openWorkspacePopupHook = [&](int row) { ran.push_back("popup " + std::to_string(row)); };
    app.doneHook = [&] { ran.push_back("done"); };
    app.onChannelChanged(3, "16");
    // Row -1 must arrive unchanged: the app passes the number on and does not check it against a
    // range.
    app.onWorkspaceSelected(-1, "/s/x.joxp");
    app.onOpenWorkspacePopup(7);
    // This callback has no hook here, which is why five calls leave four entries.
    app.onRequestParams(0);
    app.onDone();
    EXPECT_THAT(ran, IsEmpty());
    ASSERT_TRUE(waitFor([&] { return ran.size() == 4; }));
    EXPECT_THAT(ran, ElementsAre("ch 316", "ws -1/s/x.joxp", "popup 7", "done"));
}

TEST_F(Holders, ManageWindowGetsItsPeriodicWorkAtItsOwnIntervalUntilDestroyed)
{
    auto* host = place<JOX::SlintManageHost>();
    host->setFactory(&createManageWindow);
    host->holder().refreshGUITimer(); // before attach: nothing
    EXPECT_EQ(windows().manage.timerWork, 0);
    // Has to be set before the host attaches, because the second timer is expected to run as soon
    // as the attach is done.
    windows().manage.timerFreq = 30;
    ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
    EXPECT_TRUE(host->holder().secondTimerRunning());
    // Two separate counters have to move: timerWork through the second timer and refreshTicks
    // through the refresh timer. Waiting for two of each shows that both repeat.
    ASSERT_TRUE(waitFor([this] { return windows().manage.timerWork >= 2 && windows().manage.refreshTicks >= 2; }));
    EXPECT_EQ(host->manageWindow(), host->holder().window().get());

    // Destroying the window stops the refresh timer along with the second one, so no active
    // interval may be left.
    host->holder().destroy();
    EXPECT_FALSE(host->holder().secondTimerRunning());
    EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), 0u);
    // Taken after destroy(), so the direct refreshGUITimer() below must leave the count as it is
    // once there is no window to forward to.
    const int work = windows().manage.timerWork;
    host->holder().refreshGUITimer();
    EXPECT_EQ(windows().manage.timerWork, work);
}

TEST_F(Holders, ManageSelectionForwardersNeedAWindowButNotAnAttachedOne)
{
    auto* host = place<JOX::SlintManageHost>();
    // Without a factory no window has been made, so this call goes nowhere; its text must not
    // appear in the list checked at the end.
    host->holder().showSaveConfirmation("no window yet");
    host->setFactory(&createManageWindow);
    windows().manage.refuseInit = true;
    // The host reports itself attached even though its window refused to initialise, so the wait
    // ends here and the holder has to be asked separately. The window object still exists, and
    // that is enough for the forwarders below.
    ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
    EXPECT_FALSE(host->holder().isAttached());
    EXPECT_FALSE(host->holder().secondTimerRunning());
    host->holder().showSaveConfirmation("Live set");
    host->holder().setSelectedDeviceId(12);
    host->holder().clearDeviceSelection();
    // The prefix "s" catches both forwarders, and would also catch a setGeometry, so the exact
    // pair shows that the refused window was sent nothing else with that prefix.
    // clearDeviceSelection begins with another letter and needs its own query.
    EXPECT_THAT(windows().entries("manage", "s"), ElementsAre("showSaveConfirmation Live set", "setSelectedDeviceId 12"));
    EXPECT_THAT(windows().entries("manage", "clearDeviceSelection"), ElementsAre("clearDeviceSelection"));
    EXPECT_TRUE(log.has(1, "Manage window initializeWindow() failed."));
}

TEST_F(Holders, AnExceptionOfTheWindowIsLoggedAndLeavesTheHolderUnattached)
{
    auto* host = place<JOX::SlintManageHost>();
    host->setFactory(&createManageWindow);
    windows().manage.throwOnInit = true;
    // The exception does not leave the attach: the host ends up attached and the holder not, the
    // same state as after a refused initialisation.
    ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
    EXPECT_FALSE(host->holder().isAttached());
    EXPECT_FALSE(host->holder().refreshing());
    EXPECT_TRUE(log.has(1, "Exception: window library refused"));
}

// Each kind of host on a page: hiding the page stops every timer of its
// window (nothing left to wake the loop), showing it again refreshes the
// window at once and restarts the timers; a window attached while its page
// is hidden starts its timers only when the page is shown.
struct Placed {
    // Neither pointer owns anything. The host is a child of the page and the holder is reached
    // through the host, so both are invalid after page->Destroy().
    JOX::LibraryWindowHost* host;
    JOX::LibraryWindowHolder* holder;
};

// One row per kind of window, driving the three tests below. The entries are plain function
// pointers, so the lambdas in the table must not capture anything; what they need comes in as the
// page or the library state.
struct PageCase {
    const char* name;
    Placed (*make)(wxWindow* page);
    WindowKindState& (*state)(WindowLibraryState&);
    unsigned secondTimerMs; ///< 0: the window asks for no second timer
};

// Builds the host as a child of the page and sets its factory before the event loop can run an
// attach. The result holds base class pointers, so the tests treat every kind alike.
template <class Host, class Factory>
Placed makeHost(wxWindow* page, Factory factory)
{
    auto* host = new Host(page, wxID_ANY, wxDefaultPosition, wxSize(200, 150));
    host->setFactory(factory);
    return {host, &host->holder()};
}

// A new kind of window needs one more row here and is then covered by each loop over the table.
// The manage window is the one with a second timer, at 30 ms.
const PageCase pageCases[] = {
    {"starter", [](wxWindow* p) { return makeHost<JOX::SlintStarterHost>(p, &createStarterWindow); },
     [](WindowLibraryState& s) -> WindowKindState& { return s.starter; }, 0},
    {"controller", [](wxWindow* p) { return makeHost<JOX::SlintControllerHost>(p, &createControllerWindow); },
     [](WindowLibraryState& s) -> WindowKindState& { return s.controller; }, 0},
    {"midi mapping", [](wxWindow* p) { return makeHost<JOX::SlintMidiMappingHost>(p, &createMidiMappingWindow); },
     [](WindowLibraryState& s) -> WindowKindState& { return s.midiMapping; }, 0},
    {"manage", [](wxWindow* p) { return makeHost<JOX::SlintManageHost>(p, &createManageWindow); },
     [](WindowLibraryState& s) -> WindowKindState& { return s.manage; }, 30},
};

TEST_F(Holders, TimersOfAHiddenPageStopAndStartAgainWithARefreshWhenItIsShown)
{
    for (const PageCase& c : pageCases) {
        SCOPED_TRACE(c.name);
        WindowKindState& state = c.state(windows());
        // Set before the host exists, since the window's wish for a second timer has to be known
        // when it attaches.
        state.timerFreq = c.secondTimerMs;
        auto* page = new wxPanel(frame);
        const Placed placed = c.make(page);
        JOX::LibraryWindowHost* host = placed.host;
        JOX::LibraryWindowHolder& holder = *placed.holder;
        ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
        ASSERT_TRUE(holder.isAttached());
        // The refresh timer accounts for one active interval and the second timer adds its own, so
        // the manage window expects 2 and the others 1.
        const std::size_t timersShown = c.secondTimerMs > 0 ? 2 : 1;
        ASSERT_TRUE(waitFor([&] { return state.refreshTicks >= 2; }));

        // The checks that follow run without the event loop in between, so the timers must have
        // stopped by the time this call returns.
        host->setPageShown(false);
        EXPECT_FALSE(holder.refreshing());
        EXPECT_FALSE(holder.secondTimerRunning());
        EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), 0u);
        EXPECT_TRUE(holder.isAttached()) << "hiding keeps the window";

        // Both counts are taken while the timers stand still, so what is added later comes from
        // showing the page again.
        const int ticksBefore = state.refreshTicks;
        const int workBefore = state.timerWork;
        host->setPageShown(true);
        // Exactly one more tick, and the loop has not run since the page was shown, so
        // setPageShown() itself must have made it.
        EXPECT_EQ(state.refreshTicks, ticksBefore + 1) << "a page shown again refreshes at once";
        EXPECT_TRUE(holder.refreshing());
        EXPECT_EQ(holder.secondTimerRunning(), c.secondTimerMs > 0);
        EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), timersShown);
        // One of the three ticks is the immediate one, so at least two more have to come from the
        // restarted timer.
        ASSERT_TRUE(waitFor([&] { return state.refreshTicks >= ticksBefore + 3; })) << "the refresh runs again";
        if (c.secondTimerMs > 0) {
            EXPECT_TRUE(waitFor([&] { return state.timerWork > workBefore; }));
        }

        host->setPageShown(true); // shown twice: no second set of timers
        EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), timersShown);
        // Takes the host and its window down with the page. The timers must be gone at once, or
        // the counts of the next pass would include them.
        page->Destroy();
        EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), 0u);
        // The state belongs to the window library and outlives the page, so the interval is taken
        // back by hand.
        state.timerFreq = 0;
    }
}

TEST_F(Holders, AWindowAttachedOnAHiddenPageStartsItsTimersWhenThePageIsShown)
{
    for (const PageCase& c : pageCases) {
        SCOPED_TRACE(c.name);
        WindowKindState& state = c.state(windows());
        state.timerFreq = c.secondTimerMs;
        auto* page = new wxPanel(frame);
        const Placed placed = c.make(page);
        JOX::LibraryWindowHost* host = placed.host;
        JOX::LibraryWindowHolder& holder = *placed.holder;
        // Only the host is told that it is hidden. The wx page itself is left alone, so the attach
        // still goes through once the frame is shown.
        host->setPageShown(false);
        ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
        ASSERT_TRUE(holder.isAttached());
        EXPECT_FALSE(holder.refreshing());
        EXPECT_FALSE(holder.secondTimerRunning());
        EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), 0u);

        // The check compares with this snapshot instead of zero, so it does not depend on whether
        // attaching refreshed the window.
        const int ticksBefore = state.refreshTicks;
        host->setPageShown(true);
        EXPECT_EQ(state.refreshTicks, ticksBefore + 1);
        EXPECT_TRUE(holder.refreshing());
        EXPECT_EQ(holder.secondTimerRunning(), c.secondTimerMs > 0);
        page->Destroy();
        state.timerFreq = 0;
    }
}

/// Counts the ticks of its own 10 ms timer: while it ticks, the loop runs
/// and a refresh timer that were awake would tick too.
struct WitnessTicks : JOX::IJOXTimerCallback {
    void onTimer() override { ++ticks; }
    int ticks = 0;
};

// A window that says it has no refresh work lets the refresh timer sleep
// (no tick wakes the loop for it); its wake-up brings the ticks back, and a
// change it reports reaches it on the next tick; a page shown again still
// refreshes at once; destroying takes the wake-up back.
TEST_F(Holders, TheRefreshSleepsWhileTheWindowHasNoWorkAndItsWakeUpBringsItBack)
{
    for (const PageCase& c : pageCases) {
        SCOPED_TRACE(c.name);
        WindowKindState& state = c.state(windows());
        // Both flags are set before the attach: the window says that it reports its refresh work,
        // and that it has none, so the refresh can fall asleep without further help.
        state.tellsRefreshWork = true;
        state.refreshWork = false;
        auto* page = new wxPanel(frame);
        const Placed placed = c.make(page);
        JOX::LibraryWindowHost* host = placed.host;
        JOX::LibraryWindowHolder& holder = *placed.holder;
        ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
        ASSERT_TRUE(state.wake) << "the holder hands its wake-up over before attaching";
        ASSERT_TRUE(waitFor([&] { return holder.refreshAsleep(); }));
        // Sleeping is a state within a running refresh: refreshing() stays true although no timer
        // is active, and turns false only when the page is hidden or the window destroyed.
        EXPECT_TRUE(holder.refreshing());
        EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), 0u) << "nothing left to wake the loop";

        int asleepAt = state.refreshTicks;
        {
            WitnessTicks witness;
            // Five ticks at 10 ms show that the loop ran for about 50 ms, so an unchanged refresh
            // count is not due to a stalled loop. The timer is declared after the witness it
            // points to and is therefore destroyed first.
            JOX::JOXTimer timer(&witness, 10);
            ASSERT_TRUE(waitFor([&] { return witness.ticks >= 5; }));
            timer.stop();
        }
        EXPECT_EQ(state.refreshTicks, asleepAt) << "a sleeping refresh ticked";

        // The work flag goes up before the wake-up. The other way round, a woken refresh could
        // find no work and fall asleep again.
        state.refreshWork = true;
        state.wake();
        EXPECT_FALSE(holder.refreshAsleep());
        ASSERT_TRUE(waitFor([&] { return state.refreshTicks >= asleepAt + 3; })) << "work keeps the ticks coming";
        state.wake(); // awake already: no second registration
        // The witness timer was stopped above, so the one interval left is the refresh itself.
        EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), 1u);

        // Nobody tells the holder that the work is gone; the running refresh finds out by itself
        // and goes back to sleep.
        state.refreshWork = false;
        ASSERT_TRUE(waitFor([&] { return holder.refreshAsleep(); }));
        host->setPageShown(false);
        EXPECT_FALSE(holder.refreshing());
        // Taken again because the count moved on while there was work.
        asleepAt = state.refreshTicks;
        host->setPageShown(true);
        // The immediate refresh does not ask for work: the count rises by one although refreshWork
        // is still false.
        EXPECT_EQ(state.refreshTicks, asleepAt + 1) << "a page shown again refreshes at once";
        ASSERT_TRUE(waitFor([&] { return holder.refreshAsleep(); })) << "and sleeps again without work";

        // Destroyed directly and before the page, so the holder can still be questioned
        // afterwards. The state outlives it, and a wake-up left there would call into a holder
        // that is gone.
        holder.destroy();
        EXPECT_FALSE(state.wake) << "a destroyed window keeps no wake-up into its holder";
        EXPECT_FALSE(holder.refreshing());
        page->Destroy();
        state.tellsRefreshWork = false;
    }
}

} // namespace
} // namespace vexo::test
