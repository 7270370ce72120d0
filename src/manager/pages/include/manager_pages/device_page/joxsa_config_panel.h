#pragma once
// The device configuration page of the main frame: the connected units in
// the device list on the left, the properties of the selected unit on the
// right, BACK, CANCEL and APPLY below. It changes the selected unit's ID,
// network settings and mode, restarts it or sends it to its bootloader,
// leads to firmware upgrades, runs calibration sessions, and keeps itself
// current from the connection manager's notices.

#include <manager_ui/manager_windows.h>
#include <manager_ui/page_panel.h>

#include <manager_core/firmware_folders.h>
#include <manager_core/reconnection_wait.h>

#include <runtime/iupdate_listener.h>
#include <unit/ireply_listener.h>

#include <wx/panel.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class wxBoxSizer;
class wxStaticText;

namespace JOX {

class IManageApp;
class DeviceListPanel;
class IConnectionManager;
class IUnitProxy;
class JOXCustomMenuNavigationButton;
class JOXCustomScrollBar;
class PropertyData;
class SidebarShadowPanel;
class UnitEditorSet;

/// The periods and waits of the page; tests shorten them.
struct ConfigPageTimings {
    std::chrono::milliseconds tick{50};             ///< the page timer
    std::chrono::milliseconds promptDelay{1000};    ///< after a list check, before a firmware prompt
    std::chrono::milliseconds listCheck{3000};      ///< periodic device-list check
    std::chrono::milliseconds uptimeRefresh{10000}; ///< status worker's uptime reads
    std::chrono::milliseconds tipHide{3500};        ///< device list warning tip
    int reconnectSeconds = 30;                      ///< every reconnection wait
    ReconnectionTiming reconnection;                ///< its pace
};

/// The command-event type between the status worker and the page: id 6096
/// a fuse report (integer: -2 OK, -1 unreadable, else the wrong state), id
/// 6097 an uptime text.
wxDECLARE_EVENT(CUSTOM_EVENT_CONFIG_UPDATE_SOFTWARE_STATE, wxCommandEvent);

/// Threads: everything runs on the UI thread except `update` and `onReply`
/// (runtime thread: they only set an atomic flag) and the status worker
/// (its own thread: reads the unit, posts events).
class JOXSAConfigPanel : public PagePanel, public IDeviceConfigPage, public IReplyListener, public IUpdateListener {
public:
    static constexpr int WindowId = 6199;
    static constexpr int TimerId = 6105;
    static constexpr int DefaultTabId = 6212;
    static constexpr int AdvancedTabId = 6213;
    static constexpr int FuseReportId = 6096;
    static constexpr int UptimeReportId = 6097;
    /// Unit messages on which the page refreshes the shown unit.
    static constexpr std::uint8_t NoticeTypes[2] = {29, 78};

    JOXSAConfigPanel(wxWindow* parent, IConnectionManager* manager, bool adminMode, bool firmwarePromptAllowed,
                     bool hiddenAdminMode);
    ~JOXSAConfigPanel() override;

    /// Builds the children and starts the timer; once, right after construction.
    bool Create() override;
    void setManageApp(IManageApp* app) override { manageApp_ = app; }
    wxWindow* pageWindow() override { return this; }
    void showAdminParts(bool adminMode) override;
    void layoutProperties() override;
    void endCalibrationOnQuit() override { stopCalibrationOnQuit(); }
    /// Replaces the periods; restarts the timer with the new tick.
    void setTimings(const ConfigPageTimings& timings);
    const ConfigPageTimings& timings() const { return timings_; }

    // Refresh cycle.
    void update() override;
    void onReply(std::shared_ptr<IReplyMessage> reply) override;
    void resetRefreshClock() override;
    void updateDeviceList(bool keepProperties) override;
    void updateDeviceListAndCheck(bool keepProperties, bool& warning, std::string& warningText);
    void RefreshProperties(int row) override;
    void applyAdminAccess(bool value);

