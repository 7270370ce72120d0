// A window or an application that implements only the abstract operations
// accepts every optional call and does nothing; the records keep their
// field order (SessionEntry and RecentSession differ in it).
#include <views_contract/icontroller_app.h>
#include <views_contract/imidi_mapping_app.h>
#include <views_contract/iplugin_log_delegate.h>
#include <views_contract/istarter_app.h>
#include <views_contract/window_factories.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace JOX;

// The common operations, recorded by name, for every minimal window below.
template <typename Window>
class Minimal : public Window {
public:
    // Names in call order, shared by the operations here and the register functions of the derived
    // windows. A test that finds it empty knows that no default body called back into a recording
    // operation.
    std::vector<std::string> calls;

    // The attempt is recorded even when it fails. Only the parent decides the result: null leaves
    // the window uninitialised, and the three sizes are ignored.
    bool initializeWindow(NativeWindow parent, float, float, float) override
    {
        calls.push_back("initializeWindow");
        initialised_ = parent != nullptr;
        return initialised_;
    }
    void destroyWindow() override { initialised_ = false; }
    void setGeometry(int, int, int, int) override { calls.push_back("setGeometry"); }
    void resizeWindow(int, int) override { calls.push_back("resizeWindow"); }
    void setScaleFactor(float) override { calls.push_back("setScaleFactor"); }
    void refreshGUI(bool) override { calls.push_back("refreshGUI"); }
    void refreshGUITimer() override { calls.push_back("refreshGUITimer"); }
    unsigned int getRefreshGUITimerFreq() override { return 0; }
    void registerLogManager(IPluginLogDelegate*) override { calls.push_back("registerLogManager"); }
    void runStandaloneEventLoop() override {}
    void quitStandaloneEventLoop() override {}
    // The object's own address serves as the handle, since the tests only ask whether it is null.
    // It follows initialised_, so it goes back to null after destroyWindow.
    NativeWindow getHWND() override { return initialised_ ? this : nullptr; }

private:
    bool initialised_ = false;
};

// This and the three structs after it add the one register operation of their own interface.
// Creating an object of each is a check in itself: an interface that gained another pure virtual
// function would stop this file from compiling.
struct MinimalStarter : Minimal<IJOXStarterWindow> {
    void registerStarterApp(IStarterApp*) override { calls.push_back("registerStarterApp"); }
};
struct MinimalController : Minimal<IJOXControllerWindow> {
    void registerControllerApp(IControllerApp*) override { calls.push_back("registerControllerApp"); }
};
struct MinimalMidiMapping : Minimal<IJOXMidiMappingWindow> {
    void registerMidiMappingApp(IMidiMappingApp*) override { calls.push_back("registerMidiMappingApp"); }
};
struct MinimalManage : Minimal<IJOXManageWindow> {
    void registerManageApp(IManageApp*) override { calls.push_back("registerManageApp"); }
};

