// The manage window's 31 root callbacks as the view wires them: what each
// asks of the application (the plug-in editor's hide and show among it, in
// order), what it writes into the root, and what is left undone without an
// application.
#include "scripted_app.h"

#include "../views_vxm_view/captured_stderr.h"
#include "../views_vxm_view/recording_port.h"

#include <views_fleet_view/manage_view.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

using JOX::views::ManageApp;
using Text = slint::SharedString;

// A fixed address that is not null, enough to pass as a parent window. It points at no object, so
// nothing may read through it.
void* const handlerPanel = reinterpret_cast<void*>(0x40);

// One row of the table below, run as its own test. Rows are filled by position, so a new field
// belongs at the end with a default; the last two fields have one, which lets most rows leave them
// out.
struct HandlerCase {
    const char* name;
    bool withApp;
    std::function<void(ManageApp&)> raise;
    // Compared as a whole, so a missing, extra or reordered call fails the row. An empty list
    // means that the application must not be asked for anything.
    std::vector<std::string> calls;
    /// The root's state after the handler; empty: nothing to check beyond the calls.
    std::function<void(const ManageApp&)> check;
    /// Set before the handler: the selected unit (5 unless changed) and
    /// whether the session has unsaved changes.
    int selected = 5;
    bool modified = false;
};