    // Unit changes (the frame forwards APPLY, the text fields and the DHCP
    // and mode controls).
    void ApplyConfigExt() override;
    void onNetworkFieldChanged(wxCommandEvent& event) override;
    void onCommunicationModeChanged(wxCommandEvent& event) override;
    void onDhcpSwitchChanged(wxCommandEvent& event) override;
    /// Restarts the selected unit and waits for it; true when it came back.
    bool restartUnit(bool inform);

    // Firmware.
    std::uint16_t getUnitHwType(std::uint32_t elementId);
    wxString findFirmwareFolder(std::uint16_t hwType, const std::string& kind) const;
    void rememberFirmwareFolder(std::uint16_t hwType, const std::string& kind, const std::string& filePath);
    void restoreFirmwareFolders();
    void storeFirmwareFolders();
    /// Where the file dialogs of the upgrade buttons start; the file they
    /// return (tests choose it); empty: cancelled.
    std::function<wxString(const wxString& startFolder, const wxString& wildcard)> chooseFirmwareFile;

    // Calibration.
    bool startCalibrationSession(std::uint32_t elementId);
    void writeCalibrationReport(std::uint32_t elementId);
    static void stopCalibrationOnQuit();

    /// The administrative mode; written by the frame, read by the worker.
    std::atomic<bool> adminMode;
    bool firmwarePromptAllowed;

