#pragma once
// The manage window's connection to the program: its holder (with the
// second timer that lets the window rebuild its device list at its own
// interval) and its host panel. The manager page is the window's app and
// also gets a plain pointer to the window from the holder.

#include <bridge/library_window_host.h>

#include <views_contract/ijox_manage_window.h>
#include <views_contract/imanage_app.h>

#include <memory>
#include <string>

namespace JOX {

inline void registerApp(IJOXManageWindow& window, IManageApp* app)
{
    window.registerManageApp(app);
}

/// The second timer's callback: `refreshGUITimer` on the window it shares
/// with the holder.
class ManageMeterTimer : public IJOXTimerCallback {
public:
    void onTimer() override;
    std::shared_ptr<IJOXManageWindow> window;
};

/// The manage window's holder. Besides the shared steps it starts a second
/// timer at the window's `getRefreshGUITimerFreq` (none for 0). The three
/// selection forwarders need only a window (a window that is not
/// initialised ignores them itself); `refreshGUITimer` needs it attached.
/// UI thread.
class DefaultSlintManage : public TypedWindowHolder<IJOXManageWindow, IManageApp> {
public:
    DefaultSlintManage();
    ~DefaultSlintManage() override;

    void refreshGUITimer();
    void clearDeviceSelection();
    void setSelectedDeviceId(int id);
    void showSaveConfirmation(const std::string& sessionName);

protected:
    IJOXTimerCallback* secondTimerCallback() override;

private:
    ManageMeterTimer meterTimer_;
};

/// The manager page's panel.
class SlintManageHost : public WindowHost<DefaultSlintManage> {
public:
    SlintManageHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    void setManageApp(IManageApp* app) { setApp(app); }
    /// The window for the manager page (not owned); null before the factory
    /// delivered one.
    IJOXManageWindow* manageWindow() const { return holder().window().get(); }
};

} // namespace JOX
