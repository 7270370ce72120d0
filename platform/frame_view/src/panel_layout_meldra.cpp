// The front panel of the 16-channel summing unit's editor (window type 14):
// sixteen channel strips, each addressed by its channel and the same control
// numbers, and the master section with its meters and clip indicators.
#include "panel_layout.h"

#include <string>
#include <vector>

namespace frame_view {

namespace {

// Panel units, not pixels: placementFor scales this size to the window, so the rectangles below
// are laid out against 1247 by 684 whatever size the window has.
constexpr double MeldraWidth = 1247;
constexpr double MeldraHeight = 684;
constexpr double StripMargin = 12;
constexpr double StripTop = 68;
constexpr double StripWidth = 52;
constexpr double StripTitle = 22;
constexpr int StripCount = 16;

/// One item of a strip or of the master section, top to bottom.
struct StripRow {
    ItemKind kind;
    std::uint32_t control;
    const char* name;
    // On the value's own scale: an option index where indexValue is set, a position from 0 to 1
    // otherwise.
    float defaultValue;
    // True when the value is the option's index itself. False when the options are spread over
    // 0..1, so that with two options 0 is the first and 1 the second.
    bool indexValue;
    std::vector<std::string> options;
};

// The rows of one strip, the same for each channel. Their order is the order on screen, and their
// count sets the cell height in placeStrips, so a row added here makes the other items of a strip
// shorter.
std::vector<StripRow> stripRows()
{
    const std::vector<std::string> offOn{"Off", "On"};
    return {
        {ItemKind::Knob, 22, "Level", 50.0f / 65.0f, false, {}},
        {ItemKind::Knob, 25, "Trim", 10.0f / 15.0f, false, {}},
        {ItemKind::Knob, 1, "THD", 0, false, {}},
        {ItemKind::Switch, 35, "THD On", 1, false, offOn},
        {ItemKind::Switch, 52, "Solo", 0, false, offOn},
        {ItemKind::Switch, 3, "Mute", 0, false, offOn},
        {ItemKind::Switch, 53, "Safe", 0, false, offOn},
        {ItemKind::Switch, 58, "Post", 0, false, {"Pre", "Post"}},
        {ItemKind::Selector, 6, "Mode", 0, true, {"Mono", "Dual", "Stereo"}},
        {ItemKind::Selector, 56, "Group", 0, true, {"-", "1", "2", "3", "4", "1x", "2x", "3x", "4x"}},
        {ItemKind::Selector, 62, "Bal", 0, true, {"Auto", "L", "R", "C", "Off"}},
    };
}

// The master rows, which placeMaster fills in three to a line. They are addressed on channel 0
// like the first strip, so their control numbers must stay clear of those in stripRows, or two
// items would share one address.
std::vector<StripRow> masterRows()
{
    const std::vector<std::string> offOn{"Off", "On"};
    std::vector<std::string> pads;
    // Sixteen options, "0" to "15", so an option's index equals the number it shows: the default
    // of 3 below selects "3".
    for (int db = 0; db <= 15; ++db)
        pads.push_back(std::to_string(db));
    return {
        {ItemKind::Knob, 55, "Width", 0, false, {}},
        {ItemKind::Switch, 2, "Width Bypass", 0, false, offOn},
        {ItemKind::Knob, 4, "Output", 0.5f, false, {}},
        {ItemKind::Knob, 13, "Iron Output", 0.5f, false, {}},
        {ItemKind::Selector, 10, "Iron Pad", 3, true, pads},
        {ItemKind::Switch, 11, "Iron", 0, false, offOn},
        {ItemKind::Switch, 59, "Insert 1", 0, false, offOn},
        {ItemKind::Switch, 60, "Insert 2", 0, false, offOn},
        {ItemKind::Switch, 61, "Insert Order", 0, false, {"1-2", "2-1"}},
    };
}

PanelItem controlItem(const StripRow& row, std::uint32_t channel, const Rect& rect)
{
    PanelItem item;
    item.kind = row.kind;
    item.source = Source::Control;
    item.channel = channel;
    item.index = row.control;
    item.name = row.name;
    item.options = row.options;
    item.indexValue = row.indexValue;
    item.defaultValue = row.defaultValue;
    item.rect = rect;
    return item;
}

// A meter is addressed by its id and an entry within it, kept in index and sub. The channel is
// left at PanelItem's default, so a strip's meter is told from its neighbours by the entry alone.
PanelItem meterItem(Source source, std::uint32_t meterId, std::uint32_t entry, std::string name,
                    std::vector<std::string> scale, const Rect& rect)
{
    PanelItem item;
    item.kind = ItemKind::Meter;
    item.source = source;
    item.index = meterId;
    item.sub = entry;
    item.name = std::move(name);
    item.scale = std::move(scale);
    item.rect = rect;
    return item;
}

void placeStrips(PanelLayout& layout)
{
    const std::vector<StripRow> rows = stripRows();
    const double height = MeldraHeight - StripTop - StripMargin;
    // The strip's meter takes the room of two items at the bottom.
    const double cell = (height - StripTitle) / static_cast<double>(rows.size() + 2);
    for (int c = 0; c < StripCount; ++c) {
        const double x = StripMargin + c * StripWidth;
        // Channels count from 0 in the address but from 1 in the title. The section is 2 units
        // narrower than the step, which leaves a gap between strips.
        layout.sections.push_back({std::to_string(c + 1), {x, StripTop, StripWidth - 2, height}});
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // One unit in from each side and 2 shorter than its cell, so an item repainted alone
            // touches neither the section's outline nor the next item.
            const Rect rect{x + 1, StripTop + StripTitle + static_cast<double>(i) * cell, StripWidth - 4, cell - 2};
            layout.items.push_back(controlItem(rows[i], static_cast<std::uint32_t>(c), rect));
        }
        const Rect meter{x + 1, StripTop + StripTitle + static_cast<double>(rows.size()) * cell, StripWidth - 4,
                         2 * cell - 2};
        layout.items.push_back(meterItem(Source::Meter, 0, static_cast<std::uint32_t>(c), "VU",
                                         {"", "0"}, meter));
    }
}

void placeMaster(PanelLayout& layout)
{
    const double x = StripMargin + StripCount * StripWidth + 8;
    // What the strips leave over: x is 12 + 832 + 8 = 852, so the width is 1247 - 12 - 852 = 383.
    const double width = MeldraWidth - StripMargin - x;
    const double height = MeldraHeight - StripTop - StripMargin;
    layout.sections.push_back({"MASTER", {x, StripTop, width, height}});
    const std::vector<StripRow> rows = masterRows();
    constexpr int Columns = 3;
    const double cellW = width / Columns;
    const double controlsHeight = height * 0.55;
    // The divisor is whole-number division rounded up: nine rows give (9 + 2) / 3 = 3 lines, each
    // 103.4 units high. A tenth row would start a fourth line and shrink them all.
    const double cellH = (controlsHeight - StripTitle) / ((rows.size() + Columns - 1) / Columns);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Rect rect{x + static_cast<double>(i % Columns) * cellW + 3,
                        StripTop + StripTitle + static_cast<double>(i / Columns) * cellH, cellW - 6, cellH - 4};
        layout.items.push_back(controlItem(rows[i], 0, rect));
    }
    // Master meters (kind 1), output meters (kind 6), then the two clip
    // indicators of the master meters.
    const double top = StripTop + controlsHeight + 4;
    const double meterH = height - controlsHeight - 8;
    // The divisor must match the number of entries in the table below, or the meters would overrun
    // the section or leave a gap.
    const double meterW = width / 6;
    const std::vector<std::string> scale{"", "-12", "0", "+12"};
    const struct {
        Source source;
        std::uint32_t meterId, entry;
        const char* name;
    } meters[] = {
        {Source::Meter, 1, 0, "MST L"}, {Source::Meter, 1, 1, "MST R"}, {Source::Meter, 6, 0, "OUT L"},
        {Source::Meter, 6, 1, "OUT R"}, {Source::Clip, 1, 0, "CLIP L"}, {Source::Clip, 1, 1, "CLIP R"},
    };
    for (std::size_t i = 0; i < std::size(meters); ++i) {
        const auto& m = meters[i];
        const Rect rect{x + static_cast<double>(i) * meterW + 2, top, meterW - 4, meterH};
        layout.items.push_back(meterItem(m.source, m.meterId, m.entry, m.name,
                                         m.source == Source::Clip ? std::vector<std::string>{"", "CLIP"} : scale,
                                         rect));
    }
}

} // namespace

// Each strip adds twelve items, eleven controls and a meter, so the master section's items start
// at index 192. Swapping the two calls would change those indices.
PanelLayout meldraLayout()
{
    PanelLayout layout;
    layout.width = MeldraWidth;
    layout.height = MeldraHeight;
    layout.product = "vtMeldra";
    layout.known = true;
    placeStrips(layout);
    placeMaster(layout);
    return layout;
}

} // namespace frame_view
