#pragma once
// The starter window of VexoManager and VexoHost: the contract's starter
// interface over the StarterApp root. Setters write the root's properties
// while a root is attached and drop their values otherwise (the program's
// holder keeps them until it attaches); the root's callbacks go to the
// registered IStarterApp, except `open-link`, which the view opens itself
// through the operating system's link opener (http, https and mailto only).
// UI thread only.

#include <views_contract/istarter_app.h>
#include <views_contract/ijox_starter_window.h>
#include <views_vxm_view/export.h>
#include <views_vxm_view/library_view.h>
#include <views_vxm_view/starter_app.h>

#include <memory>
#include <string>
#include <vector>

class VXM_VIEW_EXPORT StarterView
    : public JOX::views::LibraryView<JOX::IJOXStarterWindow, JOX::views::StarterApp, JOX::IStarterApp> {
public:
    StarterView();
    ~StarterView() override;

    void registerStarterApp(JOX::IStarterApp* app) override { setApplication(app); }
    void setActiveView(const std::string& viewId) override;
    void setConnectionType(const std::string& text) override;
    void setVersion(const std::string& text) override;
    void setRecentSessions(const std::vector<RecentSession>& sessions) override;
    void resetWorkspaceSetupDefaults() override;
    void setAlerts(const AlertInfo& alerts) override;
    void setHostMode(bool on) override;
    void setShowMirror(bool on) override;

private:
    void wireCallbacks() override;
    /// The getting-started cards' links from the settings, into the root.
    void fillLinks(JOX::views::StarterApp& root);
    /// `open-link`: handed to the link opener; a refusal is logged.
    void openLink(const slint::SharedString& link) const;
};

/// Makes starter views; no state.
class VXM_VIEW_EXPORT StarterViewFactory {
public:
    /// A new, detached view.
    static std::shared_ptr<JOX::IJOXStarterWindow> get();
    StarterViewFactory& operator=(const StarterViewFactory&) = default;
    StarterViewFactory& operator=(StarterViewFactory&&) = default;
};
