/*
 * Wraps two markup roots as typed C++ classes built on the same component base. In both, scalars
 * are written and read as named properties, while list models are also kept as shared pointers so
 * that the getters can return the very object that was set. User actions arrive through handlers
 * installed by name, most of them carrying a text such as an id, a link or a session path.
 * StarterApp can also raise each of its callbacks from C++, using the same name and argument order
 * as the handler. The two classes share the session row type but no state.
 */
#pragma once
// Stand-in classes of the starter markup's exported roots
// (ui/starter/starter_app.slint and ui/starter/workspace_setup.slint): StarterApp, the starter window, and
// WorkspaceSetup, its workspace-setup page as a window of its own, which no
// view creates. Exactly their members, named as the toolkit's generated
// API names them, and the API tables the contract test holds against the
// markup.

#include <views_vxm_view/export.h>
#include <views_vxm_view/markup.h>
#include <views_vxm_view/session_entry.h>

#include <slint/component.h>
#include <slint/model.h>
#include <slint/shared_string.h>
#include <slint/value_json.h>

#include <functional>
#include <memory>
#include <vector>

namespace JOX::views {


// The static create() has the form LibraryView expects of a Root: no argument, a component handle
// as result.
class VXM_VIEW_EXPORT StarterApp : public slint::ComponentBase {
public:
    using Text = slint::SharedString;
    using Sessions = std::shared_ptr<slint::Model<SessionEntry>>;
    using Links = std::shared_ptr<slint::Model<Text>>;

    // Returned by reference, so the table has to outlive the call.
    static const std::vector<slint::ApiEntry>& apiTable();
    static slint::ComponentHandle<StarterApp> create();
    /// Starts the interpreter process of this root ahead of its first
    /// window (see slint::ComponentBase::prestart); its id, 0 when none
    /// started.
    static int prestart();
    StarterApp();

    // The view is chosen by a text, not by an enum, so a misspelt name compiles and has to be
    // caught elsewhere.
    void set_active_view(const Text& v) { setProperty("active-view", slint::toValue(v)); }
    Text get_active_view() const { return text("active-view"); }
    void set_connection_type(const Text& v) { setProperty("connection-type", slint::toValue(v)); }
    Text get_connection_type() const { return text("connection-type"); }
    void set_version(const Text& v) { setProperty("version", slint::toValue(v)); }
    Text get_version() const { return text("version"); }
    void set_host_mode(bool v) { setProperty("host-mode", v); }
    bool get_host_mode() const { return flag("host-mode"); }
    void set_show_mirror(bool v) { setProperty("show-mirror", v); }
    bool get_show_mirror() const { return flag("show-mirror"); }
    // The alert's visibility and its version text are separate properties. Showing the alert does
    // not fill in the text, so a caller that wants both sets both.
    void set_update_alert_visible(bool v) { setProperty("update-alert-visible", v); }
    bool get_update_alert_visible() const { return flag("update-alert-visible"); }
    void set_new_version(const Text& v) { setProperty("new-version", slint::toValue(v)); }
    Text get_new_version() const { return text("new-version"); }
    // Works like the update alert: this flag and firmware-alert-text are set independently of each
    // other.
    void set_firmware_alert_visible(bool v) { setProperty("firmware-alert-visible", v); }
    bool get_firmware_alert_visible() const { return flag("firmware-alert-visible"); }
    void set_firmware_alert_text(const Text& v) { setProperty("firmware-alert-text", slint::toValue(v)); }
    Text get_firmware_alert_text() const { return text("firmware-alert-text"); }
    // Stores the pointer before moving it on, as v may be empty after the move.
    void set_recent_sessions(Sessions v)
    {
        sessions_ = v;
        setModel("recent-sessions", std::move(v));
    }
    Sessions get_recent_sessions() const { return sessions_; }
    // Has to be set next to the model: with four sessions handed over, the caller also passes 4
    // here, because set_recent_sessions writes only the model.
    void set_recent_session_count(int v) { setProperty("recent-session-count", v); }
    int get_recent_session_count() const { return slint::valueAs<int>(property("recent-session-count")); }
    void set_workspace_name(const Text& v) { setProperty("workspace-name", slint::toValue(v)); }
    Text get_workspace_name() const { return text("workspace-name"); }
    // The three options are independent flags. Setting one leaves the others as they were, so they
    // do not behave as a choice of one.
    void set_workspace_option_a(bool v) { setProperty("workspace-option-a", v); }
    bool get_workspace_option_a() const { return flag("workspace-option-a"); }
    void set_workspace_option_b(bool v) { setProperty("workspace-option-b", v); }
    bool get_workspace_option_b() const { return flag("workspace-option-b"); }
    void set_workspace_option_c(bool v) { setProperty("workspace-option-c", v); }
    bool get_workspace_option_c() const { return flag("workspace-option-c"); }
    /// Our addition to the window: the getting-started cards' links, in
    /// card order (FAQ first, then the five videos).
    void set_getting_started_links(Links v)
    {
        links_ = v;
        setModel("getting-started-links", std::move(v));
    }
    // Returns the model last set, not a copy, so a change made through it reaches the same object
    // the component was given.
    Links get_getting_started_links() const { return links_; }

