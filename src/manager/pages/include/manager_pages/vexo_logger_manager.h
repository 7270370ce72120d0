#pragma once

#include <wx/dialog.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace JOX {

/// The small modal "In progress..." window that applies a logging level:
/// on its worker it writes "logs/level" to the user configuration, waits,
/// and asks the supervisor to restart the service (command 10), then closes.
/// Nothing is written when the supervisor cannot be reached. It refuses to
/// close while the worker applies the level.
class VexoLoggerManager : public wxDialog {
public:
    explicit VexoLoggerManager(wxWindow* parent);
    ~VexoLoggerManager() override;

    /// Starts the worker and shows the dialog modally; returns ShowModal's
    /// result (wxID_OK in every normal ending).
    int applyLoggingLevel(int level);

    /// The pause between writing the level and the restart request.
    std::chrono::milliseconds restartDelay{1000};
    bool busy() const { return busy_.load(); }

protected:
    virtual void applyInBackground();

private:
    void onClose(wxCloseEvent& event);
    void onDone(wxCommandEvent& event);

    int level_ = 0;
    std::thread worker_;
    std::atomic<bool> busy_{false};
};

} // namespace JOX
