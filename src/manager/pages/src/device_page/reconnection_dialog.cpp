/*
 * Runs a modal wait for a restarted unit on a worker thread and turns its result into a yes or no.
 * waitForReconnection stores the request, starts the worker and enters the modal loop; the worker
 * posts progress events, which onMonitorEvent applies until the finishing one closes the dialog.
 * CANCEL and the close box only clear running_, so each ending comes through that last event, and
 * the worker is joined before the outcome is read.
 */
#include "reconnection_dialog_p.h"

#include <manager_ui/dialog_chrome.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>

#include <manager_core/manager_settings.h>

#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace JOX {

ReconnectionDialog::ReconnectionDialog(wxWindow* parent, const std::string& title)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, "dialog")
{
    SetSize(FromDIP(wxSize(600, 200)));
    SetBackgroundColour(JOXColours::background());
    setDestination(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(createProgressPanel(this, false, 0), 2, wxEXPAND);
    // These controls come with the shared progress panel; this dialog shows only the main gauge
    // and its caption.
    for (wxWindow* hidden : std::initializer_list<wxWindow*>{logView(), partialGauge(), partialCaption(), forcedModeBox()})
        hidden->Hide();
    mainCaption()->SetBackgroundColour(JOXColours::background());
    sizer->Add(new GradientStrip(this, JOXColours::background()), 0, wxEXPAND);
    auto* bar = new ButtonBar(this);
    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    cancel_ = makeBarButton(bar, CancelId, "CANCEL", 8);
    barSizer->Add(cancel_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(16));
    barSizer->AddStretchSpacer();
    bar->SetSizer(barSizer);
    sizer->Add(bar, 0, wxEXPAND);
    SetSizer(sizer);
    Layout();
    Centre();
    Bind(wxEVT_BUTTON, &ReconnectionDialog::onCancel, this, CancelId);
    Bind(wxEVT_CLOSE_WINDOW, &ReconnectionDialog::onClose, this);
    Bind(wxEVT_JOX_PROGRESS, &ReconnectionDialog::onMonitorEvent, this);
}

ReconnectionDialog::~ReconnectionDialog()
{
    running_ = false;
    joinWorker(worker_);
}

std::string ReconnectionDialog::problemText()
{
    return "Can't connect to unit...It could be caused by wrong Network settings or other problem. Please contact " +
           ManagerSettings::value(ManagerSettings::SupportContact);
}

// The join comes first because assigning to a std::thread that is still joinable terminates the
// program. The request fields and running_ are set before the thread starts, since the worker
// reads them. If the worker ends before ShowModal, its event stays queued until the modal loop
// handles it.
bool ReconnectionDialog::waitForReconnection(IConnectionManager* manager, std::uint32_t elementId, int seconds)
{
    joinWorker(worker_);
    manager_ = manager;
    elementId_ = elementId;
    seconds_ = seconds;
    finished_ = false;
    outcome_ = static_cast<int>(ReconnectionOutcome::Failed);
    mainCaption()->SetLabel("Reconnecting with ID: " + std::to_string(elementId) + "...");
    running_ = true;
    worker_ = std::thread([this] { runWorker(); });
    ShowModal();
    // The outcome is final once the worker has ended.
    joinWorker(worker_);
    return static_cast<ReconnectionOutcome>(outcome_.load()) == ReconnectionOutcome::Connected;
}

void ReconnectionDialog::runWorker()
{
    const ReconnectionOutcome outcome = runReconnectionWait(manager_, elementId_, seconds_, *this, running_, timing_);
    // The outcome is stored before the event is posted, and the event carries a copy for the
    // handler.
    outcome_ = static_cast<int>(outcome);
    wxCommandEvent finished(wxEVT_JOX_PROGRESS, Ids::ProgressFinished);
    finished.SetInt(static_cast<int>(outcome));
    wxPostEvent(this, finished);
}

void ReconnectionDialog::onCancel(wxCommandEvent&)
{
    running_ = false;
}

void ReconnectionDialog::onClose(wxCloseEvent& event)
{
    // The worker notices at its next tick and ends the dialog itself.
    running_ = false;
    // The veto keeps the window open while the worker may still post to it.
    if (event.CanVeto())
        event.Veto();
}

void ReconnectionDialog::onMonitorEvent(wxCommandEvent& event)
{
    if (event.GetId() != Ids::ProgressFinished) {
        applyProgressEvent(event);
        return;
    }
    // Only Failed opens the box; a cancelled wait closes silently. finished_ turns true after the
    // user dismisses the box.
    if (static_cast<ReconnectionOutcome>(event.GetInt()) == ReconnectionOutcome::Failed) {
        wxMessageDialog problem(nullptr, wxString::FromUTF8(problemText()), "Problem", wxOK | wxICON_QUESTION);
        problem.ShowModal();
    }
    finished_ = true;
    if (IsModal())
        EndModal(0);
    else
        Hide();
}

} // namespace JOX
