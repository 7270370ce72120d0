#pragma once

#include <plugin_editor/plugin_gui_edit_manager.h>

#include <frame_view/igui_meter_updater.h>
#include <plugin_controller/igui_updater.h>
#include <plugin_model/inotify_manager.h>

#include <cstdint>
#include <map>
#include <memory>

namespace JOX {

class IHostParamEditListener;
class IJOXGUIWindow;
class IPluginController;
class IPluginNotifListener;

/// The editor-side partner of the controller core inside a product's
/// widget proxy: receives the controller's notifications, scale changes,
/// edit states and size requests and forwards them to the editor window
/// (the view), keeps the typed notification listeners, and owns the GUI
/// edit manager. The product provides `setParamEditState` and the
/// `IGUIUpdater` value operations.
///
/// Threads: the controller and the window call it on the host's UI thread;
/// nothing is locked.
class DefaultGUIEditor : public INotifyManager, public IGUIUpdater, public IGUIMeterUpdater {
public:
    /// `controller` (not owned) may be null.
    explicit DefaultGUIEditor(IPluginController* controller);
    ~DefaultGUIEditor() override;

    DefaultGUIEditor(const DefaultGUIEditor&) = delete;
    DefaultGUIEditor& operator=(const DefaultGUIEditor&) = delete;

    // INotifyManager
    /// Passes the notification to the window's notification listener; a
    /// null notification is logged. Always true.
    bool notify(std::uint32_t id, INotification* notification) override;
    /// Calls the listeners of the notification's type in registration
    /// order. The table must not change during the call. True. The first
    /// channel's connection (and the end of its pairing) also goes to the
    /// view's unit status, when the view shows one.
    bool dispatchNotification(INotification* notification) override;
    void onSetupChanged() override {}
    void rescale(float scale) override;
    void setParamEditState(std::uint32_t tag, bool editing) override = 0;
    void registerNotificationListener(int type, INotificationListener* listener) override;
    void unregisterNotificationListener(int type, INotificationListener* listener) override;
    bool validWindowSize(int width, int height) override;
    void setMinSize(int width, int height) override;
    void resizeWindow(int width, int height) override;

    /// Keeps the controller and registers with it as GUI updater and
    /// notify manager.
    virtual void attachController(IPluginController* controller);
    /// Drops the view, the host edit listener and the listener table; the
    /// controller registrations stay (the product's release ends them).
    virtual void detachController();

    /// Keeps the view; a view is told the configured resize grip mode.
    void setAppView(std::shared_ptr<IJOXGUIWindow> view);
    /// Clears the host edit listener and releases the view.
    void destroyDefaultGUI();
    void setHostParamEditListener(IHostParamEditListener* listener);
    void clearHostParamEditListener();
    /// The edit manager's `notifyEdit` with this editor's controller.
    bool notifyEdit(std::uint32_t paramId, bool editing);
    /// The window's notification listener (`notify` forwards to it).
    void setNotifListener(std::shared_ptr<IPluginNotifListener> sink) { sink_ = std::move(sink); }

    IPluginController* getController() const { return controller_; }
    PluginGUIEditManager& getEditManager() { return editManager_; }
    const std::shared_ptr<IJOXGUIWindow>& getAppView() const { return view_; }
    std::size_t listenerCount() const { return listeners_.size(); }

protected:
    /// The view's header: the unit of the first channel and its link.
    void showUnitStatus(const INotification& notification);

    IPluginController* controller_;
    std::shared_ptr<IPluginNotifListener> sink_;
    std::multimap<int, INotificationListener*> listeners_;
    std::shared_ptr<IJOXGUIWindow> view_;
    PluginGUIEditManager editManager_;
};

} // namespace JOX