// Flags appear in the expected calls as 1 and 0: confirm-add-device with 40, true, false becomes
// "addDevice 40 1 0", and new-session-create with true, false, true ends in 101. A channel of -1
// for a whole unit is expected as 249, while channel 1 arrives unchanged. Order matters: adding a
// device comes before the plug-in editor is shown again, whereas linking shows it first, then
// links 5 and 6 and selects unit 5 as a whole.
const HandlerCase handlerCases[] = {
    {"DeviceSelectedWholeUnit", true, [](ManageApp& r) { r.invoke_callback("device-selected", 5, -1); },
     {"selectDevice 5 249"}, [](const ManageApp& r) { EXPECT_TRUE(r.get_theme_dark_plugin()); }},
    {"DeviceSelectedHalf", true, [](ManageApp& r) { r.invoke_callback("device-selected", 5, 1); },
     {"selectDevice 5 1"}, {}},
    {"DeviceSelectedNoId", true, [](ManageApp& r) { r.invoke_callback("device-selected", -1, 0); }, {},
     [](const ManageApp& r) { EXPECT_FALSE(r.get_theme_dark_plugin()); }},
    {"ConnectionOn", true, [](ManageApp& r) { r.invoke_callback("device-connection-toggled", 6, true); },
     {"deviceAction 6 connect"}, {}},
    {"ConnectionOff", true, [](ManageApp& r) { r.invoke_callback("device-connection-toggled", 6, false); },
     {"deviceAction 6 disconnect"}, {}},
    {"DeleteTheSelectedUnit", true, [](ManageApp& r) { r.invoke_callback("device-delete-clicked", 5); },
     {"deviceAction 5 delete"},
     [](const ManageApp& r) {
         // The fixture starts with unit 5 selected and its name filled in, so the empty name is a
         // change made by the handler and not the initial state.
         EXPECT_EQ(r.get_selected_device_id(), -1);
         EXPECT_EQ(r.get_selected_device_name().str(), "");
         EXPECT_EQ(r.get_selected_device_status().str(), "");
     }},
    {"DeleteAnotherUnit", true, [](ManageApp& r) { r.invoke_callback("device-delete-clicked", 6); },
     {"deviceAction 6 delete"},
     [](const ManageApp& r) {
         // Unit 6 was deleted while 5 was selected, so the selection and its name have to survive.
         EXPECT_EQ(r.get_selected_device_id(), 5);
         EXPECT_EQ(r.get_selected_device_name().str(), "Dark");
     }},
    {"AddDevice", true, [](ManageApp& r) { r.invoke_callback("add-device-clicked"); }, {"showPluginHost 0"},
     [](const ManageApp& r) {
         EXPECT_TRUE(r.get_show_available_devices());
         // The count is asserted before row 0 is read. A failed assertion leaves only this lambda,
         // which is enough because it is the last step of the test.
         ASSERT_EQ(r.get_available_devices()->row_count(), 1u);
         EXPECT_EQ(r.get_available_devices()->row_data(0)->id_text.str(), "ID: 40");
     }},
    {"AddDeviceWithoutApp", false, [](ManageApp& r) { r.invoke_callback("add-device-clicked"); }, {},
     [](const ManageApp& r) { EXPECT_FALSE(r.get_show_available_devices()); }},
    {"AddUnitSelected", true, [](ManageApp& r) { r.invoke_callback("add-unit-selected", 40); }, {}, {}},
    {"ConfirmAddDevice", true, [](ManageApp& r) { r.invoke_callback("confirm-add-device", 40, true, false); },
     {"addDevice 40 1 0", "showPluginHost 1"}, {}},
    {"CancelAddDevice", true, [](ManageApp& r) { r.invoke_callback("cancel-add-device"); }, {"showPluginHost 1"},
     {}},
    {"AvailablePanelDismissed", true, [](ManageApp& r) { r.invoke_callback("available-panel-dismissed"); },
     {"showPluginHost 1"}, {}},
    {"LinkWithCandidates", true, [](ManageApp& r) { r.invoke_callback("link-clicked", 5); },
     {"getLinkCandidates 5", "showPluginHost 0"},
     [](const ManageApp& r) {
         // Unit 5 has one candidate in the fixture, unit 6, so the popup opens. The next row asks
         // for unit 6, which has none: the popup stays closed and the plug-in editor is not
         // hidden.
         EXPECT_TRUE(r.get_show_link_popup());
         ASSERT_EQ(r.get_link_candidates()->row_count(), 1u);
         EXPECT_EQ(*r.get_link_candidates()->row_data(0), (JOX::views::LinkCandidate{6, "Light"}));
     }},
    {"LinkWithoutCandidates", true, [](ManageApp& r) { r.invoke_callback("link-clicked", 6); },
     {"getLinkCandidates 6"}, [](const ManageApp& r) { EXPECT_FALSE(r.get_show_link_popup()); }},
    {"LinkTargetSelected", true, [](ManageApp& r) { r.invoke_callback("link-target-selected", 5, 6); },
     {"showPluginHost 1", "linkStereoPair 5 6", "selectWholeDevice 5"}, {}},
    {"LinkPopupDismissed", true, [](ManageApp& r) { r.invoke_callback("link-popup-dismissed"); },
     {"showPluginHost 1"}, {}},
    {"Unlink", true, [](ManageApp& r) { r.invoke_callback("unlink-clicked", 6); },
     {"unlinkStereoPair 6", "selectWholeDevice 6"}, {}},
    {"AutoConnect", true, [](ManageApp& r) { r.invoke_callback("auto-connect-toggled", false); },
     {"setAutoConnect 0"}, {}},
    {"AutoAdd", true, [](ManageApp& r) { r.invoke_callback("auto-add-toggled", true); }, {"setAutoAdd 1"}, {}},
    {"AutoShow", true, [](ManageApp& r) { r.invoke_callback("auto-show-toggled", true); }, {"setAutoShow 1"}, {}},
    {"NewSessionCreate", true,
     [](ManageApp& r) { r.invoke_callback("new-session-create", Text("Gig"), true, false, true); },
     {"onNewSession Gig 101", "showPluginHost 1"}, {}},
    {"StartMirrorSession", true, [](ManageApp& r) { r.invoke_callback("start-mirror-session"); },
     {"onStartMirror", "showPluginHost 1"}, {}},
    {"CreatePageClosed", true, [](ManageApp& r) { r.invoke_callback("create-page-closed"); }, {"showPluginHost 1"},
     {}},
    {"NewOpensTheCreatePage", true, [](ManageApp& r) { r.invoke_callback("new-clicked"); }, {"showPluginHost 0"},
     [](const ManageApp& r) {
         // Opening the page presets the form: a default name and all four flags set.
         EXPECT_EQ(r.get_new_workspace_name().str(), "Untitled");
         EXPECT_TRUE(r.get_create_form_flag_a() && r.get_create_form_flag_b() && r.get_create_form_flag_c());
         EXPECT_TRUE(r.get_create_form_flag_d());
     }},
    {"NewWithoutAppStillOpensTheCreatePage", false, [](ManageApp& r) { r.invoke_callback("new-clicked"); }, {},
     [](const ManageApp& r) {
         // The form is filled without an application too; the only thing left out is the request
         // to hide the plug-in editor.
         EXPECT_EQ(r.get_new_workspace_name().str(), "Untitled");
         EXPECT_TRUE(r.get_create_form_flag_d());
     }},
    {"LoadWithUnsavedChangesAsksToSave", true, [](ManageApp& r) { r.invoke_callback("load-clicked"); },
     {"showPluginHost 0"},
     [](const ManageApp& r) {
         // This row ends with 5 and true, the selected unit and the unsaved changes, so load asks
         // to save. The row after it keeps the default false and gets the close question instead;
         // the two prompts exclude each other.
         EXPECT_TRUE(r.get_show_save_confirm());
         EXPECT_EQ(r.get_save_confirm_session_name().str(), "Studio A");
         EXPECT_FALSE(r.get_show_close_confirm());
     },
     5, true},
    {"LoadWithoutChangesAsksToClose", true, [](ManageApp& r) { r.invoke_callback("load-clicked"); },
     {"showPluginHost 0"},
     [](const ManageApp& r) {
         EXPECT_TRUE(r.get_show_close_confirm());
         EXPECT_FALSE(r.get_show_save_confirm());
     }},
    {"LoadWithoutAppOpensNothing", false, [](ManageApp& r) { r.invoke_callback("load-clicked"); }, {},
     [](const ManageApp& r) { EXPECT_FALSE(r.get_show_close_confirm() || r.get_show_save_confirm()); }},
    {"Save", true, [](ManageApp& r) { r.invoke_callback("save-clicked"); }, {"saveSession"}, {}},
    {"SaveAs", true, [](ManageApp& r) { r.invoke_callback("save-as-clicked"); }, {"saveSessionAs"}, {}},
    {"MidiGlobalConfig", true, [](ManageApp& r) { r.invoke_callback("midi-global-config-clicked"); },
     {"openMidiMapping"}, {}},
    {"DeviceMidi", true, [](ManageApp& r) { r.invoke_callback("device-midi-clicked"); }, {"openMidiMappingFor 5"},
     {}},
    {"DeviceMidiWithoutSelection", true, [](ManageApp& r) { r.invoke_callback("device-midi-clicked"); }, {}, {},
     -1},
    {"Detach", true, [](ManageApp& r) { r.invoke_callback("detach-clicked"); }, {"DetachWindow 5"},
     [](const ManageApp& r) { EXPECT_TRUE(r.get_device_detached()); }},
    {"DetachWithoutSelection", true, [](ManageApp& r) { r.invoke_callback("detach-clicked"); }, {},
     [](const ManageApp& r) { EXPECT_FALSE(r.get_device_detached()); }, -1},
    {"BringToFront", true, [](ManageApp& r) { r.invoke_callback("bring-to-front-clicked"); },
     {"focusDetachedWindow 5"}, {}},
    {"BringToFrontWithoutSelection", true, [](ManageApp& r) { r.invoke_callback("bring-to-front-clicked"); }, {},
     {}, -1},
    {"CloseAsksTheProgramToGoBack", true, [](ManageApp& r) { r.invoke_callback("close-clicked"); },
     {"requestRefresh"}, {}},
    {"SaveAndClose", true, [](ManageApp& r) { r.invoke_callback("save-and-close"); }, {"onSaveConfirmed"}, {}},
    {"CloseWithoutSaving", true, [](ManageApp& r) { r.invoke_callback("close-without-saving"); },
     {"onSaveDeclined"}, {}},
    {"CancelClose", true, [](ManageApp& r) { r.invoke_callback("cancel-close"); }, {"onSaveCancelled"}, {}},
    {"CloseWorkspaceConfirmed", true, [](ManageApp& r) { r.invoke_callback("close-workspace-confirmed"); },
     {"showPluginHost 1", "onSaveDeclined"}, {}},
};

