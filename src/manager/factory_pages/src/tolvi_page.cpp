// Tolvi: the main section (VCA behaviour, monitor, circuit, switches) and the
// stereo-link section (link identifier, detector and range shifts) side by
// side. Help sits on the labels, and the range rows' fields carry one step
// text each.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

const char* const modeHelp = "It defines VCA behavior \n\r0 - VCA normal mode, \n\r1/2/3 - NOT USED. \n\r4 - VCA - "
                             "Mode 0 + BOTTOM support.\n\r5 - VCA border shifts mode.";
const char* const borderHelp =
    "Works only in VCA MODE 4 / Shortens VCA range from he bottom of scale. Should be applied to channel with has "
    "lower volume on low INPUT or OUTPUT settings.";
const char* const pairHelp = "This parameter defines ID of a second unit which was sold as stereo pair.";
const char* const linkedHelp = "This parameter defines shifts for each ratio combination for LINKED detectors.";
const char* const unlinkedHelp = "This parameter defines shifts for each ratio combination for UNLINKED detectors.";
const char* const rangeHelp = "This parameter defines shifts for IN/OUT ranges - should be set for following IN/OUT "
                              "values \n\rRANGE 1: -98 \n\rRANGE 2: -90 \n\rRANGE 3: -80 \n\rRANGE 4: -59 \n\rRANGE "
                              "5: -39 \n\rRANGE 6: -19 \n\rRANGE 7: 0";
// Entry k belongs to the k-th field of both range rows, parameters 27 + k and 34 + k.
const char* const rangeSteps[7] = {"RANGE 1 - set IN/OUT to -98", "RANGE 2 - set IN/OUT to -90",
                                   "RANGE 3 - set IN/OUT to -80", "RANGE 4 - set IN/OUT to -59",
                                   "RANGE 5 - set IN/OUT to -39", "RANGE 6 - set IN/OUT to -19",
                                   "RANGE 7 - set IN/OUT to   0"};

// Each label lists its row's fields from left to right, so the number of items in brackets must
// equal the row's width in strFirst.
const char* const strLabels[4] = {"STR (4,8,12,20,ALL)", "STR (4-8,8-12,12-20)", "STR (4-12,8-20,4-20)",
                                  "STR (4812,81220,41220,4820)"};
// The fifth entry is the end of the last row, so row r runs from strFirst[r] to strFirst[r + 1] -
// 1. The widths are 5, 3, 3 and 4.
constexpr int strFirst[5] = {0, 5, 8, 11, 15}; // offsets of the four rows within a block of 15

// Lays out the table below as label and field pairs on channel 0, then puts the check row for
// boxes 1 and 2 under the grid. Those ids must match the ones tolviPage() gives to d.checkBoxes.
Node mainSection()
{
    struct Row {
        const char* text;
        Colour colour;
        int param;
        const char* help;
    };
    // Parameter 9 is left out because the page marks it as not used, and 56 lies beyond the blocks
    // of the stereo-link section.
    const Row rows[] = {
        {"VCA MODE", Colour::GroupGreen, 0, modeHelp},
        {"VCA IN SHIFT", Colour::GroupGreen, 1, nullptr},
        {"VCA IN BOTTOM BORDER", Colour::GroupGreen, 2, borderHelp},
        {"VCA OUT SHIFT", Colour::GroupPurple, 3, nullptr},
        {"VCA OUT TOP / BORDER", Colour::GroupPurple, 4, borderHelp},
        {"VCA IN SHIFT- High Resolution (-)", Colour::GroupGreen, 5, nullptr},
        {"VCA OUT SHIFT - High Resolution (-)", Colour::GroupGreen, 6, nullptr},
        {"VU_MONITOR", Colour::GroupPurple, 7, nullptr},
        {"ANALOG_CIRCUIT", Colour::TextMuted, 8, nullptr},
        {"TOLVI_OSKELD", Colour::GroupPurple, 56, nullptr},
    };
    const Item cell{1, Left, 3};
    std::vector<Node> cells{label("MAIN CONFIG PARAMS: ", Colour::TextPrimary, cell), filler(cell)};
    for (const Row& row : rows) {
        // The label of parameter 3 alone takes 2 in place of 3 as its item's last value. A null
        // help is turned into an empty string before the call.
        cells.push_back(label(row.text, row.colour, row.param == 3 ? Item{1, Left, 2} : cell,
                              row.help != nullptr ? row.help : ""));
        cells.push_back(field(0, static_cast<std::uint8_t>(row.param), cell));
    }
    return vbox({0, Expand | Left, 20},
                {hbox({5, Expand | Left, 10},
                      {grid({59, 2, 5, 1}, {1, Expand | Left | Right, 20}, std::move(cells), {2})}),
                 checkRow({1, 2}, {1, Expand | Left, 10}), spacer(70)});
}

