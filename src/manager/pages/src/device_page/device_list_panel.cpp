/*
 * Shows the connected devices as a list drawn row by row, and a small fading tip when the pointer
 * is over the warning glyph of a row with a version mismatch. Updating the units turns the
 * connection entries into rows, hands them to the list box and restores the selection by element
 * id. Painting a row records where its glyph landed, and the tip logic tests the pointer against
 * those rectangles, so rows must be painted before a tip can appear. Mouse, wheel and scroll
 * events all end in the same tip update, which shows, moves or hides the tip, while a timer
 * dismisses it after a delay. Code that changes the selection must also renew the separate copy of
 * the selected id, which the page's status thread reads.
 */
#include <manager_pages/device_page/device_list_panel.h>

#include <manager_ui/controls/jox_custom_scroll_bar.h>
#include "jox_helper_drawing_p.h"
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>

#include <runtime/iconnection_manager.h>

#include <core/logger/log.h>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>

namespace JOX {
namespace {

wxFont rowFont(bool selected)
{
    return JOXHelper::makeFont(10, JOXHelper::faceOrFallback(JOXHelper::FACE_MANROPE), selected ? 500 : 400);
}

wxFont glyphFont()
{
    return JOXHelper::makeFont(12, JOXHelper::faceOrFallback(JOXHelper::FACE_MATERIAL_SYMBOLS), 400);
}

wxFont tipFont()
{
    return JOXHelper::makeFont(11, JOXHelper::faceOrFallback(JOXHelper::FACE_MANROPE), 400);
}

// Each paragraph starts on a line of its own when the text is wrapped.
const wxString tipParagraphs[] = {"Incompatible firmware version.", "Please update the unit."};
constexpr int fadeTickMs = 16;
// Change of opacity per tick, about 0.073: a full fade takes 14 ticks of 16 ms, a little over 220
// ms.
constexpr float fadeStep = 16.0f / 220.0f;

} // namespace

/// The small tip over an incompatible-firmware glyph; fades in and out.
class FirmwareWarnTipPanel : public wxPanel {
public:
    explicit FirmwareWarnTipPanel(DeviceListPanel* owner) : wxPanel(owner, wxID_ANY), fade_(this)
    {
        // wxAutoBufferedPaintDC in onPaint needs this style; it also stops the background from
        // being erased first, which would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &FirmwareWarnTipPanel::onPaint, this);
        Bind(wxEVT_TIMER, &FirmwareWarnTipPanel::onFade, this);
    }

    // Starts from the current opacity, so a tip caught halfway through fading out turns round
    // without a jump.
    void fadeIn()
    {
        fadingOut_ = false;
        opacity_ = std::max(opacity_, 0.0f);
        if (!IsShown())
            Show();
        Raise();
        if (opacity_ >= 1.0f)
            fade_.Stop();
        else if (!fade_.IsRunning())
            fade_.Start(fadeTickMs, wxTIMER_CONTINUOUS);
        Refresh();
    }

    // The window stays visible until onFade reaches zero and hides it; callers that test IsShown()
    // see the tip as present during the fade.
    void fadeOut()
    {
        if (!IsShown() && opacity_ <= 0.0f)
            return;
        fadingOut_ = true;
        if (!fade_.IsRunning())
            fade_.Start(fadeTickMs, wxTIMER_CONTINUOUS);
    }

    /// Size of the tip for a width limit.
    wxSize measure(wxDC& dc, int limit) const
    {
        const int p = FromDIP(8);
        dc.SetFont(tipFont());
        // The padding on both sides comes off the limit, but at least 24 DIP are left for the
        // text.
        const auto lines = DeviceListPanel::wrapTipText(dc, std::max(FromDIP(24), limit - 2 * p));
        int widest = 0;
        for (const wxString& line : lines)
            widest = std::max(widest, dc.GetTextExtent(line).x);
        const int n = static_cast<int>(lines.size());
        const int ch = dc.GetCharHeight();
        // Padding above and below, the lines, and a gap between neighbouring lines. At 100% scale,
        // two lines of 15 pixels give 16 + 30 + 2 = 48.
        return {2 * p + widest, 2 * p + std::max(n, 1) * ch + std::max(n - 1, 0) * FromDIP(2)};
    }