// Calls the operations that the minimal windows do not override, so the interfaces' own default
// bodies run. The arguments are ordinary values, so an empty call list does not come from empty
// input.
TEST(WindowContract, OptionalOperationsLeftOutDoNothing)
{
    MinimalStarter starter;
    starter.setActiveView("applications");
    starter.setConnectionType("USB");
    starter.setVersion("v1");
    starter.setRecentSessions({{"/a.joxp", "a", ""}});
    starter.resetWorkspaceSetupDefaults();
    starter.setAlerts({true, false, "", "x"});
    starter.setHostMode(true);
    starter.setShowMirror(true);
    EXPECT_TRUE(starter.calls.empty());

    MinimalController controller;
    controller.setMode(2);
    controller.setMappingEntries({{"UNIT_01", "in", "out", "", "", "HUI", true, true}});
    controller.setMidiLearnActive(true, "TOGGLE DAW");
    EXPECT_TRUE(controller.calls.empty());

    MinimalMidiMapping midi;
    midi.setMode(1);
    midi.setMappingRows({{"1", "7", "Gain", "", ""}});
    midi.setAvailableChannels(0, {"1"});
    midi.setWorkspacePopupOpen(true);
    EXPECT_TRUE(midi.calls.empty());

    MinimalManage manage;
    manage.clearDeviceSelection();
    manage.setSelectedDeviceId(4);
    manage.showSaveConfirmation("studio");
    int parent = 0;
    // The parent is the address of a local, so it is not null and cannot be the reason for the
    // null handle.
    const auto header = manage.createDetachedHeaderView(&parent, 400, 48, "title", "ID: 4 / CONNECTED", true);
    EXPECT_FALSE(header) << "a window without headers answers a null handle";
    EXPECT_EQ(header.adapter, nullptr);
    // The null handle goes through the four remaining header operations, because a caller may pass
    // on whatever creation returned without testing it first.
    manage.updateDetachedHeaderStatus(header, "x");
    manage.refreshDetachedHeaderView(header);
    manage.resizeDetachedHeaderView(header, 1, 1);
    manage.destroyDetachedHeaderView(header);
    EXPECT_TRUE(manage.calls.empty());
}

/// A manage window that makes header strips: each operation records the
/// strip it was given.
struct HeaderWindow : MinimalManage {
    struct Strip {
        std::string title;
        std::string status;
        int width = 0;
        bool dark = false;
        bool destroyed = false;
    };
    // The handle carries the address of the new strip, and the other header operations find their
    // strip through that address. The parent and the height are not kept.
    DetachedHeaderHandle createDetachedHeaderView(void*, int width, int, const std::string& title,
                                                  const std::string& status, bool dark) override
    {
        // Each strip is allocated on its own, so its address stays valid when the vector grows.
        // With strips stored by value, creating the second one could move the first and leave its
        // handle dangling.
        strips.push_back(std::make_unique<Strip>(Strip{title, status, width, dark}));
        return {strips.back().get()};
    }
    // Only marks the strip. It stays in the vector, so a test can still read it and the indexes of
    // the other strips do not shift.
    void destroyDetachedHeaderView(DetachedHeaderHandle header) override { of(header).destroyed = true; }
    void updateDetachedHeaderStatus(DetachedHeaderHandle header, const std::string& status) override
    {
        of(header).status = status;
    }
    void resizeDetachedHeaderView(DetachedHeaderHandle header, int width, int) override { of(header).width = width; }
    // Reverses the conversion made when the handle was created. The handle must come from this
    // window type and must not be null, because the result is dereferenced at once.
    static Strip& of(DetachedHeaderHandle header) { return *static_cast<Strip*>(header.adapter); }
    std::vector<std::unique_ptr<Strip>> strips;
};

// Creates two strips with the same title but different widths, statuses and shades, then changes
// each through a different handle. An operation that reached the wrong strip would show up in the
// fields checked at the end.
TEST(WindowContract, HeaderHandlesNameTheirStripThroughCopiesAndRebuilds)
{
    HeaderWindow window;
    IJOXManageWindow& manage = window;
    int parent = 0;
    const auto first = manage.createDetachedHeaderView(&parent, 800, 48, "VTCRESTOR", "ID: 2001 / CONNECTED", false);
    const auto second = manage.createDetachedHeaderView(&parent, 640, 48, "VTCRESTOR", "ID: 2002 / CONNECTED", true);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second) << "one handle per strip";
    // What a program keeps is the adapter; the handle it rebuilds from it
    // names the same strip.
    const IJOXManageWindow::DetachedHeaderHandle rebuilt{first.adapter};
    EXPECT_EQ(rebuilt, first);
    manage.updateDetachedHeaderStatus(rebuilt, "ID: 2001 / DISCONNECTED");
    manage.resizeDetachedHeaderView(second, 1024, 48);
    manage.destroyDetachedHeaderView(rebuilt);
    // Destroying leaves the count at two, and the size is asserted first because the lines below
    // index both strips.
    ASSERT_EQ(window.strips.size(), 2u);
    EXPECT_EQ(window.strips[0]->status, "ID: 2001 / DISCONNECTED");
    EXPECT_TRUE(window.strips[0]->destroyed);
    EXPECT_EQ(window.strips[1]->width, 1024);
    EXPECT_TRUE(window.strips[1]->dark);
    EXPECT_FALSE(window.strips[1]->destroyed) << "the other strip stays";
    EXPECT_FALSE(IJOXManageWindow::DetachedHeaderHandle{}) << "the default handle is none";
}

