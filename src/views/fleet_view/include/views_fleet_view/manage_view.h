#pragma once
// The device-management window of VexoManager and VexoHost: the contract's
// manage-window interface over the ManageApp root, and the header strips of
// detached plug-in windows (DetachedPluginApp roots, any number, living
// independently of the main window).
//
// The program's holder refreshes the window every 10 ms and once a second;
// each refresh reads the application's device rows into the root's one
// device model (rows rewritten only where they differ) and copies the
// selected device's and the session's state into the root. Log lines go to
// standard error, each prefixed "[ManageView] ". UI thread only; no locks.

#include <views_contract/ijox_manage_window.h>
#include <views_contract/imanage_app.h>
#include <views_fleet_view/export.h>
#include <views_fleet_view/manage_app.h>
#include <views_vxm_view/view_core.h>
#include <views_vxm_view/window_port.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FLEET_VIEW_EXPORT ManageView : public JOX::IJOXManageWindow {
public:
    ManageView();
    ~ManageView() override;
    ManageView(const ManageView&) = delete;
    ManageView& operator=(const ManageView&) = delete;

    bool initializeWindow(JOX::NativeWindow parent, float width, float height, float scale) override;
    void destroyWindow() override;
    void setGeometry(int x, int y, int width, int height) override;
    void resizeWindow(int width, int height) override;
    void setScaleFactor(float scale) override;
    void refreshGUI(bool immediate) override;
    void refreshGUITimer() override;
    unsigned int getRefreshGUITimerFreq() override { return 1000; }
    /// With an application that tells of its changes: while nothing changed
    /// since the last refresh and the window has nothing to draw.
    bool hasRefreshWork() override;
    void setRefreshWakeup(std::function<void()> wake) override;
    void clearDeviceSelection() override;
    void setSelectedDeviceId(int id) override;
    void showSaveConfirmation(const std::string& sessionName) override;
    void registerLogManager(JOX::IPluginLogDelegate* delegate) override;
    void registerManageApp(JOX::IManageApp* app) override;
    void runStandaloneEventLoop() override;
    void quitStandaloneEventLoop() override {}
    JOX::NativeWindow getHWND() override { return core_.nativeWindow(); }
    JOX::WindowProblem problem() const override { return core_.problem(); }
    void setProblemListener(std::function<void()> changed) override { core_.setProblemListener(std::move(changed)); }
    bool restartWindow() override { return core_.restart(); }

    DetachedHeaderHandle createDetachedHeaderView(void* parent, int width, int height, const std::string& title,
                                                  const std::string& status, bool darkPlugin) override;
    void destroyDetachedHeaderView(DetachedHeaderHandle header) override;
    void refreshDetachedHeaderView(DetachedHeaderHandle header) override;
    void updateDetachedHeaderStatus(DetachedHeaderHandle header, const std::string& status) override;
    void resizeDetachedHeaderView(DetachedHeaderHandle header, int width, int height) override;

    /// Shows or leaves the selected device's detached state (not part of
    /// the window interface; the programs do not call it).
    void setDeviceDetached(bool detached);

    /// The live root (null while detached), for the library's tests and tools.
    JOX::views::ManageApp* root() const { return root_ ? &*root_ : nullptr; }
    /// The header root behind a handle (null when not live).
    JOX::views::DetachedPluginApp* header(DetachedHeaderHandle handle) const;
    std::size_t headerCount() const { return headers_.size(); }
    /// Every live header root, for tools and tests that hold no handle.
    std::vector<JOX::views::DetachedPluginApp*> headerRoots() const;
    /// Size and scale the last attach used (defaults before any).
    float width() const { return core_.width(); }
    float height() const { return core_.height(); }
    float scale() const { return scale_; }
    /// Rows the last device-list refresh wrote into the root's models.
    std::size_t lastRowsWritten() const { return lastRowsWritten_; }

private:
    /// What has changed since the last device-list refresh, shared with the
    /// application's change listener (which may outlive the view).
    struct ChangeMark {
        bool pending = true;
        std::function<void()> wake;
        /// Pending, waking a sleeping refresh.
        void mark()
        {
            const bool asleep = !pending;
            pending = true;
            if (asleep && wake)
                wake();
        }
    };
    struct HeaderEntry {
        slint::ComponentHandle<JOX::views::DetachedPluginApp> component;
        std::unique_ptr<JOX::views::IAdapterPort> adapter;
    };

    void log(std::string_view message) const { core_.log(message); }
    /// Something the window shows may have changed: the next tick rebuilds.
    void markChanged();
    /// Runs the device-list refresh when a root and an application are there.
    void refreshDeviceList();
    void updateThemeForDevice(std::uint16_t id);
    void wireCallbacks();
    /// Takes a newly created root, hiding the one it replaces first.
    void replaceRoot(slint::ComponentHandle<JOX::views::ManageApp> created);
    HeaderEntry* findHeader(DetachedHeaderHandle handle);
    /// Builds a header root over an adapter prepared for `parent`; throws
    /// what the window layer throws.
    HeaderEntry makeHeader(void* parent, int width, int height, const std::string& title, const std::string& status,
                           bool darkPlugin);

    JOX::views::ViewCore core_;
    slint::ComponentHandle<JOX::views::ManageApp> root_;
    std::map<void*, HeaderEntry> headers_;
    JOX::views::DelegateLog headerLog_;
    JOX::IManageApp* app_ = nullptr;
    std::shared_ptr<ChangeMark> changes_ = std::make_shared<ChangeMark>();
    /// The application tells of its changes (`IManageApp::setChangeListener`).
    bool appTellsChanges_ = false;
    float scale_ = 1.0f;
    std::size_t lastRowsWritten_ = 0;
};

/// Makes manage views; no state.
class FLEET_VIEW_EXPORT ManageViewFactory {
public:
    /// A new, detached view.
    static std::shared_ptr<JOX::IJOXManageWindow> get();
    ManageViewFactory& operator=(const ManageViewFactory&) = default;
    ManageViewFactory& operator=(ManageViewFactory&&) = default;
};