    float opacity() const { return opacity_; }

private:
    void onFade(wxTimerEvent&)
    {
        if (fadingOut_) {
            opacity_ -= fadeStep;
            if (opacity_ <= 0.0f) {
                opacity_ = 0.0f;
                fade_.Stop();
                // Hidden at zero opacity, because a window that merely looks invisible would still
                // cover the rows and take their mouse events.
                Hide();
                return;
            }
        } else {
            opacity_ += fadeStep;
            if (opacity_ >= 1.0f) {
                opacity_ = 1.0f;
                fade_.Stop();
            }
        }
        Refresh();
    }

    void onPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        const wxColour base = JOXColours::panelBackground();
        dc.SetBackground(wxBrush(base));
        dc.Clear();
        // The fade is done by mixing each colour with the panel background, not by window
        // transparency: at 0 everything has the colour of the panel.
        const double a = opacity_;
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        const wxSize size = GetClientSize();
        // Without a graphics context the frame is left out and the text is still drawn.
        if (gc) {
            gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
            gc->SetBrush(wxBrush(blendColour({26, 26, 46}, base, a)));
            gc->SetPen(wxPen(blendColour({107, 42, 42}, base, a), 1));
            gc->DrawRoundedRectangle(0, 0, size.x - 1, size.y - 1, FromDIP(4));
        }
        dc.SetFont(tipFont());
        dc.SetTextForeground(blendColour({255, 107, 107}, base, a));
        dc.SetBackgroundMode(wxTRANSPARENT);
        int y = FromDIP(8);
        // Wraps at the window width less the padding, so the lines come out as measure() counted
        // them for the window's height.
        for (const wxString& line : DeviceListPanel::wrapTipText(dc, std::max(FromDIP(24), size.x - FromDIP(16)))) {
            dc.DrawText(line, FromDIP(8), y);
            y += dc.GetCharHeight() + FromDIP(2);
        }
    }

    wxTimer fade_;
    float opacity_ = 0.0f;
    bool fadingOut_ = false;
};

// ---------------------------------------------------------------- list

DeviceItemListBox::DeviceItemListBox(wxWindow* parent)
    : wxVListBox(parent, DeviceItemListBox::WindowId, wxDefaultPosition, wxDefaultSize,
                 wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundColour(JOXColours::panelBackground());
    SetSelectionBackground(JOXColours::panelBackground());
    SetItemCount(0);
    Bind(wxEVT_MOTION, &DeviceItemListBox::onMotion, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
        event.Skip();
        if (auto* panel = dynamic_cast<DeviceListPanel*>(GetParent()))
            panel->updateTip();
    });
    Bind(wxEVT_LEAVE_WINDOW, &DeviceItemListBox::onLeave, this);
    Bind(wxEVT_MOUSEWHEEL, &DeviceItemListBox::onWheel, this);
    // A scroll event arrives before the rows have moved, so the tip update is queued rather than
    // made at once.
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                                   wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                                   wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, [this](wxScrollWinEvent& event) {
            event.Skip();
            queueTipUpdate();
        });
}

void DeviceItemListBox::onWheel(wxMouseEvent& event)
{
    // The vertical bar is our own, so the toolkit has no scroll range of its
    // own to move with the wheel: the rows are scrolled here. Partial turns
    // (fine-grained wheels) add up to whole steps.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0) {
        event.Skip();
        return;
    }
    wheelRotation_ += event.GetWheelRotation();
    // Whole steps are taken out and the rest is kept. With a delta of 120 and turns of 50, the
    // first two give no step, the third reaches 150, gives one step and leaves 30.
    const int steps = wheelRotation_ / event.GetWheelDelta();
    wheelRotation_ -= steps * event.GetWheelDelta();
    if (steps != 0) {
        const int linesPerStep = event.GetLinesPerAction() > 0 ? event.GetLinesPerAction() : 3;
        // Turning the wheel away from the user gives a positive rotation and must move towards the
        // first row, hence the minus sign.
        ScrollRows(-steps * linesPerStep);
    }
    queueTipUpdate();
}

