#pragma once
// The "DEVICE LIST" column of the configuration page: one owner-drawn row
// per connected unit, modules under their chassis, marks for units in their
// bootloader or with incompatible firmware, and a fading tip over the
// incompatible-firmware glyph.

#include <manager_core/device_rows.h>

#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/vlbox.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace JOX {

class IConnectionManager;
class JOXCustomScrollBar;
class FirmwareWarnTipPanel;

/// The list window (id 6204): owns the rows and draws them. Sends the
/// standard list-box selection event with the row when the user selects.
class DeviceItemListBox : public wxVListBox {
public:
    static constexpr int WindowId = 6204;

    explicit DeviceItemListBox(wxWindow* parent);

    /// Replaces the rows; empties the painted rectangles; repaints, then
    /// (after the current event) updates at once and evaluates the tip.
    void setRows(std::vector<DeviceListRow> rows);
    const std::vector<DeviceListRow>& rows() const { return rows_; }
    /// Per row: where its incompatible-firmware glyph was painted (list
    /// client coordinates; empty when it has none or was not painted).
    const std::vector<wxRect>& warningRects() const { return warningRects_; }
    /// Per row: where it was painted last.
    const std::vector<wxRect>& rowRects() const { return rowRects_; }
    int hoverRow() const { return hoverRow_; }

    void attachScrollBar(JOXCustomScrollBar* bar) { scrollBar_ = bar; }
    /// Vertical bars go to the attached custom bar; no native bar is drawn.
    void SetScrollbar(int orientation, int position, int thumbSize, int range, bool refresh = true) override;

    /// Paints row `n` (background and content) into `dc` in `rect`, as the
    /// list paints it; records its rectangles.
    void drawRow(wxDC& dc, const wxRect& rect, std::size_t n) const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, std::size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, std::size_t n) const override;
    wxCoord OnMeasureItem(std::size_t n) const override;

private:
    void onMotion(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onWheel(wxMouseEvent& event);
    void queueTipUpdate();

    std::vector<DeviceListRow> rows_;
    mutable std::vector<wxRect> warningRects_;
    mutable std::vector<wxRect> rowRects_;
    int hoverRow_ = -1;
    JOXCustomScrollBar* scrollBar_ = nullptr;
    /// Wheel rotation not yet turned into whole steps.
    int wheelRotation_ = 0;
};

/// The titled panel around the list. UI thread only, except
/// `selectedElementIdCopy`, which any thread may read.
class DeviceListPanel : public wxPanel {
public:
    explicit DeviceListPanel(wxWindow* parent);
    ~DeviceListPanel() override;

    /// Rebuilds the rows from the connected units (vendor 1, any type),
    /// keeps the selected unit selected (row 0 when it is gone), and sets
    /// `warning` and `warningText` when a unit needs firmware attention
    /// (otherwise leaves them alone).
    void updateUnits(IConnectionManager* manager, bool& warning, std::string& warningText);
    void refresh(IConnectionManager* manager);
    void refreshAll(bool eraseBackground);

    /// The selected row; -1 for none.
    int getSelection() const;
    /// The selected row's element ID; 65530 for none.
    std::uint32_t getSelectedElementId() const;
    /// The row's element ID; 65530 (logged "Index out of range: ") past the end.
    std::uint32_t getElementIdAt(unsigned row) const;
    /// Selects (without an event) the first row of `elementId`; false (logged
    /// "ID ... not found.") when there is none.
    bool selectElementId(std::uint32_t elementId);
    /// The selected element ID as the UI thread last saw it; any thread.
    std::uint32_t selectedElementIdCopy() const { return selectedCopy_.load(); }

    DeviceItemListBox* list() const { return list_; }
    JOXCustomScrollBar* scrollBar() const { return scrollBar_; }

    // The warning tip.
    /// Evaluates the tip for the mouse at `point` (list client coordinates).
    void updateTipAt(const wxPoint& point);
    /// Evaluates it for the mouse where the system has it.
    void updateTip();
    wxWindow* tipWindow() const;
    float tipOpacity() const;
    bool isTipShown() const { return tipShown_; }
    bool isTipDismissed() const { return tipDismissed_; }
    /// How long a tip stays before it fades out (tests shorten it).
    void setTipHideDelay(std::chrono::milliseconds delay) { tipHideDelay_ = delay; }

    /// Lines of the tip wrapped to `width` for `dc`'s font.
    static std::vector<wxString> wrapTipText(wxDC& dc, int width);

private:
    friend class FirmwareWarnTipPanel;
    void showTip(bool show, const wxRect& anchor = wxRect());
    void positionTip();
    void onHideTimer(wxTimerEvent& event);
    void onSize(wxSizeEvent& event);
    void syncSelectedCopy();

    DeviceItemListBox* list_ = nullptr;
    JOXCustomScrollBar* scrollBar_ = nullptr;
    FirmwareWarnTipPanel* tip_ = nullptr;
    wxTimer hideTimer_;
    std::set<std::uint32_t> loggedMismatches_;
    wxRect tipAnchor_;
    wxRect keepOutRect_;
    bool tipShown_ = false;
    bool tipDismissed_ = false;
    int lastTipRow_ = -1;
    std::chrono::milliseconds tipHideDelay_{3500};
    std::atomic<std::uint32_t> selectedCopy_{65530};
};

} // namespace JOX
