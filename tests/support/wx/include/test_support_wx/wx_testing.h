#pragma once
// Window tests: include this instead of <wx/testing.h>. An expected modal
// dialog is answered with wxTEST_DIALOG(call, wxExpectModal<T>(answer));
// a dialog that was not expected fails the test and is cancelled.

#include <gtest/gtest.h>

#include <wx/modalhook.h>

class VexoTestingModalHook;

/// How many wxTEST_DIALOG expectations are active; while one is, the
/// process-wide hook leaves dialogs to it.
inline int& vexoActiveTestingHooks()
{
    static int active = 0;
    return active;
}
#define wxTEST_DIALOG_HOOK_CLASS VexoTestingModalHook
#include <wx/testing.h>

#include <chrono>
#include <functional>

/// The testing hook of wxTEST_DIALOG, reporting through GoogleTest and
/// cancelling a dialog it did not expect (the stock hook waits forever).
class VexoTestingModalHook : public wxTestingModalHook {
public:
    VexoTestingModalHook(const char* file, int line, const char* func)
        : wxTestingModalHook(file, line, func)
    {
        ++vexoActiveTestingHooks();
    }
    ~VexoTestingModalHook() override { --vexoActiveTestingHooks(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

/// Expects a modal dialog of class T (any dialog of the program): runs
/// `act` on it (before its modal loop) and answers `answer`.
template <class T>
class ExpectDialog : public wxExpectModalBase<T, ExpectDialog<T>> {
public:
    explicit ExpectDialog(int answer, std::function<void(T*)> act = {}) : answer_(answer), act_(std::move(act)) {}

protected:
    int OnInvoked(T* dialog) const override
    {
        if (act_)
            act_(dialog);
        return answer_;
    }

private:
    int answer_;
    std::function<void(T*)> act_;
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