// Runs the tip update from the event loop, after the current event has been dealt with. The window
// may be on its way out by then, so that is tested first.
void DeviceItemListBox::queueTipUpdate()
{
    CallAfter([this] {
        if (IsBeingDeleted())
            return;
        if (auto* panel = dynamic_cast<DeviceListPanel*>(GetParent()))
            panel->updateTip();
    });
}

void DeviceItemListBox::setRows(std::vector<DeviceListRow> rows)
{
    rows_ = std::move(rows);
    // Both rectangle lists get one empty entry per row before the item count changes, as
    // OnDrawItem writes to them by row index. The empty entries also tell updateTipAt that the new
    // rows are not painted yet.
    warningRects_.assign(rows_.size(), wxRect());
    rowRects_.assign(rows_.size(), wxRect());
    SetItemCount(rows_.size());
    Refresh();
    CallAfter([this] {
        if (IsBeingDeleted())
            return;
        // Paints now, so that the glyph rectangles are filled in before the tip update reads them.
        Update();
        if (auto* panel = dynamic_cast<DeviceListPanel*>(GetParent()))
            panel->updateTip();
    });
}

// wxVListBox reports its vertical scroll state through this call; the override passes it on to the
// custom bar. Until a bar is attached, and for the horizontal direction, the toolkit's own
// handling applies.
void DeviceItemListBox::SetScrollbar(int orientation, int position, int thumbSize, int range, bool refresh)
{
    if (orientation == wxVERTICAL && scrollBar_ != nullptr) {
        scrollBar_->SetScrollbar(position, thumbSize, range);
        return;
    }
    wxVListBox::SetScrollbar(orientation, position, thumbSize, range, refresh);
}

// All rows have the same height, whatever they show.
wxCoord DeviceItemListBox::OnMeasureItem(std::size_t) const
{
    return FromDIP(46);
}

void DeviceItemListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, std::size_t n) const
{
    const wxColour panel = JOXColours::panelBackground();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(panel));
    dc.DrawRectangle(rect);
    // Selection wins over hovering: a selected row under the pointer keeps its gradient and its
    // accent bar at the left edge.
    if (IsSelected(n)) {
        dc.GradientFillLinear(rect, blendColour(JOXColours::accentOrange(), panel, 0.1), panel, wxEAST);
        dc.SetBrush(wxBrush(JOXColours::accentOrange()));
        dc.DrawRectangle(rect.x, rect.y, FromDIP(4), rect.height);
    } else if (static_cast<int>(n) == hoverRow_) {
        dc.SetBrush(wxBrush(blendColour(JOXColours::controlBackground(), panel, 0.5)));
        dc.DrawRectangle(rect);
    }
}

