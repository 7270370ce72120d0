#pragma once
// The shared look of the own dialogs and pages: shaded strips, the button
// bar with its filled buttons, and the colour arithmetic they use.

#include <manager_ui/jox_colours.h>

#include <wx/panel.h>

#include <functional>

namespace JOX {

class JOXCustomMenuNavigationButton;

/// A full-width panel at least `heightDip` DIP high, painted row by row:
/// row y of h rows in `rowColour(y, h)`.
class ShadeStrip : public wxPanel {
public:
    using RowColour = std::function<wxColour(int y, int h)>;
    ShadeStrip(wxWindow* parent, int heightDip, RowColour rowColour);

private:
    RowColour rowColour_;
};

/// The strip under a dialog's content: at least `minHeightDip` DIP high (20
/// by default), row y of h is `base` times 1 - 0.45 y / h (the panel colour
/// (22, 32, 46) by default).
class GradientStrip : public ShadeStrip {
public:
    explicit GradientStrip(wxWindow* parent);
    GradientStrip(wxWindow* parent, const wxColour& base, int minHeightDip = 20);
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

/// `base` times `factor` per channel, truncated; opaque.
wxColour scaled(const wxColour& base, double factor);

/// base + (target - base) * t per channel, truncated; opaque.
wxColour tintTowards(const wxColour& base, const wxColour& target, double t);

} // namespace JOX
