/*
 * Builds the starter window's root and the workspace setup component from their markup and gives
 * their callbacks typed C++ functions. It also holds markupDefinition, through which the
 * controller and MIDI-mapping components describe themselves too. Both classes follow one pattern:
 * a static table names the interface, the constructor passes it to the base, and create starts the
 * component. Handlers with one text or no argument go through two shared helpers, while those with
 * more arguments unpack them on their own.
 */
#include <views_vxm_view/starter_app.h>

#include <slint/bridge_client.h>

#include <string>

namespace JOX::views {

using slint::ApiDirection;
using slint::ApiKind;

namespace {

constexpr ApiDirection in = ApiDirection::In;
constexpr ApiDirection inOut = ApiDirection::InOut;

// A free function, so that StarterApp and WorkspaceSetup can share it without a common base of
// their own. The lambda takes over the function and reads the single text at position 0.
void setTextHandler(slint::ComponentBase& component, std::string_view name,
                    std::function<void(slint::SharedString)> f)
{
    component.setHandler(name, [f = std::move(f)](std::span<const slint::Value> a) {
        f(slint::argumentAs<slint::SharedString>(a, 0));
    });
}

void setPlainHandler(slint::ComponentBase& component, std::string_view name, std::function<void()> f)
{
    component.setHandler(name, [f = std::move(f)](std::span<const slint::Value>) { f(); });
}

} // namespace

// The file is given relative to the vxm_view folder, so "starter/starter_app.slint" becomes
// "vxm_view/starter/starter_app.slint", and the share folder is the one search folder passed
// along. Callers pass tables that live until the program ends, so the definition may refer to them
// without copying.
slint::ComponentDefinition markupDefinition(const char* file, const char* root, slint::ApiTable api)
{
    return {std::string("vxm_view/") + file, root, {slint::findShareFolder().string()}, api};
}

// The InOut entries are the ones the window may change as well: the current view and the fields of
// the workspace form. The host only writes the others. Names and argument types must match the
// strings and positions used by the handler and invoke functions.
const std::vector<slint::ApiEntry>& StarterApp::apiTable()
{
    static const std::vector<slint::ApiEntry> table{
        apiProperty("active-view", "string", inOut),
        apiProperty("connection-type", "string", in),
        apiProperty("version", "string", in),
        apiProperty("host-mode", "bool", in),
        apiProperty("show-mirror", "bool", in),
        apiProperty("update-alert-visible", "bool", in),
        apiProperty("new-version", "string", in),
        apiProperty("firmware-alert-visible", "bool", in),
        apiProperty("firmware-alert-text", "string", in),
        apiProperty("recent-sessions", "[SessionEntry]", in),
        apiProperty("recent-session-count", "int", in),
        apiProperty("workspace-name", "string", inOut),
        apiProperty("workspace-option-a", "bool", inOut),
        apiProperty("workspace-option-b", "bool", inOut),
        apiProperty("workspace-option-c", "bool", inOut),
        // Our addition: where the getting-started cards lead.
        apiProperty("getting-started-links", "[string]", in),
        apiCallback("card-clicked", {"string"}),
        apiCallback("nav-clicked", {"string"}),
        apiCallback("create-workspace", {"string", "bool", "bool", "bool"}),
        apiCallback("open-recent-session", {"string"}),
        apiCallback("delete-recent-session", {"string"}),
        apiCallback("open-workspace"),
        apiCallback("start-mirror-session"),
        apiCallback("close-requested"),
        apiCallback("alert-action", {"string", "string"}),
        apiCallback("open-link", {"string"}),
    };
    return table;
}

namespace {

// The constructor and prestart both take their definition from here, so they cannot drift apart in
// file, root name or table.
slint::ComponentDefinition starterDefinition()
{
    return markupDefinition("starter/starter_app.slint", "StarterApp", StarterApp::apiTable());
}

} // namespace

StarterApp::StarterApp() : slint::ComponentBase(starterDefinition()) {}

// The base call is qualified because this function hides the base's function of the same name. The
// base's result is returned unchanged.
int StarterApp::prestart()
{
    return slint::ComponentBase::prestart(starterDefinition());
}

// The component is fully constructed and owned before start runs. An exception from either step
// passes to the caller, which then gets no handle.
slint::ComponentHandle<StarterApp> StarterApp::create()
{
    auto component = std::make_shared<StarterApp>();
    component->start();
    return slint::ComponentHandle<StarterApp>(std::move(component));
}

// Position 0 is the name and 1 to 3 are the flags, in the order invoke_create_workspace packs
// them: default mode, auto add, auto connect. The flags share a type, so a changed order would
// still compile.
void StarterApp::on_create_workspace(std::function<void(Text, bool, bool, bool)> f)
{
    setHandler("create-workspace", [f = std::move(f)](std::span<const slint::Value> a) {
        f(slint::argumentAs<Text>(a, 0), slint::argumentAs<bool>(a, 1), slint::argumentAs<bool>(a, 2),
          slint::argumentAs<bool>(a, 3));
    });
}

// For a name with flags true, false, true, the list holds four values: the name, true, false and
// true.
void StarterApp::invoke_create_workspace(const Text& name, bool defaultMode, bool autoAdd, bool autoConnect)
{
    const slint::Value args[] = {slint::toValue(name), defaultMode, autoAdd, autoConnect};
    invoke("create-workspace", args);
}

// Both arguments are texts, so only their position tells them apart; the order has to stay that of
// the alert-action callback.
void StarterApp::on_alert_action(std::function<void(Text, Text)> f)
{
    setHandler("alert-action", [f = std::move(f)](std::span<const slint::Value> a) {
        f(slint::argumentAs<Text>(a, 0), slint::argumentAs<Text>(a, 1));
    });
}

void StarterApp::onText(std::string_view name, std::function<void(Text)> f)
{
    setTextHandler(*this, name, std::move(f));
}

void StarterApp::onNone(std::string_view name, std::function<void()> f)
{
    setPlainHandler(*this, name, std::move(f));
}

// The number of texts becomes the number of arguments, so the caller must pass as many as the
// table declares: one for card-clicked, two for alert-action. An empty list invokes the callback
// without arguments.
void StarterApp::invokeTexts(std::string_view name, std::initializer_list<Text> texts)
{
    std::vector<slint::Value> args;
    for (const Text& text : texts)
        args.push_back(slint::toValue(text));
    invoke(name, args);
}

// This component has its own table, separate from StarterApp's. Some properties have the same name
// in both, but the session callbacks do not: open-session here, open-recent-session there.
const std::vector<slint::ApiEntry>& WorkspaceSetup::apiTable()
{
    static const std::vector<slint::ApiEntry> table{
        apiProperty("back-label", "string", in),
        apiProperty("show-mirror", "bool", in),
        apiProperty("recent-sessions", "[SessionEntry]", in),
        apiProperty("recent-session-count", "int", in),
        apiCallback("back-clicked"),
        apiCallback("create-requested"),
        apiCallback("open-session", {"string"}),
        apiCallback("open-other-clicked"),
        apiCallback("delete-session", {"string"}),
        apiCallback("start-mirror-requested"),
    };
    return table;
}

WorkspaceSetup::WorkspaceSetup() : slint::ComponentBase(markupDefinition("starter/workspace_setup.slint", "WorkspaceSetup", apiTable())) {}

// Takes the same steps as StarterApp::create, so this component can also be started on its own,
// without the starter root.
slint::ComponentHandle<WorkspaceSetup> WorkspaceSetup::create()
{
    auto component = std::make_shared<WorkspaceSetup>();
    component->start();
    return slint::ComponentHandle<WorkspaceSetup>(std::move(component));
}

// Fits open-session and delete-session, the callbacks in this table that carry a text.
void WorkspaceSetup::onText(std::string_view name, std::function<void(Text)> f)
{
    setTextHandler(*this, name, std::move(f));
}

// Fits the callbacks declared without arguments, such as back-clicked.
void WorkspaceSetup::onNone(std::string_view name, std::function<void()> f)
{
    setPlainHandler(*this, name, std::move(f));
}

} // namespace JOX::views
