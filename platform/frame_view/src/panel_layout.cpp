/*
 * Turns a list of store keys into rectangles for a plain panel of controls and meters.
 * genericLayout picks out the keys it understands, makes an item for each, lets flowItems arrange
 * the controls in a grid and places the meters in one row below. PanelItem::key goes the other
 * way, from an item to the key holding its value.
 */
#include "panel_layout.h"

#include <algorithm>
#include <cstdio>

namespace frame_view {

// Meters and clips have no channel part: index 7, sub 2 gives "meter.7.2". Controls use channel
// and index, and bands add sub as a third number. The result must match the keys AppView writes,
// or the item finds no value.
std::string PanelItem::key() const
{
    const char* prefix = source == Source::Control ? "control"
                         : source == Source::Band  ? "band"
                         : source == Source::Meter ? "meter"
                                                   : "clip";
    const bool meterLike = source == Source::Meter || source == Source::Clip;
    std::string k = std::string(prefix) + '.' + std::to_string(meterLike ? index : channel) + '.';
    if (meterLike)
        return k + std::to_string(sub);
    k += std::to_string(index);
    return source == Source::Band ? k + '.' + std::to_string(sub) : k;
}

// Spreads positions from 0 to 1, so three labels land at 0, 0.5 and 1. A single label sits at 0,
// the divisor of 1 avoiding a division by zero.
std::vector<Tick> evenTicks(const std::vector<std::string>& labels)
{
    std::vector<Tick> ticks;
    const double last = labels.size() > 1 ? static_cast<double>(labels.size() - 1) : 1.0;
    for (std::size_t i = 0; i < labels.size(); ++i)
        ticks.push_back({labels[i], static_cast<double>(i) / last});
    return ticks;
}

void flowItems(PanelLayout& layout, std::vector<PanelItem> items, const Rect& area, int columns,
               double maxCellHeight)
{
    const std::size_t perRow = static_cast<std::size_t>(std::max(1, columns));
    const double cellWidth = area.w / static_cast<double>(perRow);
    // Rounds up: 14 items in 12 columns need 2 rows. At least one row is assumed, so an empty list
    // does not divide by zero.
    const double rows = static_cast<double>(std::max<std::size_t>(1, (items.size() + perRow - 1) / perRow));
    const double rowHeight = area.h / rows;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double x = area.x + static_cast<double>(i % perRow) * cellWidth;
        const double y = area.y + static_cast<double>(i / perRow) * rowHeight;
        // The height cap shrinks the item, not the row spacing. With 36 controls in 374 units,
        // rows are about 124.7 apart but items are 116 high (122 - 6).
        items[i].rect = {x + 4, y, cellWidth - 8, std::min(rowHeight, maxCellHeight) - 6};
        layout.items.push_back(std::move(items[i]));
    }
}

namespace {

// The size of the plain grid: the editor's usual default window at 1x.
constexpr double GenericWidth = 1306;
constexpr double GenericHeight = 740;
constexpr double Margin = 12;
constexpr double SectionTop = HeaderHeight + 12;
constexpr double SectionTitle = 30;
constexpr double ControlsHeight = 404;
constexpr double MeterTop = SectionTop + ControlsHeight + 8;
// Fills three rows of the 12 columns that genericLayout uses.
constexpr std::size_t MaxControls = 36;
constexpr std::size_t MaxMeters = 16;

PanelItem controlKnob(unsigned control)
{
    PanelItem item;
    item.name = "Control " + std::to_string(control);
    item.index = control;
    return item;
}

PanelItem meterOf(unsigned id, unsigned entry)
{
    PanelItem item;
    item.kind = ItemKind::Meter;
    item.source = Source::Meter;
    item.index = id;
    item.sub = entry;
    item.name = "Meter " + std::to_string(id) + '.' + std::to_string(entry);
    item.ticks = evenTicks({"0", "50", "100"});
    return item;
}

} // namespace

// Items keep the order of the keys; those beyond the limits are dropped, and a group without items
// gets no section.
PanelLayout genericLayout(const std::vector<std::string>& keys)
{
    PanelLayout layout;
    layout.width = GenericWidth;
    layout.height = GenericHeight;
    layout.product = "Vexo";
    std::vector<PanelItem> controls;
    std::vector<PanelItem> meters;
    for (const std::string& k : keys) {
        unsigned a = 0, b = 0;
        char tail = 0;
        // The trailing %c rejects longer keys: "control.0.5" converts two fields, but
        // "control.0.5.text" converts three and is skipped. Only channel 0 is shown.
        if (std::sscanf(k.c_str(), "control.%u.%u%c", &a, &b, &tail) == 2 && a == 0 && controls.size() < MaxControls)
            controls.push_back(controlKnob(b));
        else if (std::sscanf(k.c_str(), "meter.%u.%u%c", &a, &b, &tail) == 2 && meters.size() < MaxMeters)
            meters.push_back(meterOf(a, b));
    }
    if (!controls.empty()) {
        const Rect area{Margin, SectionTop, GenericWidth - 2 * Margin, ControlsHeight};
        layout.sections.push_back({"CONTROLS", area});
        flowItems(layout, std::move(controls), {area.x, area.y + SectionTitle, area.w, area.h - SectionTitle}, 12,
                  122);
    }
    if (!meters.empty()) {
        const Rect strip{Margin, MeterTop, GenericWidth - 2 * Margin, GenericHeight - MeterTop - Margin};
        layout.sections.push_back({"METERS", strip});
        // All meters share one row: four of them get cells of 320.5 units, each drawn 308.5 wide.
        const double cell = strip.w / static_cast<double>(meters.size());
        for (std::size_t i = 0; i < meters.size(); ++i) {
            meters[i].rect = {strip.x + static_cast<double>(i) * cell + 6, strip.y + SectionTitle, cell - 12,
                              strip.h - SectionTitle - 6};
            layout.items.push_back(std::move(meters[i]));
        }
    }
    return layout;
}

} // namespace frame_view
