/*
 * Walks the user through preparing a diagnostics report and tells the caller whether the user went
 * through to the end. For a non-zero method, the NEXT of the second page raises the logging level
 * and the NEXT of the third puts it back, through two executors handed to the wizard as pointers;
 * the folder announcement then follows, as it does at once for method 0. Both wizards end in the
 * same helper, which blocks until the dialog closes, so the executors stay valid for the whole
 * run.
 */
#include "diagnostics_sequence_p.h"

#include <manager_pages/vexo_logger_manager.h>

#include <manager_core/support_mail.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/logger/log.h>

namespace JOX {

namespace {

constexpr wchar_t infoGlyph = 0xE88E;

/// Shows the wizard modally and destroys it; true when it went to its end.
bool runToTheEnd(SequenceDialog* wizard)
{
    wizard->SetDoubleBuffered(true);
    wizard->ShowModal();
    // The result is read while the dialog can still be used: after Destroy() the object is due for
    // deletion and must not be touched.
    const bool aborted = wizard->wasAborted();
    wizard->Destroy();
    if (aborted)
        JOX_LOG(LogLevel::Error, "Operation cancelled!");
    return !aborted;
}

} // namespace

void VexoLoggingMod::execute()
{
    auto* dialog = new VexoLoggerManager(parent_);
    // The delay is set before the level is applied, so that it is in place when the change starts.
    dialog->restartDelay = restartDelay_;
    dialog->applyLoggingLevel(level_);
    dialog->Destroy();
}

bool runDiagnosticsSequence(std::uint8_t method, wxWindow* parent, std::string& reportId,
                            const DiagnosticsOptions& options)
{
    reportId = makeReportId();
    if (method == 0)
        return showSelectDirectoryStep(reportId, parent);

    // Read before the wizard opens, because raise writes level 5 to the same setting. With 3
    // stored, page two writes 5 and page three writes 3 again; a later read would hand 5 to
    // restore.
    const int previousLevel = ConfigReader::getInstance()->getInt(ConfigKeys::LogsLevel, true, ConfigSource::User);
    // The executors live until the wizard is gone.
    VexoLoggingMod raise(5, parent, options.restartDelay);
    VexoLoggingMod restore(previousLevel, parent, options.restartDelay);
    auto* wizard = new SequenceDialog(parent);
    wizard->showQuitButton(true);
    wizard->addIconPage(infoGlyph, "CLOSE APPLICATIONS",
                        {"These steps will guide you through the system configuration",
                         "to properly gather diagnostics data.", "", "Before going further,",
                         "please close all related applications, such as your DAW."},
                        nullptr, 12);
    wizard->addIconPage(infoGlyph, "VEXO PREPARATION",
                        {"By clicking NEXT, VexoSystem will:",
                         "* change the logging configuration to capture more useful data,",
                         "* apply additional configurations that help investigate the problem.", "",
                         "Please note that applying this configuration requires a service restart,",
                         "so you will notice a short disconnection with Lorvenix units."},
                        &raise, 10);
    wizard->addIconPage(infoGlyph, "REPRODUCE THE PROBLEM",
                        {"Please reproduce the problem, but do not close this VexoManager application.", "",
                         "Once the problem has been reproduced, proceed by clicking NEXT.", "",
                         "You can freely use your DAW; however, please close it before proceeding further."},
                        &restore, 10);
    if (!runToTheEnd(wizard))
        return false;
    return showSelectDirectoryStep(reportId, parent);
}

bool showSelectDirectoryStep(std::string, wxWindow* parent)
{
    auto* wizard = new SequenceDialog(parent);
    wizard->showQuitButton(true);
    wizard->addIconPage(0xE2C7, "SELECT DIRECTORY",
                        {"Please click NEXT and you will be prompted",
                         "to choose where the collected diagnostics data will be stored.", "",
                         "Please remember this path, as you will be asked", "to email this package in the next steps."},
                        nullptr, 12);
    return runToTheEnd(wizard);
}

} // namespace JOX
