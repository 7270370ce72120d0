/*
 * Pushes start-window state into the StarterApp component and routes the component's events back
 * to the registered application. Setters go through whenAttached, which hands them the component
 * root, and wireCallbacks installs the handlers for the opposite direction. Opening a link is
 * handled by the view itself, and the application hears of it only when the link did not open.
 */
#include <views_vxm_view/starter_links.h>
#include <views_vxm_view/starter_view.h>

#include <views_contract/window_factories.h>

#include <os/open_link.h>

namespace {

using JOX::views::SessionEntry;
using JOX::views::StarterApp;

const JOX::views::ViewTraits starterTraits{"StarterView", "starter", "StarterApp", 1200.0f, 800.0f};

} // namespace

StarterView::StarterView() : LibraryView(starterTraits) {}

StarterView::~StarterView() = default;

void StarterView::setActiveView(const std::string& viewId)
{
    whenAttached([&](StarterApp& root) { root.set_active_view(viewId); });
}

void StarterView::setConnectionType(const std::string& text)
{
    whenAttached([&](StarterApp& root) { root.set_connection_type(text); });
}

void StarterView::setVersion(const std::string& text)
{
    whenAttached([&](StarterApp& root) { root.set_version(text); });
}

void StarterView::setRecentSessions(const std::vector<RecentSession>& sessions)
{
    whenAttached([&](StarterApp& root) {
        // The braces fill SessionEntry by position, so name, path and last-modified must stay in
        // the order its fields are declared.
        root.set_recent_sessions(JOX::views::toModel<SessionEntry>(sessions, [](const RecentSession& s) {
            return SessionEntry{s.name, s.path, s.lastModified};
        }));
        // The count comes from the same vector as the model, so the two agree as long as both are
        // set together.
        root.set_recent_session_count(static_cast<int>(sessions.size()));
    });
}

void StarterView::resetWorkspaceSetupDefaults()
{
    // Overwrites whatever the setup form currently holds: the name goes back to "Untitled" and the
    // three options are switched on.
    whenAttached([](StarterApp& root) {
        root.set_workspace_name("Untitled");
        root.set_workspace_option_a(true);
        root.set_workspace_option_b(true);
        root.set_workspace_option_c(true);
    });
}

void StarterView::setAlerts(const AlertInfo& alerts)
{
    whenAttached([&](StarterApp& root) {
        root.set_firmware_alert_visible(alerts.firmwareAlert);
        root.set_update_alert_visible(alerts.newVersionAlert);
        root.set_new_version(alerts.newVersion);
        root.set_firmware_alert_text(alerts.firmwareMessage);
    });
}

void StarterView::setHostMode(bool on)
{
    whenAttached([&](StarterApp& root) { root.set_host_mode(on); });
}

void StarterView::setShowMirror(bool on)
{
    whenAttached([&](StarterApp& root) { root.set_show_mirror(on); });
}

void StarterView::wireCallbacks()
{
    // The link handler stays in the component after this call and captures this, so it must not
    // run once the view is gone.
    whenAttached([this](StarterApp& root) {
        root.on_card_clicked(forwardTo(&JOX::IStarterApp::onCardClicked));
        root.on_nav_clicked(forwardTo(&JOX::IStarterApp::onNavClicked));
        // Links need no application: they work before one is registered.
        root.on_open_link([this](const slint::SharedString& link) { openLink(link); });
        root.on_create_workspace(forwardTo(&JOX::IStarterApp::onCreateWorkspace));
        root.on_open_recent_session(forwardTo(&JOX::IStarterApp::onOpenRecentSession));
        root.on_delete_recent_session(forwardTo(&JOX::IStarterApp::onDeleteRecentSession));
        root.on_open_workspace(forwardTo(&JOX::IStarterApp::onOpenWorkspace));
        root.on_start_mirror_session(forwardTo(&JOX::IStarterApp::onStartMirrorSession));
        root.on_close_requested(forwardTo(&JOX::IStarterApp::onCloseRequested));
        root.on_alert_action(forwardTo(&JOX::IStarterApp::onAlertAction));
        // The links are read from the configuration here, so a changed setting shows up the next
        // time the callbacks are wired.
        fillLinks(root);
    });
}

void StarterView::fillLinks(StarterApp& root)
{
    const auto links = JOX::views::gettingStartedLinks();
    // The strings are copied into slint strings owned by the new model, so the local array may go
    // away on return.
    root.set_getting_started_links(std::make_shared<slint::VectorModel<slint::SharedString>>(
        std::vector<slint::SharedString>(links.begin(), links.end())));
}

void StarterView::openLink(const slint::SharedString& link) const
{
    const vexo::os::OpenResult result = vexo::os::openLink(link.str());
    switch (result) {
    case vexo::os::OpenResult::Started:
        // Leaving here keeps a started link silent; just the two failure cases reach the
        // notification below the switch.
        return;
    case vexo::os::OpenResult::Refused:
        core().log("link refused (only http, https and mailto are opened): " + link.str());
        break;
    case vexo::os::OpenResult::Failed:
        core().log("link not opened (no opener could be started): " + link.str());
        break;
    }
    // With no application registered the log line is the sole report. The flag is true for a
    // refused link and false when no opener could be started.
    if (JOX::IStarterApp* app = application())
        app->onLinkNotOpened(link.str(), result == vexo::os::OpenResult::Refused);
}

std::shared_ptr<JOX::IJOXStarterWindow> StarterViewFactory::get()
{
    // A new view is made on each call and nothing is cached, so the caller's pointer decides how
    // long it lives.
    return std::make_shared<StarterView>();
}

std::shared_ptr<JOX::IJOXStarterWindow> createStarterWindow()
{
    return StarterViewFactory::get();
}

// The result of the early start is discarded, so a caller learns nothing about its outcome here.
void prepareStarterWindow()
{
    (void)JOX::views::StarterApp::prestart();
}
