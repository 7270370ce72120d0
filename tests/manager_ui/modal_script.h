#pragma once
// Driving the program's own windows in tests: modal dialogs that run their
// real modal loop while the test acts inside it, and presses on controls
// (synthetic, as the control's own handlers see them, or real clicks
// through the X server).

#include <test_support_wx/wx_testing.h>

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

namespace vexo::test {

/// While alive, every modal dialog the program shows goes to `step` first.
/// `step` returns the dialog's answer (the dialog then never shows), or
/// wxID_NONE to let the dialog run its real modal loop; work inside that
/// loop is scheduled with `duringModal`. Replaces the test main's
/// unexpected-dialog check for its lifetime: `step` decides on everything.
class ModalScript : public wxModalDialogHook {
public:
    using Step = std::function<int(wxDialog*)>;
    explicit ModalScript(Step step);
    ~ModalScript() override;
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    /// The dialogs entered so far, as their class names, in order.
    const std::vector<std::string>& entered() const { return entered_; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    Step step_;
    std::vector<std::string> entered_;
};

/// The class name of a window (demangled, without namespaces).
std::string className(const wxWindow* window);

/// Runs `action` once the modal loop of `dialog` runs.
void duringModal(wxDialog* dialog, std::function<void()> action);

/// What a click on an own button sends: a button command event with the
/// button's id, processed by the button and then its parents.
void pressButton(wxWindow* button);

/// A left-button-down on `window` (what the own check boxes, cards and
/// links react to).
void pressMouse(wxWindow* window);

/// A real click on the centre of `window` through the X server (the pointer
/// leaves and comes back first); then runs the event loop until `clicked`
/// holds (a generous deadline; true when it held).
bool realClick(wxWindow* window, const std::function<bool()>& clicked);

/// The labels of the static texts below `window`, depth first (UTF-8).
std::vector<std::string> textsBelow(wxWindow* window);

} // namespace vexo::test
