/*
 * Turns the untyped, string-keyed properties and callbacks of two window roots into typed C++
 * members. Public setters and getters pass a markup name to the protected templates of FleetRoot,
 * which convert between C++ types and slint::Value and hand the result to slint::ComponentBase.
 * Events travel the other way: a stored handler receives a span of values, unpacks them into typed
 * arguments and calls the std::function given to an on_ member. ManageApp also keeps its three
 * list models as pointers, so that later refreshes can edit the same objects in place.
 */
#pragma once
// Stand-in classes of fleet_view's exported roots: ManageApp, the
// device-management window (ui/manage_app.slint), and DetachedPluginApp, the
// header strip of a detached plug-in window (ui/detached_plugin_app.slint).
// Their members are named as the toolkit's generated API names them; the API
// tables are what the contract test holds against the markup.

#include <views_fleet_view/export.h>
#include <views_fleet_view/records.h>

#include <slint/api_table.h>
#include <slint/component.h>
#include <slint/model.h>
#include <slint/shared_string.h>
#include <slint/value_json.h>

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace JOX::views {

/// What the two roots share: typed access to properties and callbacks by
/// their markup names.
class FLEET_VIEW_EXPORT FleetRoot : public slint::ComponentBase {
public:
    using Text = slint::SharedString;
    using slint::ComponentBase::ComponentBase;

protected:
    // T appears only in the return type, so the caller has to name it. An empty `global` addresses
    // a property of the root itself; otherwise the property is looked up in the named global.
    template <class T>
    T get(std::string_view name, std::string_view global = {}) const
    {
        return slint::valueAs<T>(property(name, global));
    }
    // `global` comes after the value here, while in `get` it directly follows the name.
    template <class T>
    void put(std::string_view name, const T& value, std::string_view global = {})
    {
        setProperty(name, slint::toValue(value), global);
    }
    /// Installs `f` as the handler of a callback whose arguments are `Args`.
    template <class... Args>
    void handle(std::string_view name, std::function<void(Args...)> f)
    {
        // The lambda takes over `f` and captures no `this`: `call` is static, so the handler holds
        // no pointer back to the root. The index sequence numbers the arguments, 0 and 1 for a
        // callback taking (int, bool).
        setHandler(name, [f = std::move(f)](std::span<const slint::Value> a) {
            call(f, a, std::index_sequence_for<Args...>{});
        });
    }
    template <class... Args>
    void raise(std::string_view name, const Args&... args)
    {
        // The braces convert the arguments left to right, so the values keep declaration order; a
        // callback without arguments gets an empty vector.
        const std::vector<slint::Value> values{slint::toValue(args)...};
        invoke(name, values);
    }

private:
    // Expands both packs together: for (int, bool) it becomes f(argumentAs<int>(a, 0),
    // argumentAs<bool>(a, 1)). The decay strips const and references, so a handler declared with
    // const Text& still asks for a plain Text. With no arguments nothing reads `a`, hence the
    // maybe_unused.
    template <class... Args, std::size_t... I>
    static void call(const std::function<void(Args...)>& f, [[maybe_unused]] std::span<const slint::Value> a,
                     std::index_sequence<I...>)
    {
        f(slint::argumentAs<std::decay_t<Args>>(a, I)...);
    }
};

class FLEET_VIEW_EXPORT ManageApp : public FleetRoot {
public:
    using Devices = std::shared_ptr<slint::Model<DeviceEntry>>;
    using Available = std::shared_ptr<slint::Model<AvailableDevice>>;
    using Candidates = std::shared_ptr<slint::Model<LinkCandidate>>;

    static const std::vector<slint::ApiEntry>& apiTable();
    static slint::ComponentHandle<ManageApp> create();
    ManageApp();

    void set_devices(Devices v)
    {
        // The copy has to come before the move below; in the other order `v` would already be
        // empty and the getter would return null.
        devices_ = v;
        setModel("devices", std::move(v));
    }
    // Null until the first set_devices. keptModel relies on that to make the model once, and on
    // getting the same object back afterwards.
    Devices get_devices() const { return devices_; }
    // The add-device handler fills this model before it sets show-available-devices, so the panel
    // opens on current rows.
    void set_available_devices(Available v)
    {
        available_ = v;
        setModel("available-devices", std::move(v));
    }
    Available get_available_devices() const { return available_; }
    // The link handler brings this model in step before it sets show-link-popup, and leaves it
    // alone when there are no candidates.
    void set_link_candidates(Candidates v)
    {
        candidates_ = v;
        setModel("link-candidates", std::move(v));
    }
    Candidates get_link_candidates() const { return candidates_; }

// The markup name is spelled out because the preprocessor cannot turn underscores into hyphens.
// The compiler does not compare the two spellings, so a new entry needs both written with care.
#define FLEET_ROOT_PROPERTY(type, name, markup)                                                                     \
    void set_##name(const type& v) { put<type>(markup, v); }                                                        \
    type get_##name() const { return get<type>(markup); }
    // A negative id means that nothing is selected: clearing the selection writes -1, and the
    // header's button handlers act only on ids of 0 or more.
    FLEET_ROOT_PROPERTY(int, selected_device_id, "selected-device-id")
    FLEET_ROOT_PROPERTY(int, selected_channel, "selected-channel")
    FLEET_ROOT_PROPERTY(Text, selected_device_name, "selected-device-name")
    FLEET_ROOT_PROPERTY(Text, selected_device_status, "selected-device-status")
    FLEET_ROOT_PROPERTY(bool, selected_name_underscored, "selected-name-underscored")
    FLEET_ROOT_PROPERTY(bool, selected_flag_a, "selected-flag-a")
    FLEET_ROOT_PROPERTY(bool, selected_flag_b, "selected-flag-b")
    FLEET_ROOT_PROPERTY(bool, selected_flag_c, "selected-flag-c")
    FLEET_ROOT_PROPERTY(bool, selected_flag_d, "selected-flag-d")
    FLEET_ROOT_PROPERTY(bool, device_detached, "device-detached")
    FLEET_ROOT_PROPERTY(Text, session_name, "session-name")
    FLEET_ROOT_PROPERTY(Text, session_mode_text, "session-mode-text")
    FLEET_ROOT_PROPERTY(bool, session_modified, "session-modified")
    FLEET_ROOT_PROPERTY(bool, mirror_available, "mirror-available")
    FLEET_ROOT_PROPERTY(bool, auto_connect, "auto-connect")
    FLEET_ROOT_PROPERTY(bool, auto_add_units, "auto-add-units")
    FLEET_ROOT_PROPERTY(bool, plugin_auto_show, "plugin-auto-show")
    FLEET_ROOT_PROPERTY(bool, show_available_devices, "show-available-devices")
    FLEET_ROOT_PROPERTY(bool, show_link_popup, "show-link-popup")
    FLEET_ROOT_PROPERTY(bool, show_save_confirm, "show-save-confirm")
    FLEET_ROOT_PROPERTY(Text, save_confirm_session_name, "save-confirm-session-name")
    FLEET_ROOT_PROPERTY(bool, show_close_confirm, "show-close-confirm")
    FLEET_ROOT_PROPERTY(bool, create_form_flag_d, "create-form-flag-d")
    FLEET_ROOT_PROPERTY(Text, new_workspace_name, "new-workspace-name")
    FLEET_ROOT_PROPERTY(bool, create_form_flag_a, "create-form-flag-a")
    FLEET_ROOT_PROPERTY(bool, create_form_flag_b, "create-form-flag-b")
    FLEET_ROOT_PROPERTY(bool, create_form_flag_c, "create-form-flag-c")
#undef FLEET_ROOT_PROPERTY

    /// The colour theme's switch to the dark plug-in look (global ManageTheme).
    void set_theme_dark_plugin(bool v) { put("dark-plugin", v, "ManageTheme"); }
    // The second argument is the global; without it the lookup would go to the root's own
    // properties.
    bool get_theme_dark_plugin() const { return get<bool>("dark-plugin", "ManageTheme"); }

// The listed types form the std::function signature, from which `handle` deduces its Args; a
// lambda is converted to that signature on entry. An entry without types yields
// std::function<void()>. Types and their order must match the markup's declaration, since values
// are unpacked by position.
#define FLEET_ROOT_CALLBACK(name, markup, ...)                                                                      \
    void on_##name(std::function<void(__VA_ARGS__)> f) { handle(markup, std::move(f)); }
    // The arguments are id, then channel. A negative channel stands for the whole unit:
    // selectionChannel turns -1 into 249 and passes 1 on as 1.
    FLEET_ROOT_CALLBACK(device_selected, "device-selected", int, int)
    FLEET_ROOT_CALLBACK(device_connection_toggled, "device-connection-toggled", int, bool)
    FLEET_ROOT_CALLBACK(device_delete_clicked, "device-delete-clicked", int)
    FLEET_ROOT_CALLBACK(add_device_clicked, "add-device-clicked")
    FLEET_ROOT_CALLBACK(auto_connect_toggled, "auto-connect-toggled", bool)
    FLEET_ROOT_CALLBACK(auto_add_toggled, "auto-add-toggled", bool)
    FLEET_ROOT_CALLBACK(auto_show_toggled, "auto-show-toggled", bool)
    FLEET_ROOT_CALLBACK(add_unit_selected, "add-unit-selected", int)
    FLEET_ROOT_CALLBACK(confirm_add_device, "confirm-add-device", int, bool, bool)
    FLEET_ROOT_CALLBACK(cancel_add_device, "cancel-add-device")
    FLEET_ROOT_CALLBACK(available_panel_dismissed, "available-panel-dismissed")
    FLEET_ROOT_CALLBACK(link_clicked, "link-clicked", int)
    FLEET_ROOT_CALLBACK(link_target_selected, "link-target-selected", int, int)
    FLEET_ROOT_CALLBACK(link_popup_dismissed, "link-popup-dismissed")
    FLEET_ROOT_CALLBACK(unlink_clicked, "unlink-clicked", int)
    FLEET_ROOT_CALLBACK(detach_clicked, "detach-clicked")
    FLEET_ROOT_CALLBACK(bring_to_front_clicked, "bring-to-front-clicked")
    FLEET_ROOT_CALLBACK(device_midi_clicked, "device-midi-clicked")
    FLEET_ROOT_CALLBACK(close_clicked, "close-clicked")
    FLEET_ROOT_CALLBACK(save_clicked, "save-clicked")
    FLEET_ROOT_CALLBACK(save_as_clicked, "save-as-clicked")
    FLEET_ROOT_CALLBACK(load_clicked, "load-clicked")
    FLEET_ROOT_CALLBACK(new_clicked, "new-clicked")
    FLEET_ROOT_CALLBACK(midi_global_config_clicked, "midi-global-config-clicked")
    FLEET_ROOT_CALLBACK(new_session_create, "new-session-create", Text, bool, bool, bool)
    FLEET_ROOT_CALLBACK(start_mirror_session, "start-mirror-session")
    FLEET_ROOT_CALLBACK(create_page_closed, "create-page-closed")
    FLEET_ROOT_CALLBACK(save_and_close, "save-and-close")
    FLEET_ROOT_CALLBACK(close_without_saving, "close-without-saving")
    FLEET_ROOT_CALLBACK(cancel_close, "cancel-close")
    FLEET_ROOT_CALLBACK(close_workspace_confirmed, "close-workspace-confirmed")
#undef FLEET_ROOT_CALLBACK

    /// Raises a callback as the window would (tests and tools): the markup
    /// name and the arguments in declaration order. A name the root does not
    /// declare throws std::invalid_argument.
    template <class... Args>
    void invoke_callback(std::string_view markupName, const Args&... args)
    {
        // Runs first, so an unknown name throws before any argument is converted or handler
        // called. Only the name is checked here: arguments are converted by the types the caller
        // passes, not by those of the matching on_ member.
        requireCallback(markupName);
        raise(markupName, args...);
    }

private:
    static void requireCallback(std::string_view name);

    // Typed as the base Model, so keptModel casts down to VectorModel before it edits rows.
    Devices devices_;
    Available available_;
    Candidates candidates_;
};

// Adds no data members: all three properties are read and written through the base class.
// ManageView holds each instance by its ComponentHandle, paired with the adapter it is shown
// through.
class FLEET_VIEW_EXPORT DetachedPluginApp : public FleetRoot {
public:
    static const std::vector<slint::ApiEntry>& apiTable();
    static slint::ComponentHandle<DetachedPluginApp> create();
    DetachedPluginApp();

    // Here dark-plugin belongs to the root itself, so no global is named, unlike the property of
    // the same name behind ManageApp's theme switch.
    void set_dark_plugin(bool v) { put("dark-plugin", v); }
    bool get_dark_plugin() const { return get<bool>("dark-plugin"); }
    void set_title(const Text& v) { put("title", v); }
    Text get_title() const { return get<Text>("title"); }
    void set_status_text(const Text& v) { put("status-text", v); }
    Text get_status_text() const { return get<Text>("status-text"); }
};

} // namespace JOX::views
