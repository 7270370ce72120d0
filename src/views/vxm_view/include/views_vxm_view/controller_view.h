#pragma once
// The view of the external-controller window: ControllerWindow attached
// inside the program's panel, the host's values written into it, its
// callbacks forwarded to the registered JOX::IControllerApp. Lines on
// standard error start with "[ControllerView] ". UI thread only.

#include <views_vxm_view/controller_window.h>
#include <views_vxm_view/export.h>
#include <views_vxm_view/library_view.h>

#include <views_contract/icontroller_app.h>
#include <views_contract/ijox_controller_window.h>

#include <memory>
#include <string>
#include <vector>

class VXM_VIEW_EXPORT ControllerView
    : public JOX::views::LibraryView<JOX::IJOXControllerWindow, JOX::views::ControllerWindow, JOX::IControllerApp> {
public:
    ControllerView();

    /// Kept; every callback looks the application up when it runs.
    void registerControllerApp(JOX::IControllerApp* app) override { setApplication(app); }
    void setMode(int mode) override;
    void setDawToggleKey(const std::string& text) override;
    void setTrimToggleKey(const std::string& text) override;
    /// Writes the rows, then `mapping-count`. The window keeps one model for
    /// its life: a changed record rewrites its row, a longer list inserts
    /// the new rows and a shorter one removes the rest, so a card whose
    /// entry changes stays the same card and animates to its new height.
    void setMappingEntries(const std::vector<JOX::IJOXControllerWindow::MappingEntry>& entries) override;
    /// Each of the three lists replaces its model.
    void setMidiPortsIn(const std::vector<std::string>& names) override;
    void setMidiPortsOut(const std::vector<std::string>& names) override;
    void setProtocols(const std::vector<std::string>& names) override;
    /// Writes `midi-learn-active`, then `midi-learn-target`.
    void setMidiLearnActive(bool active, const std::string& prompt) override;

protected:
    void wireCallbacks() override;

private:
    /// The rows model the live root shows; a new root gets a new one.
    std::shared_ptr<slint::VectorModel<JOX::views::MappingEntry>> entries_;
};
