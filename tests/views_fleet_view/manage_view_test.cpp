// The manage window's glue with the root's state in its property store (no
// interpreter process) and the window layer recorded: the lifecycle of the
// window and of the detached headers, the device-list refresh, and the
// selected-device operations.
#include "scripted_app.h"

#include "../views_vxm_view/captured_stderr.h"
#include "../views_vxm_view/recording_port.h"

#include <views_contract/window_factories.h>
#include <views_fleet_view/device_refresh.h>
#include <views_fleet_view/list_models.h>
#include <views_fleet_view/manage_view.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

using JOX::views::DeviceEntry;
using JOX::views::ManageApp;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Made-up addresses that stand for the host's windows. The tests pass them on and compare them but
// never dereference them. They have to be non-null, since a null parent makes initializeWindow
// fail, and they differ so that a recorded parent can be told apart.
void* const panel = reinterpret_cast<void*>(0x40);
void* const pluginWindow = reinterpret_cast<void*>(0x41);

/// The weak side of a root: whether anything still keeps it (a shown
/// window keeps its component alive).
std::weak_ptr<slint::ComponentBase> watch(slint::ComponentBase* component)
{
    // A null component gives an empty weak pointer, which counts as expired from the start. A test
    // that waits for expired() therefore needs a component that existed when watch was called.
    return component != nullptr ? component->weak_from_this() : std::weak_ptr<slint::ComponentBase>();
}

// The order of the members matters: the view is declared last and so destroyed first, while the
// port and the registered app are still alive. The view sits in a unique_ptr so that a case can
// destroy it early with reset().
struct Fixture {
    RecordingPort port;
    ScriptedManageApp app;
    std::unique_ptr<ManageView> view = std::make_unique<ManageView>();

