#pragma once
// A shown top-level frame for the host panels, the timers in its main loop,
// a fresh recording window library and the log read back.

#include "recording_windows.h"

#include <bridge/ui_loop_timers.h>
#include <test_support/log_capture.h>
#include <test_support_wx/wx_testing.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <memory>
#include <vector>

namespace vexo::test {

/// The frame's button commands and close requests, as the frame sees them.
class RecordingFrame : public wxFrame {
public:
    RecordingFrame();
    std::vector<int> commands;
    int closeRequests = 0;
};

class BridgeFixture : public ::testing::Test {
protected:
    BridgeFixture();
    ~BridgeFixture() override;

    /// Shows the frame and pumps until `condition` holds (10 s at most).
    bool showAndWait(const std::function<bool()>& condition);
    /// A host of kind `Host` filling the frame.
    template <class Host>
    Host* place()
    {
        auto* host = new Host(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(host, 1, wxEXPAND);
        frame->SetSizer(sizer);
        return host;
    }
    static bool waitFor(const std::function<bool()>& condition);
    WindowLibraryState& windows() { return windowLibrary(); }

    LogCapture log;
    std::unique_ptr<JOX::UiLoopTimers> timers;
    RecordingFrame* frame = nullptr;
};

} // namespace vexo::test
