// Plix: the main parameters as a two-column list, a thin line, then the ADC
// meter calibration section with the unit's live ADC value and SET DEFAULT.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

const char* const vcaInHelp = "This field describes VCA range on top and bottom - affects INPUT level.";
const char* const vcaOutHelp = "This field describes VCA range on top and bottom - affects OUTPUT level.";
const char* const zeroHelp = "This field shifts 0 for INPUT or OUTPUT";

struct Row {
    const char* text;
    Colour colour;
    std::uint8_t param;
    const char* help;
};

// Listed in page order, not by parameter: 22 and 23 stand beside the VCA rows they belong with.
// Each parameter is therefore written out rather than taken from the row's position.
const Row rows[] = {
    {"VCA_IN_TOP", Colour::GroupTeal, 0, vcaInHelp},
    {"VCA_IN_BOTTOM", Colour::GroupTeal, 1, vcaInHelp},
    {"VCA 0 IN", Colour::GroupTeal, 22, zeroHelp},
    {"VCA_OUT_TOP", Colour::GroupPink, 2, vcaOutHelp},
    {"VCA_OUT_BOTTOM", Colour::GroupPink, 3, vcaOutHelp},
    {"VCA 0 OUT", Colour::GroupPink, 23, zeroHelp},
    {"METER_ANAL_SHIFT", Colour::MeterRose, 4, "This field describes shift of the analog meter presentation."},
    {"METER_DIGI_SHIFT", Colour::MeterRose, 5, "This field describes shift of the digital meter presentation."},
    {"ANAL_CIRCUIT", Colour::GroupTeal, 6,
     "This field describes which analog circuit should be configured (It is set only for Channel 0). \n\r 0 - "
     "Default. \n\r 1 - AD pots changed to Microchip."},
    {"MIX AD POT TYPE", Colour::GroupGreen, 7,
     "This field describes which AD5290 is used \n\r 0 - AD 10k. \n\r 1 - AD 50K."},
};

} // namespace

PageDescription plixPage()
{
    // The 24 parameters divide into 0 to 7 plus 22 and 23 for the list, 8 and 9 unused, and 10 to
    // 21 for the calibration section.
    PageDescription d = page(13, "Plix", 1, 24, false, kind(30, Chars::Signed, 3));
    markNotUsed(d, 0, {8, 9});
    const Item cell{1, Left | CentreH, 3};
    // Two heading rows of two cells each. The 1 x 1 spacer fills the cell beside "MAIN PARAMS: ";
    // without it every later label and field would shift by one column.
    std::vector<Node> cells{label("MAIN PARAMS: ", Colour::TextPrimary, cell), spacer(1, 1, cell),
                            label("PARAM: ", Colour::TextPrimary, cell), label("VALUE: ", Colour::TextPrimary, cell)};
    for (const Row& row : rows) {
        cells.push_back(label(row.text, row.colour, cell, row.help));
        cells.push_back(field(0, row.param, cell));
        // The tooltip goes on the field's description as well as on the label, as the field node
        // carries only channel and parameter.
        d.field(0, row.param).help = row.help;
    }
    // The keys must match those in the checkRow below, which places the boxes by key.
    d.checkBoxes = {{0, "LEDS"}, {1, "LEDS HIGH"}};
    // calibrationSection also changes `d` while this list is being built, but only its fields and
    // unsigned parameters, never the tree being assigned.
    d.root.children = {
        hbox({10, Expand | Top | Left, 10},
             {grid({26, 2, 7, 1}, {1, Expand | Left | Right, 20}, std::move(cells)), separator({0, Expand | Left, 20}),
              calibrationSection(d, CalibrationVariant::AdcMeter, 0, {0, Expand | Left, 20})}),
        checkRow({0, 1}, {0, Expand | Top | Left, 20})};
    return d;
}

} // namespace JOX::FactoryPages::dsl
