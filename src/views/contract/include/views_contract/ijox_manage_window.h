#pragma once

#include <views_contract/ijox_library_window.h>

#include <string>

namespace JOX {

class IManageApp;
class IPluginLogDelegate;

/// The manage window (fleet_view): the device list, the workspace and the
/// header strips of detached plug-in windows.
class IJOXManageWindow : public IJOXLibraryWindow {
public:
    /// A header strip made by `createDetachedHeaderView`: opaque to the
    /// program, given back to the header operations. Null: no header.
    struct DetachedHeaderHandle {
        void* adapter = nullptr;
        explicit operator bool() const { return adapter != nullptr; }
        bool operator==(const DetachedHeaderHandle&) const = default;
    };

    ~IJOXManageWindow() override;

    virtual void clearDeviceSelection() {}
    virtual void setSelectedDeviceId(int /*id*/) {}
    /// Asks whether to save this session before the workspace is closed.
    virtual void showSaveConfirmation(const std::string& /*sessionName*/) {}
    virtual void registerLogManager(IPluginLogDelegate* delegate) = 0;
    /// The receiver of the window's callbacks; not owned.
    virtual void registerManageApp(IManageApp* app) = 0;
    virtual void runStandaloneEventLoop() = 0;
    virtual void quitStandaloneEventLoop() = 0;
    virtual NativeWindow getHWND() = 0;
    /// A header strip for a detached plug-in window inside `parent`; a null
    /// handle when the window makes none.
    virtual DetachedHeaderHandle createDetachedHeaderView(void* /*parent*/, int /*width*/, int /*height*/,
                                                          const std::string& /*title*/,
                                                          const std::string& /*status*/, bool /*dark*/)
    {
        return {};
    }
    virtual void destroyDetachedHeaderView(DetachedHeaderHandle /*header*/) {}
    virtual void refreshDetachedHeaderView(DetachedHeaderHandle /*header*/) {}
    virtual void updateDetachedHeaderStatus(DetachedHeaderHandle /*header*/, const std::string& /*status*/) {}
    virtual void resizeDetachedHeaderView(DetachedHeaderHandle /*header*/, int /*width*/, int /*height*/) {}
};

} // namespace JOX
