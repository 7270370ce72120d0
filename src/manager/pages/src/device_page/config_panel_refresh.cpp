// The refresh cycle of the configuration page: listener callbacks, the page
// timer, the device-list check, showing a unit and the status worker.
#include <manager_pages/device_page/joxsa_config_panel.h>

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_custom_scroll_bar.h>
#include <manager_ui/dialog_helper.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "property_data_p.h"
#include <manager_pages/joxsa_upgrade.h>

#include <manager_core/vexo_helper.h>

#include <runtime/iconnection_manager.h>

#include <core/jox_config_manager.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <wx/stattext.h>

#include <exception>

namespace JOX {

// Nothing is rebuilt here. The flag is picked up by listStep on a later timer tick, so several
// calls between two ticks cost one rebuild.
void JOXSAConfigPanel::update()
{
    refreshNeeded_.exchange(true);
}

// The content of the reply is not looked at: a notice of a followed type just asks for a rebuild,
// in the same way as update().
void JOXSAConfigPanel::onReply(std::shared_ptr<IReplyMessage> reply)
{
    refreshNeeded_.exchange(true);
    reply.reset();
}

// Pushes back both the firmware prompt and the periodic list check, since listStep measures the
// two from this one time.
void JOXSAConfigPanel::resetRefreshClock()
{
    lastListCheck_ = std::chrono::steady_clock::now();
}

void JOXSAConfigPanel::onTimer(wxTimerEvent&)
{
    // An exception is logged and ends here instead of leaving the event handler; the next tick
    // simply tries again.
    try {
        // While a change to the unit waits (in a modal dialog, whose loop
        // runs this timer), the list stays as it is: a unit that restarts
        // would leave it and the page would move on to another unit. The
        // notices are kept for afterwards.
        if (!busy_)
            listStep();
        // Runs even while busy_ holds the list back, so received values keep moving behind an open
        // dialog.
        if (propertyData_ != nullptr)
            propertyData_->updateReceivedValueLabels();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "EXCEPTION: " << e.what());
    }
}

// A pending notice takes the whole tick and reloads the properties as well. Without one, the time
// since lastListCheck_ decides: the prompt step runs on each tick past promptDelay, and the list
// check past listCheck starts the count again.
void JOXSAConfigPanel::listStep()
{
    if (refreshNeeded_.load()) {
        updateDeviceList(false);
        // Lowered after the rebuild, so if the rebuild throws, the flag stays up and the next tick
        // repeats it.
        refreshNeeded_.exchange(false);
        // Admin access is held by each element, so it is handed out again after a change for units
        // that have just joined.
        if (adminMode.load())
            applyAdminAccess(true);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastListCheck_ > timings_.promptDelay)
        firmwarePromptStep();
    // The clock is read again because the prompt step above may have taken time.
    if (std::chrono::steady_clock::now() - lastListCheck_ > timings_.listCheck) {
        // Set before the check runs: a check that throws then waits a full period instead of
        // failing on every tick.
        lastListCheck_ = std::chrono::steady_clock::now();
        bool warning = false;
        std::string text;
        updateDeviceListAndCheck(true, warning, text);
    }
}

// Fetches the connected units afresh on each call and sets the value on the elements of node type
// 2; an element that can't be found is passed over.
void JOXSAConfigPanel::applyAdminAccess(bool value)
{
    if (connectionManager_ == nullptr)
        return;
    std::shared_ptr<ConnectionEntry[]> units;
    std::uint16_t count = 0;
    connectionManager_->getConnectedUnits(units, 1, 255, 0xFFFF, count);
    if (!units)
        return;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (units[i].getNodeType() != 2)
            continue;
        std::shared_ptr<IUnitElement> element;
        if (connectionManager_->getElement(element, units[i].getElementId()) && element)
            element->setAdminAccess(value);
    }
}

void JOXSAConfigPanel::updateDeviceList(bool keepProperties)
{
    bool warning = false;
    std::string text;
    updateDeviceListAndCheck(keepProperties, warning, text);
}

