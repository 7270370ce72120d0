// vtQuorrel: the VCA range of sixteen channels (16-bit values) and the LEDs.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {

PageDescription vtQuorrelPage()
{
    PageDescription d = page(11, "vtQuorrel", 16, 2, true, kind(30, Chars::Signed, 5));
    // Heading row of the three-column grid; the filler takes the corner above the channel labels.
    std::vector<Node> cells{filler({1, Left, 2}), label("VCA TOP", Colour::Default, {1, Left, 2}),
                            label("VCA BOTTOM", Colour::Default, {1, Left, 2})};
    for (std::uint8_t c = 0; c < 16; ++c) {
        // Names count channels from 1 while fields count from 0: `c` = 0 gives "CH1 VCA TOP", `c`
        // = 15 "CH16 VCA TOP".
        d.field(c, 0).name = "CH" + std::to_string(c + 1) + " VCA TOP";
        d.field(c, 1).name = "CH" + std::to_string(c + 1) + " VCA BOTTOM";
        cells.push_back(label("CH" + std::to_string(c + 1), Colour::GroupGreen, {1, Left, 2}));
        cells.push_back(field(c, 0, {1, Left, 3}));
        cells.push_back(field(c, 1, {1, Left, 3}));
    }
    d.checkBoxes = {{0, "LEDS GREEN"}, {1, "LEDS RED"}};
    // One heading row and sixteen channel rows of three cells make 51, which is 17 times 3.
    d.root.children.push_back(grid({17, 3, 5, 1}, {10, Expand | Left, 10}, std::move(cells)));
    d.root.children.push_back(checkRow({0, 1}, {1, Expand | Left, 10}));
    return d;
}

} // namespace JOX::FactoryPages::dsl
