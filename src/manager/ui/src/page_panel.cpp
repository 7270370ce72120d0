#include <manager_ui/page_panel.h>

#include <bridge/library_window_host.h>

namespace JOX {

namespace {

/// Tells the library window hosts under `window` whether their page is
/// shown. Showing skips hidden parts: a page nested in this one and hidden
/// keeps its windows stopped.
void tellHosts(wxWindow* window, bool shown)
{
    for (wxWindow* child : window->GetChildren()) {
        if (shown && !child->IsShown())
            continue;
        if (auto* host = dynamic_cast<LibraryWindowHost*>(child))
            host->setPageShown(shown);
        tellHosts(child, shown);
    }
}

} // namespace

bool PagePanel::Show(bool show)
{
    const bool changed = wxPanel::Show(show);
    if (changed)
        tellHosts(this, show);
    return changed;
}

} // namespace JOX