// Rebuilds the list, then brings the rest of the page in line with the selection that is left.
// With keepProperties and a row still selected, the property side is not reloaded, so typed values
// survive the periodic check.
void JOXSAConfigPanel::updateDeviceListAndCheck(bool keepProperties, bool& warning, std::string& warningText)
{
    if (deviceList_ == nullptr)
        return;
    // 65530 stands for no unit here, the same value the list returns when no row is selected.
    const std::uint32_t shown = propertyData_ != nullptr ? propertyData_->shownElementId() : 65530;
    // An enabled Apply button is the sign of values typed but not sent. It is read before the
    // rebuild, which may move the page to another unit.
    const bool unsentEdits = shown != 65530 && applyButton_ != nullptr && applyButton_->IsEnabled();
    deviceList_->updateUnits(connectionManager_, warning, warningText);
    ++listRebuilds_;
    if (unsentEdits && !VexoHelper::isElementIdConnected(shown, connectionManager_))
        tellEditsLost(shown);
    const int row = deviceList_->getSelection();
    // updateUnits selects the first row when the old unit is gone, so -1 means that the list is
    // empty.
    if (row == -1) {
        if (propertyData_ != nullptr)
            propertyData_->clear();
        if (unitLabel_ != nullptr)
            unitLabel_->SetLabel("");
        if (created_ && propertyData_ != nullptr) {
            for (wxWindow* w : std::initializer_list<wxWindow*>{propertyData_, shadowPanel_, verticalScrollBar_,
                                                                horizontalScrollBar_})
                w->Hide();
            Layout();
            Refresh();
        }
        return;
    }
    if (!keepProperties)
        RefreshProperties(row);
}

// Must be called with both buttons present; the caller checks applyButton_ as part of unsentEdits.
void JOXSAConfigPanel::tellEditsLost(std::uint32_t id)
{
    // The page moves on to what is connected now; the edits went with it.
    applyButton_->Enable(false);
    cancelButton_->Enable(false);
    const std::string text = unitGoneText(id) + " The values typed for it are gone.";
    // The dialog is put off until the current rebuild has finished, because its modal loop would
    // run timer events in the middle of it. BusyScope then holds the list still while the dialog
    // is open. The text is captured by value since this function has returned by then.
    CallAfter([this, text] {
        const BusyScope busy(*this);
        DialogHelper::showWarning(text);
    });
}

// Moves the page to the unit in the given row. The order matters: the notices move to the new
// proxy, the old worker is joined, the properties are loaded, and only then does a new worker
// start for the new id.
void JOXSAConfigPanel::RefreshProperties(int row)
{
    JOX_TRACE_SCOPE("JOX::JOXSAConfigPanel::RefreshProperties", LogLevel::Info);
    const std::uint32_t id = deviceList_->getElementIdAt(static_cast<unsigned>(row));
    std::shared_ptr<IUnitProxy> proxy;
    if (connectionManager_ == nullptr || !connectionManager_->getProxy(proxy, id))
        proxy.reset();
    // Reloading the same unit leaves its listeners alone, so they are not registered a second
    // time.
    if (proxy != selectedUnitProxy_) {
        if (selectedUnitProxy_)
            selectedUnitProxy_->removeReplyListener(this);
        selectedUnitProxy_ = proxy;
        if (selectedUnitProxy_)
            for (const std::uint8_t type : NoticeTypes)
                if (!selectedUnitProxy_->addTypeListener(this, id, type))
                    JOX_LOG(LogLevel::Error, "Notices of type " << int{type} << " of element " << id << " cannot be followed");
    }
    if (id != 65530 && connectionManager_ != nullptr) {
        std::shared_ptr<IUnitElement> element;
        if (connectionManager_->getElement(element, id) && element)
            element->setSelected(true);
    }
    // The old thread has to be joined before statusThread_ is assigned below: assigning to a
    // std::thread that is still joinable terminates the program.
    try {
        stopStatusWorker();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Something went wrong during thread join: " << e.what());
    }
    if (propertyData_ != nullptr)
        propertyData_->Update(connectionManager_, id);
    if (id == 65530) {
        JOX_LOG(LogLevel::Warning, "UNKNOWN ID Selected: " << id);
    } else {
        std::shared_ptr<IUnitProxy> again;
        if (unitLabel_ != nullptr && connectionManager_ != nullptr && connectionManager_->getProxy(again, id) &&
            again) {
            if (const auto entry = again->getConnectionEntry()) {
                unitLabel_->SetLabel(wxString::Format(
                    "%s / %u",
                    wxString::FromUTF8(JOXConfigManager::getUnitName(entry->getVendorId(), entry->getHWType(), false,
                                                                     true)),
                    static_cast<unsigned>(id)));
                unitLabel_->GetParent()->Layout();
                unitLabel_->Refresh();
            }
        }
        // Raised before the thread exists, because the worker leaves at its first wait if it finds
        // the flag down.
        workerRunning_ = true;
        ++workersStarted_;
        // The worker gets its own copy of the periods, made on this thread, and doesn't read
        // timings_ while it runs.
        const ConfigPageTimings periods = timings_;
        statusThread_ = std::thread([this, id, periods] { statusWorker(id, periods); });
    }
    if (created_ && propertyData_ != nullptr)
        for (wxWindow* w : std::initializer_list<wxWindow*>{propertyData_, shadowPanel_, verticalScrollBar_,
                                                            horizontalScrollBar_})
            w->Show();
    Layout();
    Refresh();
}