// Supplies the units that the table refers to by number. The members are destroyed in reverse
// order, so the view goes first, while the port and the application it was given still exist.
class ManageHandlerTest : public ::testing::TestWithParam<HandlerCase> {
protected:
    ManageHandlerTest()
    {
        app.devices = {unitRow(5, "Dark", 17), unitRow(6, "Light", 4)};
        app.available = {unitRow(40, "New")};
        // Only unit 5 gets a candidate; the row for a link without candidates relies on unit 6
        // having no entry.
        app.candidates[5] = {unitRow(6, "Light", 4)};
    }
    RecordingPort port;
    ScriptedManageApp app;
    ManageView view;
};

// Runs one row: set up the root, attach the application if the row wants one, raise the callback,
// then compare the calls and the root's state.
TEST_P(ManageHandlerTest, CallsTheAppAndWritesTheRoot)
{
    const HandlerCase& c = GetParam();
    app.modified = c.modified;
    // Has to come first, since the root is used right after it, and a failure here ends the test
    // before the pointer is dereferenced.
    ASSERT_TRUE(view.initializeWindow(handlerPanel, 800, 600, 1));
    ManageApp& root = *view.root();
    // Set before the application is registered, because the refresh done there looks up the name
    // of the unit selected at that moment. Set afterwards, the name would not match the selection
    // that the delete rows check.
    root.set_selected_device_id(c.selected);
    root.set_selected_channel(-1);
    if (c.withApp)
        view.registerManageApp(&app); // its refresh fills the selected unit's name
    // Registration can call the application as well, so the record is emptied to leave only what
    // the handler asks for.
    app.calls.clear();
    c.raise(root);
    EXPECT_EQ(app.calls, c.calls);
    // Rows without a check hold an empty function, and calling one would throw.
    if (c.check)
        c.check(root);
}

