#pragma once
// The handlers of the manage window's 31 root callbacks, written over the
// root component type so that the window's own view and a test's root share
// them. What is particular to a view (how it reaches its application, hides
// and shows the plug-in editor, refreshes its lists, switches the theme,
// logs) comes in through the hooks of ManageCallbackConfig; each handler
// keeps copies of the hooks it uses, so the configuration may go once the
// handlers are installed.
//
// Rules the handlers keep: the application is read when the event comes (it
// may be registered, replaced or cleared at any time); the plug-in editor
// is hidden before the window opens an overlay of its own and shown again
// when the overlay is left by any of its exits.

#include <views_contract/imanage_app.h>
#include <views_fleet_view/list_models.h>

#include <slint/component.h>
#include <slint/shared_string.h>

#include <cstdint>
#include <functional>
#include <string>

namespace JOX {

struct ManageCallbackConfig {
    /// Where the view keeps its application (read at each event; may hold null).
    IManageApp* const* app = nullptr;
    std::function<void()> onHidePluginHost;
    std::function<void()> onShowPluginHost;
    std::function<void()> onRequestRefresh;
    std::function<void()> onConfirmSaveAndClose;
    std::function<void()> onConfirmCloseWithoutSaving;
    std::function<void()> onCancelClose;
    std::function<void()> onRefreshDeviceList;
    std::function<void(std::uint16_t)> onThemeForDevice;
    /// Empty: nothing is logged.
    std::function<void(const char*)> onLogEvent;
    /// Empty: every selection is accepted.
    std::function<bool(int, int)> deviceSelectionFilter;
    /// Called as an event reaches the application (empty: nothing is):
    /// what the window shows of it may change.
    std::function<void()> onAppEvent;
};

namespace manage_wiring {

/// Channel the application receives for a row's channel: the halves as
/// they are, the whole unit (-1) as 249.
inline std::uint8_t selectionChannel(int channel)
{
    return channel < 0 ? std::uint8_t{249} : static_cast<std::uint8_t>(channel);
}

/// The pieces every handler draws on, copied once per handler.
struct Context {
    IManageApp* const* appSlot;
    std::function<void(const char*)> log;
    std::function<void()> appEvent;
    /// The application, read as the event comes (which tells `appEvent`).
    IManageApp* app() const
    {
        if (appEvent)
            appEvent();
        return appSlot != nullptr ? *appSlot : nullptr;
    }
};

inline Context contextOf(const ManageCallbackConfig& config)
{
    auto log = config.onLogEvent ? config.onLogEvent : [](const char*) {};
    return {config.app, std::move(log), config.onAppEvent};
}

/// Clears the selection the window shows (the deleted unit was selected).
template <class Root>
void clearShownSelection(Root& root)
{
    root.set_selected_device_id(-1);
    root.set_selected_device_name(slint::SharedString());
    root.set_selected_device_status(slint::SharedString());
    root.set_selected_name_underscored(false);
    root.set_selected_flag_b(false);
}

template <class Root>
void wireDeviceRows(slint::ComponentHandle<Root>* handle, const ManageCallbackConfig& config)
{
    const Context c = contextOf(config);
    Root& root = **handle;
    auto filter = config.deviceSelectionFilter ? config.deviceSelectionFilter : [](int, int) { return true; };
    root.on_device_selected([c, filter, theme = config.onThemeForDevice, refresh = config.onRefreshDeviceList](
                                int id, int channel) {
        c.log("device_selected");
        IManageApp* app = c.app();
        if (app == nullptr || id < 0 || !filter(id, channel))
            return;
        app->selectDevice(static_cast<std::uint32_t>(id), selectionChannel(channel));
        theme(static_cast<std::uint16_t>(id));
        refresh();
    });
    root.on_device_connection_toggled([c, refresh = config.onRefreshDeviceList](int id, bool connected) {
        c.log("device_connection_toggled");
        if (IManageApp* app = c.app()) {
            app->deviceAction(static_cast<std::uint32_t>(id), connected ? "connect" : "disconnect");
            refresh();
        }
    });
    root.on_device_delete_clicked([c, handle, refresh = config.onRefreshDeviceList](int id) {
        c.log("device_delete_clicked");
        IManageApp* app = c.app();
        if (app == nullptr)
            return;
        const int selected = (*handle)->get_selected_device_id();
        app->deviceAction(static_cast<std::uint32_t>(id), "delete");
        if (id == selected)
            clearShownSelection(**handle);
        refresh();
    });
}

template <class Root>
void wireAddDevice(slint::ComponentHandle<Root>* handle, const ManageCallbackConfig& config)
{
    const Context c = contextOf(config);
    Root& root = **handle;
    const auto show = config.onShowPluginHost;
    root.on_add_device_clicked([c, handle, hide = config.onHidePluginHost] {
        c.log("add_device_clicked");
        if (IManageApp* app = c.app()) {
            hide();
            views::fillAvailableDevices(**handle, *app);
            (*handle)->set_show_available_devices(true);
        }
    });
    root.on_add_unit_selected([c](int) { c.log("add_unit_selected"); });
    root.on_confirm_add_device([c, show, refresh = config.onRefreshDeviceList](int id, bool defaultMode, bool connect) {
        c.log("confirm_add_device");
        if (IManageApp* app = c.app()) {
            app->addDevice(static_cast<std::uint32_t>(id), defaultMode, connect);
            refresh();
        }
        show();
    });
    root.on_cancel_add_device([c, show] {
        c.log("cancel_add_device");
        show();
    });
    root.on_available_panel_dismissed([c, show] {
        c.log("available_panel_dismissed");
        show();
    });
}

template <class Root>
void wireStereoLinks(slint::ComponentHandle<Root>* handle, const ManageCallbackConfig& config)
{
    const Context c = contextOf(config);
    Root& root = **handle;
    const auto show = config.onShowPluginHost;
    const auto refresh = config.onRefreshDeviceList;
    root.on_link_clicked([c, handle, hide = config.onHidePluginHost](int id) {
        c.log("link_clicked");
        IManageApp* app = c.app();
        if (app == nullptr)
            return;
        const auto candidates = app->getLinkCandidates(static_cast<std::uint32_t>(id));
        if (candidates.empty())
            return; // nothing to offer: no popup, and the editor stays shown
        hide();
        views::syncRows(views::candidatesOf(**handle),
                        views::convertRows<views::LinkCandidate>(candidates, views::toLinkCandidate));
        (*handle)->set_show_link_popup(true);
    });
    root.on_link_target_selected([c, show, refresh](int source, int target) {
        c.log("link_target_selected");
        IManageApp* app = c.app();
        if (app == nullptr)
            return;
        show();
        app->linkStereoPair(static_cast<std::uint32_t>(source), static_cast<std::uint32_t>(target));
        refresh();
        app->selectWholeDevice(static_cast<std::uint32_t>(source));
    });
    root.on_link_popup_dismissed([c, show] {
        c.log("link_popup_dismissed");
        show();
    });
    root.on_unlink_clicked([c, refresh](int id) {
        c.log("unlink_clicked");
        IManageApp* app = c.app();
        if (app == nullptr)
            return;
        app->unlinkStereoPair(static_cast<std::uint32_t>(id));
        refresh();
        app->selectWholeDevice(static_cast<std::uint32_t>(id));
    });
}

template <class Root>
void wireOptions(slint::ComponentHandle<Root>* handle, const ManageCallbackConfig& config)
{
    const Context c = contextOf(config);
    Root& root = **handle;
    const auto refresh = config.onRefreshDeviceList;
    using Setter = void (IManageApp::*)(bool);
    auto option = [c, refresh](const char* name, Setter set) {
        return [c, refresh, name, set](bool on) {
            c.log(name);
            if (IManageApp* app = c.app()) {
                (app->*set)(on);
                refresh();
            }
        };
    };
    root.on_auto_connect_toggled(option("auto_connect_toggled", &IManageApp::setAutoConnect));
    root.on_auto_add_toggled(option("auto_add_toggled", &IManageApp::setAutoAdd));
    root.on_auto_show_toggled(option("auto_show_toggled", &IManageApp::setAutoShow));
}

template <class Root>
void wireWorkspace(slint::ComponentHandle<Root>* handle, const ManageCallbackConfig& config)
{
    const Context c = contextOf(config);
    Root& root = **handle;
    const auto show = config.onShowPluginHost;
    const auto hide = config.onHidePluginHost;
    root.on_new_session_create([c, show, refresh = config.onRefreshDeviceList](slint::SharedString name, bool first,
                                                                               bool second, bool third) {
        c.log("new_session_create");
        if (IManageApp* app = c.app()) {
            app->onNewSession(name.str(), first, second, third);
            refresh();
        }
        show();
    });
    root.on_start_mirror_session([c, show] {
        c.log("start_mirror_session");
        if (IManageApp* app = c.app())
            app->onStartMirror();
        show();
    });
    root.on_new_clicked([handle, hide] {
        hide();
        Root& r = **handle;
        r.set_new_workspace_name("Untitled");
        r.set_create_form_flag_c(true);
        r.set_create_form_flag_a(true);
        r.set_create_form_flag_b(true);
        r.set_create_form_flag_d(true);
    });
    root.on_create_page_closed([show] { show(); });
}

template <class Root>
void wireSessionBar(slint::ComponentHandle<Root>* handle, const ManageCallbackConfig& config)
{
    const Context c = contextOf(config);
    Root& root = **handle;
    root.on_load_clicked([c, handle, hide = config.onHidePluginHost] {
        IManageApp* app = c.app();
        if (app == nullptr)
            return;
        hide();
        Root& r = **handle;
        if (app->hasUnsavedChanges()) {
            r.set_save_confirm_session_name(app->getSessionName());
            r.set_show_save_confirm(true);
        } else {
            r.set_show_close_confirm(true);
        }
    });
    root.on_save_clicked([c, refresh = config.onRefreshDeviceList] {
        if (IManageApp* app = c.app())
            app->saveSession();
        refresh();
    });
    root.on_save_as_clicked([c] {
        if (IManageApp* app = c.app())
            app->saveSessionAs();
    });
    root.on_midi_global_config_clicked([c] {
        if (IManageApp* app = c.app())
            app->openMidiMapping();
    });
    root.on_close_clicked([request = config.onRequestRefresh] { request(); });
}

template <class Root>
void wireSelectedDevice(slint::ComponentHandle<Root>* handle, const ManageCallbackConfig& config)
{
    const Context c = contextOf(config);
    Root& root = **handle;
    // The header's buttons act on whatever is selected when they are clicked.
    auto selected = [handle]() { return (*handle)->get_selected_device_id(); };
    root.on_device_midi_clicked([c, selected] {
        IManageApp* app = c.app();
        if (app != nullptr && selected() >= 0)
            app->openMidiMappingFor(static_cast<std::uint32_t>(selected()));
    });
    root.on_detach_clicked([c, handle, selected] {
        IManageApp* app = c.app();
        const int id = selected();
        if (app == nullptr || id < 0)
            return;
        app->DetachWindow(static_cast<std::uint32_t>(id));
        (*handle)->set_device_detached(app->isDetached(static_cast<std::uint32_t>(id)));
    });
    root.on_bring_to_front_clicked([c, selected] {
        IManageApp* app = c.app();
        if (app != nullptr && selected() >= 0)
            app->focusDetachedWindow(static_cast<std::uint32_t>(selected()));
    });
}

template <class Root>
void wireCloseQuestions(slint::ComponentHandle<Root>* handle, const ManageCallbackConfig& config)
{
    const Context c = contextOf(config);
    Root& root = **handle;
    root.on_save_and_close([f = config.onConfirmSaveAndClose] { f(); });
    root.on_close_without_saving([f = config.onConfirmCloseWithoutSaving] { f(); });
    root.on_cancel_close([f = config.onCancelClose] { f(); });
    root.on_close_workspace_confirmed([c, show = config.onShowPluginHost] {
        IManageApp* app = c.app();
        if (app == nullptr)
            return;
        show();
        app->onSaveDeclined();
    });
}

} // namespace manage_wiring

/// Installs the 31 handlers on the root that `handle` points to. The lists
/// the handlers fill (available units, link candidates) go into the models
/// the root keeps (list_models.h).
template <class Root>
void wireSharedManageCallbacks(slint::ComponentHandle<Root>* handle, const ManageCallbackConfig& config)
{
    manage_wiring::wireDeviceRows(handle, config);
    manage_wiring::wireAddDevice(handle, config);
    manage_wiring::wireStereoLinks(handle, config);
    manage_wiring::wireOptions(handle, config);
    manage_wiring::wireWorkspace(handle, config);
    manage_wiring::wireSessionBar(handle, config);
    manage_wiring::wireSelectedDevice(handle, config);
    manage_wiring::wireCloseQuestions(handle, config);
}

} // namespace JOX
