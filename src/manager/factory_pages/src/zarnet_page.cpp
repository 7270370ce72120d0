// Zarnet: one grid under a title and column headings (the two main outputs'
// VCA ranges and the LED power mode) and two LED test switches.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {

PageDescription zarnetPage()
{
    PageDescription d = page(18, "Zarnet", 1, 7, false, kind(30, Chars::Digits, 3));
    // Of parameters 0 to 6, the grid places 1 to 5; these are the two left over.
    markNotUsed(d, 0, {0, 6});
    // Labels and fields share these strings, so hovering either one gives the same text.
    const char* const vcaHelp = "This field describes VCA range on top and bottom - affects INPUT level.";
    const char* const ledHelp = "0 - dark LEDS with less consumption / 1 - lighter LEDS with higher consumption ";
    setHelp(d, 0, {1, 2, 3, 4}, vcaHelp);
    setHelp(d, 0, {5}, ledHelp);
    const Item cell{1, Left | CentreH, 3};
    // Makes a new spacer on each call, for grid positions that hold nothing.
    const auto gap = [] { return spacer(1, 1, {}); };
    // Fifteen cells in rows of three: title, headings, two outputs and the LED mode. Each output
    // row takes two parameters, bottom then top: 1 and 2 for CH1, 3 and 4 for CH2. Rows with fewer
    // than three entries are padded with gaps to keep the columns aligned.
    std::vector<Node> cells{label("MAIN PARAMS: ", Colour::Default, cell),
                            gap(),
                            gap(),
                            label("PARAM: ", Colour::Default, cell),
                            label("VALUE: ", Colour::Default, cell),
                            label("VALUE: ", Colour::Default, cell),
                            label("MAIN OUT CH1(BOTTOM/TOP)", Colour::GroupTeal, cell, vcaHelp),
                            field(0, 1, cell),
                            field(0, 2, cell),
                            label("MAIN OUT CH2(BOTTOM/TOP)", Colour::GroupTeal, cell, vcaHelp),
                            field(0, 3, cell),
                            field(0, 4, cell),
                            label("LED Power Consumption Mode", Colour::GroupRose, cell, ledHelp),
                            field(0, 5, cell),
                            gap()};
    // Indices 0 and 1 are the ones `checkRow` names below.
    d.checkBoxes = {{0, "FIRE ALL LEDS"}, {1, "FIRE ALL LEDS(FULL POWER)"}};
    d.root.children = {hbox({10, Expand | Top | Left, 10},
                            {grid({9, 3, 7, 1}, {1, Expand | Left | Right, 20}, std::move(cells))}),
                       checkRow({0, 1}, {0, Expand | Top | Left, 20})};
    return d;
}

} // namespace JOX::FactoryPages::dsl
