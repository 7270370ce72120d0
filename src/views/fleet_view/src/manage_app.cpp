/*
 * Declares to the toolkit bridge what the two markup roots offer, and creates them. Each root has
 * a table of entries giving name, kind, types and direction, and hands it to its FleetRoot base
 * together with the markup file and root name. The tables are built on first use and then kept for
 * the whole run. create() constructs the component, starts it and wraps it in a handle, and
 * requireCallback checks a callback name against the main window's table.
 */
#include <views_fleet_view/manage_app.h>

#include <slint/bridge_client.h>

#include <stdexcept>
#include <string>

namespace JOX::views {

namespace {

using slint::ApiDirection;
using slint::ApiEntry;
using slint::ApiKind;

// Directions are seen from the component, as in the markup: in is set from outside, out is set by
// the markup and read outside, and in-out may be written by both.
constexpr ApiDirection in = ApiDirection::In;
constexpr ApiDirection out = ApiDirection::Out;
constexpr ApiDirection inOut = ApiDirection::InOut;

// An empty global means the property belongs to the root itself. Pass literals for the texts: they
// come in as views, and the tables outlive any temporary string.
ApiEntry apiProp(std::string_view name, std::string_view type, ApiDirection direction,
                  std::string_view global = {})
{
    return {name, ApiKind::Property, type, direction, {}, global};
}

// A callback has no type or direction of its own, so only the argument types are given; leaving
// them out declares a callback without arguments.
ApiEntry apiCall(std::string_view name, std::vector<std::string_view> arguments = {})
{
    return {name, ApiKind::Callback, "", ApiDirection::NoDirection, std::move(arguments), {}};
}

// The roots lie below the share folder's "fleet_view/"; the share folder is
// the include folder, so the markup reaches vxm_view's common files and the
// fonts from there.
slint::ComponentDefinition fleetDefinition(const char* file, const char* root, slint::ApiTable api)
{
    return {std::string("fleet_view/") + file, root, {slint::findShareFolder().string()}, api};
}

// The properties the view writes and reads.
std::vector<ApiEntry> rootProperties()
{
    // Names are spelled as in the markup, with dashes, while the accessors use underscores:
    // "selected-device-id" goes with set_selected_device_id. A type in square brackets is an array
    // of that record, which the list models fill. Properties that the window's own controls may
    // change, such as the switches and popups, are in-out.
    return {
        apiProp("devices", "[DeviceEntry]", in),
        apiProp("available-devices", "[AvailableDevice]", in),
        apiProp("link-candidates", "[LinkCandidate]", in),
        apiProp("selected-device-id", "int", inOut),
        apiProp("selected-channel", "int", inOut),
        apiProp("selected-device-name", "string", inOut),
        apiProp("selected-device-status", "string", inOut),
        apiProp("selected-name-underscored", "bool", inOut),
        apiProp("selected-flag-a", "bool", inOut),
        apiProp("selected-flag-b", "bool", inOut),
        apiProp("selected-flag-c", "bool", inOut),
        apiProp("selected-flag-d", "bool", inOut),
        apiProp("device-detached", "bool", in),
        apiProp("session-name", "string", in),
        apiProp("session-mode-text", "string", in),
        apiProp("session-modified", "bool", in),
        apiProp("mirror-available", "bool", in),
        apiProp("auto-connect", "bool", inOut),
        apiProp("auto-add-units", "bool", inOut),
        apiProp("plugin-auto-show", "bool", inOut),
        apiProp("show-available-devices", "bool", inOut),
        apiProp("show-link-popup", "bool", inOut),
        apiProp("show-save-confirm", "bool", inOut),
        apiProp("save-confirm-session-name", "string", in),
        apiProp("show-close-confirm", "bool", inOut),
        apiProp("create-form-flag-d", "bool", inOut),
        apiProp("new-workspace-name", "string", inOut),
        apiProp("create-form-flag-a", "bool", inOut),
        apiProp("create-form-flag-b", "bool", inOut),
        apiProp("create-form-flag-c", "bool", inOut),
    };
}

// The 31 callbacks the view handles.
std::vector<ApiEntry> rootCallbacks()
{
    // The types stand in the order of the callback's arguments, so "confirm-add-device" passes an
    // int and then two bools. A callback left out of this list is refused by requireCallback.
    return {
        apiCall("device-selected", {"int", "int"}),
        apiCall("device-connection-toggled", {"int", "bool"}),
        apiCall("device-delete-clicked", {"int"}),
        apiCall("add-device-clicked"),
        apiCall("auto-connect-toggled", {"bool"}),
        apiCall("auto-add-toggled", {"bool"}),
        apiCall("auto-show-toggled", {"bool"}),
        apiCall("add-unit-selected", {"int"}),
        apiCall("confirm-add-device", {"int", "bool", "bool"}),
        apiCall("cancel-add-device"),
        apiCall("available-panel-dismissed"),
        apiCall("link-clicked", {"int"}),
        apiCall("link-target-selected", {"int", "int"}),
        apiCall("link-popup-dismissed"),
        apiCall("unlink-clicked", {"int"}),
        apiCall("detach-clicked"),
        apiCall("bring-to-front-clicked"),
        apiCall("device-midi-clicked"),
        apiCall("close-clicked"),
        apiCall("save-clicked"),
        apiCall("save-as-clicked"),
        apiCall("load-clicked"),
        apiCall("new-clicked"),
        apiCall("midi-global-config-clicked"),
        apiCall("new-session-create", {"string", "bool", "bool", "bool"}),
        apiCall("start-mirror-session"),
        apiCall("create-page-closed"),
        apiCall("save-and-close"),
        apiCall("close-without-saving"),
        apiCall("cancel-close"),
        apiCall("close-workspace-confirmed"),
    };
}

// The colour theme the root exports: the switch and the colours that follow it.
std::vector<ApiEntry> themeMembers()
{
    // These entries belong to the global ManageTheme instead of the root. Only the switch can be
    // written from here; the colours are out properties, so the view changes them by setting
    // dark-plugin.
    return {
        apiProp("dark-plugin", "bool", inOut, "ManageTheme"),
        apiProp("background", "color", out, "ManageTheme"),
        apiProp("button-translucent", "color", out, "ManageTheme"),
        apiProp("button", "color", out, "ManageTheme"),
        apiProp("shade-translucent", "color", out, "ManageTheme"),
        apiProp("button-hover-translucent", "color", out, "ManageTheme"),
        apiProp("button-hover", "color", out, "ManageTheme"),
        apiProp("list-background-translucent", "color", out, "ManageTheme"),
        apiProp("card", "color", out, "ManageTheme"),
        apiProp("divider", "color", out, "ManageTheme"),
        apiProp("bar", "color", out, "ManageTheme"),
        apiProp("surface", "color", out, "ManageTheme"),
        apiProp("list-background", "color", out, "ManageTheme"),
        apiProp("item-hover", "color", out, "ManageTheme"),
        apiProp("field", "color", out, "ManageTheme"),
    };
}

} // namespace

const std::vector<slint::ApiEntry>& ManageApp::apiTable()
{
    // The lambda runs once, on the first call, and the static keeps the result, so the returned
    // reference stays valid for later callers.
    static const std::vector<slint::ApiEntry> table = [] {
        std::vector<ApiEntry> all = rootProperties();
        // The parts are appended after the root properties, callbacks first and theme members
        // last.
        for (auto part : {rootCallbacks(), themeMembers()})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }();
    return table;
}

// Throws for an unknown name and also for a known name of another kind: "devices" is in the table,
// but as a property, so it is refused too.
void ManageApp::requireCallback(std::string_view name)
{
    const slint::ApiEntry* entry = slint::findApiEntry(apiTable(), name);
    if (entry == nullptr || entry->kind != ApiKind::Callback)
        throw std::invalid_argument("ManageApp declares no callback " + std::string(name));
}

ManageApp::ManageApp() : FleetRoot(fleetDefinition("manage_app.slint", "ManageApp", apiTable())) {}

slint::ComponentHandle<ManageApp> ManageApp::create()
{
    // The object is owned by the shared pointer before start() runs, so if starting throws, the
    // component is released and no handle gets out.
    auto component = std::make_shared<ManageApp>();
    component->start();
    return slint::ComponentHandle<ManageApp>(std::move(component));
}

const std::vector<slint::ApiEntry>& DetachedPluginApp::apiTable()
{
    // Here dark-plugin is a property of the root itself, not of a theme global, so each header is
    // switched on its own and independently of the manage window.
    static const std::vector<slint::ApiEntry> table{
        apiProp("dark-plugin", "bool", in),
        apiProp("title", "string", in),
        apiProp("status-text", "string", in),
    };
    return table;
}

DetachedPluginApp::DetachedPluginApp()
    : FleetRoot(fleetDefinition("detached_plugin_app.slint", "DetachedPluginApp", apiTable()))
{
}

slint::ComponentHandle<DetachedPluginApp> DetachedPluginApp::create()
{
    // makeHeader records the parent window with the port before it calls this and fetches the
    // adapter right after, so creation must stay between those two steps.
    auto component = std::make_shared<DetachedPluginApp>();
    component->start();
    return slint::ComponentHandle<DetachedPluginApp>(std::move(component));
}

} // namespace JOX::views