TEST(WindowContract, NullParentLeavesTheWindowUninitialised)
{
    MinimalManage manage;
    IJOXLibraryWindow& window = manage;
    EXPECT_FALSE(window.initializeWindow(nullptr, 100, 100, 1));
    EXPECT_EQ(manage.getHWND(), nullptr);
    int parent = 0;
    // Zero width, height and scale are accepted here, as the parent alone decides. This also shows
    // that a window can be initialised after a failed attempt.
    EXPECT_TRUE(window.initializeWindow(&parent, 0, 0, 0));
    EXPECT_NE(manage.getHWND(), nullptr);
    window.destroyWindow();
    EXPECT_EQ(manage.getHWND(), nullptr);
}

// Overrides the card callback alone, so it can be created only while that is the single pure
// virtual function of the interface.
struct CardsOnly : IStarterApp {
    std::vector<std::string> cards;
    void onCardClicked(const std::string& cardId) override { cards.push_back(cardId); }
};

TEST(AppContract, AStarterAppNeedsOnlyTheCardCallback)
{
    CardsOnly app;
    IStarterApp& asApp = app;
    asApp.onNavClicked("applications");
    asApp.onCreateWorkspace("W", true, true, false);
    asApp.onOpenRecentSession("/a");
    asApp.onDeleteRecentSession("/a");
    asApp.onOpenWorkspace();
    asApp.onStartMirrorSession();
    asApp.setHostMode(true);
    asApp.onCloseRequested();
    asApp.onAlertAction("firmware", "upgrade");
    asApp.onCardClicked("hui");
    // The other callbacks ran before the card click, so one entry shows that none of their
    // defaults ended up in onCardClicked.
    EXPECT_EQ(app.cards, std::vector<std::string>{"hui"});
}

// Factories as the host panels hold them: plain function pointers.
std::shared_ptr<IJOXMidiMappingWindow> makeMidiWindow()
{
    // The shared pointer converts to the interface type but still deletes the object as the
    // MinimalMidiMapping it was created as.
    return std::make_shared<MinimalMidiMapping>();
}

TEST(AppContract, FactoriesAreHeldAsPlainPointers)
{
    // A plain function pointer holds no state, so a factory must be a free function like this one
    // or a lambda without captures.
    MidiMappingWindowFactory factory = &makeMidiWindow;
    const auto first = factory();
    const auto second = factory();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get()) << "every call makes a new window";
}

TEST(RecordContract, SessionEntryAndRecentSessionOrderTheirFieldsDifferently)
{
    // The same three texts given by position land in different fields: a
    // receiver copying one into the other by position swaps name and path.
    const IJOXMidiMappingWindow::SessionEntry entry{"first", "second", "third"};
    const IJOXStarterWindow::RecentSession recent{"first", "second", "third"};
    EXPECT_EQ(entry.name, recent.path);
    EXPECT_EQ(entry.path, recent.name);
    EXPECT_EQ(entry.lastModified, recent.lastModified);
    // Neighbouring values differ as well, down to the two closing flags, so a field that moved by
    // one place would change a checked value.
    const IJOXControllerWindow::MappingEntry row{"UNIT_01", "in", "out", "from", "to", "HUI", true, false};
    EXPECT_EQ(row.midiOut, "out");
    EXPECT_EQ(row.protocol, "HUI");
    EXPECT_FALSE(row.portSet);
}

} // namespace
