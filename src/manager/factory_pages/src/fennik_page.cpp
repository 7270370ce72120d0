// Fennik: front panel, encoders, analog circuit and mix compensation.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {

PageDescription fennikPage()
{
    struct Row {
        const char* text;
        Colour colour;
        const char* help;
    };
    // A row's position is its parameter number: "NIMBRAL" is 0 and "MIX_COMPENSATION" is 3.
    // Reordering the rows would attach the texts to other parameters.
    const Row rows[] = {
        {"NIMBRAL", Colour::GroupGreen,
         "This field describes if NIMBRAL front panel is used: \n\r 0 - Not used \n\r 1 - NIMBRAL used \n\r 2 - "
         "NIMBRAL Glowmark used"},
        {"ENCODER_MODE", Colour::GroupGreen,
         "This field describes which encoders are used on the front panel \n\r 0 - Old revision, 4 ticks per move "
         "\n\r 1 - New revisions, 2 ticks per move"},
        {"ANALOG_CIRCUIT", Colour::GroupGreen,
         "This field describes which analog circuit should be configured (It is set only for Channel 0). \n\r 0 - "
         "Default. \n\r 1 - AD pots changed to Microchip"},
        {"MIX_COMPENSATION", Colour::GroupRose,
         "This field describes if mix compensation should be enabled - please note that this is valid only for HW "
         "which was prepared to support this feature."},
    };
    PageDescription d = page(5, "Fennik", 1, 5, false, kind(30, Chars::Signed, 3));
    // The page has five parameters but only four rows; the last keeps its slot in the field table
    // without a place in the layout.
    markNotUsed(d, 0, {4});
    std::vector<Node> cells;
    // The bound has to match the number of rows. Each pass adds a label and then its field, the
    // order the two-column grid needs and from which the field later takes its name.
    for (std::uint8_t p = 0; p < 4; ++p) {
        d.field(0, p).help = rows[p].help;
        cells.push_back(label(rows[p].text, rows[p].colour, {1, Left, 3}, rows[p].help));
        cells.push_back(field(0, p, {1, Left, 3}));
    }
    // Four rows fill eight of the grid's twelve cells.
    d.root.children.push_back(
        hbox({5, Expand | Left, 10}, {grid({6, 2, 6, 1}, {1, Expand | Left | Right, 20}, std::move(cells))}));
    return d;
}

} // namespace JOX::FactoryPages::dsl
