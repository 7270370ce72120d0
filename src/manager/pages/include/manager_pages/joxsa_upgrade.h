#pragma once

#include <manager_pages/progress_monitor.h>

#include <wx/dialog.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace JOX {

class HWConfigWriter;
class IConnectionManager;
class JOXCustomMenuNavigationButton;

/// The modal firmware upgrade dialog: runs the firmware manager entry on a
/// worker thread (one run at a time, joined before the next and in the
/// destructor) and shows its progress. Refuses to close while a run is
/// going on.
class JOXSAUpgrade : public wxDialog, public ProgressMonitor {
public:
    /// Mode 0 normal; 1 install flow (leaving the dialog asks the parent to
    /// close too). The default size gives 600 x 530 DIP.
    JOXSAUpgrade(wxWindow* parent, bool adminMode, int mode, const wxSize& size);
    ~JOXSAUpgrade() override;

    void prepareUpgradeAll(IConnectionManager* manager);
    void prepareElementUpgrade(IConnectionManager* manager, std::uint32_t elementId, const std::string& firmwareFile,
                               bool viaBootloader);

    /// Open firmware dialogs in the process (read from any thread).
    static std::atomic<int> openDialogCount;

    /// Between repeated iterations for one unit: the pause of each look
    /// and the number of looks for the unit to leave its bootloader.
    std::chrono::milliseconds waitStep{1000};
    int waitLooks = 31;

    bool ongoing() const { return ongoing_.load(); }
    std::uint32_t iterations() const { return iterations_; }
    bool forced() const { return forced_; }
    /// What the dialog was prepared for: the unit (65530 for all units), the
    /// firmware file (empty: the deployment's) and the bootloader route.
    std::uint32_t preparedElementId() const { return elementId_; }
    const std::string& preparedFirmwareFile() const { return firmwareFile_; }
    bool preparedViaBootloader() const { return viaBootloader_; }
    JOXCustomMenuNavigationButton* button(int id) const;

private:
    void createContent();
    void prepareWriter();
    void showStartText();
    void onStart(wxCommandEvent& event);
    void onStartRepeated(wxCommandEvent& event);
    void onQuit(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onProgressEvent(wxCommandEvent& event);
    void beginRun();
    void runUpgrade();
    void waitForUnit();
    void endModal();

    wxWindow* parent_;
    bool adminMode_;
    int mode_;
    std::uint32_t elementId_ = 65530;
    std::string firmwareFile_;
    IConnectionManager* connectionManager_ = nullptr;
    bool viaBootloader_ = false;
    std::uint32_t iterations_ = 1;
    std::atomic<bool> ongoing_{false};
    bool forced_ = false;
    bool validation_ = false;
    std::shared_ptr<HWConfigWriter> hwConfigWriter_;
    std::thread worker_;
    JOXCustomMenuNavigationButton* quit_ = nullptr;
    JOXCustomMenuNavigationButton* start_ = nullptr;
    JOXCustomMenuNavigationButton* startRepeated_ = nullptr;
    JOXCustomMenuNavigationButton* done_ = nullptr;
};

} // namespace JOX
