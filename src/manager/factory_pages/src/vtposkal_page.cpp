// vtPoskal: two channel columns, each a grid of its settings with the
// channel's GR meter calibration section below it, and two LED switches.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

const char* const lcdHelp = "This field configures LCD version. \n\r 0 - Default. \n\r 1 - inverted and shifted version "
                            "2 pixels to the bottom.";
const char* const spiHelp = "This parameter defines the internal SPI clock speed for the front panel board.";

// One grid row with two neighbouring parameters: the left field shows parameter `first`, the right
// one `first + 1`. THD with first 3 therefore edits parameters 3 and 4.
struct PairRow {
    const char* text;
    Colour colour;
    int first;
    const char* help;
};

// The order here is the order on screen, not parameter order: 25 stands before 21. `first + 1` has
// to stay below the 30 parameters the page declares.
const PairRow pairRows[] = {
    {"THD MIN/MAX", Colour::GroupPink, 3, "This field describes shifts for THD for MIN value and MAX value."},
    {"VCA IN -/+", Colour::GroupTeal, 5, "This field describes VCA range on top and bottom - affects INPUT level."},
    {"VCA OUT -/+", Colour::GroupPink, 7, "This field describes VCA range on top and bottom - affects OUTPUT level."},
    {"VCA 0 IN/OUT", Colour::GroupPink, 25, "This field shifts 0 for INPUT or OUTPUT"},
    {"STR CV FF/FB", Colour::GroupPurple, 21, "This field describes threshold shift for STEREO in FF or FB modes."},
    {"DUAL CV FF/FB", Colour::GroupTeal, 23, "This field describes CV shift for DUAL in FF or FB modes."},
};

// Builds one channel's column and also writes the pair rows' help into `d`, so the page
// description must exist before this runs. Cells fill the grid three at a time, left to right.
Node channelColumn(PageDescription& d, std::uint8_t c)
{
    const Item single{1, Left, 3};
    const Item centred{1, Left | CentreH, 3};
    std::vector<Node> cells{label("PARAMS CH" + std::to_string(c), Colour::TextPrimary, centred), filler(), filler()};
    cells.push_back(label("LCD VERSION", Colour::TextMuted, single, lcdHelp));
    // Channel 1's LCD field is hidden: its cell stays empty.
    cells.push_back(c == 0 ? field(c, 2, single) : spacer(0));
    // Third cell of the LCD row. Each row has to push exactly three cells, or every later label
    // and field slides into the wrong column.
    cells.push_back(filler());
    for (const PairRow& row : pairRows) {
        cells.push_back(label(row.text, row.colour, centred, row.help));
        cells.push_back(field(c, static_cast<std::uint8_t>(row.first), centred));
        cells.push_back(field(c, static_cast<std::uint8_t>(row.first + 1), centred));
        // The label carries its own help; this gives the same text to both fields of the pair.
        setHelp(d, c, {row.first, row.first + 1}, row.help);
    }
    cells.push_back(label("SPI CLOCK MODE", Colour::TextMuted, single, spiHelp));
    cells.push_back(field(c, 28, single));
    cells.push_back(filler());
    return vbox({1, Expand | Left | Right, 3},
                {grid({32, 3, 7, 1}, {1, Expand | Left | Right, 5}, std::move(cells)),
                 calibrationSection(d, CalibrationVariant::GrMeter, c, {0, Expand | Top | Left, 10})});
}

} // namespace

PageDescription vtPoskalPage()
{
    PageDescription d = page(19, "vtPoskal", 2, 30, false, kind(30, Chars::Signed, 3));
    for (std::uint8_t c = 0; c < 2; ++c) {
        markNotUsed(d, c, {0, 1, 27, 29});
        setHelp(d, c, {0, 1, 27}, "Not used here");
        setHelp(d, c, {2}, lcdHelp);
        setHelp(d, c, {28}, spiHelp);
    }
    // The LCD version and the SPI clock are the unit's, set through channel 0.
    d.field(1, 2).state = FieldState::NotUsed;
    // Channel 1's clock field still has a cell in its column, so it is shown disabled, while its
    // LCD field has none and is marked not used.
    d.field(1, 28).state = FieldState::ShownDisabled;
    // The numbers are switch indices, not positions: index 1 is skipped, and `checkRow` below must
    // name the same 0 and 2.
    d.checkBoxes = {{0, "LEDS GREEN"}, {2, "LEDS RED"}};
    Node columns = hbox({10, Expand | Top | Left, 5}, {});
    for (std::uint8_t c = 0; c < 2; ++c)
        columns.children.push_back(channelColumn(d, c));
    const Item box{0, Left, 20};
    d.root.children = {std::move(columns), checkRow({0, 2}, {0, Top | Bottom, 10}, box, box)};
    return d;
}

} // namespace JOX::FactoryPages::dsl
