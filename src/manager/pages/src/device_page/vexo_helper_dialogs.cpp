/*
 * Puts dialogs around the core's element ID check and port change. The port change itself runs in
 * changeCommunicationPortOfUnits, which gets the question and the per-unit wait as callbacks and
 * fills a report that decides whether an error box follows.
 */
#include <manager_pages/device_page/vexo_helper_dialogs.h>

#include <manager_ui/dialog_helper.h>

#include "reconnection_dialog_p.h"

#include <manager_core/vexo_helper.h>

#include <wx/msgdlg.h>

namespace JOX::VexoHelper {

bool canChangeElementId(std::uint32_t newId, IConnectionManager* manager)
{
    if (isElementIdConnected(newId, manager)) {
        DialogHelper::showWarning("Can't change ID, because other unit is connected with same ID!");
        return false;
    }
    return true;
}

bool changeCommunicationPort(wxWindow* parent, IConnectionManager* manager, std::uint16_t port, int waitSeconds,
                             const ReconnectionTiming& timing)
{
    const auto confirm = [] {
        wxMessageDialog question(nullptr,
                                 "Port change has to be mediated on each Vexo device in your network. Each device "
                                 "would have to be restarted. Would you like to continue?",
                                 "WARNING", wxYES_NO | wxICON_WARNING);
        return question.ShowModal() == wxID_YES;
    };
    // Each call gets a fresh modal dialog. Its result is dropped because the dialog itself reports
    // a unit that stays away.
    const auto wait = [&](std::uint32_t id) {
        ReconnectionDialog dialog(parent, "Reconnecting");
        dialog.setTiming(timing);
        (void)dialog.waitForReconnection(manager, id, waitSeconds);
    };
    PortChangeReport report;
    if (changeCommunicationPortOfUnits(manager, port, confirm, wait, &report))
        return true;
    // With refusedBy at 0 the report names no refusing unit, so the caller gets false without an
    // error box.
    if (report.refusedBy != 0) {
        wxMessageDialog box(nullptr, wxString::FromUTF8(describePortChange(report)), "PORT CHANGE FAILED",
                            wxOK | wxICON_ERROR);
        box.ShowModal();
    }
    return false;
}

} // namespace JOX::VexoHelper
