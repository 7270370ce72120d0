// The handlers of the configuration page that change the selected unit: its
// ID, address and mask (APPLY), DHCP, communication mode, restart,
// bootloader, and a chassis' stereo-link and slot switches.
#include <manager_pages/device_page/joxsa_config_panel.h>

#include <manager_ui/dialog_helper.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "property_data_p.h"
#include "reconnection_dialog_p.h"

#include <manager_core/endpoint_list.h>
#include <manager_core/manager_settings.h>

#include <runtime/iconnection_manager.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <wx/msgdlg.h>

namespace JOX {

// The box has no parent window, so it can be raised whatever state the page is in. The contact
// named in it comes from the manager's settings.
void JOXSAConfigPanel::showError()
{
    wxMessageDialog box(nullptr,
                        wxString::FromUTF8("Something went wrong, if problem will occur again, please contact " +
                                           ManagerSettings::value(ManagerSettings::SupportContact)),
                        "ERROR", wxOK | wxICON_ERROR);
    box.ShowModal();
}

// Holds the page busy for the whole modal wait; the scope releases it on return. The result tells
// whether the unit came back within `reconnectSeconds`.
bool JOXSAConfigPanel::waitForUnit(std::uint32_t elementId)
{
    const BusyScope busy(*this);
    ReconnectionDialog dialog(this, "Reconnecting");
    dialog.setTiming(timings_.reconnection);
    return dialog.waitForReconnection(connectionManager_, elementId, timings_.reconnectSeconds);
}

// Selects by id because the refresh may move the unit to another row. The order matters: selecting
// first would pick a row of the old list.
void JOXSAConfigPanel::reselect(std::uint32_t elementId)
{
    deviceList_->refresh(connectionManager_);
    deviceList_->selectElementId(elementId);
}

// Reloads the properties of the selected row, and does nothing without one. After a refused change
// this brings back the unit's own values.
void JOXSAConfigPanel::refreshSelected()
{
    const int row = deviceList_->getSelection();
    if (row != -1)
        RefreshProperties(row);
}

// Fails in two ways: without a selection `id` is left untouched, and for a row without a unit it
// becomes 65530. Callers start with 65530, so after a failure they hold that value in both cases.
bool JOXSAConfigPanel::selectedUnitId(std::uint32_t& id) const
{
    const int row = deviceList_->getSelection();
    if (row == -1) {
        JOX_LOG(LogLevel::Error, "No selection!");
        return false;
    }
    id = deviceList_->getElementIdAt(static_cast<unsigned>(row));
    if (id == 65530) {
        JOX_LOG(LogLevel::Error, "Id not found!");
        return false;
    }
    return true;
}

// APPLY and CANCEL follow the same condition; without property data both are off.
void JOXSAConfigPanel::onNetworkFieldChanged(wxCommandEvent&)
{
    const bool modified = propertyData_ != nullptr && propertyData_->isNetworkConfigModified();
    applyButton_->Enable(modified);
    cancelButton_->Enable(modified);
}

// Sends under the busy scope first and reloads the page only after that scope has ended. Anything
// thrown on the way is logged here and does not reach the event loop, while the scope still
// releases the page.
void JOXSAConfigPanel::ApplyConfigExt()
{
    JOX_TRACE_SCOPE("JOX::JOXSAConfigPanel::ApplyConfigExt", LogLevel::Info);
    try {
        std::uint32_t selectAs = 65530;
        {
            // The page keeps its unit until the apply and its waits ended.
            const BusyScope busy(*this);
            // On false the operator has already been told why. Returning here skips the reload,
            // which would replace what was typed with the unit's values.
            if (!applyToShownUnit(selectAs))
                return;
        }
        JOX_LOG(LogLevel::Info, "Refresh...");
        refreshSelected();
        Refresh();
        // Asked again after the reload, because the fields now hold other values than when APPLY
        // was pressed.
        const bool modified = propertyData_->isNetworkConfigModified();
        applyButton_->Enable(modified);
        cancelButton_->Enable(modified);
        propertyData_->dropTextFocus();
        // What the unit did not take is told once its own values show.
        const std::string notTaken = propertyData_->showUnitRefusals();
        if (!notTaken.empty())
            DialogHelper::showWarning(notTaken);
    } catch (...) {
        JOX_LOG(LogLevel::Error, "UNKNOWN EXCEPTION!");
    }
}

// False means that nothing was sent and the page should stay as it is. True means that the apply
// ran, even if the unit refused it, so the caller must reload the page.
bool JOXSAConfigPanel::applyToShownUnit(std::uint32_t& selectAs)
{
    std::uint32_t id = 65530;
    const bool selected = selectedUnitId(id);
    if (!selected || id != propertyData_->shownElementId()) {
        // The page shows no unit, or not the selected one: nothing to send to.
        DialogHelper::showWarning("No unit is shown, so nothing was sent.");
        return false;
    }
    // The returned id is the one to select afterwards; it can differ from `id`, since the unit's
    // ID is among the values APPLY changes. The three lastApply checks below describe this call,
    // so no other apply may come between.
    selectAs = propertyData_->sendConfigExt(connectionManager_, id, this, manageApp_);
    if (propertyData_->lastApplyUnitMissing()) {
        // Told here; the list check that finds the unit gone need not again.
        applyButton_->Enable(false);
        cancelButton_->Enable(false);
        DialogHelper::showWarning(unitGoneText(id));
        return false;
    }
    if (propertyData_->lastApplyRefusedOnPage()) {
        // Nothing was sent: the marked fields keep what was typed, to be
        // corrected.
        DialogHelper::showWarning(propertyData_->pageRefusalText());
        return false;
    }
    // The fields show the unit's own values again; the box says why what
    // was typed is gone.
    if (propertyData_->lastApplyFailed())
        showError();
    reselect(selectAs);
    return true;
}

// Without a manager or a connection the service is blamed, otherwise the unit. For id 12 the texts
// are "The connection to the local service was lost: nothing was sent to unit 12." and "The unit
// 12 is no longer connected: nothing was sent to it."
std::string JOXSAConfigPanel::unitGoneText(std::uint32_t id) const
{
    const bool serviceGone = connectionManager_ == nullptr ||
                             connectionManager_->getConnectionType() == ConnectionType::None;
    const std::string unit = "unit " + std::to_string(id);
    return serviceGone ? "The connection to the local service was lost: nothing was sent to " + unit + "."
                       : "The " + unit + " is no longer connected: nothing was sent to it.";
}

// Sends the chosen mode at once, without APPLY. An event that leaves the mode unchanged sends
// nothing.
void JOXSAConfigPanel::onCommunicationModeChanged(wxCommandEvent&)
{
    if (propertyData_ == nullptr || !propertyData_->isCommunicationModeChanged())
        return;
    JOX_LOG(LogLevel::Info, "Module communication mode has been changed, let's update remote element.");
    std::uint32_t id = 65530;
    if (!selectedUnitId(id))
        return;
    if (!propertyData_->setCommunicationMode(connectionManager_, id,
                                             static_cast<std::uint8_t>(propertyData_->getCommunicationModeSelection()))) {
        JOX_LOG(LogLevel::Error, "ERROR durring module communication mode set!");
        showError();
        // The drop-down shows what the unit kept, not the refused choice.
        refreshSelected();
    }
}

// The page adapts its own fields to the switch first, and only then is the change sent to the
// unit, if there is one. A change the unit takes is followed by a restart in both directions, on
// and off.
void JOXSAConfigPanel::onDhcpSwitchChanged(wxCommandEvent&)
{
    if (propertyData_ != nullptr)
        propertyData_->onDhcpSwitchChanged();
    if (propertyData_ == nullptr || !propertyData_->isDhcpChanged())
        return;
    JOX_LOG(LogLevel::Info, "DHCP state has been changed, let's update remote element.");
    std::uint32_t id = 65530;
    if (!selectedUnitId(id))
        return;
    const bool on = propertyData_->getDhcpSwitchValue() != 0;
    // Read before the change is sent: the restart below reloads the page, after which the old
    // static address may no longer be shown.
    const std::string staticAddress = propertyData_->getReportedIpAddress();
    bool restarted = false;
    if (propertyData_->setDHCPState(connectionManager_, id, on)) {
        // The static address leaves the endpoint list only once the unit took
        // DHCP: a refused change keeps the unit reachable as before.
        if (on) {
            JOX_LOG(LogLevel::Warning, "DHCP ENABLE - Automatic UDP discovery is implemented, so let's remove any old "
                                       "static entries, which are not needed.");
            // A list that could not be updated is only logged; the unit has taken DHCP by now and
            // is restarted all the same.
            if (!JOXHelper::updateNetworkEndpointConfig(staticAddress))
                JOX_LOG(LogLevel::Info, "Static endpoint list left as it was.");
        }
        restarted = restartUnit(true);
    } else {
        JOX_LOG(LogLevel::Error, "ERROR DURING DHCP SET!");
        JOX_LOG(LogLevel::Error, "Something went wrong during DHCP state set, removing "
                                     << propertyData_->getIpAddress() << " from BL.");
        showError();
        // Selection comes before the reload, since refreshSelected() works on whichever row is
        // selected.
        reselect(id);
        // The switch shows what the unit kept, not the refused state.
        refreshSelected();
        restarted = false;
    }
    // Logged after the restart has reloaded the page, so the address is the one shown then. It is
    // left out when the unit did not come back in time.
    if (!on && restarted)
        JOX_LOG(LogLevel::Info, "DHCP is disabled - current IP: " << propertyData_->getIpAddress());
}

// Restarts the selected unit and waits for it. False means either that no restart was sent (no
// row, no id, no proxy) or that the unit did not return in time. `inform` only adds a notice with
// an OK button; it offers no way to cancel.
bool JOXSAConfigPanel::restartUnit(bool inform)
{
    const int row = deviceList_->getSelection();
    if (row == -1)
        return false;
    const std::uint32_t id = deviceList_->getElementIdAt(static_cast<unsigned>(row));
    if (id == 65530)
        return false;
    std::shared_ptr<IUnitProxy> proxy;
    if (connectionManager_ == nullptr || !connectionManager_->getProxy(proxy, id) || !proxy)
        return false;
    if (inform) {
        wxMessageDialog box(nullptr, "Your action requires restart of the unit.", "Unit restart",
                            wxOK | wxICON_INFORMATION);
        box.ShowModal();
    }
    proxy->startApplication(id);
    // The list and the properties are reloaded even when the wait fails, so the page shows that
    // the unit is missing. The list goes first because the properties follow its selection.
    const bool back = waitForUnit(id);
    reselect(id);
    refreshSelected();
    updateDeviceList(true);
    return back;
}

void JOXSAConfigPanel::onRebootButton(wxCommandEvent&)
{
    (void)restartUnit(false);
}

// Collects the outcome in `error`: an empty text means the bootloader was started. With or without
// an error, the list and the properties are reloaded at the end.
void JOXSAConfigPanel::onBootloaderButton(wxCommandEvent&)
{
    std::string error;
    std::uint32_t id = 65530;
    const int row = deviceList_->getSelection();
    if (row == -1) {
        error = "No element selected!";
    } else {
        id = deviceList_->getElementIdAt(static_cast<unsigned>(row));
        std::shared_ptr<IUnitElement> element;
        if (id == 65530) {
            // Nothing to ask and nothing to wait for.
            error = "Id not found!";
        } else if (connectionManager_ != nullptr && connectionManager_->getElement(element, id) && element) {
            // Printed in the warning below if the start fails. It begins at 1, so the text has a
            // number even if the call leaves it alone.
            std::uint16_t cause = 1;
            if (!element->enterBootloader(cause))
                error = "Bootloader didn't start for id: " + std::to_string(id) + ", cause: " + std::to_string(cause);
        } else {
            error = "Executor is not valid!";
        }
    }
    // Only a started bootloader makes the unit drop out, so only then is there a reconnection to
    // wait for.
    if (!error.empty())
        DialogHelper::showWarning(error);
    else
        (void)waitForUnit(id);
    if (id != 65530)
        reselect(id);
    refreshSelected();
    updateDeviceList(true);
}

// Shared by the two switch handlers, which differ only in `type`. Each missing piece (no row, a
// control that is not one of the switches, no manager, no unit) leaves `element` null, so one test
// covers them all.
void JOXSAConfigPanel::onSwitchBox(wxCommandEvent& event, std::uint8_t type)
{
    const int index = PropertyData::switchIndexOf(event.GetEventObject());
    const auto* box = dynamic_cast<const JOXCustomCheckBox*>(event.GetEventObject());
    std::shared_ptr<IUnitElement> element;
    const int row = deviceList_->getSelection();
    if (row != -1 && index >= 0 && box != nullptr && connectionManager_ != nullptr) {
        const std::uint32_t id = deviceList_->getElementIdAt(static_cast<unsigned>(row));
        // Drops whatever a failed lookup may have left in the pointer, so that the test below can
        // rely on it.
        if (id != 65530 && !connectionManager_->getElement(element, id))
            element.reset();
    }
    if (!element) {
        JOX_LOG(LogLevel::Error, "Controller extension for this element doesn't exist!");
        return;
    }
    // The index was checked to be 0 or more; a -1 would become 255 in this cast and address a
    // wrong switch.
    element->setSwitch(type, static_cast<std::uint8_t>(index), box->GetValue());
}

// Stereo-link switches are type 0 for the unit.
void JOXSAConfigPanel::onStereoLinkBoxChanged(wxCommandEvent& event)
{
    onSwitchBox(event, 0);
}

// Slot switches are type 1, numbered apart from the stereo links.
void JOXSAConfigPanel::onSlotBoxChanged(wxCommandEvent& event)
{
    onSwitchBox(event, 1);
}

} // namespace JOX
