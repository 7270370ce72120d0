/*
 * Runs firmware upgrades from a dialog, for one element or for all connected units, once or
 * several times over. A prepare method stores the target and builds the controls; a start handler
 * then takes the options from the check boxes and launches runUpgrade on a worker thread. The
 * worker chooses the upgrade call from the stored target, gathers errors through the inherited
 * result list and posts a finishing event, on which the buttons come back. The ongoing_ flag spans
 * the run and keeps the dialog from closing beneath the worker.
 */
#include <manager_pages/joxsa_upgrade.h>

#include <manager_ui/dialog_chrome.h>
#include "sw_manager_entry_p.h"

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>

#include <manager_core/iteration_count.h>

#include <unit_config/hw_config_writer.h>
#include <runtime/iconnection_manager.h>

#include <core/logger/log.h>

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

namespace JOX {

// Counts the living dialogs of this class: the constructor adds one and the destructor takes one
// off. It is atomic, so it can be read from other threads without a lock.
std::atomic<int> JOXSAUpgrade::openDialogCount{0};

JOXSAUpgrade::JOXSAUpgrade(wxWindow* parent, bool adminMode, int mode, const wxSize& size)
    : wxDialog(parent, Ids::UpgradeDialog, "Firmware Upgrade", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      parent_(parent), adminMode_(adminMode), mode_(mode)
{
    // The default size is scaled for the display's DPI, while a size given by the caller is used
    // unchanged.
    SetSize(size == wxDefaultSize ? FromDIP(wxSize(600, 530)) : size);
    Bind(wxEVT_CLOSE_WINDOW, &JOXSAUpgrade::onClose, this, Ids::UpgradeDialog);
    Bind(wxEVT_BUTTON, &JOXSAUpgrade::onStart, this, Ids::UpgradeStart);
    Bind(wxEVT_BUTTON, &JOXSAUpgrade::onStartRepeated, this, Ids::UpgradeStartRepeated);
    Bind(wxEVT_BUTTON, &JOXSAUpgrade::onQuit, this, Ids::UpgradeQuit);
    Bind(wxEVT_BUTTON, &JOXSAUpgrade::onQuit, this, Ids::UpgradeDone);
    Bind(wxEVT_JOX_PROGRESS, &JOXSAUpgrade::onProgressEvent, this);
    setDestination(this);
    ++openDialogCount;
}

JOXSAUpgrade::~JOXSAUpgrade()
{
    // Lowers the count by one but not below zero. If another thread changes it in between,
    // compare_exchange_weak reloads count and the loop tests it again: 2 becomes 1, while 0 ends
    // the loop untouched.
    int count = openDialogCount.load();
    while (count > 0 && !openDialogCount.compare_exchange_weak(count, count - 1)) {
    }
    // The worker uses hwConfigWriter_ until the end of runUpgrade, so it is joined before the
    // writer is released. The writer's callback also captures this object, so it is let go while
    // the dialog still exists.
    JOX::joinWorker(worker_);
    hwConfigWriter_.reset();
}

JOXCustomMenuNavigationButton* JOXSAUpgrade::button(int id) const
{
    switch (id) {
    case Ids::UpgradeQuit: return quit_;
    case Ids::UpgradeStart: return start_;
    case Ids::UpgradeStartRepeated: return startRepeated_;
    case Ids::UpgradeDone: return done_;
    default: return nullptr;
    }
}

void JOXSAUpgrade::createContent()
{
    SetBackgroundColour(JOXColours::panelBackground());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // viaBootloader_ decides here whether the Validation box is created, which is why the prepare
    // methods set it before calling this.
    sizer->Add(createProgressPanel(this, viaBootloader_, 0), 2, wxEXPAND);
    sizer->Add(new GradientStrip(this), 0, wxEXPAND);
    auto* bar = new ButtonBar(this);
    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    quit_ = makeBarButton(bar, Ids::UpgradeQuit, "QUIT", 8);
    startRepeated_ = makeBarButton(bar, Ids::UpgradeStartRepeated, "START^N", 8);
    start_ = makeBarButton(bar, Ids::UpgradeStart, "START", 8);
    done_ = makeBarButton(bar, Ids::UpgradeDone, "DONE", 8);
    barSizer->Add(quit_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(16));
    barSizer->AddStretchSpacer();
    barSizer->Add(startRepeated_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(12));
    barSizer->Add(start_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(12));
    barSizer->Add(done_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(16));
    bar->SetSizer(barSizer);
    done_->Hide();
    startRepeated_->Show(adminMode_);
    sizer->Add(bar, 0, wxEXPAND);
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);
}

void JOXSAUpgrade::prepareWriter()
{
    // Needs connectionManager_ to be set already. Without a manager no writer is made and
    // runUpgrade skips its configuration checks; an existing writer is kept, along with the
    // manager it was built with.
    if (connectionManager_ != nullptr && !hwConfigWriter_)
        hwConfigWriter_ = std::make_shared<HWConfigWriter>(connectionManager_,
                                                           [this](const std::string& text) { log(text); });
}

void JOXSAUpgrade::prepareUpgradeAll(IConnectionManager* manager)
{
    viaBootloader_ = false;
    createContent();
    // NoUnit together with an empty file name is what makes runUpgrade address all units.
    elementId_ = Ids::NoUnit;
    firmwareFile_.clear();
    connectionManager_ = manager;
    prepareWriter();
    showStartText();
}

void JOXSAUpgrade::prepareElementUpgrade(IConnectionManager* manager, std::uint32_t elementId,
                                         const std::string& firmwareFile, bool viaBootloader)
{
    viaBootloader_ = viaBootloader;
    createContent();
    elementId_ = elementId;
    firmwareFile_ = firmwareFile;
    connectionManager_ = manager;
    prepareWriter();
    showStartText();
}

void JOXSAUpgrade::showStartText()
{
    // Follows the target: all units, an element with a file, or an element alone. With a file, the
    // text appears only if the manager knows the element; otherwise nothing is logged.
    if (elementId_ == Ids::NoUnit && firmwareFile_.empty()) {
        log("Please hit \"START\" to execute upgrade for all connected units.");
    } else if (!firmwareFile_.empty()) {
        std::shared_ptr<ConnectionEntry> entry;
        if (connectionManager_ != nullptr && connectionManager_->getConnectionEntry(entry, elementId_) && entry) {
            log("Starting upgrade for: ");
            log("Element id : " + std::to_string(elementId_));
            log("File: " + firmwareFile_);
        }
    } else {
        log("Starting upgrade for element id: " + std::to_string(elementId_));
    }
}

void JOXSAUpgrade::beginRun()
{
    // Set before the worker starts, so a close request is refused from the first moment of the
    // run.
    ongoing_ = true;
    // The check boxes are read here on the UI thread, and runUpgrade works from the stored copies.
    // Ticking a box during a run therefore has no effect on it.
    forced_ = isForcedMode();
    validation_ = isValidationChecked();
    for (auto* b : {start_, startRepeated_, done_, quit_})
        b->Enable(false);
    // Each run reports only its own failures.
    clearResults();
}

void JOXSAUpgrade::onStart(wxCommandEvent&)
{
    // The old thread object must be joined before a new one is assigned to it, or std::thread
    // terminates the program.
    JOX::joinWorker(worker_);
    beginRun();
    iterations_ = 1;
    worker_ = std::thread([this] { runUpgrade(); });
}

void JOXSAUpgrade::onStartRepeated(wxCommandEvent&)
{
    JOX::joinWorker(worker_);
    wxTextEntryDialog entry(nullptr, "Please enter number of iterations.", "ITERATIONS", "",
                            wxOK | wxCANCEL | wxCENTRE);
    // Cancelling returns before beginRun, so the options and results of the last run stay as they
    // were and no worker starts.
    if (entry.ShowModal() == wxID_CANCEL) {
        startRepeated_->Enable(true);
        return;
    }
    beginRun();
    // Parsed after beginRun, which disables the buttons. Bad input doesn't stop the run: the error
    // is logged and the count that came with it is used.
    const IterationCount count = parseIterationCount(entry.GetValue().utf8_string());
    if (!count.error.empty())
        log("Wrong iteration value entered - default value: 1 will be used: " + count.error);
    iterations_ = count.count;
    // Repeating is meant to install again what the previous pass installed, so the version check
    // has to be ignored. This affects the calls without a file; the call with a file gets a fixed
    // true instead.
    if (iterations_ > 1)
        forced_ = true;
    worker_ = std::thread([this] { runUpgrade(); });
}

void JOXSAUpgrade::waitForUnit()
{
    // Polls up to waitLooks times and sleeps before each look, so the unit has waitStep to react
    // before the first one. A status other than 0 ends the wait. If the looks run out, the method
    // returns quietly and the caller carries on; the last look logs no waiting message, since no
    // wait follows it.
    for (int look = 1; look <= waitLooks; ++look) {
        std::this_thread::sleep_for(waitStep);
        std::shared_ptr<ConnectionEntry> entry;
        if (connectionManager_ != nullptr && connectionManager_->getConnectionEntry(entry, elementId_) && entry &&
            entry->getSWStatus() != 0) {
            log("Element: " + std::to_string(elementId_) + " got OUT from Bootloader state.");
            return;
        }
        if (look < waitLooks)
            log("Waiting for element: " + std::to_string(elementId_) + " to get out from Bootloader state.");
    }
}

void JOXSAUpgrade::runUpgrade()
{
    if (iterations_ > 1)
        log("Upgrade will be repeated " + std::to_string(iterations_) + " times");
    // The configuration is checked once before the first pass and once after the last, so the two
    // logs frame the whole run and not the single iterations.
    if (hwConfigWriter_) {
        hwConfigWriter_->checkForChanges();
        log("");
    }
    bool ok = true;
    for (std::uint32_t i = 0; i < iterations_; ++i) {
        // Each pass gets a new entry, so no state held in it carries over to the next pass.
        std::unique_ptr<ISWManagerEntry> entry = makeSWManagerEntry(this);
        // A file counts only together with an element id. With an id alone the element is upgraded
        // without a named file, and with no id all units are upgraded, even if a file name is set.
        if (elementId_ != Ids::NoUnit && !firmwareFile_.empty())
            ok = entry->upgradeElementWithFile(elementId_, firmwareFile_, true, viaBootloader_, validation_);
        else if (elementId_ != Ids::NoUnit)
            ok = entry->upgradeElement(elementId_, forced_);
        else
            ok = entry->upgradeAllUnits(forced_);
        // Waits only between passes on a single element: with 3 iterations it waits after the
        // first and second, but not after the third.
        if (elementId_ != Ids::NoUnit && iterations_ > 1 && i + 1 < iterations_)
            waitForUnit();
        entry.reset();
        // The first failed pass ends a repeated run, so ok holds the result of the last pass that
        // was tried.
        if (!ok && iterations_ > 1) {
            log("Error occured during multiple upgrade - this operation will be terminated. \n");
            break;
        }
    }
    if (ok && iterations_ >= 2)
        log("MULTIPLE upgrade successful, number of iterations: " + std::to_string(iterations_) + " \n");
    if (hwConfigWriter_) {
        log("");
        hwConfigWriter_->checkForChanges();
    }
    // Here 1 means success and 0 failure, unlike the software dialog, where 0 is success.
    // Collected results force 0 even when the calls themselves returned true.
    int outcome = ok ? 1 : 0;
    const std::vector<std::string> results = getResults();
    if (!results.empty()) {
        log("Following errors have been detected: \n");
        for (const std::string& r : results)
            log("  - " + r + " \n");
        outcome = 0;
    }
    wxCommandEvent finished(wxEVT_JOX_PROGRESS, Ids::ProgressFinished);
    finished.SetInt(outcome);
    wxPostEvent(this, finished);
    ongoing_ = false;
}

void JOXSAUpgrade::onProgressEvent(wxCommandEvent& event)
{
    if (event.GetId() != Ids::ProgressFinished) {
        applyProgressEvent(event);
        return;
    }
    // The buttons return after a failure too, so the user can try again or leave.
    for (auto* b : {quit_, start_, done_})
        b->Enable(true);
    if (adminMode_)
        startRepeated_->Enable(true);
    // Only a success brings up DONE. START then goes away for ordinary users, while admin mode
    // keeps it for further runs.
    if (event.GetInt() == 1) {
        done_->Show();
        if (!adminMode_)
            start_->Hide();
        Layout();
    }
}

void JOXSAUpgrade::endModal()
{
    // EndModal is valid only while the dialog runs modally; otherwise it is hidden. Neither way
    // destroys the object, which stays with its creator.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}

void JOXSAUpgrade::onQuit(wxCommandEvent&)
{
    if (ongoing_)
        return;
    // Close runs onClose before it returns, so the checks below already see its effect.
    Close(false);
    if (ongoing_)
        return;
    if (mode_ == 1 && parent_ != nullptr)
        parent_->Close(false);
}

void JOXSAUpgrade::onClose(wxCloseEvent& event)
{
    if (ongoing_) {
        wxMessageDialog warning(nullptr, "Can't close if upgrade is ongoing, please wait...", "WARNING",
                                wxOK | wxICON_WARNING);
        warning.ShowModal();
        // Some close events can't be vetoed, and calling Veto on those is an error. The handler
        // returns without ending the dialog in both cases.
        if (event.CanVeto())
            event.Veto();
        return;
    }
    endModal();
    // In mode 1 the parent window closes along with this dialog.
    if (mode_ == 1 && parent_ != nullptr)
        parent_->Close(false);
}

} // namespace JOX
