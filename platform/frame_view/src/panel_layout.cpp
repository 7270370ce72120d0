#include "panel_layout.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace frame_view {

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

namespace {

// The standard size of the panels: the editor's default window size at 1x.
constexpr double PanelWidth = 1306;
constexpr double PanelHeight = 740;
constexpr double Margin = 12;
constexpr double Gap = 8;
constexpr double HeaderHeight = 56;
constexpr double SectionTop = HeaderHeight + 12;
constexpr double SectionHeight = 404;
constexpr double SectionTitle = 30;
constexpr double CellHeight = 122;
constexpr double MeterTop = SectionTop + SectionHeight + Gap;

/// One row of a product's panel table: what the item is and where its
/// value lives, in the order the section flows them.
struct Row {
    ItemKind kind;
    Source source;
    std::uint32_t index;
    std::uint32_t sub;
    const char* name;
    float defaultValue;
    bool indexValue;
};

struct SectionRow {
    const char* title;
    double width;
    int columns;
    std::vector<Row> rows;
};

const std::vector<std::string> offOn{"Off", "On"};

std::vector<SectionRow> crestorSections()
{
    using K = ItemKind;
    using S = Source;
    // Band values: sub 0 frequency, 1 gain, 3 on/off; the store holds the
    // frequency of the low and high bands in hertz and every on/off plainly.
    return {
        {"INPUT", 170, 2, {{K::Knob, S::Control, 22, 0, "Input Trim", 0, false},
                           {K::Knob, S::Band, 2, 0, "Input HPF Freq", 200, false},
                           {K::Switch, S::Band, 2, 3, "Input HPF on/off", 1, true},
                           {K::Switch, S::Control, 59, 0, "Input Insert", 0, false}}},
        {"EQ", 300, 3, {{K::Knob, S::Band, 0, 1, "EQ LF Gain", 0, false},
                        {K::SteppedKnob, S::Band, 0, 0, "EQ LF Freq", 33, true},
                        {K::Switch, S::Band, 0, 3, "EQ LF on/off", 1, true},
                        {K::Knob, S::Band, 1, 1, "EQ HF Gain", 0, false},
                        {K::SteppedKnob, S::Band, 1, 0, "EQ HF Freq", 1800, true},
                        {K::Switch, S::Band, 1, 3, "EQ HF on/off", 1, true},
                        {K::Switch, S::Control, 71, 0, "EQ on/off", 1, false},
                        {K::Selector, S::Control, 58, 0, "EQ-Comp Order", 0, false}}},
        {"COMPRESSOR", 330, 3, {{K::Knob, S::Control, 18, 0, "Comp Threshold", 0, false},
                                {K::Knob, S::Control, 17, 0, "Comp Mix", 100, false},
                                {K::Knob, S::Control, 72, 0, "Comp Make Up", 4, false},
                                {K::Selector, S::Control, 15, 0, "Comp Ratio High", 0, false},
                                {K::Selector, S::Control, 19, 0, "Comp Attack Slow", 0, false},
                                {K::Selector, S::Control, 16, 0, "Comp Release", 0, true},
                                {K::Selector, S::Control, 20, 0, "Comp SC Filter", 0, true},
                                {K::Switch, S::Control, 70, 0, "Comp on/off", 1, false}}},
        {"SATURATION", 190, 2, {{K::Knob, S::Control, 23, 0, "Saturation Drive", 1, false},
                                {K::Knob, S::Control, 67, 0, "Saturation Mix", 100, false},
                                {K::Switch, S::Control, 66, 0, "Saturation on/off", 1, false},
                                {K::Knob, S::Control, 24, 0, "Clip", 1, false},
                                {K::Switch, S::Control, 68, 0, "Clipper on/off", 1, false}}},
        {"WIDTH", 120, 1, {{K::Knob, S::Control, 55, 0, "Width Level", 0, false},
                           {K::Knob, S::Band, 3, 0, "Width HPF Freq", 1000, false},
                           {K::Switch, S::Control, 69, 0, "Width on/off", 1, false}}},
        {"OUTPUT", 132, 1, {{K::Knob, S::Control, 4, 0, "Output Trim", 0, false},
                            {K::Switch, S::Control, 60, 0, "Output Insert", 0, false},
                            {K::Switch, S::Control, 61, 0, "Output Insert MS", 0, false},
                            {K::Switch, S::Control, 2, 0, "Bypass", 0, true}}},
    };
}

std::vector<std::string> optionsOf(const std::string& name)
{
    if (name == "EQ-Comp Order")
        return {"EQ->Comp", "Comp->EQ"};
    if (name == "Comp Ratio High")
        return {"Low", "High"};
    if (name == "Comp Attack Slow")
        return {"Slow", "Fast"};
    if (name == "Comp Release")
        return {"Slow", "Mid", "Fast", "Auto"};
    if (name == "Comp SC Filter")
        return {"Off", "60 Hz", "90 Hz", "150 Hz"};
    return offOn;
}

std::vector<double> hertzOf(const Row& row)
{
    if (row.kind != ItemKind::SteppedKnob)
        return {};
    if (row.index == 0)
        return {33, 60, 100, 150, 220, 300, 410, 500};
    return {1800, 2800, 4100, 6000, 8200, 13000, 18000, 28000};
}

/// Flows a section's rows into cells of its column grid; a switch or
/// selector wider than a cell never happens (cells are at least 100 wide).
void placeSection(PanelLayout& layout, const SectionRow& section, double x)
{
    layout.sections.push_back({section.title, {x, SectionTop, section.width, SectionHeight}});
    const double cellWidth = section.width / section.columns;
    const double rowHeight = (SectionHeight - SectionTitle) /
                             std::max<double>(1, (section.rows.size() + section.columns - 1) / section.columns);
    for (std::size_t i = 0; i < section.rows.size(); ++i) {
        const Row& row = section.rows[i];
        PanelItem item;
        item.kind = row.kind;
        item.source = row.source;
        item.index = row.index;
        item.sub = row.sub;
        item.name = row.name != nullptr ? row.name : "";
        item.defaultValue = row.defaultValue;
        item.indexValue = row.indexValue;
        if (row.kind == ItemKind::Switch || row.kind == ItemKind::Selector)
            item.options = optionsOf(item.name);
        item.hertzSteps = hertzOf(row);
        const double cx = x + static_cast<double>(i % section.columns) * cellWidth;
        const double cy = SectionTop + SectionTitle + static_cast<double>(i / section.columns) * rowHeight;
        item.rect = {cx + 4, cy, cellWidth - 8, std::min(rowHeight, CellHeight) - 6};
        layout.items.push_back(std::move(item));
    }
}

struct MeterRow {
    std::uint32_t id;
    std::uint32_t entry;
    const char* name;
    std::vector<std::string> scale;
};

std::vector<MeterRow> crestorMeters()
{
    const std::vector<std::string> vu{"-48", "-36", "-24", "-12", "0"};
    const std::vector<std::string> ppm{"-30", "-20", "-10", "0"};
    const std::vector<std::string> percent{"0", "25", "50", "75", "100"};
    return {
        {0, 0, "VU IN L", vu},         {0, 1, "VU IN R", vu},        {5, 0, "COMP IN PPM", ppm},
        {11, 0, "COMP GR", {"0", "29", "60", "100", ""}},           {6, 0, "COMP OUT PPM", ppm},
        {12, 0, "SATURATION", percent}, {12, 1, "CLIPPER", percent}, {1, 0, "VU OUT L", vu},
        {1, 1, "VU OUT R", vu},
    };
}

void placeMeters(PanelLayout& layout, const std::vector<MeterRow>& meters)
{
    const Rect strip{Margin, MeterTop, PanelWidth - 2 * Margin, PanelHeight - MeterTop - Margin};
    layout.sections.push_back({"METERS", strip});
    const double cell = strip.w / static_cast<double>(meters.size());
    for (std::size_t i = 0; i < meters.size(); ++i) {
        PanelItem item;
        item.kind = ItemKind::Meter;
        item.source = Source::Meter;
        item.index = meters[i].id;
        item.sub = meters[i].entry;
        item.name = meters[i].name != nullptr ? meters[i].name : "";
        item.scale = meters[i].scale;
        item.rect = {strip.x + static_cast<double>(i) * cell + 6, strip.y + SectionTitle, cell - 12,
                     strip.h - SectionTitle - 6};
        layout.items.push_back(std::move(item));
    }
}

PanelLayout crestorLayout()
{
    PanelLayout layout;
    layout.width = PanelWidth;
    layout.height = PanelHeight;
    layout.product = "vtCrestor";
    layout.known = true;
    double x = Margin;
    for (const SectionRow& section : crestorSections()) {
        placeSection(layout, section, x);
        x += section.width + Gap;
    }
    placeMeters(layout, crestorMeters());
    return layout;
}

/// Other products: each control present as a knob named by its index, in a
/// grid, and each meter entry in a strip below.
PanelLayout genericLayout(const std::vector<std::string>& keys)
{
    PanelLayout layout;
    layout.width = PanelWidth;
    layout.height = PanelHeight;
    layout.product = "Vexo";
    SectionRow controls{"CONTROLS", PanelWidth - 2 * Margin, 12, {}};
    std::vector<MeterRow> meters;
    for (const std::string& k : keys) {
        unsigned a = 0, b = 0;
        char tail = 0;
        if (std::sscanf(k.c_str(), "control.%u.%u%c", &a, &b, &tail) == 2 && a == 0 && controls.rows.size() < 36)
            controls.rows.push_back({ItemKind::Knob, Source::Control, b, 0, nullptr, 0, false});
        else if (std::sscanf(k.c_str(), "meter.%u.%u%c", &a, &b, &tail) == 2 && meters.size() < 16)
            meters.push_back({a, b, nullptr, {"0", "50", "100"}});
    }
    placeSection(layout, controls, Margin);
    for (std::size_t i = 0; i < controls.rows.size(); ++i)
        layout.items[i].name = "Control " + std::to_string(controls.rows[i].index);
    if (!meters.empty()) {
        placeMeters(layout, meters);
        const std::size_t first = controls.rows.size();
        for (std::size_t i = 0; i < meters.size(); ++i)
            layout.items[first + i].name = "Meter " + std::to_string(meters[i].id) + '.' +
                                           std::to_string(meters[i].entry);
    }
    return layout;
}

} // namespace

PanelLayout layoutFor(int windowType, const std::vector<std::string>& keys)
{
    constexpr int CrestorWindowType = 16;
    if (windowType == CrestorWindowType)
        return crestorLayout();
    if (windowType == MeldraWindowType)
        return meldraLayout();
    return genericLayout(keys);
}

} // namespace frame_view
