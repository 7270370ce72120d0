#pragma once
// The external-controller window's connection to VexoManager: its holder
// (setters reach only an attached window; nothing waits for a later
// attach), its host panel and the application object whose eleven
// callbacks run the frame's hooks, deferred.

#include <bridge/library_window_host.h>

#include <views_contract/icontroller_app.h>
#include <views_contract/ijox_controller_window.h>

#include <functional>
#include <string>
#include <vector>

namespace JOX {

inline void registerApp(IJOXControllerWindow& window, IControllerApp* app)
{
    window.registerControllerApp(app);
}

/// The controller window's holder: one 10 ms refresh timer; each setter is
/// forwarded unchanged while attached and dropped otherwise. UI thread.
class DefaultSlintController : public TypedWindowHolder<IJOXControllerWindow, IControllerApp> {
public:
    DefaultSlintController();

    void setMode(int mode);
    void setDawToggleKey(const std::string& text);
    void setTrimToggleKey(const std::string& text);
    void setMappingEntries(const std::vector<IJOXControllerWindow::MappingEntry>& entries);
    void setMidiPortsIn(const std::vector<std::string>& names);
    void setMidiPortsOut(const std::vector<std::string>& names);
    void setProtocols(const std::vector<std::string>& names);
    void setMidiLearnActive(bool active, const std::string& prompt);
};

/// The controller page's panel.
class SlintControllerHost : public WindowHost<DefaultSlintController> {
public:
    SlintControllerHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    void setControllerApp(IControllerApp* app) { setApp(app); }
};

/// The controller window's application object: each callback queues its
/// hook with copied arguments on the frame (nothing without a frame). UI
/// thread.
class DefaultControllerApp : public IControllerApp {
public:
    explicit DefaultControllerApp(wxWindow* frame) : frame_(frame) {}

    std::function<void(int)> modeSelectedHook;
    std::function<void()> learnDawToggleKeyHook;
    std::function<void()> learnTrimToggleKeyHook;
    std::function<void()> clearDawToggleKeyHook;
    std::function<void()> clearTrimToggleKeyHook;
    std::function<void()> cancelMidiLearnHook;
    std::function<void()> addMappingHook;
    std::function<void(int)> removeMappingHook;
    std::function<void(int, const std::string&, const std::string&)> mappingFieldChangedHook;
    std::function<void(int)> toggleMappingEnabledHook;
    std::function<void()> backHook;

    void onModeSelected(int mode) override;
    void onLearnDawToggleKey() override;
    void onLearnTrimToggleKey() override;
    void onClearDawToggleKey() override;
    void onClearTrimToggleKey() override;
    void onCancelMidiLearn() override;
    void onAddMapping() override;
    void onRemoveMapping(int row) override;
    void onMappingFieldChanged(int row, const std::string& field, const std::string& value) override;
    void onToggleMappingEnabled(int row) override;
    void onBack() override;

private:
    wxWindow* frame_;
};

} // namespace JOX
