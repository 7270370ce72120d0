#pragma once
// The modal "Reconnecting" dialog shown while a restarted unit comes back.

#include <manager_pages/progress_monitor.h>

#include <manager_core/reconnection_wait.h>

#include <wx/dialog.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace JOX {

class IConnectionManager;
class JOXCustomMenuNavigationButton;

/// Shows which element ID it waits for and a bar that fills over the
/// allowed time, while a worker thread polls the connection manager for the
/// unit (`runReconnectionWait`). CANCEL (id 6032) or the close box stop the
/// wait; a unit that does not come back is reported in the "Problem" box
/// before the dialog closes. The destructor joins the worker.
///
/// UI thread only; the worker reaches the window only through posted
/// progress events.
class ReconnectionDialog : public wxDialog, public ProgressMonitor {
public:
    static constexpr int CancelId = 6032;

    ReconnectionDialog(wxWindow* parent, const std::string& title);
    ~ReconnectionDialog() override;

    /// Waits modally, up to `seconds`, for the unit `elementId`. True only
    /// when the unit came back; false when it did not (after the "Problem"
    /// box) or the wait was cancelled (without a box).
    [[nodiscard]] bool waitForReconnection(IConnectionManager* manager, std::uint32_t elementId, int seconds);

    /// The pace of the next wait (tests shorten the tick).
    void setTiming(const ReconnectionTiming& timing) { timing_ = timing; }

    JOXCustomMenuNavigationButton* cancelButton() const { return cancel_; }
    /// The worker's end was handled (the modal loop was asked to end).
    bool finished() const { return finished_; }

    /// The text of the "Problem" box, with the configured support contact.
    static std::string problemText();

private:
    virtual void runWorker();
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onMonitorEvent(wxCommandEvent& event);

    JOXCustomMenuNavigationButton* cancel_ = nullptr;
    IConnectionManager* manager_ = nullptr;
    std::uint32_t elementId_ = 65530;
    int seconds_ = 30;
    ReconnectionTiming timing_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<int> outcome_{static_cast<int>(ReconnectionOutcome::Failed)};
    bool finished_ = false;
};

} // namespace JOX
