#pragma once

#include <wx/panel.h>

#include <string>

class wxStaticText;

namespace JOX::Placeholders {

/// A page that is not built yet: its name, what the shell asked of it last,
/// and (when `backId` is not 0) a BACK button sending that command.
class PlaceholderPanel : public wxPanel {
public:
    PlaceholderPanel(wxWindow* parent, int id, const std::string& name, int backId);
    /// Records the call and shows it as the page's last request.
    void note(const std::string& call);

private:
    wxStaticText* last_ = nullptr;
};

} // namespace JOX::Placeholders
