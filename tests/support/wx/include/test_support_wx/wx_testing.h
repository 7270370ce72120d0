#pragma once
// Window tests: include this instead of <wx/testing.h>. An expected modal
// dialog is answered with wxTEST_DIALOG(call, wxExpectModal<T>(answer));
// a dialog that was not expected fails the test and is cancelled.

#include <gtest/gtest.h>

#include <wx/modalhook.h>

class VexoTestingModalHook;
#define wxTEST_DIALOG_HOOK_CLASS VexoTestingModalHook
#include <wx/testing.h>

#include <chrono>
#include <functional>

/// The testing hook of wxTEST_DIALOG, reporting through GoogleTest and
/// cancelling a dialog it did not expect (the stock hook waits forever).
class VexoTestingModalHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

namespace vexo::test {

/// Runs posted events, timers and painting until `condition` holds or
/// `deadline` passes; returns the last result. Deadlines are generous upper
/// bounds, never timing assertions.
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

/// Runs the event loop's pending work for about `duration`.
void pumpFor(std::chrono::milliseconds duration);

} // namespace vexo::test
