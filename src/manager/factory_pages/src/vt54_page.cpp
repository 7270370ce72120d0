// vt54: the meter calibration of both audio channels on the left; the main
// parameters, the LINK ON and LINK OFF detector shifts and the VCA range
// shifts on the right; three switches below. Every field on screen belongs
// to channel index 0; channel index 1 exists only in the editor's shape.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

const char* const h1 = "It defines how range is modified - Default VALUE should be: 1 \n\r0 - DAC is shifted, "
                       "\n\r1 - ADC is shifted.";
const char* const h2 = "Works only for meter mode = 1 / shifts 0 of the meter left or right.";
const char* const h3 = "This parameter defines shifts for IN/OUT ranges - should be set for following IN/OUT values "
                       "\n\rRANGE 1: -254 \n\rRANGE 2: -230 \n\rRANGE 3: -204\n\rRANGE 4: -153 \n\rRANGE 5: -102 "
                       "\n\rRANGE 6: -51 \n\rRANGE 7: 0";
// Entry k is the text for the k-th field of every VCA range row; the page function repeats the
// seven texts over all four rows.
const char* const rangeSteps[7] = {"RANGE 1 - set IN/OUT to -254", "RANGE 2 - set IN/OUT to -230",
                                   "RANGE 3 - set IN/OUT to -204", "RANGE 4 - set IN/OUT to -153",
                                   "RANGE 5 - set IN/OUT to -102", "RANGE 6 - set IN/OUT to -51",
                                   "RANGE 7 - set IN/OUT to 0"};
// The items in brackets name the row's fields from left to right, so each label must list as many
// as strBounds gives its row: 6, 4, 6, 6, 4 and 5.
const char* const strLabels[6] = {"STR (2,4,8,12,20,ALL)",
                                  "STR (2-4,2-8,2-12,2-20)",
                                  "STR (4-8,4-12,4-20,8-12,8-20,12-20)",
                                  "STR (248,2412,2420,2812,2820,21220)",
                                  "STR (4812,4820,41220,81220)",
                                  "STR (24812,24820,241220,281220,481220)"};
// Row r covers the offsets from strBounds[r] to strBounds[r + 1] - 1; the seventh entry only
// closes the last row.
constexpr int strBounds[7] = {0, 6, 10, 16, 22, 26, 31}; // 31 positions over six rows

const Item cell{1, CentreH | Left, 3};

// Appends six label and field-row pairs to the caller's cells, using 31 consecutive parameters
// from first. Starting at 36 the rows are 36-41, 42-45, 46-51, 52-57, 58-61 and 62-66.
void addShiftRows(std::vector<Node>& cells, int first, Colour colour)
{
    for (int r = 0; r < 6; ++r) {
        cells.push_back(label(strLabels[r], colour, cell));
        cells.push_back(fieldRow(0, first + strBounds[r], first + strBounds[r + 1] - 1, cell));
    }
}

// Six lines are written out, and addShiftRows() appends the other six, which makes the 24 cells of
// a two-column grid with 12 lines. The shifts start at 36, right after the meter settings 33 to
// 35.
Node gridA()
{
    std::vector<Node> cells{label("MAIN PARAMS: ", Colour::TextPrimary, cell),
                            spacer(1),
                            label("PARAM: ", Colour::TextPrimary, cell),
                            label("VALUE: ", Colour::TextPrimary, cell),
                            label("ANALOG_METER_MODE", Colour::GroupTeal, cell, h1),
                            field(0, 33, cell),
                            label("METER_DAC_SHIFT_CH1", Colour::GroupTeal, cell, h2),
                            field(0, 34, cell),
                            label("METER_DAC_SHIFT_CH2", Colour::GroupTeal, cell, h2),
                            field(0, 35, cell),
                            label("LINK ON SHIFTS: ", Colour::TextPrimary, cell),
                            spacer(1)};
    addShiftRows(cells, 36, Colour::GroupTeal);
    return grid({12, 2, 7, 1}, {0, Expand | Left | Right, 10}, std::move(cells));
}

Node gridB()
{
    std::vector<Node> cells{label("LINK OFF SHIFTS: ", Colour::TextPrimary, cell), spacer(1)};
    // Takes parameters 95 to 125. The next one, 126, is the digital signature, so this block has
    // no room to grow.
    addShiftRows(cells, 95, Colour::GroupRose);
    return grid({7, 2, 7, 1}, {1, Expand | Left | Right, 10}, std::move(cells));
}

