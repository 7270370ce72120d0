// The progress monitor's direct mode in the simple progress dialog, beside
// its post mode.
#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_pages/progress_monitor.h>
#include <manager_pages/simple_progress_monitor.h>

#include <test_support/log_capture.h>
#include <test_support_wx/wx_testing.h>

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace JOX;

/// A dialog with the monitor in post mode, as the upgrade dialogs use it.
class PostingDialog : public wxDialog, public ProgressMonitor {
public:
    PostingDialog() : wxDialog(nullptr, wxID_ANY, "post")
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(createProgressPanel(this, true, 0), 1, wxEXPAND);
        SetSizer(sizer);
        setDestination(this);
        Bind(wxEVT_JOX_PROGRESS, [this](wxCommandEvent& event) { applyProgressEvent(event); });
    }
};

TEST(ProgressMonitor, DirectModeChangesTheWidgetsAtOnceAndTheSimpleDialogShowsOnlyTheMainBar)
{
    vexo::test::LogCapture capture;
    auto* simple = new SimpleProgressMonitor(nullptr, "Creating archive package");
    simple->Show();
    EXPECT_TRUE(simple->directMode());
    EXPECT_EQ(simple->GetTitle(), "Creating archive package");
    EXPECT_EQ(simple->GetSize(), wxSize(570, 110));
    EXPECT_EQ(simple->GetBackgroundColour(), JOXColours::background());
    // A fresh dialog: "Main progress" over a bar at 0 of 100, nothing else.
    EXPECT_EQ(simple->mainCaption()->GetLabel(), "Main progress");
    EXPECT_EQ(simple->mainCaption()->GetForegroundColour(), *wxWHITE);
    EXPECT_EQ(simple->mainGauge()->GetRange(), 100);
    EXPECT_EQ(simple->mainGauge()->GetValue(), 0);
    EXPECT_TRUE(simple->mainCaption()->IsShown());
    EXPECT_TRUE(simple->mainGauge()->IsShown());
    for (wxWindow* hidden : std::initializer_list<wxWindow*>{simple->partialGauge(), simple->logView(),
                                                             simple->partialCaption(), simple->forcedModeBox()})
        EXPECT_FALSE(hidden->IsShown());
    EXPECT_EQ(simple->validationBox(), nullptr);
    EXPECT_FALSE(simple->isValidationChecked());

    // Each call lets pending UI work run first, then changes the widget at once.
    bool pendingRan = false;
    wxTheApp->CallAfter([&] { pendingRan = true; });
    simple->setMainRange(4);
    EXPECT_TRUE(pendingRan);
    EXPECT_EQ(simple->mainGauge()->GetRange(), 4);
    EXPECT_EQ(simple->mainGauge()->GetValue(), 0);
    for (int i = 0; i < 6; ++i)
        simple->stepMain();
    EXPECT_EQ(simple->mainGauge()->GetValue(), 4); // a full bar stays full
    simple->setMainRange(10);
    EXPECT_EQ(simple->mainGauge()->GetValue(), 0);
    simple->setMainValue(7);
    EXPECT_EQ(simple->mainGauge()->GetValue(), 7);
    simple->setMainText("Diagnostic Data Collection");
    EXPECT_EQ(simple->mainCaption()->GetLabel(), "Diagnostic Data Collection");
    simple->setPartialRange(3);
    simple->stepPartial();
    simple->setPartialText("partial");
    EXPECT_EQ(simple->partialGauge()->GetRange(), 3);
    EXPECT_EQ(simple->partialGauge()->GetValue(), 1);
    EXPECT_EQ(simple->partialCaption()->GetLabel(), "partial");
    simple->setPartialValue(2);
    EXPECT_EQ(simple->partialGauge()->GetValue(), 2);
    simple->log("logged line 41");
    simple->print("printed only 42");
    EXPECT_EQ(simple->logView()->GetValue(), "logged line 41\nprinted only 42");
    EXPECT_TRUE(capture.has(3, "logged line 41"));
    EXPECT_FALSE(capture.has("printed only 42"));
    simple->addResult("first");
    std::vector<std::string> results = simple->getResults();
    simple->addResult("second");
    EXPECT_EQ(results, std::vector<std::string>{"first"});
    EXPECT_EQ(simple->getResults(), (std::vector<std::string>{"first", "second"}));
    simple->Destroy();

    // Post mode changes nothing until the UI thread applies the events.
    auto* posting = new PostingDialog;
    EXPECT_FALSE(posting->directMode());
    posting->setMainRange(4);
    posting->stepMain();
    EXPECT_EQ(posting->mainGauge()->GetRange(), 100);
    EXPECT_TRUE(vexo::test::pumpUntil([&] { return posting->mainGauge()->GetValue() == 1; }));
    EXPECT_EQ(posting->mainGauge()->GetRange(), 4);
    ASSERT_NE(posting->validationBox(), nullptr);
    EXPECT_TRUE(posting->isValidationChecked());
    posting->Destroy();
    wxTheApp->ProcessIdle();
}

// Long work runs on a thread of its own: the UI loop goes on meanwhile (the
// work below waits for a call only that loop can make), and the dialog
// shows the work's steps.
TEST(ProgressMonitor, WorkOffTheUiThreadLeavesTheUiLoopRunningAndShowsItsSteps)
{
    auto* simple = new SimpleProgressMonitor(nullptr, "Creating archive package");
    simple->Show();
    const std::thread::id uiThread = std::this_thread::get_id();
    std::thread::id workThread;
    std::atomic<bool> uiLoopRan{false};
    const bool result = runOffUiThread(*simple, [&](WorkSteps& steps) {
        workThread = std::this_thread::get_id();
        steps.start(5, 1);
        wxTheApp->CallAfter([&] { uiLoopRan = true; });
        // A bound for a hang only: on the UI thread itself this never ends well.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!uiLoopRan && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        steps.step();
        steps.step();
        return uiLoopRan.load();
    });
    EXPECT_TRUE(result);
    EXPECT_NE(workThread, uiThread);
    EXPECT_EQ(simple->mainGauge()->GetRange(), 5);
    EXPECT_EQ(simple->mainGauge()->GetValue(), 3);
    EXPECT_FALSE(runOffUiThread(*simple, [](WorkSteps&) { return false; })) << "the work's own answer";
    simple->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace
