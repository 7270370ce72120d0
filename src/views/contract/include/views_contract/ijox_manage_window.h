#pragma once
// The device-management ("manage") window of fleet_view as the programs see
// it: the common window operations, the device selection, the save
// confirmation, and the header strips the window makes for the programs'
// detached plug-in windows.

#include <views_contract/ijox_library_window.h>

#include <string>

namespace JOX {

class IManageApp;
class IPluginLogDelegate;

/// The manage window (fleet_view): the device list, the workspace and the
/// header strips of detached plug-in windows. After the common operations,
/// in this order: the selection and the save confirmation (optional), the
/// log sink, the application, the stand-alone loop and the native handle
/// (abstract), then the header operations (optional). An optional operation
/// a window leaves out does nothing; `createDetachedHeaderView` then gives a
/// null handle. UI thread only.
class IJOXManageWindow : public IJOXLibraryWindow {
public:
    /// A header strip made by `createDetachedHeaderView`: opaque to the
    /// program, which keeps it (or its adapter) and gives it back to the
    /// header operations until `destroyDetachedHeaderView`. Copies name the
    /// same strip; a handle rebuilt from the adapter equals the original.
    /// Null: no header.
    struct DetachedHeaderHandle {
        void* adapter = nullptr;
        explicit operator bool() const { return adapter != nullptr; }
        bool operator==(const DetachedHeaderHandle&) const = default;
    };

    ~IJOXManageWindow() override;

    /// No device row selected.
    virtual void clearDeviceSelection() {}
    /// Selects the device row with this element id.
    virtual void setSelectedDeviceId(int /*id*/) {}
    /// Shows the overlay that asks whether to save this session before the
    /// workspace is closed; the answer comes as the application's save
    /// callbacks.
    virtual void showSaveConfirmation(const std::string& /*sessionName*/) {}
    /// The log sink of the window and its native host; may be null (the
    /// programs register none).
    virtual void registerLogManager(IPluginLogDelegate* delegate) = 0;
    /// The receiver of the window's callbacks; not owned. May be registered
    /// again at any time; the window looks it up on each callback.
    virtual void registerManageApp(IManageApp* app) = 0;
    /// A window of its own with an event loop; the views only log that it
    /// is not built.
    virtual void runStandaloneEventLoop() = 0;
    virtual void quitStandaloneEventLoop() = 0;
    /// The native window of the manage window (on X11 its window id; the
    /// programs cut the hosted editor's hole into it); null while not
    /// initialised.
    virtual NativeWindow getHWND() = 0;
    /// A header strip of `width` x `height` pixels inside the native window
    /// `parent` (a detached plug-in window), showing the unit's product name
    /// `title` and its link `status`, dark for dark plug-ins; a null handle
    /// when the window makes none.
    virtual DetachedHeaderHandle createDetachedHeaderView(void* /*parent*/, int /*width*/, int /*height*/,
                                                          const std::string& /*title*/,
                                                          const std::string& /*status*/, bool /*dark*/)
    {
        return {};
    }
    /// Removes the strip; the handle is not used again.
    virtual void destroyDetachedHeaderView(DetachedHeaderHandle /*header*/) {}
    /// Repaints the strip.
    virtual void refreshDetachedHeaderView(DetachedHeaderHandle /*header*/) {}
    /// A new status text (the programs give "ID: <id> / CONNECTED" or
    /// "/ DISCONNECTED" on every tick of their page's timer).
    virtual void updateDetachedHeaderStatus(DetachedHeaderHandle /*header*/, const std::string& /*status*/) {}
    /// A new size in pixels (the detached window's client width, 48 high).
    virtual void resizeDetachedHeaderView(DetachedHeaderHandle /*header*/, int /*width*/, int /*height*/) {}
};

} // namespace JOX
