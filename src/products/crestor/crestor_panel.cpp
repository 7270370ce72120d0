/*
 * Builds the product's panel as plain layout data: rectangles, controls and meters, with no
 * drawing. crestorPanel walks the section table from left to right; placeSection turns each row
 * into a panel item and lets the shared flow code position it in columns. placeMeters then adds
 * one strip of meters below and computes its rectangles itself. Scale positions and stepped
 * frequencies come from RVelmaraWidgetProxy, so the panel holds no second copy of those curves.
 */
#include <products_crestor/crestor_panel.h>
#include <products_crestor/rvelmara_widget_proxy.h>

#include <string>
#include <vector>

namespace JOX {

namespace {

using frame_view::ItemKind;
using frame_view::PanelItem;
using frame_view::PanelLayout;
using frame_view::Rect;
using frame_view::Source;
using frame_view::Tick;

constexpr double PanelWidth = 1306;
constexpr double PanelHeight = 740;
constexpr double Margin = 12;
constexpr double Gap = 8;
constexpr double SectionTop = frame_view::HeaderHeight + 12;
// Sections and meters share the fixed panel height: what is added here is taken from the meter
// strip, whose top follows from this value.
constexpr double SectionHeight = 404;
constexpr double SectionTitle = 30;
// Three rows take 366 of the 374 units that a section has left under its title.
constexpr double CellHeight = 122;
constexpr double MeterTop = SectionTop + SectionHeight + Gap;

/// One control of a section, in the order the section flows them.
struct PanelRow {
    ItemKind kind;
    Source source;
    std::uint32_t index;
    std::uint32_t sub;
    const char* name;
    /// The plain value of the parameter's default.
    float defaultValue;
    // Copied unchanged into the panel item, like the default value; nothing in the layout code
    // depends on it.
    bool indexValue;
    // The texts of a switch or selector; empty for the knobs.
    std::vector<std::string> options;
};

// The rows fill the given number of columns in table order, so moving a row moves its control on
// the panel.
struct PanelSection {
    const char* title;
    double width;
    int columns;
    std::vector<PanelRow> rows;
};

// The product's whole control table. Source and index together name a value, since the same number
// occurs under both sources: Control 2 is the bypass, Band 2 the input high-pass. For bands, sub
// picks the value within the band; the Control rows all use 0. A new row needs its fields in the
// order of PanelRow.
std::vector<PanelSection> sections()
{
    using K = ItemKind;
    using S = Source;
    const std::vector<std::string> offOn{"Off", "On"};
    // Band values: sub 0 frequency, 1 gain, 3 on/off; the store holds the
    // frequency of the low and high bands in hertz and every on/off plainly.
    // The high-pass filters start off (their plain 0).
    return {
        {"INPUT", 186, 2, {{K::Knob, S::Control, 22, 0, "Input Trim", 0, false, {}},
                           {K::Knob, S::Band, 2, 0, "Input HPF Freq", 0, false, {}},
                           {K::Switch, S::Band, 2, 3, "Input HPF on/off", 1, true, offOn},
                           {K::Switch, S::Control, 59, 0, "Input Insert", 0, false, offOn}}},
        {"EQ", 300, 3, {{K::Knob, S::Band, 0, 1, "EQ LF Gain", 0, false, {}},
                        {K::SteppedKnob, S::Band, 0, 0, "EQ LF Freq", 33, true, {}},
                        {K::Switch, S::Band, 0, 3, "EQ LF on/off", 1, true, offOn},
                        {K::Knob, S::Band, 1, 1, "EQ HF Gain", 0, false, {}},
                        {K::SteppedKnob, S::Band, 1, 0, "EQ HF Freq", 1800, true, {}},
                        {K::Switch, S::Band, 1, 3, "EQ HF on/off", 1, true, offOn},
                        {K::Switch, S::Control, 71, 0, "EQ on/off", 1, false, offOn},
                        {K::Selector, S::Control, 58, 0, "EQ-Comp Order", 0, false, {"EQ->Comp", "Comp->EQ"}}}},
        {"COMPRESSOR", 318, 3, {{K::Knob, S::Control, 18, 0, "Comp Threshold", 0, false, {}},
                                {K::Knob, S::Control, 17, 0, "Comp Mix", 100, false, {}},
                                {K::Knob, S::Control, 72, 0, "Comp Make Up", 4, false, {}},
                                {K::Selector, S::Control, 19, 0, "Comp Ratio High", 0, false, {"Low", "High"}},
                                {K::Selector, S::Control, 15, 0, "Comp Attack Slow", 0, false, {"Slow", "Fast"}},
                                {K::Selector, S::Control, 16, 0, "Comp Release", 0, true, {"Slow", "Mid", "Fast", "Auto"}},
                                {K::Selector, S::Control, 20, 0, "Comp SC Filter", 0, true,
                                 {"Off", "60 Hz", "90 Hz", "150 Hz"}},
                                {K::Switch, S::Control, 70, 0, "Comp on/off", 1, false, offOn}}},
        {"SATURATION", 190, 2, {{K::Knob, S::Control, 23, 0, "Saturation Drive", 1, false, {}},
                                {K::Knob, S::Control, 67, 0, "Saturation Mix", 100, false, {}},
                                {K::Switch, S::Control, 66, 0, "Saturation on/off", 1, false, offOn},
                                {K::Knob, S::Control, 24, 0, "Clip", 1, false, {}},
                                {K::Switch, S::Control, 68, 0, "Clipper on/off", 1, false, offOn}}},
        {"WIDTH", 120, 1, {{K::Knob, S::Control, 55, 0, "Width Level", 0, false, {}},
                           {K::Knob, S::Band, 3, 0, "Width HPF Freq", 0, false, {}},
                           {K::Switch, S::Control, 69, 0, "Width on/off", 1, false, offOn}}},
        {"OUTPUT", 132, 1, {{K::Knob, S::Control, 4, 0, "Output Trim", 0, false, {}},
                            {K::Switch, S::Control, 60, 0, "Output Insert", 0, false, offOn},
                            {K::Switch, S::Control, 61, 0, "Output Insert MS", 0, false, offOn},
                            {K::Switch, S::Control, 2, 0, "Bypass", 0, true, offOn}}},
    };
}

// Only stepped knobs get a frequency list; the other kinds return an empty one. Both stepped rows
// are Band rows, 0 and 1, so the row's index serves as the band number here. A stepped knob on a
// Control row would pass a control number instead.
std::vector<double> hertzOf(const PanelRow& row)
{
    if (row.kind != ItemKind::SteppedKnob)
        return {};
    std::vector<double> steps;
    // Eight positions, 0 to 7, in rising step order.
    for (std::int64_t i = 0; i < 8; ++i)
        steps.push_back(RVelmaraWidgetProxy::frequencyOf(row.index, i));
    return steps;
}

// Fills in everything but the rectangle, which flowItems sets later from the item's place in the
// section.
PanelItem itemOf(const PanelRow& row)
{
    PanelItem item;
    item.kind = row.kind;
    item.source = row.source;
    item.index = row.index;
    item.sub = row.sub;
    item.name = row.name;
    item.defaultValue = row.defaultValue;
    item.indexValue = row.indexValue;
    item.options = row.options;
    item.hertzSteps = hertzOf(row);
    return item;
}

// Adds the section's frame and title, then its controls. The frame covers the full height, while
// the controls flow in the area that starts 30 units lower, so that they stay clear of the title.
void placeSection(PanelLayout& layout, const PanelSection& section, double x)
{
    const Rect area{x, SectionTop, section.width, SectionHeight};
    layout.sections.push_back({section.title, area});
    std::vector<PanelItem> items;
    for (const PanelRow& row : section.rows)
        items.push_back(itemOf(row));
    frame_view::flowItems(layout, std::move(items), {x, SectionTop + SectionTitle, section.width, SectionHeight - SectionTitle},
                          section.columns, CellHeight);
}

/// The gain-reduction meter reads the unit's 0..100 on the proxy's scale:
/// marks at round readings where the bar stands for them, its top at 100.
PanelItem gainReductionMeter()
{
    PanelItem item;
    // The labels are the readings themselves, but each tick sits where the proxy places that
    // reading, so the marks need not be evenly spaced.
    for (const int reading : {0, 20, 40, 60, 80, 100})
        item.ticks.push_back({std::to_string(reading), RVelmaraWidgetProxy::gainReductionPosition(reading)});
    // The same call as for the last tick, so the mark for 100 and the top of the bar agree.
    item.fullScale = RVelmaraWidgetProxy::gainReductionPosition(100);
    return item;
}

// One bar of the strip. Several bars can share a meter id and differ in entry: id 0 gives the left
// input as entry 0 and the right as entry 1. An empty scale marks the gain-reduction bar, which
// gets its ticks from the proxy.
struct PanelMeter {
    std::uint32_t id;
    std::uint32_t entry;
    const char* name;
    std::vector<std::string> scale;
};

// Lays out the bars in list order at equal widths, so adding a meter narrows them all and needs no
// other change.
void placeMeters(PanelLayout& layout)
{
    const std::vector<std::string> vu{"-48", "-36", "-24", "-12", "0"};
    const std::vector<std::string> ppm{"-30", "-20", "-10", "0"};
    const std::vector<std::string> percent{"0", "25", "50", "75", "100"};
    const std::vector<PanelMeter> meters{
        {0, 0, "VU IN L", vu},         {0, 1, "VU IN R", vu},        {5, 0, "COMP IN PPM", ppm},
        {11, 0, "COMP GR", {}},        {6, 0, "COMP OUT PPM", ppm},  {12, 0, "SATURATION", percent},
        {12, 1, "CLIPPER", percent},   {1, 0, "VU OUT L", vu},       {1, 1, "VU OUT R", vu},
    };
    // The strip is 1306 - 24 = 1282 units wide and takes the height left between the sections and
    // the bottom margin.
    const Rect strip{Margin, MeterTop, PanelWidth - 2 * Margin, PanelHeight - MeterTop - Margin};
    layout.sections.push_back({"METERS", strip});
    // Nine meters give cells of about 142.4 units.
    const double cell = strip.w / static_cast<double>(meters.size());
    for (std::size_t i = 0; i < meters.size(); ++i) {
        const PanelMeter& m = meters[i];
        // Exactly one of the two tick sources applies: the gain-reduction item arrives with ticks
        // and full scale set, the others start blank and get evenly spaced ticks below.
        PanelItem item = m.scale.empty() ? gainReductionMeter() : PanelItem{};
        if (!m.scale.empty())
            item.ticks = frame_view::evenTicks(m.scale);
        item.kind = ItemKind::Meter;
        item.source = Source::Meter;
        item.index = m.id;
        item.sub = m.entry;
        item.name = m.name;
        // Six units stay free on each side of a cell, so neighbouring bars stand 12 apart. The
        // second bar starts at 12 + 142.4 + 6, about 160.4, and is about 130.4 wide. The title
        // height is left free above, as in the other sections.
        item.rect = {strip.x + static_cast<double>(i) * cell + 6, strip.y + SectionTitle, cell - 12,
                     strip.h - SectionTitle - 6};
        layout.items.push_back(std::move(item));
    }
}

} // namespace

PanelLayout crestorPanel()
{
    PanelLayout layout;
    layout.width = PanelWidth;
    layout.height = PanelHeight;
    layout.product = "vtCrestor";
    double x = Margin;
    for (const PanelSection& section : sections()) {
        placeSection(layout, section, x);
        // With the widths in the table, sections start at 12, 206, 514, 840, 1038 and 1166, and
        // the last ends at 1298 of the panel's 1306. A wider section pushes all those after it to
        // the right, so PanelWidth has to be checked with it.
        x += section.width + Gap;
    }
    // The strip's place comes from the constants alone and does not depend on where the sections
    // ended.
    placeMeters(layout);
    return layout;
}

} // namespace JOX
