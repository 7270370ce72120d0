#pragma once

#include <manager_pages/progress_monitor.h>

#include <manager_core/software_update_info.h>
#include <manager_core/update_check.h>

#include <wx/dialog.h>

#include <functional>
#include <thread>

namespace JOX {

class JOXCustomMenuNavigationButton;

/// The modal software update dialog: on START it checks for a newer
/// version and downloads the installer into the data folder's "tmp/"
/// folder on a worker thread. The installer is stored without execute
/// permission and is never started: the dialog shows where it is.
class JOXSASWUpgrade : public wxDialog, public ProgressMonitor, public DownloadProgressObserver {
public:
    explicit JOXSASWUpgrade(wxWindow* parent);
    ~JOXSASWUpgrade() override;

    /// Builds the content and shows the greeting.
    void prepare();
    void onProgress(int percent) override;

    /// The options of the check and the download (the settings' by default).
    std::function<UpdateCheckOptions()> options;

    bool finished() const { return finished_; }
    /// The stored installer after a successful download.
    const std::string& installerPath() const { return installerPath_; }
    JOXCustomMenuNavigationButton* button(int id) const;

private:
    void createContent();
    void onStart(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCommandEvent& event);
    void onCloseWindow(wxCloseEvent& event);
    void closeDialog();
    void onMonitorEvent(wxCommandEvent& event);
    void runUpdate(UpdateCheckOptions options);
    void showInstaller();

    std::thread worker_;
    SoftwareUpdateInfo info_;
    std::string installerPath_;
    bool finished_ = false;
    bool closing_ = false;
    JOXCustomMenuNavigationButton* start_ = nullptr;
    JOXCustomMenuNavigationButton* cancel_ = nullptr;
    JOXCustomMenuNavigationButton* quit_ = nullptr;
};

} // namespace JOX
