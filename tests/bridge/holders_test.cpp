// The controller, MIDI-mapping and manage bridges over the recording window
// library: setters dropped before attach and forwarded after, the manage
// window's second timer and forwarders, the deferral of the apps' callbacks.
#include "bridge_fixture.h"

#include <bridge/controller_bridge.h>
#include <bridge/manage_bridge.h>
#include <bridge/midi_mapping_bridge.h>
#include <timer/jox_timer.h>

#include <wx/sizer.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace vexo::test {
namespace {

class Holders : public BridgeFixture {
protected:
    template <class Host>
    Host* place()
    {
        auto* host = new Host(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(host, 1, wxEXPAND);
        frame->SetSizer(sizer);
        return host;
    }
};

TEST_F(Holders, ControllerSettersAreDroppedBeforeAttachAndForwardedAfter)
{
    auto* host = place<JOX::SlintControllerHost>();
    JOX::DefaultControllerApp app(frame);
    host->setControllerApp(&app);
    host->setFactory(&createControllerWindow);
    JOX::DefaultSlintController& holder = host->holder();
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
    EXPECT_THAT(windows().entries("controller", "setM"), IsEmpty());
    EXPECT_THAT(windows().entries("controller", "initializeWindow").back(), ::testing::HasSubstr("parent"));
    sendAll(1);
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
    frame->Show();
    ASSERT_TRUE(waitFor([this] { return frame->IsShownOnScreen(); }));
    auto* page = new wxPanel(frame);
    page->Hide();
    auto* host = new JOX::SlintControllerHost(page, wxID_ANY, wxDefaultPosition, wxSize(300, 200));
    host->setFactory(&createControllerWindow);
    host->attachSlint(); // as the frame does before it shows the page
    ASSERT_TRUE(host->isAttached());
    host->holder().setMode(1);
    EXPECT_THAT(windows().entries("controller", "setMode"), ElementsAre("setMode 1"));
    EXPECT_EQ(windows().controller.lastParent, host->nativeHandle());
}

TEST_F(Holders, ControllerCallbacksRunTheFramesHooksDeferred)
{
    JOX::DefaultControllerApp app(frame);
    std::vector<std::string> ran;
    app.mappingFieldChangedHook = [&](int row, const std::string& field, const std::string& value) {
        ran.push_back(std::to_string(row) + " " + field + "=" + value);
    };
    app.modeSelectedHook = [&](int mode) { ran.push_back("mode " + std::to_string(mode)); };
    app.backHook = [&] { ran.push_back("back"); };
    app.onMappingFieldChanged(2, "toDaw", "Port 3");
    app.onModeSelected(1);
    app.onLearnDawToggleKey(); // no hook: queued, nothing runs
    app.onBack();
    EXPECT_THAT(ran, IsEmpty());
    ASSERT_TRUE(waitFor([&] { return ran.size() == 3; }));
    EXPECT_THAT(ran, ElementsAre("2 toDaw=Port 3", "mode 1", "back"));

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
    host->holder().create(host->nativeHandle(), -1, 0, 0);
    EXPECT_THAT(windows().entries("midimapping", "initializeWindow").back(), ::testing::EndsWith(" 600x500 @1"));
    host->holder().create(host->nativeHandle(), 10, 10, 2);
    EXPECT_TRUE(log.has(3, "DefaultSlintMidiMapping already attached - ignoring create()."));

    host->detachSlint();
    EXPECT_FALSE(host->isAttached());
    host->holder().setMode(0);
    EXPECT_EQ(windows().entries("midimapping", "setMode").size(), 1u);
}

TEST_F(Holders, MidiMappingCallbacksReachTheDialogsHooksWithTheirArguments)
{
    JOX::DefaultMidiMappingApp app(frame);
    std::vector<std::string> ran;
    app.channelChangedHook = [&](int row, const std::string& text) { ran.push_back("ch " + std::to_string(row) + text); };
    app.workspaceSelectedHook = [&](int row, const std::string& path) {
        ran.push_back("ws " + std::to_string(row) + path);
    };
    app.openWorkspacePopupHook = [&](int row) { ran.push_back("popup " + std::to_string(row)); };
    app.doneHook = [&] { ran.push_back("done"); };
    app.onChannelChanged(3, "16");
    app.onWorkspaceSelected(-1, "/s/x.joxp");
    app.onOpenWorkspacePopup(7);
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
    windows().manage.timerFreq = 30;
    ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
    EXPECT_TRUE(host->holder().secondTimerRunning());
    ASSERT_TRUE(waitFor([this] { return windows().manage.timerWork >= 2 && windows().manage.refreshTicks >= 2; }));
    EXPECT_EQ(host->manageWindow(), host->holder().window().get());

    host->holder().destroy();
    EXPECT_FALSE(host->holder().secondTimerRunning());
    EXPECT_EQ(JOX::JOXTimer::activeIntervals(false), 0u);
    const int work = windows().manage.timerWork;
    host->holder().refreshGUITimer();
    EXPECT_EQ(windows().manage.timerWork, work);
}

TEST_F(Holders, ManageSelectionForwardersNeedAWindowButNotAnAttachedOne)
{
    auto* host = place<JOX::SlintManageHost>();
    host->holder().showSaveConfirmation("no window yet");
    host->setFactory(&createManageWindow);
    windows().manage.refuseInit = true;
    ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
    EXPECT_FALSE(host->holder().isAttached());
    EXPECT_FALSE(host->holder().secondTimerRunning());
    host->holder().showSaveConfirmation("Live set");
    host->holder().setSelectedDeviceId(12);
    host->holder().clearDeviceSelection();
    EXPECT_THAT(windows().entries("manage", "s"), ElementsAre("showSaveConfirmation Live set", "setSelectedDeviceId 12"));
    EXPECT_THAT(windows().entries("manage", "clearDeviceSelection"), ElementsAre("clearDeviceSelection"));
    EXPECT_TRUE(log.has(1, "Manage window initializeWindow() failed."));
}

TEST_F(Holders, AnExceptionOfTheWindowIsLoggedAndLeavesTheHolderUnattached)
{
    auto* host = place<JOX::SlintManageHost>();
    host->setFactory(&createManageWindow);
    windows().manage.throwOnInit = true;
    ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
    EXPECT_FALSE(host->holder().isAttached());
    EXPECT_FALSE(host->holder().refreshing());
    EXPECT_TRUE(log.has(1, "Exception: window library refused"));
}

} // namespace
} // namespace vexo::test
