// vtCrestor: the width side offset (a signed DAC code) and the LED switches.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {

PageDescription vtCrestorPage()
{
    const std::string help =
        "Signed DAC-code offset for the width side level, from -128 to 127. 0 is no offset. It moves analog unity "
        "so WIDTH at 0% matches the unit's temperature. Output insert in MS enables this section and parks the "
        "side at that same 0, so the offset applies there too. Positive raises the side. Negative lowers it.";
    PageDescription d = page(24, "vtCrestor", 1, 2, false, kind(50, Chars::Signed, 4));
    markNotUsed(d, 0, {0});
    // The unit takes a signed byte; anything else would wrap into another offset.
    d.field(0, 1).range = Range{-128, 127};
    d.field(0, 1).help = help;
    d.checkBoxes = {{0, "LEDS"}, {1, "LEDS HIGH"}};
    d.root.children.push_back(hbox({0, Top | Bottom | Left, 10},
                                   {label("WIDTH SIDE OFFSET", Colour::AccentOrange, {0, CentreV | Right, 8}, help),
                                    field(0, 1, {0, CentreV, 0})}));
    d.root.children.push_back(checkRow({0, 1}, {1, Expand | Left, 10}));
    return d;
}

} // namespace JOX::FactoryPages::dsl
