#pragma once
// The shared look of the upgrade dialogs: the gradient strip under the
// progress area and the button bar with its filled buttons.

#include <wx/panel.h>

namespace JOX {

class JOXCustomMenuNavigationButton;

/// A panel at least 20 DIP high whose row y of h rows is the panel colour
/// (22, 32, 46) times 1 - 0.45 y / h.
class GradientStrip : public wxPanel {
public:
    explicit GradientStrip(wxWindow* parent);
};

/// A panel at least 56 DIP high in the outline colour (30, 41, 59) with a
/// one-pixel line along its top edge, 5 % lighter.
class ButtonBar : public wxPanel {
public:
    explicit ButtonBar(wxWindow* parent);
};

/// A button of the bar in the filled style: (51, 65, 85), hover
/// (71, 85, 105), disabled (35, 45, 60), radius 8, label (241, 245, 249) in
/// Space Grotesk bold at `pointSize`, drawn disabled when disabled.
JOXCustomMenuNavigationButton* makeBarButton(wxWindow* bar, int id, const wxString& label, int pointSize);

/// c + (255 - c) * 0.05 per channel, truncated.
wxColour lighten5(const wxColour& colour);

} // namespace JOX
