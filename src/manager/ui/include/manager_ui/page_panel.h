#pragma once
// The panel every page of the program's frame is built on.

#include <wx/panel.h>

namespace JOX {

/// A page of the frame. While it is hidden, the page and its windows sit
/// out the toolkit's idle walk: the walk runs at every wake-up of the event
/// loop (the windows' 10 ms refresh among them) and visits each window of a
/// hidden page (hundreds on the configuration page) for nothing, since the
/// toolkit updates no child of a hidden window anyway. Once the page is
/// shown again its windows take part as before. UI thread.
class PagePanel : public wxPanel {
public:
    using wxPanel::wxPanel;

    bool SendIdleEvents(wxIdleEvent& event) override { return IsShown() && wxPanel::SendIdleEvents(event); }
};

} // namespace JOX