// The row's name becomes part of the test name, so it must be unique in the table and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Callbacks, ManageHandlerTest, ::testing::ValuesIn(handlerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares the root's own table of callbacks with the handlers that the view installed during
// initialisation. No application is registered, so the wiring must not depend on one.
TEST(ManageHandlers, EveryRootCallbackHasAHandler)
{
    RecordingPort port;
    ManageView view;
    ASSERT_TRUE(view.initializeWindow(handlerPanel, 800, 600, 1));
    std::vector<std::string> missing;
    int callbacks = 0;
    for (const slint::ApiEntry& entry : ManageApp::apiTable()) {
        if (entry.kind != slint::ApiKind::Callback)
            continue;
        ++callbacks;
        // Missing names are collected instead of failing at the first, so one run reports them
        // all.
        if (!view.root()->store().hasCallback(entry.name))
            missing.emplace_back(entry.name);
    }
    // The fixed count guards the loop itself: with an empty table nothing would be missing and the
    // test would pass. A callback added to or removed from the root needs this number changed.
    EXPECT_EQ(callbacks, 31);
    EXPECT_THAT(missing, ::testing::IsEmpty());
}

// Compares the captured text exactly, including the line break, so extra output from a handler
// also fails. The logged name has underscores where the callback has hyphens: device-selected is
// written as device_selected.
TEST(ManageHandlers, WindowEventsAreLoggedByTheirNames)
{
    RecordingPort port;
    ScriptedManageApp app;
    ManageView view;
    ASSERT_TRUE(view.initializeWindow(handlerPanel, 800, 600, 1));
    view.registerManageApp(&app);
    ManageApp& root = *view.root();
    // The id -1 selects nothing and makes no call to the application, yet the event is still
    // logged.
    EXPECT_EQ(stderrOf([&] { root.invoke_callback("device-selected", -1, 0); }), "[ManageView] device_selected\n");
    EXPECT_EQ(stderrOf([&] { root.invoke_callback("link-popup-dismissed"); }),
              "[ManageView] link_popup_dismissed\n");
    EXPECT_EQ(stderrOf([&] { root.invoke_callback("close-clicked"); }), "") << "unquoted callbacks log nothing";
}

} // namespace
} // namespace vexo::test
