// The tests of a window library run inside the toolkit's start-up and
// clean-up: a GUI application object exists, image handlers are there, and
// toolkit asserts and unexpected modal dialogs fail the running test.
#include <test_support_wx/wx_testing.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <thread>

namespace {

/// Fails the test and cancels every modal dialog no expectation took.
class UnexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (vexoActiveTestingHooks() > 0)
            return wxID_NONE;
        ADD_FAILURE() << "Unexpected modal dialog: " << dialog->GetTitle().utf8_string() << " ("
                      << dialog->GetClassInfo()->GetClassName() << ")";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void onAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wx assert " << cond.utf8_string() << " in " << func.utf8_string() << " (" << file.utf8_string()
                  << ":" << line << "): " << msg.utf8_string();
}

} // namespace

namespace vexo::test {

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        if (wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
    return true;
}

void pumpFor(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    pumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration + std::chrono::seconds(1));
}

} // namespace vexo::test

int vexoRunAllTests(int argc, char** argv)
{
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // discovery needs no display
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        ADD_FAILURE() << "the window toolkit could not start (no display?)";
        return 1;
    }
    wxInitAllImageHandlers();
    wxSetAssertHandler(&onAssert);
    UnexpectedDialogHook hook;
    hook.Register();
    const int result = RUN_ALL_TESTS();
    hook.Unregister();
    wxEntryCleanup();
    return result;
}
