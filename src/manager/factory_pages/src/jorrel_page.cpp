// Jorrel: one field, the converter variant.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {

PageDescription jorrelPage()
{
    const std::string help = "This field describes what converters are used. \n\r 0 - Default AKM \n\r 1 - Cirrus Logic";
    PageDescription d = page(8, "Jorrel", 1, 2, false, kind(30, Chars::Signed, 3));
    d.field(0, 0).help = help;
    // The second parameter has a slot in the field table but no node in the tree, which is what
    // NotUsed demands.
    markNotUsed(d, 0, {1});
    // Label first, then field: the field is named "ANALOG VERSION" from this order.
    Node rows = grid({3, 2, 5, 1}, {1, Expand | Left | Right, 20},
                     {label("ANALOG VERSION", Colour::GroupGreen, {1, Left, 3}, help), field(0, 0, {1, Left, 3})});
    d.root.children.push_back(hbox({5, Expand | Left, 10}, {std::move(rows)}));
    return d;
}

} // namespace JOX::FactoryPages::dsl
