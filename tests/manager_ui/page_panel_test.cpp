// The frame's pages and the toolkit's idle walk.
#include <manager_ui/page_panel.h>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>

namespace {

// A window two levels down a page, asking for idle events, hears of the
// walk exactly while its page is shown, however often the page is hidden
// and shown again.
TEST(PagePanel, ItsWindowsTakePartInTheIdleWalkOnlyWhileItIsShown)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "pages", wxDefaultPosition, wxSize(300, 200));
    auto* page = new JOX::PagePanel(frame);
    auto* inner = new wxPanel(page);
    auto* window = new wxWindow(inner, wxID_ANY);
    window->SetExtraStyle(wxWS_EX_PROCESS_IDLE);
    int idleEvents = 0;
    window->Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
        ++idleEvents;
        event.Skip();
    });
    frame->Show();
    for (const bool shown : {false, true, false, true}) {
        page->Show(shown);
        idleEvents = 0;
        wxTheApp->ProcessIdle();
        EXPECT_EQ(idleEvents > 0, shown) << (shown ? "shown" : "hidden") << ": " << idleEvents << " idle events";
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace
