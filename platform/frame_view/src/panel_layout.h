#pragma once
// The front panels of the editor window: which control, EQ band value or
// meter sits where, drawn as what, under which name. Positions are in panel
// units of the product's standard size; the painter scales them to the
// window.

#include <cstdint>
#include <string>
#include <vector>

namespace frame_view {

enum class ItemKind { Knob, SteppedKnob, Switch, Selector, Meter };

/// Where a panel item's value lives in the window's property store.
enum class Source { Control, Band, Meter, Clip };

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(double px, double py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

struct PanelItem {
    ItemKind kind = ItemKind::Knob;
    Source source = Source::Control;
    std::uint32_t channel = 0;
    /// Control index, EQ band or meter id.
    std::uint32_t index = 0;
    /// EQ value kind or meter entry.
    std::uint32_t sub = 0;
    std::string name;
    /// Option names of switches and selectors, in value order.
    std::vector<std::string> options;
    /// Whether the store holds a plain value (an option index, hertz, an
    /// on/off) rather than 0..1; the default is in the same terms.
    bool indexValue = false;
    /// Stepped frequencies (Hz) of a band's frequency selector.
    std::vector<double> hertzSteps;
    /// The plain value a double-click restores.
    float defaultValue = 0.0f;
    /// Tick labels of a meter's scale, bottom to top, evenly spaced.
    std::vector<std::string> scale;
    Rect rect;

    /// The store key of the value ("control.0.4", "band.0.1.1", ...).
    std::string key() const;
};

struct Section {
    std::string title;
    Rect rect;
};

struct PanelLayout {
    double width = 0;
    double height = 0;
    std::string product;
    std::vector<Section> sections;
    std::vector<PanelItem> items;
    /// Whether this product has a panel of its own (else the generic one).
    bool known = false;
};

/// The panel of a window type code. Types without a panel of their own get
/// a generic grid of the controls and meters present in `keys` (store
/// names), so every product's editor still shows what it registers.
PanelLayout layoutFor(int windowType, const std::vector<std::string>& keys);

/// The window type of the 16-channel summing unit's panel.
inline constexpr int MeldraWindowType = 14;
/// That panel: 16 channel strips (controls addressed by channel and control
/// number, a VU meter each: meter 0, entry = channel), the master section's
/// controls on channel 0, its meters (1 and 6, entries 0 and 1) and the two
/// clip indicators of meter 1.
PanelLayout meldraLayout();

} // namespace frame_view
