/*
 * Runs a dialog that looks for a newer software version, downloads its installer on a worker
 * thread and tells the user where it was saved, without starting it. START launches runUpdate,
 * which reports through log and onProgress and ends by posting one ProgressFinished event with an
 * outcome number and the stored path. onMonitorEvent turns that number into button states, so it
 * decides whether another run may begin. Cancelling, closing and destroying the dialog raise the
 * shared abort flag, but only the destructor and the next START wait for the worker. prepare must
 * run before the dialog is shown, because it builds the controls.
 */
#include <manager_pages/joxsa_sw_upgrade.h>

#include <manager_ui/dialog_chrome.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>

#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <core/version_keeper.h>

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace JOX {

JOXSASWUpgrade::JOXSASWUpgrade(wxWindow* parent)
    : wxDialog(parent, Ids::SoftwareUpgradeDialog, "Software Upgrade", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    Bind(wxEVT_CLOSE_WINDOW, &JOXSASWUpgrade::onCloseWindow, this, Ids::SoftwareUpgradeDialog);
    Bind(wxEVT_BUTTON, &JOXSASWUpgrade::onStart, this, Ids::SoftwareStart);
    Bind(wxEVT_BUTTON, &JOXSASWUpgrade::onCancel, this, Ids::SoftwareCancel);
    Bind(wxEVT_BUTTON, &JOXSASWUpgrade::onClose, this, Ids::SoftwareQuit);
    // Bound without an id, because the id of this event type says which kind of progress it
    // carries, not which window sent it.
    Bind(wxEVT_JOX_PROGRESS, &JOXSASWUpgrade::onMonitorEvent, this);
    setDestination(this);
}

JOXSASWUpgrade::~JOXSASWUpgrade()
{
    // The flag goes up before the join, so that a download watching it can stop early. The join
    // itself is needed because the worker uses this object, and destroying a joinable std::thread
    // terminates the program.
    downloadAbortFlag().store(true);
    JOX::joinWorker(worker_);
}

JOXCustomMenuNavigationButton* JOXSASWUpgrade::button(int id) const
{
    switch (id) {
    case Ids::SoftwareStart: return start_;
    case Ids::SoftwareCancel: return cancel_;
    case Ids::SoftwareQuit: return quit_;
    default: return nullptr;
    }
}

void JOXSASWUpgrade::prepare()
{
    // The controls come first, since log text that is delivered while there is no log view is
    // dropped.
    createContent();
    log("A newer Lorvenix software version is available. Click START to download it and save the installer.");
}

void JOXSASWUpgrade::createContent()
{
    SetBackgroundColour(JOXColours::panelBackground());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Creates the gauges, captions and box that the following lines reach through accessors, so it
    // has to come first. The -50 makes the log view 240 - 50 = 190 units high before DPI scaling.
    sizer->Add(createProgressPanel(this, false, -50), 2, wxEXPAND);
    partialGauge()->Hide();
    partialCaption()->Hide();
    forcedModeBox()->Hide();
    mainCaption()->SetLabel("Download progress");
    // The range is 100 because onProgress sends percentages straight to this gauge.
    mainGauge()->SetRange(100);
    mainGauge()->SetValue(0);
    sizer->Add(new GradientStrip(this), 0, wxEXPAND);
    auto* bar = new ButtonBar(this);
    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    quit_ = makeBarButton(bar, Ids::SoftwareQuit, "QUIT", 9);
    cancel_ = makeBarButton(bar, Ids::SoftwareCancel, "CANCEL", 9);
    start_ = makeBarButton(bar, Ids::SoftwareStart, "START", 9);
    // Raises the minimum height to 36 scaled pixels where a button's own minimum is lower, and
    // keeps its width.
    for (auto* b : {quit_, cancel_, start_})
        b->SetMinSize(wxSize(b->GetMinSize().x, std::max(b->GetMinSize().y, FromDIP(36))));
    barSizer->Add(quit_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(16));
    barSizer->Add(cancel_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(12));
    barSizer->AddStretchSpacer();
    barSizer->Add(start_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(16));
    bar->SetSizer(barSizer);
    cancel_->Enable(false);
    cancel_->Hide();
    sizer->Add(bar, 0, wxEXPAND);
    SetSizer(sizer);
    SetSize(FromDIP(wxSize(600, 410)));
    Layout();
    Centre(wxBOTH);
}

// Posts the value as an event instead of setting the gauge, so it can be called from the worker
// thread; the gauge moves later, when onMonitorEvent passes the event to applyProgressEvent.
void JOXSASWUpgrade::onProgress(int percent)
{
    wxCommandEvent event(wxEVT_JOX_PROGRESS, Ids::ProgressMainValue);
    event.SetInt(percent);
    wxPostEvent(this, event);
}

void JOXSASWUpgrade::onStart(wxCommandEvent&)
{
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // run is joined first. After a cancel this blocks the UI until the old worker has returned.
    JOX::joinWorker(worker_);
    logView()->Clear();
    log("Downloading the latest Lorvenix software. The installer is saved when the download finishes.");
    mainGauge()->SetValue(0);
    start_->Enable(false);
    quit_->Enable(false);
    quit_->Hide();
    cancel_->Enable(true);
    cancel_->Show();
    Layout();
    // The settings are fetched here on the UI thread and copied into the lambda, so the worker has
    // its own set. A callback in options takes precedence over the stored settings.
    const UpdateCheckOptions settings = options ? options() : UpdateCheckOptions::fromSettings();
    worker_ = std::thread([this, settings] { runUpdate(settings); });
}

void JOXSASWUpgrade::runUpdate(UpdateCheckOptions settings)
{
    log("Current version: " + VersionKeeper::getSoftwareVersion().toString());
    log("Checking for new version ...");
    const UpdateReport report = [this](const std::string& text) { log(text); };
    info_.clear();
    // Outcome 3 stands unless a download is tried, so when checkForUpdate returns false the event
    // carries 3 and an empty path.
    int outcome = 3;
    std::string stored;
    if (checkForUpdate(info_, report, settings)) {
        log("Installer file name: " + info_.fileName);
        log("Downloading ...");
        stored = PathManager::getInstance()->getPath("tmp/" + info_.fileName);
        outcome = downloadInstaller(info_.url, stored, this, report, settings);
    } else {
        log("You heave the latest version");
    }
    // Posted last, after the worker is done with info_, and it takes the outcome and path to the
    // UI thread inside the event.
    wxCommandEvent finished(wxEVT_JOX_PROGRESS, Ids::ProgressFinished);
    finished.SetInt(outcome);
    finished.SetString(wxString::FromUTF8(stored));
    wxPostEvent(this, finished);
}

void JOXSASWUpgrade::showInstaller()
{
    log("Installer saved to: " + installerPath_);
    log("Run it from there to install the new version.");
    JOX_LOG(LogLevel::Info, "Installer saved (not started): " << installerPath_);
}

void JOXSASWUpgrade::onMonitorEvent(wxCommandEvent& event)
{
    if (event.GetId() != Ids::ProgressFinished) {
        applyProgressEvent(event);
        return;
    }
    const int outcome = event.GetInt();
    // Outcome 0 records the path and shows it, and the buttons return to their idle layout for 0
    // to 3. Any other number leaves the buttons as they are.
    if (outcome >= 0 && outcome <= 3) {
        if (outcome == 0) {
            finished_ = true;
            installerPath_ = event.GetString().utf8_string();
            showInstaller();
        }
        // Failed or cancelled runs may start again; done and up-to-date ones not.
        start_->Enable(outcome == 1 || outcome == 2);
        cancel_->Enable(false);
        cancel_->Hide();
        quit_->Show();
        quit_->Enable(true);
    }
    Layout();
}

void JOXSASWUpgrade::onCancel(wxCommandEvent&)
{
    // Only asks the download to stop. START stays disabled until the worker's finishing event
    // arrives, so a second run can't be started while the first is winding down.
    downloadAbortFlag().store(true);
    cancel_->Enable(false);
    cancel_->Hide();
    quit_->Show();
    quit_->Enable(true);
    Layout();
}

void JOXSASWUpgrade::onClose(wxCommandEvent&)
{
    closeDialog();
}

void JOXSASWUpgrade::onCloseWindow(wxCloseEvent&)
{
    closeDialog();
}

void JOXSASWUpgrade::closeDialog()
{
    // Stops a nested call, made while the dialog is being ended or hidden, from ending it twice.
    // The guard is dropped again at the end, so a dialog that was only hidden can be closed later.
    if (closing_)
        return;
    closing_ = true;
    downloadAbortFlag().store(true);
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
    closing_ = false;
}

} // namespace JOX