    ManageApp& attach(float width = 800, float height = 600, float scale = 1.0f)
    {
        // The returned reference belongs to the view. It is valid until destroyWindow, a second
        // attach or the end of the view, so callers must not use it past those.
        EXPECT_TRUE(view->initializeWindow(panel, width, height, scale));
        return *view->root();
    }
    std::vector<std::string> runLogged(const std::function<void()>& run)
    {
        std::vector<std::string> lines;
        std::string text = stderrOf(run);
        // Splits the captured text at newlines. For "ab\ncd\n" the first pass finds end = 2,
        // stores "ab" and moves to 3; the second finds 5, stores "cd" and moves to 6, the size, so
        // no empty line follows the last newline. Without a closing newline, end is npos: substr
        // clips the huge count to the rest of the text, and the loop stops.
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
};

// A case works in two steps on the same fixture: run drives the view and may check states that
// exist only in between, check looks at what is left at the end. The name becomes part of the
// test's name.
struct LifecycleCase {
    const char* name;
    std::function<void(Fixture&)> run;
    std::function<void(Fixture&)> check;
};

class ManageLifecycleTest : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(ManageLifecycleTest, Holds)
{
    // Both steps run in any event: a fatal failure inside run leaves just that lambda, and check
    // then meets whatever state run had reached.
    Fixture f;
    GetParam().run(f);
    GetParam().check(f);
}

const LifecycleCase lifecycleCases[] = {
    {"NullParentLogsTwoLinesAndMakesNothing",
     [](Fixture& f) {
         // The first line is logged before the parent is looked at, the second when it turns out
         // to be null. The platform is set up even so, which is why the check expects one
         // "platform" call and no "record".
         std::vector<std::string> lines = f.runLogged([&] { EXPECT_FALSE(f.view->initializeWindow(nullptr, 1, 1, 1)); });
         EXPECT_THAT(lines, ElementsAre("[ManageView] initializeWindow",
                                        "[ManageView] standalone path not implemented yet"));
     },
     [](Fixture& f) {
         EXPECT_EQ(f.view->getHWND(), nullptr);
         EXPECT_EQ(f.view->root(), nullptr);
         EXPECT_THAT(f.port.calls, ElementsAre("platform"));
     }},
    {"SizesNotAboveZeroTakeTheDefaults", [](Fixture& f) { f.attach(0, -5, 0); },
     [](Fixture& f) { EXPECT_EQ(f.port.calls.at(1), "record 1200x800@1"); }},
    {"OperationsBeforeAttachDoNothing",
     [](Fixture& f) {
         // Registering comes first on purpose: with an app present but no root, the calls after it
         // still must not ask the app for rows or the detached state. The check also shows that
         // building the view touches no port.
         f.view->registerManageApp(&f.app);
         f.view->refreshGUI(true);
         f.view->refreshGUITimer();
         f.view->resizeWindow(300, 200);
         f.view->setGeometry(1, 2, 3, 4);
         f.view->setSelectedDeviceId(4);
         f.view->clearDeviceSelection();
         f.view->showSaveConfirmation("x");
     },
     [](Fixture& f) {
         EXPECT_THAT(f.port.calls, IsEmpty());
         EXPECT_EQ(f.app.devicesAsked, 0);
         EXPECT_EQ(f.app.detachedAsked, 0);
     }},
    {"RegisteringTheAppAfterAttachShowsItsDevicesAtOnce",
     [](Fixture& f) {
         // No refreshGUI is called here or in the next case. Whichever of attach and
         // registerManageApp comes second has to fill the list itself, because only then are both
         // the root and the app there.
         f.app.devices = {unitRow(3, "Crestor")};
         f.attach();
         f.view->registerManageApp(&f.app);
     },
     [](Fixture& f) { EXPECT_EQ(f.view->root()->get_devices()->row_count(), 1u); }},
    {"AnAppRegisteredBeforeAttachFillsTheFirstFrame",
     [](Fixture& f) {
         f.app.devices = {unitRow(3, "Crestor"), unitRow(4, "Crestor")};
         f.view->registerManageApp(&f.app);
         f.attach();
     },
     [](Fixture& f) {
         EXPECT_EQ(f.view->root()->get_devices()->row_count(), 2u);
         EXPECT_TRUE(f.view->root()->window().is_visible());
     }},
    {"AScaleSetBeforeAttachGivesWayToTheAttachScale",
     [](Fixture& f) {
         f.view->setScaleFactor(1.5f);
         f.attach(800, 600, 2.0f);
     },
     [](Fixture& f) {
         // Index 0 is the "platform" call, so the window's record is at index 1. The size is
         // recorded as it was given, 800x600, and is not multiplied by the scale of 2.
         EXPECT_EQ(f.port.calls.at(1), "record 800x600@2");
         EXPECT_EQ(f.view->scale(), 2.0f);
     }},
    {"ScalesNotAboveZeroAreIgnored",
     [](Fixture& f) {
         f.attach();
         f.view->setScaleFactor(0);
         f.view->setScaleFactor(-1);
     },
     [](Fixture& f) {
         // The full list is compared, so an ignored scale must cause no resize or redraw either,
         // besides leaving scale() at 1.
         EXPECT_THAT(f.port.calls, ElementsAre("platform", "record 800x600@1"));
         EXPECT_EQ(f.view->scale(), 1.0f);
     }},
    {"ResizeMovesResizesAndRedrawsAtOnce",
     [](Fixture& f) {
         f.attach();
         f.view->resizeWindow(640, 480);
         f.view->refreshGUI(false);
     },
     [](Fixture& f) {
         // The first two calls come from attach, the next three from resizeWindow in this order,
         // and the last from refreshGUI. A refresh asks for a plain "redraw", while a resize
         // demands "redraw now".
         EXPECT_THAT(f.port.calls, ElementsAre("platform", "record 800x600@1", "#1 pos 0,0 640x480",
                                               "#1 resize 640x480", "#1 redraw now", "#1 redraw"));
     }},
    {"ASecondDestroyWindowLogsNothing",
     [](Fixture& f) {
         f.attach();
         EXPECT_THAT(f.runLogged([&] { f.view->destroyWindow(); }), ElementsAre("[ManageView] destroyWindow"));
         EXPECT_THAT(f.runLogged([&] { f.view->destroyWindow(); }), IsEmpty());
     },
     [](Fixture& f) {
         // After the window is gone the view still answers questions: the handle is null and the
         // timer frequency reads 1000.
         EXPECT_EQ(f.view->getHWND(), nullptr);
         EXPECT_EQ(f.view->getRefreshGUITimerFreq(), 1000u);
     }},
    {"DestroyWindowHidesAndReleasesTheRoot",
     [](Fixture& f) {
         // attach() hands out a reference and watch() a weak pointer, so the test itself holds
         // nothing that would keep the root alive. The weak pointer has to be taken before
         // destroyWindow, while there is still a component to ask.
         auto root = watch(&f.attach());
         f.view->destroyWindow();
         EXPECT_TRUE(root.expired()) << "the released root's window is still shown";
     },
     [](Fixture& f) { EXPECT_EQ(f.view->root(), nullptr); }},
    {"ASecondAttachHidesTheRootItReplaces",
     [](Fixture& f) {
         auto first = watch(&f.attach());
         f.attach();
         EXPECT_TRUE(first.expired()) << "the replaced root's window is still shown";
     },
     [](Fixture& f) { EXPECT_TRUE(f.view->root()->window().is_visible()); }},
    {"TheDestructorHidesAndReleasesEveryHeader",
     [](Fixture& f) {
         // Headers need no attached main window. Two are made so that the destructor is seen to
         // release more than the first or the last one.
         const auto a = f.view->createDetachedHeaderView(pluginWindow, 400, 48, "A", "", false);
         const auto b = f.view->createDetachedHeaderView(pluginWindow, 400, 48, "B", "", true);
         auto first = watch(f.view->header(a));
         auto second = watch(f.view->header(b));
         // The view is gone from here on, so f.view is null and must not be used again. That is
         // why this case checks everything in run and leaves check empty.
         f.view.reset();
         EXPECT_TRUE(first.expired());
         EXPECT_TRUE(second.expired());
     },
     [](Fixture&) {}},
    {"AHeaderIsRecordedWithTheViewsScaleAndPlacedAtTheTopLeft",
     [](Fixture& f) {
         // The scale is kept by the view although no window exists yet, and the header made next
         // takes it over: 1.5 shows up in its record.
         f.view->setScaleFactor(1.5f);
         const auto header = f.view->createDetachedHeaderView(pluginWindow, 400, 48, "vtCrestor 3", "LIVE", true);
         // The macro returns from this lambda on failure, which keeps header() from being asked
         // with a null handle and its result from being dereferenced.
         ASSERT_TRUE(header);
         const auto* root = f.view->header(header);
         EXPECT_EQ(root->get_title().str(), "vtCrestor 3");
         EXPECT_EQ(root->get_status_text().str(), "LIVE");
         EXPECT_TRUE(root->get_dark_plugin());
         EXPECT_TRUE(root->window().is_visible());
     },
     [](Fixture& f) {
         // Unlike attach, making a header records no "platform" call, and it places the window and
         // draws it at once instead of waiting for a resize.
         EXPECT_THAT(f.port.calls, ElementsAre("record 400x48@1.5", "#1 pos 0,0 400x48", "#1 redraw now"));
         EXPECT_EQ(f.port.requests.at(0).parent, pluginWindow);
     }},
    {"HeaderUpdatesChangeTheStatusOnlyAndResizeTheirWindow",
     [](Fixture& f) {
         const auto header = f.view->createDetachedHeaderView(pluginWindow, 400, 48, "Title", "one", false);
         // Drops the calls made by the creation, so the list in check starts with the first
         // update.
         f.port.calls.clear();
         f.view->updateDetachedHeaderStatus(header, "two");
         f.view->refreshDetachedHeaderView(header);
         f.view->resizeDetachedHeaderView(header, 500, 60);
         EXPECT_EQ(f.view->header(header)->get_status_text().str(), "two");
         EXPECT_EQ(f.view->header(header)->get_title().str(), "Title");
     },
     [](Fixture& f) {
         // The first redraw belongs to the status update and the second to the refresh. The last
         // three come from the resize and follow the same order as for the main window.
         EXPECT_THAT(f.port.calls, ElementsAre("#1 redraw", "#1 redraw", "#1 pos 0,0 500x60", "#1 resize 500x60",
                                               "#1 redraw now"));
     }},
    {"AHeaderDestroyedTwiceLogsOnce",
     [](Fixture& f) {
         const auto header = f.view->createDetachedHeaderView(pluginWindow, 400, 48, "T", "", false);
         auto root = watch(f.view->header(header));
         // The handle keeps its value after the header is destroyed. The second call therefore
         // passes a handle that no longer names a header, and this must be ignored without a log
         // line.
         EXPECT_THAT(f.runLogged([&] { f.view->destroyDetachedHeaderView(header); }),
                     ElementsAre("[ManageView] destroyDetachedHeaderView"));
         EXPECT_TRUE(root.expired());
         EXPECT_THAT(f.runLogged([&] { f.view->destroyDetachedHeaderView(header); }), IsEmpty());
     },
     [](Fixture& f) { EXPECT_EQ(f.view->headerCount(), 0u); }},
    {"AFailedHeaderGivesTheNullHandleWhichEveryHeaderOperationIgnores",
     [](Fixture& f) {
         f.port.nativeWindow = 0;
         JOX::IJOXManageWindow::DetachedHeaderHandle header;
         {
             // No adapter comes for the header: creation fails.
             struct NoAdapterPort : RecordingPort {
                 std::unique_ptr<JOX::views::IAdapterPort> preparedAdapter() override { return nullptr; }
             } failing;
             // The first line is logged on entry, the second when the port returns no adapter. The
             // port lives just for this block, so the calls on the null handle further down run
             // after it is gone.
             EXPECT_THAT(f.runLogged([&] {
                 header = f.view->createDetachedHeaderView(pluginWindow, 400, 48, "T", "", false);
             }),
                         ElementsAre("[ManageView] createDetachedHeaderView",
                                     "[ManageView] no window adapter for the header"));
         }
         EXPECT_FALSE(header);
         f.view->updateDetachedHeaderStatus(header, "x");
         f.view->resizeDetachedHeaderView(header, 1, 1);
         f.view->refreshDetachedHeaderView(header);
         f.view->destroyDetachedHeaderView(header);
     },
     [](Fixture& f) { EXPECT_EQ(f.view->headerCount(), 0u); }},
    {"HeadersOutliveTheMainWindow",
     [](Fixture& f) {
         // The main window is attached first and destroyed while the header exists. The status
         // update afterwards has to reach a live root, so the view must keep its headers apart
         // from the main root.
         f.attach();
         const auto header = f.view->createDetachedHeaderView(pluginWindow, 400, 48, "T", "", false);
         f.view->destroyWindow();
         f.view->updateDetachedHeaderStatus(header, "after");
         EXPECT_EQ(f.view->header(header)->get_status_text().str(), "after");
     },
     [](Fixture& f) { EXPECT_EQ(f.view->headerCount(), 1u); }},
};

// googletest builds the test names from this function. They must be unique and made of letters,
// digits and underscores, so a new case needs a name without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, ManageLifecycleTest, ::testing::ValuesIn(lifecycleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManageViewFactory, EveryCallMakesANewDetachedView)
{
    // Both views stay alive while their pointers are compared. If the first were freed before, the
    // second could get the same address even though it is a new object.
    const auto first = createManageWindow();
    const auto second = createManageWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getHWND(), nullptr);
    EXPECT_NE(dynamic_cast<ManageView*>(first.get()), nullptr);
}

