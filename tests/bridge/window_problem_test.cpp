// What a host panel says for a window that shows nothing of its own, over
// the recording window library: the message in the user's words, written
// once to the log, TRY AGAIN and the page's way back.
#include "bridge_fixture.h"

#include <bridge/controller_bridge.h>
#include <bridge/starter_bridge.h>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::HasSubstr;

namespace vexo::test {
namespace {

using Kind = JOX::WindowProblem::Kind;

// One row of the table below: the problem handed in and the parts its message must hold. An empty
// `says` also demands an empty message, as in the row "works", where there is nothing to tell the
// user.
struct MessageCase {
    const char* name;
    JOX::WindowProblem problem;
    /// What the message must name: the cause, then what to do.
    std::vector<std::string> says;
};

TEST(ProblemMessage, NamesTheCauseAndWhatToDo)
{
    // Several details start with "slint bridge: ", yet the expected parts show them without it:
    // "slint bridge: StarterApp not ready in time" must come out as "(StarterApp not ready in
    // time)". The full stop in "1 time." matters, since it rules out "1 times".
    const MessageCase cases[] = {
        {"works", {Kind::None, "", 0}, {}},
        {"windows off", {Kind::WindowsOff, "VEXO_SLINT_BRIDGE=0", 0}, {"Windows are off", "VEXO_SLINT_BRIDGE=0"}},
        {"no node", {Kind::InterpreterMissing, "slint bridge: node not found", 0}, {"node", "VEXO_NODE", "TRY AGAIN"}},
        {"no package",
         {Kind::InterpreterIncomplete, "slint bridge: the slint-ui package is not installed in /x", 0},
         {"not installed completely (the slint-ui package is not installed in /x)", "./scripts/setup.sh"}},
        {"markup", {Kind::MarkupRefused, "slint bridge: cannot load StarterApp: a.slint:3: oops", 0},
         {"does not compile (cannot load StarterApp: a.slint:3: oops)", "Install the program again"}},
        {"not started", {Kind::NotStarted, "slint bridge: StarterApp not ready in time", 0},
         {"did not start (StarterApp not ready in time)", "TRY AGAIN"}},
        {"stopped once", {Kind::Stopped, "killed by signal 9", 1}, {"stopped (killed by signal 9)", "1 time.", "TRY AGAIN"}},
        {"stopped thrice", {Kind::Stopped, "exited with 1", 3}, {"3 times", "TRY AGAIN"}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = JOX::problemMessage(c.problem, "start page");
        EXPECT_EQ(message.empty(), c.says.empty()) << message;
        std::size_t from = 0;
        for (const std::string& part : c.says) {
            const std::size_t at = message.find(part, from);
            EXPECT_NE(at, std::string::npos) << "\"" << part << "\" (in this order) in: " << message;
            // The next search starts where this part was found, which enforces the order: the
            // cause first, then the advice. A missing part leaves the start where it was, so the
            // remaining parts are still looked for and reported.
            from = at == std::string::npos ? from : at;
        }
        EXPECT_EQ(message.find("slint bridge:"), std::string::npos) << message;
    }
}

// The helpers look at the panel's direct children only, so a control nested in a further window
// would go unseen.
class WindowProblems : public BridgeFixture {
protected:
    /// The panel's shown controls: the message's text (unwrapped) and the
    /// buttons' labels.
    static std::vector<std::string> shownControls(wxWindow* host)
    {
        std::vector<std::string> shown;
        for (wxWindow* child : host->GetChildren())
            if (child->IsShown()) {
                std::string label = child->GetLabel().utf8_string();
                // Wrapping breaks the label with newlines. Turning them back into blanks makes the
                // label comparable with shownMessage().
                std::replace(label.begin(), label.end(), '\n', ' ');
                shown.push_back(label);
            }
        return shown;
    }
    static wxButton* button(wxWindow* host, const char* label)
    {
        // A hidden button counts as absent, so a null result means that the user has no such
        // button to press.
        for (wxWindow* child : host->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(child); b != nullptr && b->GetLabel() == label && b->IsShown())
                return b;
        return nullptr;
    }
    static void press(wxButton* b)
    {
        wxCommandEvent click(wxEVT_BUTTON, b->GetId());
        click.SetEventObject(b);
        // The handler runs before this call returns, so a test may check the effect of the click
        // on its next line without pumping events.
        b->ProcessWindowEvent(click);
    }
};

TEST_F(WindowProblems, AWindowThatShowsNothingLeavesItsMessageOnceAndTryAgainRestartsIt)
{
    auto* host = place<JOX::SlintStarterHost>();
    host->setFactory(&createStarterWindow);
    // Set before the panel is shown, because the window reports this state as soon as it is
    // attached.
    windows().starter.problem = {Kind::InterpreterMissing, "slint bridge: node not found", 0};
    ASSERT_TRUE(showAndWait([host] { return host->isAttached(); }));
    const std::string message = host->shownMessage();
    EXPECT_THAT(message, HasSubstr("node, the program that draws its window, was not found"));
    EXPECT_THAT(shownControls(host), ::testing::UnorderedElementsAre(message, "TRY AGAIN"));
    EXPECT_EQ(LogCapture::count(log.lines(), 1, "start page: " + message), 1u);

    // Said again (the window tells its listener): nothing new in the log.
    windows().starter.problemListener();
    // Gives a notification that is handled later the time to arrive. Without the pause the count
    // below could still be 1 merely because nothing had run yet.
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(LogCapture::count(log.lines(), 1, "start page: " + message), 1u);

    // TRY AGAIN starts the interpreter again; once it works the panel is
    // the window's again.
    windows().starter.problem = {};
    // The problem is cleared before the click, so the restarted window has nothing left to report.
    // `restartable` is true by default, so this restart succeeds and no new window is needed.
    ASSERT_NE(button(host, "TRY AGAIN"), nullptr);
    press(button(host, "TRY AGAIN"));
    EXPECT_EQ(windows().starter.restarts, 1);
    EXPECT_EQ(host->shownMessage(), "");
    EXPECT_TRUE(shownControls(host).empty());
}

TEST_F(WindowProblems, AWindowNeverMadeIsMadeAnewByTryAgain)
{
    auto* host = place<JOX::SlintStarterHost>();
    host->setFactory(&createStarterWindow);
    // With initialisation refused and a restart answered with false, the only way forward is a
    // second window. The wait below is therefore for the message and not for the attachment.
    windows().starter.refuseInit = true;
    windows().starter.restartable = false;
    windows().starter.problem = {Kind::MarkupRefused, "cannot load StarterApp: a.slint:1: oops", 0};
    ASSERT_TRUE(showAndWait([host] { return !host->shownMessage().empty(); }));
    // Both must be cleared before tryAgain(), because the new window reads the same shared state;
    // it would otherwise be refused just like the first one.
    windows().starter.refuseInit = false;
    windows().starter.problem = {};
    host->tryAgain();
    EXPECT_EQ(windows().starter.factoryCalls, 2) << "not made anew";
    EXPECT_TRUE(host->holder().isAttached());
    EXPECT_EQ(host->shownMessage(), "");
}

TEST_F(WindowProblems, ThePagesWayBackIsOfferedWhateverTheProblemAndTryAgainNotWhileWindowsAreOff)
{
    auto* host = place<JOX::SlintControllerHost>();
    host->setFactory(&createControllerWindow);
    int back = 0;
    // The panel only runs this callback; the counter shows that one click calls it exactly once.
    host->setWayBack("BACK", [&back] { ++back; });
    windows().controller.problem = {Kind::Stopped, "killed by signal 9", 3};
    ASSERT_TRUE(showAndWait([host] { return !host->shownMessage().empty(); }));
    ASSERT_NE(button(host, "BACK"), nullptr);
    EXPECT_NE(button(host, "TRY AGAIN"), nullptr);
    press(button(host, "BACK"));
    EXPECT_EQ(back, 1);

    // The same window changes its problem while it is shown, and the listener tells the panel. The
    // wait is needed because the new text need not be there when the listener returns.
    windows().controller.problem = {Kind::WindowsOff, "VEXO_SLINT_BRIDGE=0", 0};
    windows().controller.problemListener();
    ASSERT_TRUE(waitFor([host] { return host->shownMessage().starts_with("Windows are off"); }));
    // Trying again cannot help while an environment setting keeps the windows off, so only the way
    // back may remain.
    EXPECT_EQ(button(host, "TRY AGAIN"), nullptr);
    EXPECT_NE(button(host, "BACK"), nullptr) << "the page's way back still works";
}

TEST_F(WindowProblems, APanelWithoutItsLibrarySaysWhichCouldNotBeLoaded)
{
    // No factory is set here: the panel has only the loader's text to go by, and must quote it in
    // its message.
    auto* host = place<JOX::SlintStarterHost>();
    host->setLibraryProblems("libvxm_view.so: cannot open shared object file");
    ASSERT_TRUE(showAndWait([host] { return !host->shownMessage().empty(); }));
    EXPECT_THAT(host->shownMessage(), HasSubstr("window library is not loaded (libvxm_view.so: cannot open"));
    EXPECT_EQ(button(host, "TRY AGAIN"), nullptr);
}

} // namespace
} // namespace vexo::test
