#include <manager_ui/dialog_chrome.h>

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <wx/dcbuffer.h>

namespace JOX {

wxColour lighten5(const wxColour& c)
{
    auto up = [](unsigned char v) { return static_cast<unsigned char>(v + (255 - v) * 0.05); };
    return {up(c.Red()), up(c.Green()), up(c.Blue())};
}

GradientStrip::GradientStrip(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(-1, FromDIP(20)));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        const wxSize size = GetClientSize();
        const wxColour base = JOXColours::panelBackground();
        dc.SetPen(*wxTRANSPARENT_PEN);
        for (int y = 0; y < size.y; ++y) {
            const double f = 1.0 - 0.45 * y / size.y;
            dc.SetBrush(wxBrush(wxColour(static_cast<unsigned char>(base.Red() * f),
                                         static_cast<unsigned char>(base.Green() * f),
                                         static_cast<unsigned char>(base.Blue() * f))));
            dc.DrawRectangle(0, y, size.x, 1);
        }
    });
}

ButtonBar::ButtonBar(wxWindow* parent) : wxPanel(parent, wxID_ANY)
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
    button->InvalidateBestSize();
    button->SetMinSize(button->GetBestSize());
    return button;
}

} // namespace JOX