// --- the refresh ---------------------------------------------------------

JOX::ManageDeviceRow half(std::uint32_t id, std::string name, std::uint8_t channel)
{
    // A dual mono unit appears as two rows with the same id, told apart by channel 0 or 1. A row
    // straight from unitRow comes out of the model with channel -1, the whole unit.
    JOX::ManageDeviceRow row = unitRow(id, std::move(name));
    row.channel = channel;
    return row;
}

struct RefreshCase {
    const char* name;
    std::vector<JOX::ManageDeviceRow> rows;
    int selectedId;
    int selectedChannel;
    std::vector<int> channels; ///< of the model's entries, in order
    // Filled by position: name, status, flag_a, underscored name, flag_b, flag_c, flag_d. Empty
    // braces mean that no device is shown.
    JOX::views::SelectedDevice selected;
};

// The row is taken by value, so the callback edits a copy and the result can be written straight
// into the table as one expression.
JOX::ManageDeviceRow withFlags(JOX::ManageDeviceRow row, const std::function<void(JOX::ManageDeviceRow&)>& set)
{
    set(row);
    return row;
}

// The row is looked up by id and channel together. With halves "Left" (4, 0) and "Right" (4, 1), a
// selection of id 4 and channel 1 skips the first row and shows "Right", while channel -1 accepts
// the first row with id 4 and shows "Left".
const RefreshCase refreshCases[] = {
    {"NoRowsLeaveTheSelectionEmpty", {}, 5, -1, {}, {}},
    {"ASelectedIdNotInTheRowsShowsNothing", {unitRow(3, "A")}, 9, -1, {-1}, {}},
    {"BootloaderWinsOverConnected",
     {withFlags(unitRow(12, "Crestor"), [](auto& r) { r.bootloader = true; })},
     12,
     -1,
     {-1},
     {"Crestor", "ID: 12 / BOOTLOADER", true, false, false, false, false}},
    {"ADisconnectedUnit",
     {withFlags(unitRow(7, "B"), [](auto& r) { r.connected = false; })},
     7,
     -1,
     {-1},
     {"B", "ID: 7 / DISCONNECTED", true, false, false, false, false}},
    {"TheChosenHalfOfADualMonoUnitWins",
     {half(4, "Left", 0), half(4, "Right", 1)},
     4,
     1,
     {0, 1},
     {"Right", "ID: 4 / CONNECTED", true, false, false, false, false}},
    {"TheWholeDualMonoUnitShowsItsFirstHalf",
     {half(4, "Left", 0), half(4, "Right", 1)},
     4,
     -1,
     {0, 1},
     {"Left", "ID: 4 / CONNECTED", true, false, false, false, false}},
    {"FlagsOfTheSelectedRow",
     {unitRow(1, "other"), withFlags(unitRow(2, "_hidden"), [](auto& r) {
          // This case turns each flag away from what the other cases show: flag_a goes false with
          // hasPlugin, the three flags set here turn flag_b to flag_d on, and the leading
          // underscore of the name sets the underscored one.
          r.hasPlugin = false;
          r.paired = true;
          r.stereoLinkable = true;
          r.linked = true;
      })},
     2,
     -1,
     {-1, -1},
     {"_hidden", "ID: 2 / CONNECTED", false, true, true, true, true}},
};

class ManageRefreshTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(ManageRefreshTest, RowsIntoTheModelAndTheSelectionIntoTheRoot)
{
    const RefreshCase& c = GetParam();
    Fixture f;
    f.app.devices = c.rows;
    ManageApp& root = f.attach();
    // The selection is set before the app is registered because registering runs the refresh under
    // test. Set afterwards, the root's name, status and flags would still be those of the earlier
    // selection.
    root.set_selected_device_id(c.selectedId);
    root.set_selected_channel(c.selectedChannel);
    f.view->registerManageApp(&f.app);

    std::vector<int> channels;
    const auto model = root.get_devices();
    for (std::size_t i = 0; i < model->row_count(); ++i)
        channels.push_back(model->row_data(i)->channel);
    EXPECT_EQ(channels, c.channels);
    const JOX::views::SelectedDevice shown{root.get_selected_device_name().str(),
                                           root.get_selected_device_status().str(),
                                           root.get_selected_flag_a(),
                                           root.get_selected_name_underscored(),
                                           root.get_selected_flag_b(),
                                           root.get_selected_flag_c(),
                                           root.get_selected_flag_d()};
    EXPECT_EQ(shown, c.selected);
    EXPECT_EQ(root.get_selected_device_id(), c.selectedId) << "the refresh never changes the selection";
}