    // What the frame, the gallery and tests reach.
    /// The tab box, shown only in administrative mode.
    wxWindow* adminOnlyElement() const;
    PropertyData* propertyData() const { return propertyData_; }
    /// The unit editors of the properties panel (the gallery fills them).
    UnitEditorSet& unitEditors() const;
    DeviceListPanel* deviceList() const { return deviceList_; }
    JOXCustomMenuNavigationButton* applyButton() const { return applyButton_; }
    JOXCustomMenuNavigationButton* cancelButton() const { return cancelButton_; }
    JOXCustomMenuNavigationButton* tabButton(bool advanced) const;
    wxString unitLabelText() const;
    bool advancedTabSelected() const { return advancedTabSelected_; }
    /// A change to the selected unit is under way (its waits included).
    bool busy() const { return busy_; }
    bool firmwarePromptShown() const { return firmwarePromptShown_; }
    const FirmwareFolders& firmwareFolders() const { return firmwareFolders_; }
    /// Device-list rebuilds so far, and the status workers started, running
    /// at once at most, and running now.
    int listRebuilds() const { return listRebuilds_; }
    int workersStarted() const { return workersStarted_; }
    int mostWorkersAtOnce() const { return mostWorkersAtOnce_.load(); }
    int workersRunning() const { return liveWorkers_.load(); }
    /// Whether the page timer runs (only while the page is shown).
    bool pageTimerRunning() const { return pageTimer_ && pageTimer_->IsRunning(); }

private:
    void onTimer(wxTimerEvent& event);
    /// The timer's device-list work: a refresh after a notice, the firmware
    /// prompt, the periodic check.
    void listStep();
    void onShow(wxShowEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onDeviceSelected(wxCommandEvent& event);
    void onModelDefaultChanged(wxCommandEvent& event);
    void onLedDefaultChanged(wxCommandEvent& event);
    void onSoftwareStateEvent(wxCommandEvent& event);
    void onUpgradeButton(wxCommandEvent& event);
    void onCalibrationButton(wxCommandEvent& event);
    void onRebootButton(wxCommandEvent& event);
    void onBootloaderButton(wxCommandEvent& event);
    void onStereoLinkBoxChanged(wxCommandEvent& event);
    void onSlotBoxChanged(wxCommandEvent& event);
    void onSwitchBox(wxCommandEvent& event, std::uint8_t type);
    /// The parts of the page, built once by Create.
    wxPanel* createHeader();
    wxPanel* createTabs(wxWindow* header);
    wxPanel* createBottomBar();
    void createContent();
    void applyTabStyle();
    void firmwarePromptStep();
    bool waitForUnit(std::uint32_t elementId);
    /// Marks the page busy while it lives: the timer leaves the device list
    /// (and so the shown unit) alone until a change to the unit and the
    /// waits it brings have ended.
    class BusyScope {
    public:
        explicit BusyScope(JOXSAConfigPanel& page) : page_(page), was_(page.busy_) { page_.busy_ = true; }
        ~BusyScope() { page_.busy_ = was_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        JOXSAConfigPanel& page_;
        bool was_;
    };
    void stopStatusWorker();
    void statusWorker(std::uint32_t elementId, ConfigPageTimings periods);
    /// Waits until the next uptime read is due; false once the worker stops.
    bool waitForUptimeRead(const ConfigPageTimings& periods);
    void setPageHidden(bool hidden);
    void showError();
    /// APPLY's send to the shown unit; false (after telling the user) when
    /// nothing was sent: no unit shown, the unit gone, a value refused on
    /// the page. `selectAs`: the ID the unit holds afterwards.
    bool applyToShownUnit(std::uint32_t& selectAs);
    /// What the user reads when the shown unit, or the connection to the
    /// units, went away: that nothing was sent.
    std::string unitGoneText(std::uint32_t id) const;
    /// The shown unit with unsent edits went away: APPLY and CANCEL off, and
    /// the user told (after the current event).
    void tellEditsLost(std::uint32_t id);
    void reselect(std::uint32_t elementId);
    /// The selected row's element ID; false, after the log line "No
    /// selection!" or "Id not found!", when there is none.
    bool selectedUnitId(std::uint32_t& id) const;
    void refreshSelected();

    IConnectionManager* connectionManager_;
    bool hiddenAdminMode_;
    ConfigPageTimings timings_;
    wxBoxSizer* contentSizer_ = nullptr;
    DeviceListPanel* deviceList_ = nullptr;
    PropertyData* propertyData_ = nullptr;
    bool created_ = false;
    std::shared_ptr<IUnitProxy> selectedUnitProxy_;
    JOXCustomMenuNavigationButton* applyButton_ = nullptr;
    JOXCustomMenuNavigationButton* cancelButton_ = nullptr;
    JOXCustomMenuNavigationButton* defaultTabButton_ = nullptr;
    JOXCustomMenuNavigationButton* advancedTabButton_ = nullptr;
    bool advancedTabSelected_ = false;
    SidebarShadowPanel* shadowPanel_ = nullptr;
    wxPanel* tabPanel_ = nullptr;
    wxStaticText* unitLabel_ = nullptr;
    JOXCustomScrollBar* verticalScrollBar_ = nullptr;
    JOXCustomScrollBar* horizontalScrollBar_ = nullptr;
    std::unique_ptr<wxTimer> pageTimer_;
    std::atomic<bool> refreshNeeded_{true};
    std::chrono::steady_clock::time_point lastListCheck_{};
    bool busy_ = false;
    std::thread statusThread_;
    std::atomic<bool> workerRunning_{false};
    /// The status worker sleeps on `workerWake_` until its next uptime read,
    /// a stop or, while the page is hidden, the page being shown again.
    std::mutex workerMutex_;
    std::condition_variable workerWake_;
    bool pageHidden_ = false; ///< under workerMutex_
    /// Written by the worker only while it runs; kept across workers.
    std::chrono::steady_clock::time_point lastUptimeRefresh_{};
    IManageApp* manageApp_ = nullptr;
    bool firmwarePromptShown_ = false;
    FirmwareFolders firmwareFolders_;
    std::string firmwareFoldersPath_;
    int listRebuilds_ = 0;
    int workersStarted_ = 0;
    std::atomic<int> liveWorkers_{0};
    std::atomic<int> mostWorkersAtOnce_{0};
};

/// The shadow strip right of the device list: a horizontal gradient from
/// `leftColour` to `rightColour`, `width` DIP wide at any DPI.
class SidebarShadowPanel : public wxPanel {
public:
    SidebarShadowPanel(wxWindow* parent, int width, const wxColour& leftColour, const wxColour& rightColour);

private:
    void onPaint(wxPaintEvent& event);
    void onDPIChanged(wxDPIChangedEvent& event);

    int width_;
    wxColour leftColour_;
    wxColour rightColour_;
};

} // namespace JOX
