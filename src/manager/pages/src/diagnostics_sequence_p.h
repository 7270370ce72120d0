#pragma once
// The diagnostics method of the support command: the guided "REPRODUCE &&
// SEND" sequence that raises the logging level while the user reproduces a
// problem, and the announcement of the folder choice that both methods end
// with. UI thread only; every step is modal.

#include <manager_ui/sequence_dialog.h>

#include <chrono>
#include <cstdint>
#include <string>

class wxWindow;

namespace JOX {

/// What the sequence takes from its surroundings; tests shorten the wait.
struct DiagnosticsOptions {
    /// The logging change's pause between writing the level and asking the
    /// supervisor to restart the service.
    std::chrono::milliseconds restartDelay{1000};
};

/// The executor that applies one logging level through the logging dialog
/// (`VexoLoggerManager`): with the supervisor reachable, "logs/level" is
/// written to the user configuration and the service restarted. Returns
/// when the dialog's worker has ended, whether or not the change worked.
class VexoLoggingMod final : public ISequenceDialogExecutor {
public:
    VexoLoggingMod(int level, wxWindow* parent, std::chrono::milliseconds restartDelay = std::chrono::seconds(1))
        : level_(level), parent_(parent), restartDelay_(restartDelay)
    {
    }
    void execute() override;
    int level() const { return level_; }

private:
    int level_;
    wxWindow* parent_;
    std::chrono::milliseconds restartDelay_;
};

/// Makes the report id (written to `reportId` on every path), then runs the
/// method: 0 "SEND DATA" goes straight to the folder announcement; any other
/// value first walks the three pages of "REPRODUCE && SEND" (NEXT on the
/// second writes level 5 and restarts the service, NEXT on the third writes
/// the level read before and restarts it again). True when the user went
/// through to the end; a wizard left before its end logs "Operation
/// cancelled!" (ERROR) and gives false.
bool runDiagnosticsSequence(std::uint8_t method, wxWindow* parent, std::string& reportId,
                            const DiagnosticsOptions& options = {});

/// The one-page announcement "SELECT DIRECTORY"; false (with the ERROR line
/// "Operation cancelled!") when the user leaves it. `reportId` is not used.
bool showSelectDirectoryStep(std::string reportId, wxWindow* parent);

} // namespace JOX
