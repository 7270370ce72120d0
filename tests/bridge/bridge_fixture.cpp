/*
 * Gives each bridge test a frame, loop timers and a freshly reset window library, and waits by
 * running the event loop until a condition holds.
 */
#include "bridge_fixture.h"

#include <wx/app.h>
#include <wx/event.h>

namespace vexo::test {

RecordingFrame::RecordingFrame() : wxFrame(nullptr, wxID_ANY, "bridge test", wxDefaultPosition, wxSize(640, 480))
{
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        ++closeRequests;
        // The veto keeps the frame alive, so a test can count close requests and go on using it.
        event.Veto();
    });
}

BridgeFixture::BridgeFixture() : timers(std::make_unique<JOX::UiLoopTimers>()), frame(new RecordingFrame)
{
    resetWindowLibrary();
}

BridgeFixture::~BridgeFixture()
{
    // Destroy only schedules the deletion of a top-level window, so the loop is run until none is
    // left before the timers go.
    if (frame != nullptr)
        frame->Destroy();
    pumpUntil([] { return wxTopLevelWindows.empty(); }, std::chrono::seconds(5));
    timers.reset();
}

bool BridgeFixture::waitFor(const std::function<bool()>& condition)
{
    return pumpUntil(condition, std::chrono::seconds(10));
}

bool BridgeFixture::showAndWait(const std::function<bool()>& condition)
{
    frame->Show();
    return waitFor(condition);
}

} // namespace vexo::test