// Besides drawing, this records the rectangles of the row and of its warning glyph, which
// updateTipAt uses for its hit test.
void DeviceItemListBox::OnDrawItem(wxDC& dc, const wxRect& rect, std::size_t n) const
{
    if (n >= rows_.size())
        return;
    rowRects_[n] = rect;
    const DeviceListRow& row = rows_[n];
    const bool selected = IsSelected(n);
    const wxColour panel = JOXColours::panelBackground();
    const wxColour text = selected ? JOXColours::accentOrange() : blendColour(JOXColours::textPrimary(), panel, 0.4);
    const wxColour marker = selected ? JOXColours::accentOrange() : blendColour({197, 198, 204}, panel, 0.6);
    // A selected row moves right by the width of its accent bar.
    const int inset = FromDIP(32) + (selected ? FromDIP(4) : 0);

    dc.SetPen(wxPen(marker, 1));
    dc.SetBrush(wxBrush(marker));
    int advance = 0;
    // A module gets a small dot set further in; a chassis or a unit that is not a module gets a
    // diamond.
    if (row.isModule && !row.isChassis) {
        const int d = FromDIP(5);
        dc.DrawEllipse(rect.x + inset + FromDIP(16), rect.y + (rect.height - d) / 2, d, d);
        advance = FromDIP(16) + d;
    } else {
        const int d = FromDIP(8);
        const int r = d / 2;
        const int cx = rect.x + inset + r;
        const int cy = rect.y + rect.height / 2;
        const wxPoint corners[4] = {{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}};
        dc.DrawPolygon(4, corners, 0, 0, wxODDEVEN_RULE);
        advance = d;
    }

    // At 100% scale, the label of an unselected unit starts at 32 + 8 + 10 = 50 pixels from the
    // left edge of the row, and that of a module at 32 + 21 + 10 = 63.
    int x = rect.x + advance + FromDIP(10) + inset;
    dc.SetFont(rowFont(selected));
    dc.SetTextForeground(text);
    dc.SetBackgroundMode(wxTRANSPARENT);
    // Modules are labelled by slot, such as "_S3" and the name; other units by name and element
    // id.
    const wxString label = row.isModule ? wxString::Format("_S%d %s", row.slot, wxString::FromUTF8(row.name))
                                        : wxString::Format("%s %lu", wxString::FromUTF8(row.name),
                                                           static_cast<unsigned long>(row.elementId));
    const wxSize labelSize = dc.GetTextExtent(label);
    dc.DrawText(label, x, rect.y + (rect.height - labelSize.y) / 2);
    x += labelSize.x + FromDIP(8);

    dc.SetFont(glyphFont());
    if (row.versionMismatch) {
        const wxString glyph(wxUniChar(0xE000));
        const wxSize g = dc.GetTextExtent(glyph);
        const int gy = rect.y + (rect.height - g.y) / 2;
        dc.SetTextForeground(wxColour(255, 180, 171));
        dc.DrawText(glyph, x, gy);
        wxRect hit(x, gy, std::max(g.x, 1), std::max(g.y, 1));
        // The area that reacts to the pointer is at least 18 DIP each way, grown evenly: a glyph
        // 12 wide gains 3 on each side. It is then cut to the row so that it can't reach into a
        // neighbour.
        const int minimum = FromDIP(18);
        if (hit.width < minimum) {
            hit.x -= (minimum - hit.width) / 2;
            hit.width = minimum;
        }
        if (hit.height < minimum) {
            hit.y -= (minimum - hit.height) / 2;
            hit.height = minimum;
        }
        if (!rect.IsEmpty())
            hit.Intersect(rect);
        warningRects_[n] = hit;
        x += g.x + FromDIP(4);
    } else {
        // Cleared so that no earlier rectangle goes on raising a tip for this row.
        warningRects_[n] = wxRect();
    }
    // x has moved on only if a warning glyph was drawn; without one, this glyph stands right after
    // the label.
    if (row.inBootloader) {
        const wxString glyph(wxUniChar(0xE627));
        const wxSize g = dc.GetTextExtent(glyph);
        dc.SetTextForeground(JOXColours::accentCyan());
        dc.DrawText(glyph, x, rect.y + (rect.height - g.y) / 2);
    }
}

void DeviceItemListBox::drawRow(wxDC& dc, const wxRect& rect, std::size_t n) const
{
    // The background fills the whole row, so it has to come before the content.
    OnDrawBackground(dc, rect, n);
    OnDrawItem(dc, rect, n);
}

void DeviceItemListBox::onMotion(wxMouseEvent& event)
{
    event.Skip();
    const int row = VirtualHitTest(event.GetPosition().y);
    // Repaints only when the pointer enters another row, not on each movement within one.
    if (row != hoverRow_) {
        hoverRow_ = row;
        Refresh();
    }
    if (auto* panel = dynamic_cast<DeviceListPanel*>(GetParent()))
        panel->updateTip();
}

void DeviceItemListBox::onLeave(wxMouseEvent& event)
{
    event.Skip();
    if (hoverRow_ != -1) {
        hoverRow_ = -1;
        Refresh();
    }
    // Leaving the list may mean that the pointer went onto the tip, so the update waits and then
    // works from the actual pointer position.
    queueTipUpdate();
}

// ---------------------------------------------------------------- panel

