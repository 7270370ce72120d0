// Quenlor: two channel grids of the equaliser's limits, output shift and
// board variants, and two LED test switches. Only the limits that may lie
// below zero take a minus sign.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

const char* const zeroHelp = "This field shifts 0 for OUTPUT";
const char* const analogHelp = "This field describes which Analog board circuit should be used \n\r 0: Default (1 x "
                               "50k / 3 x 10k / 1 x 100k) \n\r 1: 2nd version (3 x 50k / 1 x 10k / 1 x 100k)";
const char* const cpuHelp = "This field describes which CPU board circuit should be used (Only channel 0 value "
                            "configures circuit) \n\r 0: Default \n\r 1: New PCF and AT42QT1110 design";
const char* const commonHelp = "This setting is common for both channels.";

// One label and its field. The table feeds both the grid and the help of the fields, so the two
// cannot drift apart.
struct Row {
    const char* text;
    Colour colour;
    std::uint8_t param;
    const char* help; ///< null: none
};

// Screen order, not parameter order: 9 stands between 5 and 6. The nine rows cover parameters 0 to
// 9 except 8.
const Row rows[] = {
    {"HF_BOOST_MAX", Colour::GroupGreen, 0, nullptr},    {"HF_CUT_MAX", Colour::GroupGreen, 1, nullptr},
    {"HF_Q_MAX", Colour::GroupGreen, 2, nullptr},        {"LF_BOOST_MAX", Colour::LfGreen, 3, nullptr},
    {"LF_CUT_MAX", Colour::LfGreen, 4, nullptr},         {"VCA_OUT_MAX", Colour::GroupTeal, 5, nullptr},
    {"VCA 0 OUT", Colour::GroupTeal, 9, zeroHelp},       {"ANALOG_CIRCUIT", Colour::GroupGreen, 6, analogHelp},
    {"DIGITAL_CIRCUIT", Colour::GroupRed, 7, cpuHelp},
};

// Builds one channel's grid as a flat list of cells, two per line: a heading and a filler, then a
// label and a field for each row. Adding a single cell would shift all that follow.
Node channelGrid(std::uint8_t c)
{
    const Item cell{1, Left, 3};
    std::vector<Node> cells{label("Channel " + std::to_string(c) + ":", Colour::Default, cell), filler(cell)};
    for (const Row& row : rows) {
        // Only the label of parameter 3 gets the smaller last value; its field keeps the common
        // item.
        const Item labelItem = row.param == 3 ? Item{1, Left, 2} : cell;
        // A null help becomes an empty string, so no null pointer reaches the label.
        cells.push_back(label(row.text, row.colour, labelItem, row.help ? row.help : ""));
        cells.push_back(field(c, row.param, cell));
    }
    return grid({11, 2, 6, 1}, c == 0 ? Item{1, Expand | Left, 20} : Item{1, Expand | Left | Right, 20},
                std::move(cells), {2});
}

} // namespace

PageDescription quenlorPage()
{
    PageDescription d = page(9, "Quenlor", 2, 10, false, kind(30, Chars::Digits, 3));
    for (std::uint8_t c = 0; c < 2; ++c) {
        markNotUsed(d, c, {8});
        // The page starts with digits only; these four parameters alone change to signed input.
        for (int p : {2, 4, 5, 9})
            d.field(c, static_cast<std::uint8_t>(p)).chars = Chars::Signed;
        for (const Row& row : rows)
            if (row.help != nullptr)
                d.field(c, row.param).help = row.help;
    }
    // The CPU board circuit is the unit's, set through channel 0.
    d.field(1, 7).state = FieldState::ShownDisabled;
    // Must follow the loop above, which gave this field the circuit text. The label in channel 1's
    // grid still carries that text.
    d.field(1, 7).help = commonHelp;
    d.checkBoxes = {{0, "LEDS"}, {1, "LEDS HIGH"}};
    d.root.children = {hbox({10, Expand | Left, 10}, {channelGrid(0), channelGrid(1)}),
                       checkRow({0, 1}, {1, Expand | Left, 10})};
    return d;
}

} // namespace JOX::FactoryPages::dsl
