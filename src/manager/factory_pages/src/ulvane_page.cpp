// Ulvane: two channel columns of band, HPF, output and circuit settings, and
// the LED switches.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

const char* const circuitHelp = "This field describes which CPU board circuit should be used (Only channel 0 value "
                                "configures circuit) \n\r 0: Default \n\r 1: New PCF and AT42QT1110 design";
const char* const outputHelp = "This field shifts 0 for OUTPUT";
const char* const commonHelp = "This setting is common for both channels.";

// One line of the band table: a label with one or two fields. The fields are given by parameter
// index, the same for both channels.
struct Row {
    const char* text;
    Colour colour;
    int first;
    int second; ///< -1: one field and a filler
};

// In screen order: 29 stands above 27 although it is created after it.
constexpr Row bandRows[] = {
    {"HF_VCA_QF_1", Colour::GroupGreen, 0, -1},          {"HF_VCA_QF_2", Colour::GroupGreen, 1, -1},
    {"GAIN15dB(BOOST/CUT)", Colour::GroupGreen, 2, 3},   {"GAIN5dB(BOOST/CUT)", Colour::GroupGreen, 4, 5},
    {"HMF_VCA_QF_1", Colour::GroupRose, 6, -1},          {"HMF_VCA_QF_2", Colour::GroupRose, 7, -1},
    {"GAIN15dB(BOOST/CUT)", Colour::GroupRose, 8, 9},    {"GAIN5dB(BOOST/CUT)", Colour::GroupRose, 10, 11},
    {"LMF_VCA_QF_1", Colour::GroupTeal, 12, -1},         {"LMF_VCA_QF_2", Colour::GroupTeal, 13, -1},
    {"GAIN15dB(BOOST/CUT)", Colour::GroupTeal, 14, 15},  {"GAIN5dB(BOOST/CUT)", Colour::GroupTeal, 16, 17},
    {"LF_VCA_QF_1", Colour::GroupPurple, 18, -1},        {"LF_VCA_QF_2", Colour::GroupPurple, 19, -1},
    {"GAIN15dB(BOOST/CUT)", Colour::GroupPurple, 20, 21}, {"GAIN5dB(BOOST/CUT)", Colour::GroupPurple, 22, 23},
};

// A line with a single field and an optional help text. Null means no help and is turned into an
// empty string when the label is made.
struct TailRow {
    const char* text;
    Colour colour;
    int param;
    const char* help;
};

const TailRow tailRows[] = {
    {"HPF_VCA_QF_1", Colour::HpfGreen, 24, nullptr}, {"HPF_VCA_QF_2", Colour::HpfGreen, 25, nullptr},
    {"OUTPUT_VCA", Colour::TextMuted, 26, nullptr},  {"VCA 0 OUT", Colour::TextMuted, 29, outputHelp},
    {"DIGITAL_CIRCUIT", Colour::GroupRed, 27, circuitHelp},
};

// Fills three columns with a flat list of cells: a heading line, sixteen band lines and five tail
// lines, 66 cells in all. Each line must add exactly three, or the lines below it slip sideways.
Node channelGrid(std::uint8_t c)
{
    std::vector<Node> cells{label("Channel " + std::to_string(c) + ":", Colour::Default, {}), filler(), filler()};
    const Item bandItem{1, Top, 1};
    // The band rows run through parameters 0 to 23 without a gap.
    for (const Row& row : bandRows) {
        cells.push_back(label(row.text, row.colour, bandItem));
        cells.push_back(field(c, static_cast<std::uint8_t>(row.first), bandItem));
        // The filler stands in for the missing second field. HF_VCA_QF_1 gives field 0 and a
        // filler, while the first GAIN15dB row gives fields 2 and 3.
        cells.push_back(row.second < 0 ? filler() : field(c, static_cast<std::uint8_t>(row.second), bandItem));
    }
    for (const TailRow& row : tailRows) {
        cells.push_back(label(row.text, row.colour, {}, row.help != nullptr ? row.help : ""));
        cells.push_back(field(c, static_cast<std::uint8_t>(row.param), {1, NoFlag, 0}));
        // Tail lines have one field, so their third cell is empty.
        cells.push_back(filler());
    }
    return grid({31, 3, 2, 1}, c == 0 ? Item{1, Expand | Left, 10} : Item{1, Expand | Left | Right, 10},
                std::move(cells), {2});
}

} // namespace

PageDescription ulvanePage()
{
    // Two channels with parameters 0 to 29, all signed. The grid places every one except 28, which
    // the loop marks as not used.
    PageDescription d = page(2, "Ulvane", 2, 30, false, kind(30, Chars::Signed, 3));
    for (std::uint8_t c = 0; c < 2; ++c) {
        markNotUsed(d, c, {28});
        // The grid puts help on the labels only; the fields get theirs here and below.
        d.field(c, 29).help = outputHelp;
    }
    d.field(0, 27).help = circuitHelp;
    // Only channel 0's circuit reaches the unit; channel 1 shows it greyed out.
    d.field(1, 27).state = FieldState::ShownDisabled;
    // Channel 1's field explains why it is greyed out, while its label still shows the circuit
    // text from the table.
    d.field(1, 27).help = commonHelp;
    // The check row at the bottom names these ids, so both lists must change together.
    d.checkBoxes = {{0, "LEDS"}, {1, "LEDS HIGH"}};
    d.root.children.push_back(hbox({10, Expand | Left, 10}, {channelGrid(0), channelGrid(1)}));
    d.root.children.push_back(checkRow({0, 1}, {1, Expand | Left, 10}));
    return d;
}

} // namespace JOX::FactoryPages::dsl