INSTANTIATE_TEST_SUITE_P(Cases, ManageRefreshTest, ::testing::ValuesIn(refreshCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManageRefresh, EntriesCarryEveryFieldOfTheirRow)
{
    JOX::ManageDeviceRow row = unitRow(21, "_S", 15);
    row.slot = 3;
    row.firmwareMismatch = true;
    row.offline = true;
    row.isChassis = true;
    row.inChassis = true;
    row.partnerId = 22;
    row.linked = true;
    const DeviceEntry entry = JOX::views::toDeviceEntry(row);
    // The values go by position: id 21, channel -1, name, type 15, slot 3, then the flags, and the
    // partner's id 22 last. Adding or moving a field of DeviceEntry shifts them, so this list has
    // to change with it.
    const DeviceEntry expected{21, -1, "_S", 15, 3, true, false, true, true, true, true, true, true, false, false,
                               true, 22};
    EXPECT_EQ(entry, expected);
}

TEST(ManageRefresh, TheSessionAndOptionsFollowTheApp)
{
    Fixture f;
    f.app.sessionName = "Live";
    f.app.modified = true;
    f.app.mode = "MIRROR";
    f.app.mirrorEnabled = true;
    f.app.autoAdd = true;
    f.app.autoConnect = false;
    f.app.autoShow = true;
    // Registered before attach, so the values checked below come from the first fill and no
    // separate refresh is needed.
    f.view->registerManageApp(&f.app);
    const ManageApp& root = f.attach();
    EXPECT_EQ(root.get_session_name().str(), "Live");
    EXPECT_TRUE(root.get_session_modified());
    EXPECT_EQ(root.get_session_mode_text().str(), "MIRROR");
    EXPECT_TRUE(root.get_mirror_available());
    EXPECT_TRUE(root.get_auto_add_units());
    EXPECT_FALSE(root.get_auto_connect());
    EXPECT_TRUE(root.get_plugin_auto_show());
}

TEST(ManageRefresh, DetachedStateIsAskedOnlyForASelectedUnit)
{
    Fixture f;
    f.app.devices = {unitRow(3, "A")};
    f.app.detached = {3};
    ManageApp& root = f.attach();
    // With -1 selected, the refresh run by registering must not ask the app. Once id 3 is
    // selected, one refresh asks exactly once, so the counter goes from 0 to 1.
    root.set_selected_device_id(-1);
    f.view->registerManageApp(&f.app);
    EXPECT_EQ(f.app.detachedAsked, 0);
    root.set_selected_device_id(3);
    f.view->refreshGUI(false);
    EXPECT_EQ(f.app.detachedAsked, 1);
    EXPECT_TRUE(root.get_device_detached());
}

TEST(ManageRefresh, AvailableUnitsAreReadOnlyWhileTheirPanelIsShown)
{
    Fixture f;
    JOX::ManageDeviceRow chassis = unitRow(30, "Rack");
    chassis.isChassis = true;
    f.app.available = {chassis};
    f.view->registerManageApp(&f.app);
    ManageApp& root = f.attach();
    root.set_show_available_devices(false);
    f.view->refreshGUI(false);
    // The counter has run since the app was registered, so 0 also covers the fill during attach:
    // the panel starts hidden there too.
    EXPECT_EQ(f.app.availableAsked, 0);
    root.set_show_available_devices(true);
    f.view->refreshGUI(false);
    EXPECT_EQ(f.app.availableAsked, 1);
    ASSERT_EQ(root.get_available_devices()->row_count(), 1u);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The text "ID: 30" is made from the row's id.
    EXPECT_EQ(*root.get_available_devices()->row_data(0),
              (JOX::views::AvailableDevice{30, "Rack", "ID: 30", true, false, 0}));
}

// The known fault: a new model per refresh rebuilt every row element 100
// times a second, and held clicks were lost on the replaced rows.
class KeptModelTest : public ::testing::Test {
protected:
    KeptModelTest()
    {
        f.app.devices = {unitRow(1, "A"), half(2, "B", 0), half(2, "B", 1)};
        f.view->registerManageApp(&f.app);
        root = &f.attach();
        // Subscribes after the attach has filled the model, so notices holds just what later
        // refreshes change.
        subscription = root->get_devices()->observe([this](const slint::ModelNotice& n) { notices.push_back(n); });
    }
    Fixture f;
    ManageApp* root = nullptr;
    std::vector<slint::ModelNotice> notices;
    // Declared last so that it is destroyed first: its callback writes into notices through this,
    // and the observed model belongs to the root inside the fixture.
    slint::Subscription subscription;
};

TEST_F(KeptModelTest, AHundredUnchangedRefreshesWriteNothing)
{
    for (int i = 0; i < 100; ++i)
        f.view->refreshGUI(false);
    // Notices would pile up over all hundred refreshes, so an empty list covers each of them. The
    // revision guards the other way to fail, a new model set on the root, which the subscription
    // to the old one would not report.
    EXPECT_THAT(notices, IsEmpty());
    EXPECT_EQ(root->modelRevision("devices"), 1u) << "the root was handed another model";
    EXPECT_EQ(f.view->lastRowsWritten(), 0u);
}

TEST_F(KeptModelTest, OneChangedFlagRewritesOneRow)
{
    // Row 2 is the right half of unit 2 and shares its id with row 1. The single notice must name
    // index 2, so the halves may not be mixed up.
    f.app.devices[2].connected = false;
    f.view->refreshGUI(false);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, slint::ModelNotice::Kind::RowChanged);
    EXPECT_EQ(notices[0].index, 2u);
    EXPECT_FALSE(root->get_devices()->row_data(2)->connected);
}

