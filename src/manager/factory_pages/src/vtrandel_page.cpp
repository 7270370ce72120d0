// vtRandel: two channel columns (THD, meter, circuits, shifts, mix
// compensation) and five LED and test switches in three rows.
#include "dsl_p.h"

namespace JOX::FactoryPages::dsl {
namespace {

// One labelled grid row. The table is read twice: `channelGrid` places the cells, `vtRandelPage`
// sets help and state on the same fields, so one entry drives both.
struct Row {
    const char* text;
    Colour colour;
    int first;
    int second; ///< -1: one field and a filler
    const char* help;
    // Channel 1 still shows such a row, but its field is disabled.
    bool channel0Only;
};

// Together the rows cover parameters 0 to 6, 8 and 11. The remaining 7, 9 and 10 are the ones the
// page marks as not used, so a row added for one of them needs that list changed too.
const Row rows[] = {
    {"THD(BOTTOM/TOP)", Colour::GroupGreen, 0, 1, "This field describes range of THD.", false},
    {"VU METER SHIFT", Colour::GroupRed, 2, -1,
     "This field shifts last ADC range for last 26dB LED which sometimes need calibration.", false},
    {"VU METER MULTIPLY", Colour::GroupPurple, 3, -1,
     "This field multiplies shift of VU METER SHIFT for bigger resolution.", false},
    {"ANALOG CIRCUIT", Colour::AccentOrange, 4, -1,
     "This field describes which analog circuit should be configured (It is set only for Channel 0). \n\r 0 - "
     "Default. \n\r 1 - AD pots changed to Microchip.",
     true},
    {"OUTPUT NEGATIVE SHIFT ", Colour::TextMuted, 5, -1,
     "This field describes number of digital steps which will be subtracted from maximum makeup gain range. In "
     "theory 1 step should mean around 0.1-0.2dB but it depends. Not all values take effect - it maybe that 2 "
     "values will produce the same shift due to resolution restrictions.",
     false},
    {"DIGITAL CIRCUIT", Colour::GroupRed, 6, -1,
     "This field describes which front panel circuit should be configured (It is set only for Channel 0). \n\r 0 "
     "- Default. \n\r 1 - Circuit which uses AT42QT1110 instead of 5 AT42QT10XX. \n\r 2 - Circuit which uses "
     "AT42QT1110 and PCF8575. \n\r 3 - Circuit which uses AT42QT1010 and PCF8575.",
     true},
    {"MIX COMPENSATION", Colour::GroupRose, 8, -1,
     "This field describes if mix compensation should be enabled - please note that this is valid only for HW "
     "which was prepared to support this feature.",
     true},
    {"RED OUTPUT SHIFT", Colour::AccentOrange, 11, -1, "This field shifts output in Kestrava", false},
};

// Lays out a title row and one row per table entry, three cells each. It only refers to fields by
// channel and parameter; their help and state are set in the page description.
Node channelGrid(std::uint8_t c)
{
    const Item cell{1, Top, 1};
    std::vector<Node> cells{label("Channel " + std::to_string(c) + ":", Colour::Default, {}), filler(), filler()};
    for (const Row& row : rows) {
        cells.push_back(label(row.text, row.colour, cell, row.help));
        cells.push_back(field(c, static_cast<std::uint8_t>(row.first), cell));
        // Only the THD row has a second field. The others, such as ANALOG CIRCUIT with field 4,
        // need the filler so that the next label starts a new row.
        cells.push_back(row.second < 0 ? filler() : field(c, static_cast<std::uint8_t>(row.second), cell));
    }
    // Only channel 1's grid has a right border, so the gap between the two columns comes from its
    // left border alone.
    return grid({23, 3, 7, 1}, c == 0 ? Item{1, Expand | Left, 10} : Item{1, Expand | Left | Right, 10},
                std::move(cells), {2});
}

} // namespace

PageDescription vtRandelPage()
{
    PageDescription d = page(12, "vtRandel", 2, 12, false, kind(30, Chars::Signed, 3));
    for (std::uint8_t c = 0; c < 2; ++c) {
        markNotUsed(d, c, {7, 9, 10});
        // Parameter 11 departs from the page's signed default and takes digits, on both channels.
        d.field(c, 11).chars = Chars::Digits;
        for (const Row& row : rows) {
            for (int p : {row.first, row.second}) {
                // Skips the -1 of single-field rows before the cast, which would turn it into
                // parameter 255, far beyond the 12 declared.
                if (p < 0)
                    continue;
                // A reference, so the help and state below land in the page description itself.
                FieldDescription& look = d.field(c, static_cast<std::uint8_t>(p));
                look.help = row.help;
                // The circuits and mix compensation are the unit's, set through channel 0.
                if (c == 1 && row.channel0Only)
                    look.state = FieldState::ShownDisabled;
            }
        }
    }
    // A switch needs an entry here and its index in one of the `checkRow` calls below, which split
    // 0 to 4 into rows of two, two and one.
    d.checkBoxes = {{0, "LEDS GREEN"}, {1, "LEDS GREEN HIGH"}, {2, "LEDS RED"}, {3, "LEDS RED HIGH"}, {4, "MCU TEST"}};
    const Item box{1, Expand | Left, 10};
    const Item row{0, Expand | Left, 10};
    const Item gap{};
    d.root.children = {hbox({1, Expand | Left, 10}, {channelGrid(0), channelGrid(1)}),
                       spacer(4, 4, gap),
                       checkRow({0, 1}, row, box, box),
                       spacer(4, 4, gap),
                       checkRow({2, 3}, row, box, box),
                       spacer(4, 4, gap),
                       checkRow({4}, row, box, box),
                       spacer(4, 4, gap)};
    return d;
}

} // namespace JOX::FactoryPages::dsl
