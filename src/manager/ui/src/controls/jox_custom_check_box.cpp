/*
 * Draws a check box as a small painted panel with an optional text beside it, and keeps its own
 * checked and enabled state. A click on the box or the text flips the state, repaints the box and
 * sends wxEVT_CHECKBOX from the control itself. Painting takes ready-made images from a cache
 * shared by the check boxes, while setting the value in code repaints without an event.
 */
#include <manager_ui/controls/jox_custom_check_box.h>

#include <manager_ui/jox_colours.h>

#include <wx/bmpbndl.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <map>
#include <memory>
#include <tuple>

namespace JOX {

// Draws each combination of state and scale once and returns the cached bitmap from then on. The
// cache has no lock, so this belongs on the UI thread.
wxBitmap JOXCustomCheckBox::stateImage(bool checked, bool enabled, int scale)
{
    static std::map<std::tuple<bool, bool, int>, wxBitmap> cache;
    const auto key = std::make_tuple(checked, enabled, scale);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const int side = 13 * scale;
    wxImage image(side, side);
    image.InitAlpha();
    // The image starts fully transparent, so that the corners outside the rounded square stay
    // see-through.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.SetAlpha(x, y, 0);
    wxBitmap bitmap(image, 32);
    {
        // The inner scope releases the bitmap from the memory DC before it is cached and returned.
        wxMemoryDC dc(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
            const wxColour accent = enabled ? JOXColours::accentCyan() : wxColour(80, 88, 100);
            const wxColour fill = checked ? accent : JOXColours::controlBackground();
            gc->SetPen(wxPen(accent, scale));
            gc->SetBrush(wxBrush(fill));
            // The inset is half the pen width, which keeps the outline whole: at scale 2 the
            // rectangle runs from 1 to 25 and the 2-pixel pen covers 0 to 26.
            gc->DrawRoundedRectangle(0.5 * scale, 0.5 * scale, side - 1.0 * scale, side - 1.0 * scale, 2.0 * scale);
            if (checked) {
                gc->SetPen(wxPen(JOXColours::background(), 2 * scale));
                wxGraphicsPath tick = gc->CreatePath();
                tick.MoveToPoint(3.0 * scale, 6.5 * scale);
                tick.AddLineToPoint(5.5 * scale, 9.0 * scale);
                tick.AddLineToPoint(10.0 * scale, 4.0 * scale);
                gc->StrokePath(tick);
            }
        }
    }
    cache[key] = bitmap;
    return bitmap;
}

JOXCustomCheckBox::JOXCustomCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                     const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style, "panel")
{
    const wxColour parentBackground = parent != nullptr ? parent->GetBackgroundColour() : JOXColours::background();
    SetBackgroundColour(parentBackground);
    // Reads the parent's colour at each erase, so a later change of it shows here.
    Bind(wxEVT_ERASE_BACKGROUND, [this](wxEraseEvent& event) {
        if (wxDC* dc = event.GetDC()) {
            dc->SetBackground(
                wxBrush(GetParent() != nullptr ? GetParent()->GetBackgroundColour() : JOXColours::background()));
            dc->Clear();
        }
    });
    box_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(16, 16)), wxBORDER_NONE | wxTAB_TRAVERSAL,
                       "panel");
    box_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    box_->Bind(wxEVT_PAINT, &JOXCustomCheckBox::onBoxPaint, this);
    box_->Bind(wxEVT_LEFT_DOWN, &JOXCustomCheckBox::onClick, this);
    // A quick second click arrives as a double click, not as another press; without this it would
    // not toggle.
    box_->Bind(wxEVT_LEFT_DCLICK, &JOXCustomCheckBox::onClick, this);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(box_, 0, wxALIGN_CENTER_VERTICAL, 0);
    if (!label.empty()) {
        label_ = new wxStaticText(this, wxID_ANY, label + " ", wxDefaultPosition, wxDefaultSize, 0, "staticText");
        label_->Bind(wxEVT_LEFT_DOWN, &JOXCustomCheckBox::onClick, this);
        label_->Bind(wxEVT_LEFT_DCLICK, &JOXCustomCheckBox::onClick, this);
        label_->SetBackgroundColour(parentBackground);
        label_->SetForegroundColour(JOXColours::textPrimary());
        sizer->Add(label_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    }
    SetSizer(sizer);
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        event.Skip();
        box_->SetMinSize(FromDIP(wxSize(14, 14)));
        box_->SetSize(FromDIP(wxSize(14, 14)));
        Layout();
        box_->Refresh();
    });
    Fit();
}

void JOXCustomCheckBox::SetValue(bool value)
{
    checked_ = value;
    box_->Refresh();
}

// The text is neither disabled nor recoloured; the flag is what makes its clicks ineffective.
bool JOXCustomCheckBox::Enable(bool enable)
{
    enabled_ = enable;
    box_->Enable(enable);
    box_->Refresh();
    return true;
}

void JOXCustomCheckBox::onBoxPaint(wxPaintEvent&)
{
    wxPaintDC dc(box_);
    const wxBitmapBundle bundle =
        wxBitmapBundle::FromBitmaps(stateImage(checked_, enabled_, 1), stateImage(checked_, enabled_, 2));
    wxBitmap bitmap = bundle.GetBitmapFor(box_);
    const wxSize client = box_->GetClientSize();
    // The images are 13 or 26 pixels wide, so a 16-pixel box gets the 13-pixel one stretched to
    // 16. An empty client area is left out because Rescale needs positive sides.
    if (bitmap.GetSize() != client && client.x > 0 && client.y > 0)
        bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(client.x, client.y, wxIMAGE_QUALITY_BILINEAR));
    dc.DrawBitmap(bitmap, 0, 0, true);
}

void JOXCustomCheckBox::onClick(wxMouseEvent&)
{
    if (!enabled_)
        return;
    // The state changes before the event goes out, so a handler that asks the control sees the new
    // value.
    checked_ = !checked_;
    box_->Refresh();
    wxCommandEvent event(wxEVT_CHECKBOX, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

} // namespace JOX