TEST_F(KeptModelTest, CountChangesInsertOrRemoveRows)
{
    f.app.devices.push_back(unitRow(9, "New"));
    f.view->refreshGUI(false);
    f.app.devices.erase(f.app.devices.begin() + 1, f.app.devices.end());
    f.view->refreshGUI(false);
    // Three rows become four, which gives one RowsAdded at index 3. Cutting the list down to one
    // row then takes three away, one notice for each, and 1 + 3 makes 4.
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0].kind, slint::ModelNotice::Kind::RowsAdded);
    EXPECT_EQ(notices[0].index, 3u);
    // Only the first row stays: it is unchanged, the three after it go.
    EXPECT_EQ(root->get_devices()->row_count(), 1u);
    EXPECT_EQ(root->get_devices()->row_data(0)->id, 1);
    EXPECT_EQ(root->modelRevision("devices"), 1u);
}

// --- the selected-device operations -------------------------------------

TEST(ManageSelection, SettingAnIdAsksDetachedAndSwitchesTheThemeByType)
{
    struct Case {
        const char* name;
        int id;
        bool darkBefore;
        bool darkAfter;
        int detachedAsks;
    };
    // Where a switch is expected, the theme starts on the opposite side so that the change can be
    // seen. Id 99 has no row and thus no type to go by, but the detached state is still asked; -1
    // asks nothing.
    const Case cases[] = {
        {"type 17 is dark", 17, false, true, 1},
        {"type 16 is light", 16, true, false, 1},
        {"an id not in the rows leaves the theme", 99, true, true, 1},
        {"no id: only the id changes", -1, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.app.devices = {unitRow(17, "Dark", 17), unitRow(16, "Light", 16)};
        ManageApp& root = f.attach();
        f.view->registerManageApp(&f.app);
        // Registering refreshes and may already have asked, so the counter restarts here and
        // counts setSelectedDeviceId alone.
        f.app.detachedAsked = 0;
        root.set_theme_dark_plugin(c.darkBefore);
        f.view->setSelectedDeviceId(c.id);
        EXPECT_EQ(root.get_selected_device_id(), c.id);
        EXPECT_EQ(root.get_theme_dark_plugin(), c.darkAfter);
        EXPECT_EQ(f.app.detachedAsked, c.detachedAsks);
    }
}

TEST(ManageSelection, ClearingEmptiesTheSelectionAndTheDarkLook)
{
    Fixture f;
    f.app.devices = {unitRow(17, "Dark", 17)};
    ManageApp& root = f.attach();
    f.view->registerManageApp(&f.app);
    f.view->setSelectedDeviceId(17);
    f.view->refreshGUI(false);
    // Makes sure a name was shown before the clearing, since otherwise the empty strings below
    // would prove nothing. No refresh follows the clearing, so clearDeviceSelection has to empty
    // the texts itself.
    ASSERT_EQ(root.get_selected_device_name().str(), "Dark");
    f.view->clearDeviceSelection();
    EXPECT_EQ(root.get_selected_device_id(), -1);
    EXPECT_EQ(root.get_selected_device_name().str(), "");
    EXPECT_EQ(root.get_selected_device_status().str(), "");
    EXPECT_FALSE(root.get_theme_dark_plugin());
}

TEST(ManageSelection, SaveConfirmationOpensTheQuestionForTheSession)
{
    Fixture f;
    ManageApp& root = f.attach();
    // No app is registered here: the question and the detached flag are written straight to the
    // root and need no refresh.
    f.view->showSaveConfirmation("Mix 2");
    EXPECT_EQ(root.get_save_confirm_session_name().str(), "Mix 2");
    EXPECT_TRUE(root.get_show_save_confirm());
    f.view->setDeviceDetached(true);
    EXPECT_TRUE(root.get_device_detached());
}

} // namespace
} // namespace vexo::test