DeviceListPanel::DeviceListPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "panel"),
      hideTimer_(this)
{
    SetBackgroundColour(JOXColours::panelBackground());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, "DEVICE LIST");
    title->SetForegroundColour(JOXColours::accentOrange());
    title->SetBackgroundColour(JOXColours::panelBackground());
    title->SetFont(JOXHelper::makeFont(9, JOXHelper::faceOrFallback(JOXHelper::FACE_SPACE_GROTESK), 700));
    sizer->Add(title, 0, wxLEFT | wxTOP | wxBOTTOM, FromDIP(12));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    list_ = new DeviceItemListBox(this);
    scrollBar_ = new JOXCustomScrollBar(this, wxID_ANY, wxVERTICAL);
    row->Add(list_, 1, wxEXPAND);
    row->Add(scrollBar_, 0, wxEXPAND);
    sizer->Add(row, 1, wxEXPAND);
    SetSizer(sizer);

    // Attached before UpdateScrollbar() below, so that the first scroll state already goes to the
    // custom bar.
    list_->attachScrollBar(scrollBar_);
    scrollBar_->setOnScroll([this](int position) {
        // The position is a row number. A negative one is raised to 0 first, as the cast to an
        // unsigned type would turn it into a huge row.
        list_->ScrollToRow(static_cast<std::size_t>(std::max(position, 0)));
        CallAfter([this] {
            if (!IsBeingDeleted())
                updateTip();
        });
    });
    // Named with its class to get past the override: a range of 0 removes the native bar, while
    // the plain call would go to the custom one.
    list_->wxWindow::SetScrollbar(wxVERTICAL, 0, 0, 0);
    list_->UpdateScrollbar();

    tip_ = new FirmwareWarnTipPanel(this);
    tip_->Hide();
    // The tip lies over the list and takes the mouse events there, so it has to trigger the update
    // itself.
    for (const auto& type : {wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        tip_->Bind(type, [this](wxMouseEvent& event) {
            event.Skip();
            updateTip();
        });
    // Covers selections made by the user. SetSelection() called from code sends no such event,
    // which is why updateUnits and selectElementId renew the copy themselves.
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        event.Skip();
        syncSelectedCopy();
    });
    // Bound by timer id, so this handler answers the hide delay alone; the fade timer reports to
    // the tip window.
    Bind(wxEVT_TIMER, &DeviceListPanel::onHideTimer, this, hideTimer_.GetId());
    Bind(wxEVT_SIZE, &DeviceListPanel::onSize, this);
}

DeviceListPanel::~DeviceListPanel()
{
    hideTimer_.Stop();
}

// To be called after each change of selection or rows, since both can change which element is
// selected.
void DeviceListPanel::syncSelectedCopy()
{
    selectedCopy_ = getSelectedElementId();
}

// The selection follows the element id, not the row number, because units may join or leave above
// it. The flag and the text are written only when there is something to warn about, so the caller
// must set them beforehand.
void DeviceListPanel::updateUnits(IConnectionManager* manager, bool& warning, std::string& warningText)
{
    std::shared_ptr<ConnectionEntry[]> units;
    std::uint16_t count = 0;
    if (manager != nullptr)
        manager->getConnectedUnits(units, 1, 255, 0xFFFF, count);
    if (list_ == nullptr)
        return;
    const int selection = list_->GetSelection();
    // Read before setRows() replaces the rows; afterwards the old row number could point to
    // another unit.
    const std::uint32_t selected =
        selection >= 0 && static_cast<std::size_t>(selection) < list_->rows().size()
            ? list_->rows()[static_cast<std::size_t>(selection)].elementId
            : 65530;
    DeviceRows built = buildDeviceRows(units.get(), units ? count : 0, selected, loggedMismatches_);
    const bool any = !built.rows.empty();
    list_->setRows(std::move(built.rows));
    // The earlier unit if it is still there, else the first row, else none. The page relies on
    // this to take no selection for an empty list.
    if (built.reselected >= 0)
        list_->SetSelection(built.reselected);
    else if (any)
        list_->SetSelection(0);
    else
        list_->SetSelection(wxNOT_FOUND);
    syncSelectedCopy();
    if (built.mismatch || built.bootloader) {
        warning = true;
        warningText = built.warningText();
    }
    list_->Refresh(true);
}

