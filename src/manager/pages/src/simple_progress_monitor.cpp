/*
 * Shows a small dialog with a single progress bar and runs a long job on a worker thread while the
 * UI thread keeps drawing. The worker only writes its range and step count to a `WorkSteps`; the
 * UI thread reads them about every 20 ms and passes changes to the dialog as progress events. The
 * windows are thus touched on the UI thread alone.
 */
#include <manager_pages/simple_progress_monitor.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <future>

namespace JOX {

SimpleProgressMonitor::SimpleProgressMonitor(wxWindow* parent, std::string title)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(570, 110),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog")
{
    setDirectMode();
    SetBackgroundColour(JOXColours::background());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(createProgressPanel(this, false, 0), 2, wxEXPAND);
    SetSizer(sizer);
    partialGauge()->Hide();
    logView()->Hide();
    partialCaption()->Hide();
    forcedModeBox()->Hide();
    mainCaption()->SetBackgroundColour(JOXColours::background());
    mainCaption()->SetForegroundColour(*wxWHITE);
    Layout();
    Centre(wxBOTH);
}

void WorkSteps::start(int range, int done)
{
    done_ = done;
    range_ = range;
}

namespace {

/// Brings the main bar in line with the steps it last showed, at once (the
/// caller yields in between).
void showSteps(SimpleProgressMonitor& progress, const WorkSteps& steps, int& range, int& done)
{
    const auto apply = [&](int id, int value) {
        wxCommandEvent event(wxEVT_JOX_PROGRESS, id);
        event.SetInt(value);
        progress.applyProgressEvent(event);
    };
    const int nowRange = steps.range();
    if (nowRange >= 0 && nowRange != range) {
        range = nowRange;
        // A new range starts a new count. After `start(4, 1)` the range 4 is sent, `done` falls
        // back to 0, and the 1 then differs and is sent too.
        done = 0;
        apply(Ids::ProgressMainRange, range);
    }
    const int nowDone = steps.done();
    if (nowDone != done) {
        done = nowDone;
        apply(Ids::ProgressMainValue, done);
    }
}

} // namespace

bool runOffUiThread(SimpleProgressMonitor& progress, const std::function<bool(WorkSteps&)>& work)
{
    WorkSteps steps;
    // `result` is declared after `steps`, so it is destroyed first, and its destructor waits for
    // the worker. The worker never outlives the counters it writes to.
    std::future<bool> result = std::async(std::launch::async, [&] { return work(steps); });
    // -1 differs from every range that `showSteps` accepts, so even a first range of 0 is shown.
    int range = -1;
    int done = 0;
    // The UI thread goes on handling its events (the windows are drawn)
    // while the user's input to other windows is held off.
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        showSteps(progress, steps, range, done);
        wxSafeYield(&progress, true);
    }
    // The worker may have made its last steps since the previous poll.
    showSteps(progress, steps, range, done);
    // An exception thrown by `work` is rethrown here, on the UI thread.
    return result.get();
}

} // namespace JOX
