/*
 * Carries progress from a running job to the log view, gauges and captions of a dialog. The
 * reporting methods wrap their message in an event through emit, which either posts it to the
 * destination or applies it at once, and applyProgressEvent is where it reaches the controls. The
 * event's id names the kind of message, with the text or number as its payload. Error results take
 * another path: they are kept in a list under a mutex until the job's owner reads them.
 */
#include <manager_pages/progress_monitor.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>

#include <core/logger/log.h>

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

wxDEFINE_EVENT(wxEVT_JOX_PROGRESS, wxCommandEvent);

namespace JOX {

// Does nothing for a thread that was never started or is already joined, so callers needn't check.
// A thread that joins itself would deadlock or throw, so that case is logged and the thread is
// left joinable.
void joinWorker(std::thread& worker)
{
    if (!worker.joinable())
        return;
    if (worker.get_id() == std::this_thread::get_id()) {
        JOX_LOG(LogLevel::Error, "Exception: a worker cannot join itself");
        return;
    }
    worker.join();
}

void ProgressMonitor::emit(int id, const std::string& text, int value)
{
    wxCommandEvent event(wxEVT_JOX_PROGRESS, id);
    event.SetString(wxString::FromUTF8(text));
    event.SetInt(value);
    // wxPostEvent queues a copy, which makes it usable from a worker thread. Without a destination
    // the message is dropped, so setDestination has to come before the first report.
    if (postEvents_) {
        if (destination_ != nullptr)
            wxPostEvent(destination_, event);
        return;
    }
    // Only if needed: a call made while the UI thread already yields (a
    // nested loop) must not yield again.
    wxSafeYield(nullptr, true);
    // Direct delivery touches the controls in the calling thread, so this path belongs on the UI
    // thread.
    applyProgressEvent(event);
}

// Writes to the application log as well and adds the line break; print does neither, so it can
// build up a line in pieces.
void ProgressMonitor::log(std::string text)
{
    JOX_LOG(LogLevel::Info, text);
    emit(Ids::ProgressLog, text + "\n", 0);
}

void ProgressMonitor::print(std::string text) { emit(Ids::ProgressLog, text, 0); }
void ProgressMonitor::setMainRange(int range) { emit(Ids::ProgressMainRange, "", range); }
void ProgressMonitor::setMainValue(int value) { emit(Ids::ProgressMainValue, "", value); }
void ProgressMonitor::stepMain() { emit(Ids::ProgressStepMain, "", 0); }
void ProgressMonitor::setMainText(std::string text) { emit(Ids::ProgressMainText, text, 0); }
void ProgressMonitor::setPartialRange(int range) { emit(Ids::ProgressPartialRange, "", range); }
void ProgressMonitor::setPartialValue(int value) { emit(Ids::ProgressPartialValue, "", value); }
void ProgressMonitor::stepPartial() { emit(Ids::ProgressStepPartial, "", 0); }
void ProgressMonitor::setPartialText(std::string text) { emit(Ids::ProgressPartialText, text, 0); }

void ProgressMonitor::addResult(const std::string& text)
{
    std::lock_guard<std::mutex> lock(resultsMutex_);
    results_.push_back(text);
}

// Returns a copy, so the caller can walk through the results without holding the lock while
// another thread adds more.
std::vector<std::string> ProgressMonitor::getResults()
{
    std::lock_guard<std::mutex> lock(resultsMutex_);
    return results_;
}

void ProgressMonitor::clearResults()
{
    std::lock_guard<std::mutex> lock(resultsMutex_);
    results_.clear();
}

// Builds the controls as children of owner, which deletes them, and returns the sizer for the
// caller to add to its own layout. extraLogHeight is added to a base height of 240 and may be
// negative.
wxBoxSizer* ProgressMonitor::createProgressPanel(wxDialog* owner, bool withValidation, int extraLogHeight)
{
    const int b = owner->FromDIP(8);
    panelSizer_ = new wxBoxSizer(wxVERTICAL);
    logView_ = new wxTextCtrl(owner, wxID_ANY, "", wxDefaultPosition, owner->FromDIP(wxSize(600, 240 + extraLogHeight)),
                              wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
    logView_->SetBackgroundColour(JOXColours::background());
    logView_->SetForegroundColour(JOXColours::textPrimary());
    auto gauge = [owner] {
        auto* g = new wxGauge(owner, wxID_ANY, 100, wxDefaultPosition, owner->FromDIP(wxSize(568, 13)), wxGA_HORIZONTAL,
                              wxDefaultValidator, "gauge");
        g->SetForegroundColour(JOXColours::textPrimary());
        return g;
    };
    // A text too long for its 200 units is cut with an ellipsis.
    auto caption = [owner](const char* text) {
        auto* c = new wxStaticText(owner, wxID_ANY, text, wxDefaultPosition, owner->FromDIP(wxSize(200, 20)),
                                   wxBORDER_NONE | wxST_ELLIPSIZE_END, "staticText");
        c->SetBackgroundColour(JOXColours::panelBackground());
        c->SetForegroundColour(JOXColours::textPrimary());
        return c;
    };
    mainGauge_ = gauge();
    mainCaption_ = caption("Main progress");
    panelSizer_->Add(logView_, 1, wxALIGN_CENTER | wxBOTTOM, b);
    forcedModeBox_ = new JOXCustomCheckBox(owner, wxID_ANY, "Forced mode (Ignore version check)", wxPoint(20, 20),
                                           wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    forcedModeBox_->SetBackgroundColour(JOXColours::panelBackground());
    forcedModeBox_->SetForegroundColour(JOXColours::textPrimary());
    optionRow_ = new wxBoxSizer(wxHORIZONTAL);
    optionRow_->Add(forcedModeBox_, 1);
    // Only created on request and ticked from the start. Without it isValidationChecked finds a
    // null pointer and answers false.
    if (withValidation) {
        validationBox_ = new JOXCustomCheckBox(owner, wxID_ANY, "Validation", wxPoint(20, 20), wxDefaultSize,
                                               wxBORDER_NONE | wxTAB_TRAVERSAL);
        validationBox_->SetValue(true);
        optionRow_->Add(validationBox_, 1, wxLEFT, b);
    }
    panelSizer_->Add(optionRow_, 1, wxLEFT, b);
    panelSizer_->AddSpacer(5);
    partialGauge_ = gauge();
    partialCaption_ = caption("Partial progress");
    panelSizer_->AddSpacer(5);
    panelSizer_->Add(partialCaption_, 1, wxLEFT | wxRIGHT, b);
    panelSizer_->Add(partialGauge_, 1, wxLEFT | wxRIGHT, b);
    panelSizer_->AddSpacer(5);
    panelSizer_->AddSpacer(5);
    // The main gauge was created first but is placed last, so it sits below the partial one.
    panelSizer_->Add(mainCaption_, 1, wxLEFT | wxRIGHT, b);
    panelSizer_->Add(mainGauge_, 1, wxLEFT | wxRIGHT, b);
    for (int i = 0; i < 3; ++i)
        panelSizer_->AddSpacer(5);
    return panelSizer_;
}

bool ProgressMonitor::isForcedMode() const
{
    return forcedModeBox_ != nullptr && forcedModeBox_->GetValue();
}

bool ProgressMonitor::isValidationChecked() const
{
    return validationBox_ != nullptr && validationBox_->GetValue();
}

void ProgressMonitor::applyProgressEvent(const wxCommandEvent& event)
{
    // Stops at the end of the range: with a range of 3, a fourth step changes nothing. Surplus
    // steps therefore can't push the gauge past its limit.
    auto step = [](wxGauge* g) {
        if (g != nullptr && g->GetValue() != g->GetRange())
            g->SetValue(g->GetValue() + 1);
    };
    // A new range also puts the gauge back to 0, so the range has to be sent before the values or
    // steps that belong to it.
    auto range = [](wxGauge* g, int r) {
        if (g != nullptr) {
            g->SetRange(r);
            g->SetValue(0);
        }
    };
    // Controls that don't exist are skipped, so reports may arrive before the panel is built,
    // though their content is lost. Unlisted ids are ignored; ProgressFinished is one of them, and
    // the dialogs handle it themselves before calling this.
    switch (event.GetId()) {
    case Ids::ProgressLog:
        if (logView_ != nullptr)
            logView_->AppendText(event.GetString());
        break;
    case Ids::ProgressStepMain: step(mainGauge_); break;
    case Ids::ProgressMainRange: range(mainGauge_, event.GetInt()); break;
    case Ids::ProgressMainValue:
        if (mainGauge_ != nullptr)
            mainGauge_->SetValue(event.GetInt());
        break;
    case Ids::ProgressMainText:
        if (mainCaption_ != nullptr)
            mainCaption_->SetLabel(event.GetString());
        break;
    case Ids::ProgressStepPartial: step(partialGauge_); break;
    case Ids::ProgressPartialRange: range(partialGauge_, event.GetInt()); break;
    case Ids::ProgressPartialValue:
        if (partialGauge_ != nullptr)
            partialGauge_->SetValue(event.GetInt());
        break;
    case Ids::ProgressPartialText:
        if (partialCaption_ != nullptr)
            partialCaption_->SetLabel(event.GetString());
        break;
    default: break;
    }
}

} // namespace JOX
