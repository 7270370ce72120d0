// vtLuvern: two five-column channel grids (the Q shifts of four bands, THD
// and the unit-wide settings) and the LED switches in two rows, green above
// red.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

const char* const qHelp =
    "This field describes shifts for Q ranges, it should be set up for BELL and PropQ = ON - \n\rvalues should be "
    "adjusted so the GAINs are even for both channels \n\rFirst value should be set on Q = MIN and it is advised to "
    "use negative values.\n\rSecond value should be set on Q = 32% and it is advised to use negative values.\n\rThird "
    "value should be set on Q = 67% and it is advised to use negative values.\n\rLast value should be set on Q = MAX "
    "and it is advised to use negative values.\n\r";

// One line of the grid: a label and count fields for the parameters from first on. channel0Only
// marks the settings that are greyed out on channel 1.
struct Row {
    const char* text;
    Colour colour;
    int first;
    int count;
    const char* help;
    bool channel0Only;
};

// Drives both the layout in channelGrid() and the help and state in vtLuvernPage(). The rows cover
// parameters 1 to 22 without gap or overlap, which leaves 0 and 23 unused.
const Row rows[] = {
    {"ANALOG CONFIG", Colour::GroupGreen, 1, 1,
     "This field describes which gain config is applied (It is set only for Channel 0). \n\r 0 - Default. \n\r 1 - "
     "Simplified mode which doesn't use additional analog switches for higher resolution.",
     true},
    {"LF Q (MIN/MEDLOW/MEDHIGH/MAX)", Colour::QShift, 2, 4, qHelp, false},
    {"LMF Q (MIN/MEDLOW/MEDHIGH/MAX)", Colour::QShift, 6, 4, qHelp, false},
    {"HMF Q (MIN/MEDLOW/MEDHIGH/MAX)", Colour::QShift, 10, 4, qHelp, false},
    {"HF Q (MIN/MEDLOW/MEDHIGH/MAX)", Colour::QShift, 14, 4, qHelp, false},
    {"THD(BOTTOM/TOP)", Colour::GroupGreen, 18, 2, "This field describes range of THD.", false},
    {"LCD VERSION", Colour::TextMuted, 20, 1,
     "This field configures LCD version. \n\r 0 - Default. \n\r 1 - inverted and shifted version 2 pixels to the "
     "bottom.",
     true},
    {"ATQ MODE", Colour::TextMuted, 21, 1,
     "This field configures ATQ behavior (touch mgmt). \n\r 0 - Default. \n\r 1 - Threshold check is disabled.", true},
    {"SPI CLOCK MODE", Colour::TextMuted, 22, 1,
     "This parameter defines the internal SPI clock speed for the front panel board.", true},
};

// One label and up to four fields, the widest row in the table. A row with more fields would spill
// into the next line of the grid.
constexpr int Columns = 5;

// Produces a flat list of cells in which every line adds exactly Columns cells: the heading, nine
// table rows and the empty last line, 55 in all. The fillers keep the columns aligned.
Node channelGrid(std::uint8_t c)
{
    std::vector<Node> cells{label("Channel " + std::to_string(c) + ":", Colour::Default, {})};
    for (int i = 1; i < Columns; ++i)
        cells.push_back(filler());
    for (const Row& row : rows) {
        // Single-field rows sit with a left border, the band rows hang from the top.
        const Item item = row.count == 1 ? Item{1, Left, 3} : Item{1, Top, 1};
        cells.push_back(label(row.text, row.colour, item, row.help));
        for (int p = row.first; p < row.first + row.count; ++p)
            cells.push_back(field(c, static_cast<std::uint8_t>(p), item));
        // Pads the line after its label and fields. THD has two fields, so two fillers follow; a
        // single-field row gets three and a band row none.
        for (int i = row.count + 1; i < Columns; ++i)
            cells.push_back(filler());
    }
    // A last row of empty cells keeps a row's height of room under the grid.
    for (int i = 0; i < Columns; ++i)
        cells.push_back(filler());
    return grid({35, Columns, 7, 1}, c == 0 ? Item{1, Expand | Left, 10} : Item{1, Expand | Left | Right, 10},
                std::move(cells), {2});
}

} // namespace

PageDescription vtLuvernPage()
{
    // Two channels with parameters 0 to 23, all taking signed input.
    PageDescription d = page(16, "vtLuvern", 2, 24, false, kind(30, Chars::Signed, 3));
    for (std::uint8_t c = 0; c < 2; ++c) {
        markNotUsed(d, c, {0, 23});
        // Walks the same table as the grid, so a new row gets its help and state without further
        // code here, as long as its parameters lie within the page.
        for (const Row& row : rows) {
            for (int p = row.first; p < row.first + row.count; ++p) {
                FieldDescription& described = d.field(c, static_cast<std::uint8_t>(p));
                // Every row has a help text, and both this line and the label call rely on it:
                // neither checks for null.
                described.help = row.help;
                // Analog configuration, LCD, ATQ and SPI clock are the unit's, set through channel 0.
                if (c == 1 && row.channel0Only)
                    described.state = FieldState::ShownDisabled;
            }
        }
    }
    // The four ids are split over two check rows below, 0 and 1 for green, 2 and 3 for red.
    d.checkBoxes = {{0, "LEDS GREEN"}, {1, "LEDS GREEN HIGH"}, {2, "LEDS RED"}, {3, "LEDS RED HIGH"}};
    const Item box{1, Expand | Left, 10};
    const Item row{0, Expand | Left, 10};
    // Assigns the whole list of children from top to bottom: the two grids side by side, then the
    // check rows with a spacer before, between and after them.
    d.root.children = {hbox({1, Expand | Left, 10}, {channelGrid(0), channelGrid(1)}),
                       spacer(4, 4, {}),
                       checkRow({0, 1}, row, box, box),
                       spacer(4, 4, {}),
                       checkRow({2, 3}, row, box, box),
                       spacer(4, 4, {})};
    return d;
}

} // namespace JOX::FactoryPages::dsl