void DeviceListPanel::refresh(IConnectionManager* manager)
{
    bool warning = false;
    std::string text;
    updateUnits(manager, warning, text);
}

void DeviceListPanel::refreshAll(bool eraseBackground)
{
    Refresh(eraseBackground);
    if (list_ != nullptr)
        list_->Refresh(eraseBackground);
}

int DeviceListPanel::getSelection() const
{
    return list_ != nullptr ? list_->GetSelection() : -1;
}

std::uint32_t DeviceListPanel::getSelectedElementId() const
{
    const int row = getSelection();
    return row < 0 ? 65530 : getElementIdAt(static_cast<unsigned>(row));
}

// An index past the end is logged and gives 65530, so callers can pass a row that a rebuild has
// made stale.
std::uint32_t DeviceListPanel::getElementIdAt(unsigned row) const
{
    if (list_ == nullptr || row >= list_->rows().size()) {
        JOX_LOG(LogLevel::Error, "Index out of range: " << row);
        return 65530;
    }
    return list_->rows()[row].elementId;
}

// If the id is not listed, the selection stays as it was and false is returned.
bool DeviceListPanel::selectElementId(std::uint32_t elementId)
{
    if (list_ != nullptr) {
        const auto& rows = list_->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].elementId == elementId) {
                list_->SetSelection(static_cast<int>(i));
                syncSelectedCopy();
                return true;
            }
    }
    JOX_LOG(LogLevel::Error, "ID " << elementId << " not found.");
    return false;
}

wxWindow* DeviceListPanel::tipWindow() const
{
    return tip_;
}

float DeviceListPanel::tipOpacity() const
{
    return tip_ != nullptr ? tip_->opacity() : 0.0f;
}

