#pragma once
// The description of an editor's front panel: which control, EQ band value
// or meter sits where, drawn as what, under which name. A product describes
// its own panel and hands it to its window (`JOX::IJOXPanelView`); the
// window draws whatever it is given. Positions are in panel units of the
// panel's own size; the window scales them to its size.

#include <cstdint>
#include <string>
#include <vector>

#ifndef FRAME_VIEW_EXPORT
#define FRAME_VIEW_EXPORT __attribute__((visibility("default")))
#endif

namespace frame_view {

enum class ItemKind { Knob, SteppedKnob, Switch, Selector, Meter };

/// Where a panel item's value lives in the window's property store.
enum class Source { Control, Band, Meter, Clip };

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(double px, double py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

/// A mark on a meter's scale: its label and its position on the bar (0 at
/// the foot, the meter's `fullScale` at the top).
struct Tick {
    std::string label;
    double at = 0;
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
    /// Drawn small, for narrow channel strips: a knob with tight margins, a
    /// switch as a button lit while on and captioned with the item's name, a
    /// selector as one box showing its option between two arrows (a click
    /// on either half steps to the previous or next option), a meter as a
    /// bar under its name with unlabelled marks.
    bool compact = false;
    /// A meter's scale, bottom to top.
    std::vector<Tick> ticks;
    /// The meter position shown at the top of the bar (a meter whose
    /// readings never pass a position below 1 fills its bar at that one).
    double fullScale = 1.0;
    Rect rect;

    /// The store key of the value ("control.0.4", "band.0.1.1", ...).
    FRAME_VIEW_EXPORT std::string key() const;
};

struct Section {
    std::string title;
    Rect rect;
};

struct PanelLayout {
    double width = 0;
    double height = 0;
    /// The name the header shows.
    std::string product;
    std::vector<Section> sections;
    std::vector<PanelItem> items;
};

/// The panel's header band at the top (panel units): the product's name and
/// the unit line. Items and sections start below it.
inline constexpr double HeaderHeight = 56;

/// Ticks whose labels are spread evenly from the foot (the first) to the
/// top of the bar (the last).
FRAME_VIEW_EXPORT std::vector<Tick> evenTicks(const std::vector<std::string>& labels);

/// Places `items` row by row into a grid of `columns` cells over `area`,
/// each cell at most `maxCellHeight` high and inset a little, and appends
/// them to `layout`.
FRAME_VIEW_EXPORT void flowItems(PanelLayout& layout, std::vector<PanelItem> items, const Rect& area,
                                 int columns, double maxCellHeight);

} // namespace frame_view
