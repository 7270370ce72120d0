#pragma once

#include <manager_pages/progress_monitor.h>

#include <wx/dialog.h>

#include <atomic>
#include <functional>
#include <string>

namespace JOX {

/// The plain progress dialog of work done on the UI thread itself: only the
/// main caption ("Main progress" at first) and the main bar show; its
/// progress calls work in direct mode. The caller shows it (not modally),
/// drives it with setMainRange, setMainText and stepMain, and hides it.
/// UI thread only.
class SimpleProgressMonitor : public wxDialog, public ProgressMonitor {
public:
    SimpleProgressMonitor(wxWindow* parent, std::string title);
};

/// What work running off the UI thread tells its progress dialog: how many
/// steps there are and how many are done. Any thread.
class WorkSteps {
public:
    /// `range` steps, `done` of them done already.
    void start(int range, int done = 0);
    void step() { ++done_; }
    int range() const { return range_; }
    int done() const { return done_; }

private:
    std::atomic<int> range_{-1}; // -1: the dialog's range stays
    std::atomic<int> done_{0};
};

/// Runs `work` on a thread of its own and gives its result. Meanwhile the UI
/// thread keeps the windows drawn and the main bar of `progress` showing
/// the work's steps; the user's input to other windows is held off, as in
/// the dialog's direct mode. `work` touches no window. UI thread.
bool runOffUiThread(SimpleProgressMonitor& progress, const std::function<bool(WorkSteps&)>& work);

} // namespace JOX
