/*
 * Connects the manager's commands and pages to the dialogs and panels that carry them out.
 * managerPages returns a set of callables: two create a page from a request, and three run a
 * command through modal dialogs and return when it is over. The values they need from the options
 * are copied into them, so they don't depend on the options object afterwards.
 */
#include <manager_pages/manager_pages.h>

#include "diagnostics_sequence_p.h"
#include <manager_pages/device_page/joxsa_config_panel.h>
#include <manager_pages/diagnostics_selection_dialog.h>
#include <manager_pages/joxsa_settings.h>
#include <manager_pages/joxsa_sw_upgrade.h>
#include <manager_pages/joxsa_upgrade.h>
#include <manager_pages/support_package.h>

#include <runtime/iconnection_manager_ext.h>

#include <core/logger/log.h>

#include <cstdint>
#include <string>

namespace JOX {

namespace {

// The dialog lives on the stack, so leaving the function destroys it and joins its worker.
// prepareUpgradeAll has to precede ShowModal because it builds the controls.
void runFirmwareUpgrade(const FirmwareUpgradeRequest& request)
{
    JOXSAUpgrade dialog(request.parent, request.adminMode, request.mode, wxDefaultSize);
    dialog.SetDoubleBuffered(true);
    dialog.prepareUpgradeAll(request.manager);
    dialog.ShowModal();
}

void runSoftwareUpdate(wxWindow* parent)
{
    // If the user leaves during a download, the destructor raises the abort flag and waits, so
    // this function returns only once the worker has ended.
    JOXSASWUpgrade dialog(parent);
    dialog.prepare();
    dialog.ShowModal();
}

/// The diagnostics method chosen, the sequence it walks, the package and the
/// e-mail hand-off; a step the user leaves ends the command.
void runSupport(const SupportRequest& request, std::chrono::milliseconds loggingRestartDelay)
{
    auto* dialog = new DiagnosticsSelectionDialog(request.parent);
    dialog->SetDoubleBuffered(true);
    if (dialog->ShowModal() == wxID_CANCEL) {
        dialog->Destroy();
        return;
    }
    // The choice is read before Destroy, as the dialog must not be used after that call.
    const std::uint8_t method = dialog->getSelection();
    dialog->Destroy();
    std::string reportId;
    // Fills reportId, which the packaging and e-mail steps need. If it fails or is left, the
    // command ends before any files are collected.
    if (!runDiagnosticsSequence(method, request.parent, reportId, {loggingRestartDelay}))
        return;
    std::string package;
    if (!finishCollectFiles(request.parent, reportId, package, request.manager)) {
        JOX_LOG(LogLevel::Warning, "FINISH collect FILES Failed.");
        return;
    }
    if (!showEMailSend(request.parent, reportId, package))
        JOX_LOG(LogLevel::Warning, "showEMailSend Failed.");
}

} // namespace

ManagerWindows managerPages(ManagerPagesOptions options)
{
    ManagerWindows windows;
    windows.configPage = [](const DeviceConfigPageRequest& request) -> IDeviceConfigPage* {
        return new JOXSAConfigPanel(request.frame, request.manager, request.adminMode, request.firmwarePromptAllowed,
                                    request.hiddenAdmin);
    };
    // Keeps its own copy of the settings services and hands it to the page on each call.
    windows.settingsPage = [services = options.settings](const SettingsPageRequest& request) -> ISettingsPage* {
        auto* page = new JOXSASettings(request.manager, request.frame, request.adminMode, request.hiddenAdmin, services);
        // Set after construction, so the callback isn't available while the constructor runs.
        page->mirrorChanged = request.mirrorChanged;
        return page;
    };
    windows.firmwareUpgrade = runFirmwareUpgrade;
    windows.softwareUpdate = runSoftwareUpdate;
    windows.support = [delay = options.loggingRestartDelay](const SupportRequest& request) {
        runSupport(request, delay);
    };
    return windows;
}

} // namespace JOX