// Appends four label and field-row pairs to the caller's cells, taking 15 consecutive parameters
// from first. With first = 12 the rows are 12-16, 17-19, 20-22 and 23-26; with 41 they are 41-45,
// 46-48, 49-51 and 52-55.
void addShiftRows(std::vector<Node>& cells, int first, Colour colour, const char* help)
{
    const Item cell{1, Left | CentreH, 3};
    for (int r = 0; r < 4; ++r) {
        cells.push_back(label(strLabels[r], colour, cell, help));
        cells.push_back(fieldRow(0, first + strFirst[r], first + strFirst[r + 1] - 1, cell));
    }
}

// Takes parameter 10 for the identifier, 12-26 for the linked shifts, 27-40 for the two range rows
// and 41-55 for the unlinked shifts. The blocks touch without overlapping, so widening one means
// moving those after it.
Node stereoLinkSection()
{
    const Item cell{1, Left | CentreH, 3};
    // Three grids one above the other, so that the long labels of the shift
    // rows do not widen the column of the seven-field range rows: in the
    // program's fonts the page then fits the panel.
    std::vector<Node> linkOn{label("LINK ON SHIFTS: ", Colour::TextPrimary, cell), spacer(1),
                             label("STEREO LINK ID", Colour::GroupTeal, cell, pairHelp), field(0, 10, cell)};
    addShiftRows(linkOn, 12, Colour::GroupTeal, linkedHelp);
    // Seven fields to a row, one for each entry of rangeSteps: 27-33 for input and 34-40 for
    // output. The page function writes the step texts to the same numbers.
    std::vector<Node> ranges{label("VCA INPUT SHIFT", Colour::GroupPurple, cell, rangeHelp),
                             fieldRow(0, 27, 33, cell),
                             label("VCA OUTPUT SHIFT", Colour::GroupPurple, cell, rangeHelp),
                             fieldRow(0, 34, 40, cell)};
    std::vector<Node> linkOff{label("LINK OFF SHIFTS: ", Colour::TextPrimary, cell), spacer(1)};
    addShiftRows(linkOff, 41, Colour::GroupTeal, unlinkedHelp);
    const Item gridItem{0, Expand | Left | Right, 20};
    // The three grids hold 12, 4 and 10 cells, which in two columns makes 6, 2 and 5 lines.
    return vbox({0, Expand | Left, 20},
                {hbox({10, Expand | Left | Top, 10},
                      {vbox({1, Expand, 0}, {grid({6, 2, 7, 1}, gridItem, std::move(linkOn)), spacer(12),
                                             grid({2, 2, 7, 1}, gridItem, std::move(ranges)), spacer(7),
                                             grid({5, 2, 7, 1}, gridItem, std::move(linkOff))})})});
}

} // namespace

PageDescription tolviPage()
{
    // One channel with parameters 0 to 57. The kind given here is the starting point for every
    // field, and the lines below change only the exceptions.
    PageDescription d = page(3, "Tolvi", 1, 58, false, kind(30, Chars::Signed, 3));
    // These assignments replace the field as a whole, unlike the single members set further down.
    // Anything set on the same field, such as the range of 10, has to come afterwards.
    for (std::uint8_t p : {5, 6})
        d.field(0, p) = kind(30, Chars::ZeroToThree, 1);
    for (std::uint8_t p : {10, 11})
        d.field(0, p) = kind(50, Chars::Signed, 5);
    // The LINK OFF block takes digits only, while the LINK ON block, 12 to 26, keeps the signed
    // input of the page.
    for (std::uint8_t p = 41; p <= 55; ++p)
        d.field(0, p).chars = Chars::Digits;
    // Both range rows share one text per position: for k = 3, parameters 30 and 37 both get the
    // RANGE 4 text.
    for (int k = 0; k < 7; ++k) {
        d.field(0, static_cast<std::uint8_t>(27 + k)).help = rangeSteps[k];
        d.field(0, static_cast<std::uint8_t>(34 + k)).help = rangeSteps[k];
    }
    // The monitor shows what the unit pushes; it is never typed into or sent.
    d.field(0, 7).state = FieldState::ShownDisabled;
    // These are exactly the parameters that neither section places on screen. A field added for
    // one of them must also leave this list.
    markNotUsed(d, 0, {9, 11, 57});
    d.unsignedParams = {10, 11};
    d.pairs = {{10, 10}};
    // The identifier is an unsigned 16-bit number.
    d.field(0, 10).range = Range{0, 65535};
    // Ids start at 1 here; mainSection() refers to the same two in its check row.
    d.checkBoxes = {{1, "METER AFTER VCA IN"}, {2, "VU ADC MONITORING"}};
    d.hooks = {Hook::TolviMonitor};
    d.root.children.push_back(hbox({5, Expand | Left, 10},
                                   {mainSection(), separator({0, Expand | Left, 20}), stereoLinkSection()}));
    return d;
}

} // namespace JOX::FactoryPages::dsl
