#pragma once
// The progress sink of long operations, as a dialog shows it: in post mode
// every call from the worker thread becomes a progress event posted to the
// dialog; in direct mode the UI thread's own calls change the widgets at
// once.

#include <firmware/iprogress_monitor.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class wxBoxSizer;
class wxCommandEvent;
class wxDialog;
class wxEvtHandler;
class wxGauge;
class wxStaticText;
class wxTextCtrl;

namespace JOX {

class JOXCustomCheckBox;

/// The mixin of the progress dialogs: a dialog derives from its wx base
/// first and from this second and builds the widgets with
/// `createProgressPanel`.
///
/// Post mode (the default): the dialog names itself as the destination and
/// hands every progress event to `applyProgressEvent`. The operations from
/// `log` to `setPartialText` may then be called from any thread; they only
/// post events (dropped while there is no destination).
///
/// Direct mode (`setDirectMode`, chosen once by the dialog's constructor):
/// for an operation running on the UI thread itself. Each call first lets
/// pending UI events run (wxSafeYield: repaints happen, user input to the
/// windows is held off) and then changes the widget at once. UI thread only.
///
/// The widgets are touched on the UI thread only. Results are guarded by a
/// mutex.
class ProgressMonitor : public IProgressMonitor {
public:
    ProgressMonitor() = default;
    ~ProgressMonitor() override = default;

    void log(std::string text) override;
    void print(std::string text) override;
    void setMainRange(int range) override;
    void setMainValue(int value) override;
    void stepMain() override;
    void setMainText(std::string text) override;
    void setPartialRange(int range) override;
    void setPartialValue(int value) override;
    void stepPartial() override;
    void setPartialText(std::string text) override;
    void addResult(const std::string& text) override;
    std::vector<std::string> getResults() override;
    /// Forgets the results, so that a new run reports only its own.
    void clearResults();

    /// Builds the log view, the two gauges with their captions and the
    /// check boxes as children of `owner`; returns the vertical sizer.
    wxBoxSizer* createProgressPanel(wxDialog* owner, bool withValidation, int extraLogHeight);
    bool isForcedMode() const;
    bool isValidationChecked() const;

    /// Applies a progress event (ids 6085 to 6093) to the widgets. UI thread.
    void applyProgressEvent(const wxCommandEvent& event);
    bool directMode() const { return !postEvents_; }

    wxTextCtrl* logView() const { return logView_; }
    wxGauge* mainGauge() const { return mainGauge_; }
    wxGauge* partialGauge() const { return partialGauge_; }
    wxStaticText* mainCaption() const { return mainCaption_; }
    wxStaticText* partialCaption() const { return partialCaption_; }
    JOXCustomCheckBox* forcedModeBox() const { return forcedModeBox_; }
    JOXCustomCheckBox* validationBox() const { return validationBox_; }

protected:
    void setDestination(wxEvtHandler* destination) { destination_ = destination; }
    void setDirectMode() { postEvents_ = false; }

private:
    /// Posts the event (post mode) or yields and applies it (direct mode).
    void emit(int id, const std::string& text, int value);

    wxGauge* mainGauge_ = nullptr;
    wxStaticText* mainCaption_ = nullptr;
    wxTextCtrl* logView_ = nullptr;
    wxGauge* partialGauge_ = nullptr;
    wxStaticText* partialCaption_ = nullptr;
    wxBoxSizer* panelSizer_ = nullptr;
    wxBoxSizer* optionRow_ = nullptr;
    std::mutex resultsMutex_;
    std::vector<std::string> results_;
    JOXCustomCheckBox* forcedModeBox_ = nullptr;
    JOXCustomCheckBox* validationBox_ = nullptr;
    wxEvtHandler* destination_ = nullptr;
    bool postEvents_ = true;
};

/// Joins a dialog's worker when it is joinable; a join from the worker
/// itself is refused and logged ("Exception: ..."). UI thread.
void joinWorker(std::thread& worker);

} // namespace JOX