// Four rows of seven fields fill the space between the two shift blocks.
Node gridC()
{
    const char* const texts[4] = {"VCA INPUT CH1 SHIFT", "VCA INPUT CH2 SHIFT", "VCA OUTPUT CH1 SHIFT",
                                  "VCA OUTPUT CH2 SHIFT"};
    std::vector<Node> cells;
    for (int r = 0; r < 4; ++r) {
        cells.push_back(label(texts[r], Colour::GroupPurple, {1, CentreH | Left, 20}, h3));
        // Each row starts seven parameters after the one before: 67-73, 74-80, 81-87 and 88-94.
        cells.push_back(fieldRow(0, 67 + 7 * r, 73 + 7 * r, {1, CentreH | Left, 20}));
    }
    return grid({4, 2, 7, 1}, {0, Expand | Left | Right, 10}, std::move(cells));
}

// Prepares the meter block of one audio channel. The audio channel only picks the heading and the
// parameters; the fields stay on channel index 0. Each block takes 16 parameters: audio channel 0
// starts its two runs at 1 and 9, audio channel 1 at 17 and 25, so together they fill 1 to 32.
MeterBlock calibration(std::uint8_t audioChannel)
{
    MeterBlock block = meterBlock("METER CALIBRATION CH" + std::to_string(audioChannel + 1) + ":", 10, 0,
                                  {"0 GR", "1 GR", "2 GR", "3 GR", "5 GR", "7 GR", "10 GR", "20 GR"},
                                  1 + 16 * audioChannel, 9 + 16 * audioChannel);
    block.analogHelp = "Defines Analog Meter Shift for each compression level.\n\rApply need to be hit for those "
                       "values to take effect.";
    block.pluginHelp = "Defines Plug-in Meter Shift for each compression level.\n\rApply need to be hit for those "
                       "values to take effect.";
    block.trailingSpacer = 30;
    // Two lines each, so that the page fits the panel's width.
    block.headingWrap = 95;
    return block;
}

} // namespace

PageDescription vt54Page()
{
    // Two channel indexes with parameters 0 to 127 each.
    PageDescription d = page(17, "vt54", 2, 128, false, kind(45, Chars::Signed, 4));
    for (std::uint8_t p = 0; p < 128; ++p)
        d.field(1, p).state = FieldState::NotUsed;
    // On channel index 0 everything from 1 to 125 is placed by the meters and grids, and 126 is
    // left to the hook. Only the two ends remain unused.
    markNotUsed(d, 0, {0, 127});
    // The digital signature is read and compared always, shown only in
    // hidden admin mode (the hook places it).
    d.field(0, 126).state = FieldState::HiddenEnabled;
    // No label in the grids belongs to this field, so it is named here.
    d.field(0, 126).name = "DIGITAL SIGNATURE";
    d.field(0, 33).help = h1;
    d.field(0, 34).help = h2;
    d.field(0, 35).help = h2;
    // Writes the seven step texts to each of gridC()'s rows, using the same formula for the
    // parameter. For r = 2 and k = 3 this is 84, the fourth field of VCA OUTPUT CH1 SHIFT, which
    // gets the RANGE 4 text.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 7; ++k)
            d.field(0, static_cast<std::uint8_t>(67 + 7 * r + k)).help = rangeSteps[k];
    MeterBlock ch1 = calibration(0);
    MeterBlock ch2 = calibration(1);
    // Both calls read the blocks, so they must stay ahead of the moves into the meter nodes below.
    applyMeterHelp(d, ch1);
    applyMeterHelp(d, ch2);
    d.checkBoxes = {{0, "LEDS"}, {1, "LEDS HIGH"}, {2, "IN2OUT SWITCH"}};
    d.hooks = {Hook::Vt54FocusSends};
    Node left = vbox({0, Expand | Left, 10},
                     {meter(std::move(ch1), {0, Expand | Left, 10}), meter(std::move(ch2), {0, Expand | Left, 10})});
    // The hook point is the last entry of the column and marks the place where the signature can
    // appear, under the range shifts.
    Node right = vbox({1, Expand | Left | Top, 1},
                      {gridA(), spacer(15), gridB(), spacer(15), gridC(), spacer(15),
                       hookPoint(Hook::Vt54DigitalSignature, {0, Expand | Left | Right, 1})});
    d.root.children.push_back(
        hbox({10, Expand | Left | Top, 10}, {std::move(left), separator({0, Expand | Left, 10}), std::move(right)}));
    // The three ids are those of d.checkBoxes above.
    d.root.children.push_back(checkRow({0, 1, 2}, {0, Expand | Left | Top, 20}));
    return d;
}

} // namespace JOX::FactoryPages::dsl
