/*
 * Draws the surfaces around a dialog's content and makes the buttons that sit on them. The colour
 * functions work channel by channel and return new colours, which the strips and the bar compute
 * while they paint, so no picture is stored. A gradient strip is a shade strip whose row function
 * darkens one base colour from top to bottom.
 */
#include <manager_ui/dialog_chrome.h>

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <wx/dcbuffer.h>

namespace JOX {

namespace {

// Clamps before the cast, because converting a double outside 0 to 255 to unsigned char is
// undefined. The fraction is cut, not rounded: 127.9 gives 127.
unsigned char channel(double value)
{
    return static_cast<unsigned char>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

} // namespace

// Moves each channel 5% of its way to 255, so it can't overflow: 30 becomes 30 + 11.25, cut to 41.
wxColour lighten5(const wxColour& c)
{
    auto up = [](unsigned char v) { return static_cast<unsigned char>(v + (255 - v) * 0.05); };
    return {up(c.Red()), up(c.Green()), up(c.Blue())};
}

wxColour scaled(const wxColour& base, double factor)
{
    return {channel(base.Red() * factor), channel(base.Green() * factor), channel(base.Blue() * factor)};
}

wxColour tintTowards(const wxColour& base, const wxColour& target, double t)
{
    auto mix = [t](unsigned char a, unsigned char b) { return channel(a + (b - a) * t); };
    return {mix(base.Red(), target.Red()), mix(base.Green(), target.Green()), mix(base.Blue(), target.Blue())};
}

ShadeStrip::ShadeStrip(wxWindow* parent, int heightDip, RowColour rowColour)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel"),
      rowColour_(std::move(rowColour))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(-1, FromDIP(heightDip)));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        const wxSize size = GetClientSize();
        dc.SetPen(*wxTRANSPARENT_PEN);
        for (int y = 0; y < size.y; ++y) {
            dc.SetBrush(wxBrush(rowColour_(y, size.y)));
            dc.DrawRectangle(0, y, size.x, 1);
        }
    });
}

GradientStrip::GradientStrip(wxWindow* parent) : GradientStrip(parent, JOXColours::panelBackground()) {}

// The base is captured by value, as the row function outlives this constructor. Row 0 keeps the
// full colour; row 50 of 100 gets 1 - 0.225 = 0.775 of it. A height of 0 paints no row, so h is
// never 0.
GradientStrip::GradientStrip(wxWindow* parent, const wxColour& base, int minHeightDip)
    : ShadeStrip(parent, minHeightDip, [base](int y, int h) { return scaled(base, 1.0 - 0.45 * y / h); })
{
}

ButtonBar::ButtonBar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel")
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(JOXColours::outline());
    SetMinSize(wxSize(-1, FromDIP(56)));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        const wxSize size = GetClientSize();
        dc.SetBackground(wxBrush(JOXColours::outline()));
        dc.Clear();
        dc.SetPen(wxPen(lighten5(JOXColours::outline()), 1));
        dc.DrawLine(0, 0, size.x, 0);
    });
}

JOXCustomMenuNavigationButton* makeBarButton(wxWindow* bar, int id, const wxString& label, int pointSize)
{
    auto* button = new JOXCustomMenuNavigationButton(bar, id, label);
    button->setButtonColours({51, 65, 85}, {71, 85, 105}, {35, 45, 60}, 8);
    button->setLabelColour({241, 245, 249});
    button->setLabelFont(JOXHelper::makeFont(pointSize, JOXHelper::FACE_SPACE_GROTESK, 700));
    button->setShowDisabledState(true);
    // The size has to be measured again after the font is set, or the minimum could stem from the
    // earlier font.
    button->InvalidateBestSize();
    button->SetMinSize(button->GetBestSize());
    return button;
}

} // namespace JOX