    // The handler and its invoke_ partner are tied together only by the name string, so a renamed
    // callback has to be changed in both places and in the API table.
    void on_card_clicked(std::function<void(Text)> f) { onText("card-clicked", std::move(f)); }
    void invoke_card_clicked(const Text& id) { invokeTexts("card-clicked", {id}); }
    void on_nav_clicked(std::function<void(Text)> f) { onText("nav-clicked", std::move(f)); }
    void invoke_nav_clicked(const Text& id) { invokeTexts("nav-clicked", {id}); }
    void on_open_link(std::function<void(Text)> f) { onText("open-link", std::move(f)); }
    void invoke_open_link(const Text& link) { invokeTexts("open-link", {link}); }
    // One text and three flags fit neither onText nor onNone, so this registration has its own
    // definition.
    void on_create_workspace(std::function<void(Text, bool, bool, bool)> f);
    // The three flags are adjacent and of one type, so their order matters and a swap compiles
    // silently. With ("Demo", true, false, true), defaultMode and autoConnect are on and autoAdd
    // is off.
    void invoke_create_workspace(const Text& name, bool defaultMode, bool autoAdd, bool autoConnect);
    // Carries the session's path, not its shown name, so two sessions of equal name in different
    // folders remain distinct.
    void on_open_recent_session(std::function<void(Text)> f) { onText("open-recent-session", std::move(f)); }
    void invoke_open_recent_session(const Text& path) { invokeTexts("open-recent-session", {path}); }
    void on_delete_recent_session(std::function<void(Text)> f) { onText("delete-recent-session", std::move(f)); }
    void invoke_delete_recent_session(const Text& path) { invokeTexts("delete-recent-session", {path}); }
    // Has no argument, unlike open-recent-session: the handler learns only that a workspace is to
    // be opened, not which one.
    void on_open_workspace(std::function<void()> f) { onNone("open-workspace", std::move(f)); }
    void invoke_open_workspace() { invoke("open-workspace", {}); }
    void on_start_mirror_session(std::function<void()> f) { onNone("start-mirror-session", std::move(f)); }
    void invoke_start_mirror_session() { invoke("start-mirror-session", {}); }
    void on_close_requested(std::function<void()> f) { onNone("close-requested", std::move(f)); }
    void invoke_close_requested() { invoke("close-requested", {}); }
    // Receives the kind of alert first and the chosen action second. Both are texts, so a handler
    // that reads them the other way round still compiles.
    void on_alert_action(std::function<void(Text, Text)> f);
    void invoke_alert_action(const Text& kind, const Text& action) { invokeTexts("alert-action", {kind, action}); }

private:
    // The text getters of this class go through here and the boolean ones through flag(), which
    // keeps each conversion in one place.
    Text text(std::string_view name) const { return slint::valueAs<Text>(property(name)); }
    bool flag(std::string_view name) const { return slint::valueAs<bool>(property(name)); }
    void onText(std::string_view name, std::function<void(Text)> f);
    void onNone(std::string_view name, std::function<void()> f);
    // Sends the texts in list order as the callback's arguments. The list's storage lasts only for
    // the call expression, so an implementation must copy whatever it needs afterwards.
    void invokeTexts(std::string_view name, std::initializer_list<Text> texts);

    // Kept for the getters; a default-constructed pointer is null, so callers should expect null
    // before the first set.
    Sessions sessions_;
    Links links_;
};

/// The workspace-setup page as a window of its own. Compiled with the
/// library and held to its markup by the contract test; nothing creates it.
class VXM_VIEW_EXPORT WorkspaceSetup : public slint::ComponentBase {
public:
    using Text = slint::SharedString;
    using Sessions = std::shared_ptr<slint::Model<SessionEntry>>;

    // A table of its own, since this root's members differ from those of StarterApp.
    static const std::vector<slint::ApiEntry>& apiTable();
    static slint::ComponentHandle<WorkspaceSetup> create();
    WorkspaceSetup();

    // The label of the back control comes from outside, while the click itself is reported without
    // arguments through back-clicked.
    void set_back_label(const Text& v) { setProperty("back-label", slint::toValue(v)); }
    Text get_back_label() const { return slint::valueAs<Text>(property("back-label")); }
    // Has the same name as a property of StarterApp but belongs to this component, so setting one
    // does not change the other.
    void set_show_mirror(bool v) { setProperty("show-mirror", v); }
    bool get_show_mirror() const { return slint::valueAs<bool>(property("show-mirror")); }
    // Same order as in StarterApp: keep the pointer, then move it. The count below is again a
    // separate write.
    void set_recent_sessions(Sessions v)
    {
        sessions_ = v;
        setModel("recent-sessions", std::move(v));
    }
    Sessions get_recent_sessions() const { return sessions_; }
    void set_recent_session_count(int v) { setProperty("recent-session-count", v); }
    int get_recent_session_count() const { return slint::valueAs<int>(property("recent-session-count")); }

    void on_back_clicked(std::function<void()> f) { onNone("back-clicked", std::move(f)); }
    // Carries no values, in contrast to StarterApp's create-workspace, which delivers the name and
    // three flags.
    void on_create_requested(std::function<void()> f) { onNone("create-requested", std::move(f)); }
    // The text handler here and the one for delete-session have the same signature, so only the
    // name string separates opening from deleting.
    void on_open_session(std::function<void(Text)> f) { onText("open-session", std::move(f)); }
    void on_open_other_clicked(std::function<void()> f) { onNone("open-other-clicked", std::move(f)); }
    void on_delete_session(std::function<void(Text)> f) { onText("delete-session", std::move(f)); }
    void on_start_mirror_requested(std::function<void()> f) { onNone("start-mirror-requested", std::move(f)); }

private:
    // Declared again because the helpers of StarterApp are private to that class.
    void onText(std::string_view name, std::function<void(Text)> f);
    void onNone(std::string_view name, std::function<void()> f);

    Sessions sessions_;
};

} // namespace JOX::views
