#pragma once
// Draws a front panel with cairo and pango: the header, the sections and
// each item as its kind. Everything is vector drawing in panel units under
// one scale, so any window size and scale factor stays crisp.

#include <frame_view/panel_layout.h>

#include <cairo.h>

#include <string>

namespace frame_view {

/// What an item shows at one moment; the painter's only input per item.
struct ItemFace {
    float value = 0.0f;
    /// The value text the plug-in gave (knobs); switches and selectors show
    /// their option names.
    std::string text;
    bool editing = false;
    bool hovered = false;
    /// Keys act on it (drawn with a ring).
    bool focused = false;
    bool present = false;

    bool operator==(const ItemFace&) const = default;
};

struct HeaderFace {
    std::string product;
    bool connected = false;
    std::string unitName;
    int unitId = -1;

    bool operator==(const HeaderFace&) const = default;
};

/// The text a user reads on the item.
std::string shownText(const PanelItem& item, const ItemFace& face);
/// The item's position 0..1 on its scale (knob angle, meter height).
double position(const PanelItem& item, float value);
/// Where a selector's option sits inside the item's rectangle `r` (any
/// units: the same as `r`'s).
Rect optionRect(const PanelItem& item, const Rect& r, int option);
/// Which way a click at `x` (the units of `r`) steps a compact selector:
/// -1 on its left half, 1 on its right half.
int stepperDirection(const Rect& r, double x);
/// The header's unit line ("Unit 'name' · ID 1234", or that none is paired).
std::string unitLine(const HeaderFace& header);

/// Panel units to window pixels: uniform scale, centred.
struct Placement {
    double scale = 1.0;
    double dx = 0.0;
    double dy = 0.0;
    Rect toWindow(const Rect& r) const { return {dx + r.x * scale, dy + r.y * scale, r.w * scale, r.h * scale}; }
};

Placement placementFor(const PanelLayout& layout, int width, int height);

/// Paints the whole panel; `cr` is in window pixels. Each paint answers
/// whether what it drew fitted: every text whole in its box (none cut short)
/// and every control's face with the room it needs.
bool paintBackground(cairo_t* cr, const PanelLayout& layout, const Placement& at, int width, int height);
bool paintHeader(cairo_t* cr, const PanelLayout& layout, const Placement& at, const HeaderFace& header);
/// Paints one item over its own rectangle (its background first), so it can
/// be redrawn alone. An item with no value is blank and fits.
bool paintItem(cairo_t* cr, const PanelItem& item, const Placement& at, const ItemFace& face);
/// A meter's bar (panel units) and the bar's repaint: what a meter tick
/// draws, leaving the name and the scale as they are.
Rect meterBar(const PanelItem& item);
void paintMeterLevel(cairo_t* cr, const PanelItem& item, const Placement& at, const ItemFace& face);
/// The header's rectangle in panel units.
Rect headerRect(const PanelLayout& layout);

} // namespace frame_view
