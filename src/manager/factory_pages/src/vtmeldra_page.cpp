// vtMeldra: the VCA table of sixteen channels with the output and VU
// reference settings of the first channel, the meter calibration of the first
// two channels, and the LEDs.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

// Fills three columns line by line: a heading, sixteen channel lines, three blank lines and five
// setting lines. That makes 75 cells, the 25 lines given to the grid below, so a line added here
// changes that figure.
Node mainGrid()
{
    std::vector<Node> cells{filler({1, Left, 2}), label("VCA TOP", Colour::Default, {1, Left, 2}),
                            label("VCA BOTTOM", Colour::Default, {1, Left, 2})};
    // Channels count from 0 in the code and from 1 on screen: c = 0 is CH1. Parameters 0 and 1 are
    // the top and bottom value of each channel.
    for (std::uint8_t c = 0; c < 16; ++c) {
        Node row = label("CH" + std::to_string(c + 1), Colour::GroupGreen, {1, Expand | Right, 5});
        row.alignRight = true;
        cells.push_back(std::move(row));
        cells.push_back(field(c, 0, {1, Left, 3}));
        cells.push_back(field(c, 1, {1, Left, 3}));
    }
    const Item text{1, Right, 2};
    const Item value{1, Left, 3};
    // Adds a full line of three spacers, so that the columns stay aligned.
    auto blank = [&] {
        for (int i = 0; i < 3; ++i)
            cells.push_back(spacer(1));
    };
    // Adds one line of settings from channel 0. A negative second parameter puts a spacer in the
    // third column, as for OUT LEFT 0 with 30 alone.
    auto row = [&](const char* t, Colour colour, int first, int second) {
        cells.push_back(label(t, colour, text));
        cells.push_back(field(0, static_cast<std::uint8_t>(first), value));
        cells.push_back(second < 0 ? spacer(1) : field(0, static_cast<std::uint8_t>(second), value));
    };
    blank();
    row("OUTPUT LEFT ", Colour::AccentOrange, 26, 27);
    row("OUTPUT RIGHT ", Colour::AccentOrange, 28, 29);
    blank();
    row("OUT LEFT 0 ", Colour::AccentOrange, 30, -1);
    row("OUT RIGHT 0 ", Colour::AccentOrange, 31, -1);
    blank();
    row("VU REF LVL", Colour::AccentCyan, 32, -1);
    return grid({25, 3, 5, 1}, {0, Expand | Left, 10}, std::move(cells));
}

// Prepares the meter block of one channel, with fields on that same channel. Eleven levels in two
// runs starting at 2 and 13 fill parameters 2 to 23.
MeterBlock calibration(std::uint8_t channel)
{
    MeterBlock block = meterBlock("METER CALIBRATION CH" + std::to_string(channel + 1) + ":", 13, channel,
                                  {"+3 VU", "+2 VU", "+1 VU", " 0 VU", "-1 VU", "-2 VU", "-3 VU", "-5 VU", "-7 VU",
                                   "-10 VU", "-20 VU"},
                                  2, 13);
    // The unit keeps these levels, but they are not calibrated by hand.
    for (std::size_t i : {1u, 2u, 10u})
        block.rows[i].placed = false;
    block.analogHelp = "Defines Analog Meter Shift for each level.\n\rApply need to be hit for those values to take "
                       "effect.";
    block.pluginHelp = "Defines Plug-in Meter Shift for each level.\n\rApply need to be hit for those values to take "
                       "effect.";
    block.trailingSpacer = 30;
    return block;
}

} // namespace

PageDescription vtMeldraPage()
{
    PageDescription d = page(20, "vtMeldra", 16, 33, true, kind(40, Chars::Signed, 4));
    for (std::uint8_t c = 0; c < 16; ++c) {
        // The grid label says only CH1 and so on, with TOP and BOTTOM in the column heading; the
        // name joins the two.
        d.field(c, 0).name = "CH" + std::to_string(c + 1) + " VCA TOP";
        d.field(c, 1).name = "CH" + std::to_string(c + 1) + " VCA BOTTOM";
        markNotUsed(d, c, {24, 25});
        // The channel test sits in the loop condition, so the body never runs for the two channels
        // that have a meter block. From the third channel on, only parameters 0 and 1 stay in use.
        for (std::uint8_t p = 2; c >= 2 && p <= 23; ++p)
            d.field(c, p).state = FieldState::NotUsed;
        // The output and VU reference settings exist on the first channel alone.
        for (std::uint8_t p = 26; c >= 1 && p <= 32; ++p)
            d.field(c, p).state = FieldState::NotUsed;
    }
    MeterBlock ch1 = calibration(0);
    MeterBlock ch2 = calibration(1);
    // Goes through the blocks by pointer without copying them, and must finish before they are
    // moved into the meter nodes.
    for (const MeterBlock* block : {&ch1, &ch2}) {
        applyMeterHelp(d, *block);
        for (const MeterRow& row : block->rows) {
            if (row.placed)
                continue;
            // Levels left out of the table keep enabled fields that are merely hidden, unlike the
            // unused parameters above. For +2 VU these are parameters 3 and 14 of the block's
            // channel.
            d.field(row.channel, row.analog).state = FieldState::HiddenEnabled;
            d.field(row.channel, row.plugin).state = FieldState::HiddenEnabled;
        }
    }
    d.checkBoxes = {{0, "LEDS GREEN"}, {1, "LEDS RED"}};
    Node sections = vbox({0, Expand | Left, 50}, {spacer(5), meter(std::move(ch1), {0, Expand | Left, 10}), spacer(1),
                                                  meter(std::move(ch2), {0, Expand | Left, 10})});
    d.root.children.push_back(
        hbox({10, Expand | Left, 10}, {mainGrid(), separator({0, Expand | Left, 70}), std::move(sections)}));
    d.root.children.push_back(checkRow({0, 1}, {1, Expand | Left, 10}));
    return d;
}

} // namespace JOX::FactoryPages::dsl
