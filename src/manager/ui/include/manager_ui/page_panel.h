#pragma once
// The panel every page of the program's frame is built on.

#include <wx/panel.h>

namespace JOX {

/// A page of the frame. While it is hidden, the page and its windows sit
/// out the toolkit's idle walk: the walk runs at every wake-up of the event
/// loop and visits each window of a hidden page (hundreds on the
/// configuration page) for nothing, since the toolkit updates no child of a
/// hidden window anyway. Once the page is shown again its windows take part
/// as before.
///
/// Hiding the page also stops the refresh timers of the library windows on
/// it (nothing on a hidden page needs a 10 ms refresh, and each tick wakes
/// the loop); showing it starts them again with a refresh at once. A window
/// inside a part of the page that is itself hidden stays stopped until that
/// part is shown as a page of its own. UI thread.
class PagePanel : public wxPanel {
public:
    using wxPanel::wxPanel;

    bool SendIdleEvents(wxIdleEvent& event) override { return IsShown() && wxPanel::SendIdleEvents(event); }
    bool Show(bool show = true) override;
};

} // namespace JOX