// Fills each line with as many words as fit the width. A word wider than the limit is not split
// but gets a line to itself, because an empty line accepts its first word unmeasured.
std::vector<wxString> DeviceListPanel::wrapTipText(wxDC& dc, int width)
{
    std::vector<wxString> lines;
    const int limit = std::max(width, 1);
    for (const wxString& paragraph : tipParagraphs) {
        wxString line;
        // The zero character switches off the escape handling of wxSplit, which otherwise treats a
        // backslash specially.
        for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
            const wxString candidate = line.empty() ? word : line + " " + word;
            if (line.empty() || dc.GetTextExtent(candidate).x <= limit) {
                line = candidate;
                continue;
            }
            lines.push_back(line);
            line = word;
        }
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

void DeviceListPanel::updateTip()
{
    if (list_ == nullptr || IsBeingDeleted())
        return;
    // The rectangles are kept in the list's client coordinates, so the pointer is converted to the
    // same system.
    updateTipAt(list_->ScreenToClient(wxGetMousePosition()));
}

// Decides from the pointer position whether the tip shows. Once the hide timer has dismissed it,
// it stays away until the pointer leaves the keep-out area or reaches the glyph of another row;
// otherwise it would come straight back under a resting pointer.
void DeviceListPanel::updateTipAt(const wxPoint& point)
{
    if (list_ == nullptr)
        return;
    const auto& rects = list_->warningRects();
    const auto& rows = list_->rows();
    const bool anyRect = std::any_of(rects.begin(), rects.end(), [](const wxRect& r) { return !r.IsEmpty(); });
    const bool anyMismatch =
        std::any_of(rows.begin(), rows.end(), [](const DeviceListRow& r) { return r.versionMismatch; });
    // A mismatch without a single rectangle leaves the tip alone, so it doesn't blink off during a
    // rebuild.
    if (!anyRect && anyMismatch)
        return; // not painted yet
    int hit = -1;
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (!rects[i].IsEmpty() && rects[i].Contains(point)) {
            hit = static_cast<int>(i);
            break;
        }
    if (hit < 0) {
        if (tipDismissed_) {
            // While the dismissed tip is still fading or the pointer is in the keep-out area, the
            // dismissal holds. After that it is forgotten and the same glyph can raise the tip
            // again.
            if ((tip_ != nullptr && tip_->IsShown()) || (!keepOutRect_.IsEmpty() && keepOutRect_.Contains(point)))
                return;
            tipDismissed_ = false;
            lastTipRow_ = -1;
            keepOutRect_ = wxRect();
        }
        showTip(false);
        return;
    }
    if (tipDismissed_) {
        if (hit == lastTipRow_)
            return;
        // Must be cleared before showTip() below, which refuses to show a dismissed tip.
        tipDismissed_ = false;
        lastTipRow_ = -1;
    }
    const auto& rowRects = list_->rowRects();
    // The keep-out area starts as the whole row of the glyph; onHideTimer widens it by the tip.
    if (static_cast<std::size_t>(hit) < rowRects.size() && !rowRects[static_cast<std::size_t>(hit)].IsEmpty())
        keepOutRect_ = rowRects[static_cast<std::size_t>(hit)];
    showTip(true, rects[static_cast<std::size_t>(hit)]);
    lastTipRow_ = hit;
}

void DeviceListPanel::showTip(bool show, const wxRect& anchor)
{
    if (tip_ == nullptr)
        return;
    if (!show) {
        hideTimer_.Stop();
        if (tipShown_ || tip_->IsShown()) {
            tipShown_ = false;
            tipAnchor_ = wxRect();
            tip_->fadeOut();
        }
        return;
    }
    // The same anchor again changes nothing, so moving within one glyph doesn't prolong the tip.
    if (tipDismissed_ || (tipShown_ && tipAnchor_ == anchor))
        return;
    const bool wasShown = tipShown_;
    tipShown_ = true;
    tipAnchor_ = anchor;
    positionTip();
    // Going from one glyph straight to another only moves the tip; the fade and the hide delay run
    // on from the first one.
    if (wasShown)
        return;
    tip_->fadeIn();
    hideTimer_.StartOnce(static_cast<int>(tipHideDelay_.count()));
}

void DeviceListPanel::positionTip()
{
    if (tip_ == nullptr || !tipShown_ || tipAnchor_.IsEmpty())
        return;
    const int m = FromDIP(8);
    const int g = FromDIP(4);
    const wxSize client = GetClientSize();
    const int limit = std::max(FromDIP(32), client.x - 2 * m);
    // This context only measures text; the tip has to be measured before it can be placed.
    wxClientDC dc(tip_);
    const wxSize size = tip_->measure(dc, limit);
    const int width = std::min(size.x, limit);
    const int x = (client.x - width) / 2;
    // The anchor is in list coordinates and the tip is placed in the panel's, so the list's offset
    // is added.
    const int ly = list_->GetPosition().y;
    int y = tipAnchor_.y + ly + g + tipAnchor_.height;
    // Goes above the glyph if there is no room below. With the anchor at 100, height 18, list
    // offset 40, gap 4 and a tip of 48 in a panel of 200, y is 162 and the end at 210 passes 192,
    // so y becomes 140 - 48 - 4 = 88.
    if (y + size.y > client.y - m)
        y = tipAnchor_.y + ly - size.y - g;
    y = std::max(y, m);
    tip_->SetSize(x, y, width, size.y);
    tip_->Refresh();
}

// Ends the tip after its delay and marks it dismissed; lastTipRow_ is kept so that the same glyph
// doesn't raise it again at once.
void DeviceListPanel::onHideTimer(wxTimerEvent&)
{
    tipShown_ = false;
    tipDismissed_ = true;
    if (tip_ != nullptr && list_ != nullptr && !keepOutRect_.IsEmpty()) {
        wxRect tipRect = tip_->GetRect();
        // Brought into list coordinates and joined to the row, with a margin of 8 DIP: a pointer
        // resting where the tip was does not end the dismissal.
        tipRect.Offset(-list_->GetPosition());
        keepOutRect_.Union(tipRect);
        keepOutRect_.Inflate(FromDIP(8));
    }
    if (tip_ != nullptr)
        tip_->fadeOut();
}

void DeviceListPanel::onSize(wxSizeEvent& event)
{
    event.Skip();
    // The wrap width and the room below the glyph depend on the panel size, so a visible tip is
    // measured and placed again.
    if (tipShown_ && !tipAnchor_.IsEmpty())
        positionTip();
}

} // namespace JOX