// Returns once the worker has ended, so the caller waits for a device read that is still under
// way. Calling it with no worker does nothing.
void JOXSAConfigPanel::stopStatusWorker()
{
    bool wasRunning = false;
    {
        // The flag is lowered under the mutex so that the worker can't test it, miss the wake-up
        // and then go to sleep.
        std::lock_guard<std::mutex> lock(workerMutex_);
        wasRunning = workerRunning_.exchange(false);
    }
    workerWake_.notify_all();
    // A worker that has already returned stays joinable until it is joined, so the flag alone
    // doesn't settle it.
    if (!wasRunning && !statusThread_.joinable())
        return;
    JOX_TRACE_SCOPE("Killing admin thread...", LogLevel::Info);
    if (statusThread_.joinable())
        statusThread_.join();
}

// Returns true when a read is due and false when the worker must stop. The caller has to renew
// lastUptimeRefresh_ before it calls again, or the next call returns at once.
bool JOXSAConfigPanel::waitForUptimeRead(const ConfigPageTimings& periods)
{
    // Asleep until the next read is due: a worker that woke to look at its
    // stop flag would wake the process ten times a second for nothing. A
    // hidden page reads nothing until it is shown again.
    std::unique_lock<std::mutex> lock(workerMutex_);
    for (;;) {
        if (!workerRunning_.load())
            return false;
        const auto due = lastUptimeRefresh_ + periods.uptimeRefresh;
        if (!pageHidden_ && std::chrono::steady_clock::now() > due)
            return true;
        // The extra millisecond goes with the strict comparison above: for a read due at 1000 ms
        // the sleep ends at 1001 ms, which counts as past due, where 1000 ms would not.
        if (pageHidden_)
            workerWake_.wait(lock);
        else
            workerWake_.wait_until(lock, due + std::chrono::milliseconds(1));
    }
}

void JOXSAConfigPanel::setPageHidden(bool hidden)
{
    {
        std::lock_guard<std::mutex> lock(workerMutex_);
        pageHidden_ = hidden;
    }
    // Needed both ways: hiding moves the worker from its timed sleep to an open-ended one, and
    // showing ends that sleep, with a read at once if one fell due meanwhile.
    workerWake_.notify_all();
}

void JOXSAConfigPanel::onDeviceSelected(wxCommandEvent&)
{
    const int row = deviceList_ != nullptr ? deviceList_->getSelection() : -1;
    if (row != -1)
        RefreshProperties(row);
}

// The id is noted before the defaults are applied and looked up again afterwards, so the page is
// reloaded only if that unit is still listed. The busy scope covers the warning dialog too.
void JOXSAConfigPanel::onModelDefaultChanged(wxCommandEvent&)
{
    const BusyScope busy(*this);
    const std::uint32_t id = deviceList_->getSelectedElementId();
    propertyData_->applyModelDefaults();
    if (deviceList_->selectElementId(id))
        propertyData_->Update(connectionManager_, id);
    if (!propertyData_->defaultsNotTaken().empty())
        DialogHelper::showWarning(propertyData_->defaultsNotTaken());
}

void JOXSAConfigPanel::onLedDefaultChanged(wxCommandEvent&)
{
    const std::uint32_t id = deviceList_->getSelectedElementId();
    {
        const BusyScope busy(*this);
        propertyData_->applyLedPatternDefaults();
    }
    if (deviceList_->selectElementId(id)) {
        propertyData_->Update(connectionManager_, id);
        updateDeviceList(false);
    }
    if (!propertyData_->defaultsNotTaken().empty()) {
        const BusyScope busy(*this);
        DialogHelper::showWarning(propertyData_->defaultsNotTaken());
    }
}

