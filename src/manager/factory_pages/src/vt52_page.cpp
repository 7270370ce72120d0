// vt52: the meter calibration table beside the main grid (meter mode and
// shift, stereo link identifier, saturation level, detector shifts), the LED
// switches below both.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

const char* const modeHelp = "It defines how range is modified - Default VALUE should be: 1 \n\r0 - DAC is shifted, "
                             "\n\r1 - ADC is shifted.";
const char* const shiftHelp = "Works only for meter mode = 1 / shifts 0 of the meter left or right.";
const char* const satHelp =
    "Defines volume shift for saturation mode (changes DAC signal level for compression).";

// Builds a two-column grid from a flat list of cells: the two heading lines and four single
// settings are written out, and the four detector rows are appended by the loop. All fields belong
// to channel 0.
Node mainGrid()
{
    const Item cell{1, Left | CentreH, 3};
    std::vector<Node> cells{label("MAIN PARAMS: ", Colour::TextPrimary, cell),
                            spacer(1),
                            label("PARAM: ", Colour::TextPrimary, cell),
                            label("VALUE: ", Colour::TextPrimary, cell),
                            label("ANALOG_METER_MODE", Colour::GroupTeal, cell, modeHelp),
                            field(0, 17, cell),
                            label("METER_DAC_SHIFT", Colour::GroupTeal, cell, shiftHelp),
                            field(0, 18, cell),
                            label("STEREO LINK ID", Colour::GroupTeal, cell),
                            field(0, 19, cell),
                            label("SAT MODE OUTPUT", Colour::GroupTeal, cell, satHelp),
                            field(0, 21, cell)};
    const char* const strLabels[4] = {"STR (4,8,12,20,ALL)", "STR (4-8,8-12,12-20)", "STR (4-12,8-20,4-20)",
                                      "STR (4812,81220,41220,4820)"};
    // Parameter numbers, with the last one marking the end. Row r covers bounds[r] to bounds[r +
    // 1] - 1, so the rows are 22-26, 27-29, 30-32 and 33-36, with 5, 3, 3 and 4 fields as their
    // labels list them.
    const int bounds[5] = {22, 27, 30, 33, 37};
    for (int r = 0; r < 4; ++r) {
        cells.push_back(label(strLabels[r], Colour::GroupTeal, cell));
        cells.push_back(fieldRow(0, bounds[r], bounds[r + 1] - 1, cell));
    }
    return grid({40, 2, 7, 1}, {1, Expand | Left | Right, 20}, std::move(cells));
}

} // namespace

PageDescription vt52Page()
{
    PageDescription d = page(15, "vt52", 1, 38, false, kind(45, Chars::Signed, 4));
    // Room for the five digits of 65535, the upper limit set for this field below.
    d.field(0, 19).maxLength = 5;
    // Neither the meter table nor the main grid places these three; 37 is just past the last
    // detector row.
    markNotUsed(d, 0, {0, 20, 37});
    // The same texts as on the labels of the main grid, repeated here for the fields themselves.
    d.field(0, 17).help = modeHelp;
    d.field(0, 18).help = shiftHelp;
    d.field(0, 21).help = satHelp;
    d.unsignedParams = {19, 20};
    d.pairs = {{19, 19}};
    d.field(0, 19).range = Range{0, 65535};
    // Eight levels with two runs of parameters, starting at 1 and 9. They fill 1 to 16 and end
    // just below 17, the first one of the main grid, so a ninth level would collide.
    MeterBlock block = meterBlock("METER CALIBRATION: ", 10, 0, {"0 GR", "1 GR", "2 GR", "3 GR", "5 GR", "7 GR",
                                                                 "10 GR", "20 GR"},
                                  1, 9);
    block.analogHelp = "Defines Analog Meter Shift for each compression level.\n\rApply need to be hit for those "
                       "values to take effect.";
    block.pluginHelp = "Defines Plug-in Meter Shift for each compression level.\n\rApply need to be hit for those "
                       "values to take effect.";
    // Needs both help texts set in the block, and has to run before the block is moved into the
    // meter node below.
    applyMeterHelp(d, block);
    d.checkBoxes = {{0, "LEDS"}, {1, "LEDS HIGH"}};
    d.root.children.push_back(hbox({10, Expand | Left | Top, 10},
                                   {meter(std::move(block), {0, Expand | Left, 20}),
                                    separator({0, Expand | Left, 20}), mainGrid()}));
    // Ids 0 and 1 are the check boxes described just above.
    d.root.children.push_back(checkRow({0, 1}, {0, Expand | Left | Top, 20}));
    return d;
}

} // namespace JOX::FactoryPages::dsl
