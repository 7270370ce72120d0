#pragma once

#include <manager_pages/progress_monitor.h>

#include <wx/dialog.h>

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

} // namespace JOX