// Body of the status thread: one fuse check in admin mode, a first uptime report, then a report
// per period until stopStatusWorker lowers the flag. Results go to onSoftwareStateEvent as queued
// events, so the controls are changed on the main thread.
void JOXSAConfigPanel::statusWorker(std::uint32_t id, ConfigPageTimings periods)
{
    const int live = ++liveWorkers_;
    int most = mostWorkersAtOnce_.load();
    // Keeps the highest number of workers seen at once. A failed exchange reloads most, so the
    // loop ends when this count is stored or a count at least as high is already there.
    while (live > most && !mostWorkersAtOnce_.compare_exchange_weak(most, live)) {
    }
    auto post = [this](int eventId, int value, const std::string& text) {
        auto* event = new wxCommandEvent(CUSTOM_EVENT_CONFIG_UPDATE_SOFTWARE_STATE, eventId);
        event->SetInt(value);
        event->SetString(wxString::FromUTF8(text));
        // QueueEvent takes ownership of the event, so it is not deleted here.
        QueueEvent(event);
    };
    JOX_LOG(LogLevel::Info, "UPGRADE REF COUNT: " << JOXSAUpgrade::openDialogCount.load());
    std::shared_ptr<IUnitElement> element;
    if (connectionManager_ == nullptr || !connectionManager_->getElement(element, id))
        element.reset();
    if (adminMode.load() && JOXSAUpgrade::openDialogCount.load() == 0 && element) {
        const auto entry = element->getConnectionEntry();
        const std::uint16_t type = entry ? entry->getHWType() : 0;
        const bool fused = type == 2 || type == 3 || type == 5 || type == 8 || type == 9 || type == 13 ||
                           type == 14 || type == 18;
        if (entry && entry->getVendorId() == 1 && fused) {
            const auto executor = element->getExecutor();
            std::uint8_t fuses[10] = {};
            if (executor && executor->getConfigExt(VexoHelper::ConfigExt::Fuses, fuses, 10)) {
                const int state = fuses[5];
                // The read takes time and the selection may have moved on, so a result for a unit
                // no longer selected is dropped.
                if (id == deviceList_->selectedElementIdCopy()) {
                    if (state == 227) {
                        JOX_LOG(LogLevel::Info, "Fuses state: " << state << " for Lorvenix device: " << id << " OK.");
                        // The reports share one integer: -2 for a good state, -1 for a failed
                        // read, otherwise the state byte itself, which lies between 0 and 255 and
                        // can't clash with the two codes.
                        post(FuseReportId, -2, "");
                    } else {
                        JOX_LOG(LogLevel::Warning, "Wrong fuses state: " << state << " for Lorvenix device: " << id);
                        post(FuseReportId, state, "");
                    }
                } else {
                    JOX_LOG(LogLevel::Info, "FUSE status won't be presented. Element is no longer selected.");
                }
            } else {
                JOX_LOG(LogLevel::Warning, "Can't get fuse state for Lorvenix device: " << id);
                if (id == deviceList_->selectedElementIdCopy())
                    post(FuseReportId, -1, "");
            }
        }
    }
    // The first report doesn't depend on admin mode; the later ones in the loop do.
    if (JOXSAUpgrade::openDialogCount.load() == 0)
        post(UptimeReportId, 0, VexoHelper::getUptime(connectionManager_, id));
    while (waitForUptimeRead(periods)) {
        // Renewed even when the read is skipped below, so an open upgrade dialog or missing admin
        // mode costs one wake-up per period.
        lastUptimeRefresh_ = std::chrono::steady_clock::now();
        if (JOXSAUpgrade::openDialogCount.load() != 0)
            JOX_LOG(LogLevel::Info, "Upgrade is ongoing - uptime won't be updated until upgrade isn't finished.");
        else if (adminMode.load())
            post(UptimeReportId, 0, VexoHelper::getUptime(connectionManager_, id));
    }
    --liveWorkers_;
}

void JOXSAConfigPanel::onSoftwareStateEvent(wxCommandEvent& event)
{
    if (propertyData_ == nullptr)
        return;
    if (event.GetId() == FuseReportId) {
        JOX_LOG(LogLevel::Info, "CUSTOM_EVENT_CONFIG_UPDATE_SOFTWARE_STATE");
        if (event.GetInt() != -2)
            JOX_LOG(LogLevel::Info, "Something is wrong in the software configuration.");
        if (event.GetInt() == -1)
            propertyData_->showStatusMessage("Can't get fuse status", true);
        else if (event.GetInt() == -2)
            propertyData_->showStatusMessage("Fuse OK", false);
    } else if (event.GetId() == UptimeReportId) {
        propertyData_->setUptimeText(event.GetString().utf8_string());
    }
}

} // namespace JOX
