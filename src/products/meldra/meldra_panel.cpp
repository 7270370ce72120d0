/*
 * Builds the fixed layout of the editor window: sixteen channel strips side by side and a master
 * section in the space to their right. stripRows and masterRows give the controls as plain data,
 * controlItem and meterItem turn an entry into a PanelItem, and placeStrips and placeMaster work
 * out the rectangles and append to one PanelLayout. The control and meter numbers are the ones
 * RMeldraWidgetProxy translates and sends readings to, so a number changed here has to change
 * there too.
 */
#include <products_meldra/meldra_panel.h>
#include <products_meldra/rmeldra_widget_proxy.h>

#include <string>
#include <vector>

namespace JOX {

namespace {

using frame_view::ItemKind;
using frame_view::PanelItem;
using frame_view::PanelLayout;
using frame_view::Rect;
using frame_view::Source;

constexpr double PanelWidth = 1247;
constexpr double PanelHeight = 684;
constexpr double Margin = 12;
constexpr double Top = frame_view::HeaderHeight + 8;
constexpr double Bottom = PanelHeight - Margin;
constexpr double StripWidth = 56;
constexpr double StripInset = 2;
constexpr double SectionTitle = 22;
constexpr int StripCount = 16;
// 12 + 16 * 56 + 6 = 914, which leaves the master section 1247 - 12 - 914 = 321 wide. It follows
// the strip width and count by itself.
constexpr double MasterLeft = Margin + StripCount * StripWidth + 6;

/// One control of a strip or of the master section: what it is, its plain
/// default, where it sits (in its column, from the section's top).
struct PanelControl {
    ItemKind kind;
    std::uint32_t control;
    const char* name;
    float defaultValue;
    // Set for the selectors only. Their parameter rows (13, 15, 18 and 4) are among those the
    // widget proxy exchanges as a list index and not as a normalized value, so the two sides have
    // to agree.
    bool indexValue;
    std::vector<std::string> options;
    double top;
    double height;
};

// Each row starts below the end of the one before it, and the last ends at 468 + 38 = 506, just
// above StripMeterTop at 512. A row added at the end needs that constant moved down.
std::vector<PanelControl> stripRows()
{
    const std::vector<std::string> offOn{"Off", "On"};
    using K = ItemKind;
    // Knobs, then the switches as lit buttons, then the selectors as
    // steppers; the VU meter takes the rest.
    return {
        {K::Knob, 22, "Level", 0, false, {}, 22, 78},
        {K::Knob, 25, "Trim", 0, false, {}, 102, 70},
        {K::Knob, 1, "THD", 0, false, {}, 174, 70},
        {K::Switch, 35, "THD On", 1, false, offOn, 250, 22},
        {K::Switch, 52, "Solo", 0, false, offOn, 276, 22},
        {K::Switch, 3, "Mute", 0, false, offOn, 302, 22},
        {K::Switch, 53, "Safe", 0, false, offOn, 328, 22},
        {K::Switch, 58, "Post", 0, false, {"Pre", "Post"}, 354, 22},
        {K::Selector, 6, "Mode", 0, true, {"Mono", "Dual", "Stereo"}, 384, 38},
        {K::Selector, 56, "Group", 0, true, {"-", "1", "2", "3", "4", "1x", "2x", "3x", "4x"}, 426, 38},
        {K::Selector, 62, "Balance", 0, true, {"Auto", "L", "R", "C", "Off"}, 468, 38},
    };
}
constexpr double StripMeterTop = 512;

PanelItem controlItem(const PanelControl& row, std::uint32_t channel, const Rect& rect, bool compact)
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
    item.compact = compact;
    item.rect = rect;
    return item;
}

// index and sub together name the meter as the widget proxy addresses it: index 1 with sub 1 is
// the target of setMeterValue(1, 1, ...). The channel field is not set, so a strip's VU carries
// its channel in sub.
PanelItem meterItem(Source source, std::uint32_t meterId, std::uint32_t entry, std::string name, const Rect& rect)
{
    PanelItem item;
    item.kind = ItemKind::Meter;
    item.source = source;
    item.index = meterId;
    item.sub = entry;
    item.name = std::move(name);
    item.rect = rect;
    return item;
}

void placeStrips(PanelLayout& layout)
{
    const std::vector<PanelControl> rows = stripRows();
    for (int c = 0; c < StripCount; ++c) {
        // Strip 0 starts at 12 and strip 15 at 12 + 15 * 56 = 852. The section is 2 narrower than
        // the pitch, which leaves a gap between neighbours, and the controls inside are 50 wide.
        const double x = Margin + c * StripWidth;
        const auto channel = static_cast<std::uint32_t>(c);
        layout.sections.push_back({std::to_string(c + 1), {x, Top, StripWidth - 2, Bottom - Top}});
        const double left = x + StripInset;
        const double width = StripWidth - 2 - 2 * StripInset;
        for (const PanelControl& row : rows)
            layout.items.push_back(controlItem(row, channel, {left, Top + row.top, width, row.height}, true));
        // Takes the height left under the controls, less 4 at the edge. Its ticks go through the
        // same curve as the live readings, so they stand at 0.25, 0.5 and 0.75 and follow any
        // change of that curve.
        PanelItem vu = meterItem(Source::Meter, 0, channel, "VU",
                                 {left, Top + StripMeterTop, width, Bottom - Top - StripMeterTop - 4});
        vu.compact = true;
        // Marks where the channel's readings 18, 35 and 57 stand.
        for (const double reading : {18.0, 35.0, 57.0})
            vu.ticks.push_back({"", RMeldraWidgetProxy::meterToDisplay(reading, 0)});
        layout.items.push_back(std::move(vu));
    }
}

// Entries come in threes, one for each column, because placeMaster takes the column from the
// position in the list: entry 5, the pad, lands in column 2. Inserting a single entry shifts all
// that follow. The pad's centre, 142 + 20 = 162, lines up with that of the switches beside it, 126
// + 36.
std::vector<PanelControl> masterRows()
{
    const std::vector<std::string> offOn{"Off", "On"};
    std::vector<std::string> pads;
    for (int db = 0; db <= 15; ++db)
        pads.push_back(std::to_string(db) + " dB");
    using K = ItemKind;
    // Three columns: top, height within the section; the pad is a stepper.
    return {
        {K::Knob, 55, "Width", 0, false, {}, 22, 100},
        {K::Knob, 4, "Output", 0, false, {}, 22, 100},
        {K::Knob, 13, "Iron Output", 0, false, {}, 22, 100},
        {K::Switch, 2, "Width Bypass", 0, false, offOn, 126, 72},
        {K::Switch, 11, "Iron", 0, false, offOn, 126, 72},
        {K::Selector, 10, "Iron Pad", 3, true, pads, 142, 40},
        {K::Switch, 59, "Insert 1", 0, false, offOn, 202, 72},
        {K::Switch, 60, "Insert 2", 0, false, offOn, 202, 72},
        {K::Switch, 61, "Insert Order", 0, false, {"1-2", "2-1"}, 202, 72},
    };
}
// Has to stay below the last row of switches, which ends at 202 + 72 = 274.
constexpr double MasterMeterTop = 282;

void placeMaster(PanelLayout& layout)
{
    const double width = PanelWidth - Margin - MasterLeft;
    layout.sections.push_back({"MASTER", {MasterLeft, Top, width, Bottom - Top}});
    const std::vector<PanelControl> rows = masterRows();
    constexpr int Columns = 3;
    const double cell = width / Columns;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PanelControl& row = rows[i];
        // A cell is 321 / 3 = 107 wide, so entry 4 starts at 914 + 107 + 4 = 1025 and is 99 wide.
        const Rect rect{MasterLeft + static_cast<double>(i % Columns) * cell + 4, Top + row.top, cell - 8, row.height};
        layout.items.push_back(controlItem(row, 0, rect, row.kind == ItemKind::Selector));
    }
    // Master meters (kind 1), output meters (kind 6), then the two clip
    // indicators of the master meters.
    const struct {
        Source source;
        std::uint32_t meterId, entry;
        const char* name;
    } meters[] = {
        {Source::Meter, 1, 0, "MST L"}, {Source::Meter, 1, 1, "MST R"}, {Source::Meter, 6, 0, "OUT L"},
        {Source::Meter, 6, 1, "OUT R"}, {Source::Clip, 1, 0, "CLIP L"}, {Source::Clip, 1, 1, "CLIP R"},
    };
    // Dividing by the length of the list gives 321 / 6 = 53.5 for each meter; an added entry
    // narrows the others with no further change.
    const double meterWidth = width / static_cast<double>(std::size(meters));
    for (std::size_t i = 0; i < std::size(meters); ++i) {
        const auto& m = meters[i];
        const Rect rect{MasterLeft + static_cast<double>(i) * meterWidth + 2, Top + MasterMeterTop, meterWidth - 4,
                        Bottom - Top - MasterMeterTop - 6};
        PanelItem meter = meterItem(m.source, m.meterId, m.entry, m.name, rect);
        // A clip indicator is lit whole or dark: its name says enough.
        if (m.source == Source::Meter)
            meter.ticks = frame_view::evenTicks({"", "-12", "0", "+12"});
        layout.items.push_back(std::move(meter));
    }
}

} // namespace

PanelLayout meldraPanel()
{
    PanelLayout layout;
    layout.width = PanelWidth;
    layout.height = PanelHeight;
    layout.product = "vtMeldra";
    placeStrips(layout);
    placeMaster(layout);
    return layout;
}

} // namespace JOX
