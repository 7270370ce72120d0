// The five pages with unit-wide rows and meter calibration sections: which
// fields each channel places, the marks and ranges a section puts on its
// fields, and where help sits.
#include <manager_factory_pages/page_description.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace JOX::FactoryPages;

// Runs the callback on a node before its children and takes the children in stored order.
// sectionsOf below relies on this order: the sections it collects come out in page order, and the
// expected rows are matched to them by position.
void walkTree(const Node& node, const std::function<void(const Node&)>& visit)
{
    visit(node);
    for (const Node& child : node.children)
        walkTree(child, visit);
}

// Turns the null that pageFor gives for an unknown type into an exception, so callers can use the
// reference without a check. GoogleTest reports the exception as a failure of the running test,
// with the type number in the message.
const PageDescription& modelPage(std::uint16_t hwType)
{
    const PageDescription* d = pageFor(hwType);
    if (d == nullptr)
        throw std::runtime_error("no page for type " + std::to_string(hwType));
    return *d;
}

/// The parameters of `channel` whose fields take part in reads and sends.
std::vector<int> sentParams(const PageDescription& d, std::uint8_t channel)
{
    // The result is ascending because p counts up. The tests compare it with vectors element by
    // element, so order matters. Fields that are greyed, hidden or unused are left out, because
    // Placed is the one state accepted here.
    std::vector<int> out;
    for (int p = 0; p < d.params; ++p)
        if (d.field(channel, static_cast<std::uint8_t>(p)).state == FieldState::Placed)
            out.push_back(p);
    return out;
}

// Builds an expected parameter list with both ends included, then adds the extras and sorts.
// span(2, 26, {28}) gives 2 to 26 followed by 28, which is 26 values. Nothing removes duplicates,
// so an extra that already lies inside the range would appear twice and break the comparison.
std::vector<int> span(int first, int last, std::initializer_list<int> more = {})
{
    std::vector<int> out;
    for (int p = first; p <= last; ++p)
        out.push_back(p);
    out.insert(out.end(), more);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CalibrationPages, EachChannelSendsOnlyItsOwnRows)
{
    struct Case {
        const char* name;
        std::uint16_t hwType;
        std::uint8_t channel;
        std::vector<int> params;
    };
    // The two channels of a model differ just by the unit-wide rows. For vtPoskal, parameters 2
    // and 28 belong to channel 0 alone, so channel 1 starts at 3 and ends at 26; 27 is in neither
    // list. For Quenlor, 7 is the one that drops out on channel 1.
    const Case cases[] = {
        {"vtPoskal channel 0", 19, 0, span(2, 26, {28})},
        {"vtPoskal channel 1", 19, 1, span(3, 26)},
        {"vtLuvern channel 0", 16, 0, span(1, 22)},
        {"vtLuvern channel 1", 16, 1, span(2, 19)},
        {"Zarnet", 18, 0, span(1, 5)},
        {"Quenlor channel 0", 9, 0, span(0, 7, {9})},
        {"Quenlor channel 1", 9, 1, span(0, 6, {9})},
        {"Plix", 13, 0, span(0, 7, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentParams(modelPage(c.hwType), c.channel), c.params);
    }
}

TEST(CalibrationPages, UnitWideCopiesOnChannelOneAreGreyedOrHidden)
{
    struct Case {
        const char* name;
        std::uint16_t hwType;
        std::uint8_t param;
        FieldState state;
    };
    // Channel 1's copy of a unit-wide setting comes in two forms: greyed but still visible, or, as
    // with vtPoskal's LCD VERSION, not used at all. The loop also requires the same parameter to
    // be Placed on channel 0, otherwise the setting would have no field from which it could be
    // sent.
    const Case cases[] = {
        {"vtPoskal LCD VERSION", 19, 2, FieldState::NotUsed},
        {"vtPoskal SPI CLOCK MODE", 19, 28, FieldState::ShownDisabled},
        {"vtLuvern ANALOG CONFIG", 16, 1, FieldState::ShownDisabled},
        {"vtLuvern LCD VERSION", 16, 20, FieldState::ShownDisabled},
        {"vtLuvern ATQ MODE", 16, 21, FieldState::ShownDisabled},
        {"vtLuvern SPI CLOCK MODE", 16, 22, FieldState::ShownDisabled},
        {"Quenlor DIGITAL_CIRCUIT", 9, 7, FieldState::ShownDisabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageDescription& d = modelPage(c.hwType);
        EXPECT_EQ(d.field(1, c.param).state, c.state);
        EXPECT_EQ(d.field(0, c.param).state, FieldState::Placed) << "channel 0 carries the setting";
    }
}

TEST(CalibrationPages, FieldsTakeThreeCharactersOfTheirList)
{
    // The Quenlor parameters whose fields accept a minus sign; the model's remaining parameters
    // take digits alone. The key press rows of the device page test use the same four numbers, so
    // a change here belongs there too.
    const std::set<int> quenlorSigned{2, 4, 5, 9};
    for (std::uint16_t type : {9, 13, 16, 18, 19}) {
        const PageDescription& d = modelPage(type);
        SCOPED_TRACE(d.model);
        for (int c = 0; c < d.channels; ++c) {
            for (int p = 0; p < d.params; ++p) {
                const FieldDescription& f = d.field(c, p);
                EXPECT_EQ(f.width, 30);
                EXPECT_EQ(f.maxLength, 3);
                // Signed is the default, and two cases turn it into Digits: every field of type
                // 18, and those of type 9 outside the set above. Type 9 parameter 4 therefore
                // stays Signed while parameter 3 becomes Digits. The check covers unplaced fields
                // too, since a field's kind does not depend on its state.
                Chars expected = Chars::Signed;
                if (type == 18 || (type == 9 && quenlorSigned.count(p) == 0))
                    expected = Chars::Digits;
                EXPECT_EQ(f.chars, expected) << "channel " << c << " parameter " << p;
            }
        }
    }
}

// One expected calibration section. Rows with the same hwType must stand in the order in which the
// tree walk meets their sections, because the test pairs them by position.
struct SectionCase {
    std::uint16_t hwType;
    std::uint8_t channel;
    // First of twelve consecutive parameters: six ADC counts, then the six DAC shifts for the same
    // levels. With 9, the counts are 9 to 14 and the shifts 15 to 20.
    int firstAdc;
    std::vector<std::string> levels;
    std::string corner;
    std::string title;
    std::size_t adcHelpLength;
    // Tells whether the block must have both its title hook and its below hook set. One flag
    // covers the two, so a section with just one of them fails.
    bool plixControls;
};

// Returns pointers into the page's own tree, so they are usable just as long as the description
// is. Both the node kind and the presence of a block are tested before the optional is
// dereferenced.
std::vector<const MeterBlock*> sectionsOf(const PageDescription& d)
{
    std::vector<const MeterBlock*> out;
    walkTree(d.root, [&](const Node& n) {
        if (n.kind == NodeKind::Meter && n.meter)
            out.push_back(&*n.meter);
    });
    return out;
}

TEST(CalibrationPages, SectionsLayOutTheirChannelsSixLevelsAndMarkTheCountsUnsigned)
{
    const std::vector<std::string> gr{"0 GR", "2 GR", "4 GR", "8 GR", "12 GR", "16 GR"};
    const std::vector<std::string> adc{"0 GR", "4 GR", "8 GR", "12 GR", "16 GR", "20 GR"};
    const SectionCase cases[] = {
        {19, 0, 9, gr, "METER - ", "", 250, false},
        {19, 1, 9, gr, "METER - ", "", 250, false},
        {13, 0, 10, adc, "", "METER CALIBRATION (ADC): ", 312, true},
    };
    // Counts the sections already matched for each type. The first row of type 19 takes section 0
    // and the second takes section 1. After the loop the counts must equal the number of sections
    // on each page, so a section without an expected row is noticed.
    std::map<std::uint16_t, std::size_t> seen;
    for (const SectionCase& c : cases) {
        const PageDescription& d = modelPage(c.hwType);
        SCOPED_TRACE(d.model + " channel " + std::to_string(c.channel));
        const auto sections = sectionsOf(d);
        ASSERT_LT(seen[c.hwType], sections.size());
        const MeterBlock& block = *sections[seen[c.hwType]++];
        EXPECT_EQ(block.corner, c.corner);
        EXPECT_EQ(block.title, c.title);
        EXPECT_EQ(block.analogHeading, "ADC VALUE");
        EXPECT_EQ(block.pluginHeading, "DAC SHIFT(+/-)");
        EXPECT_EQ(block.titleHook.has_value(), c.plixControls);
        EXPECT_EQ(block.belowHook.has_value(), c.plixControls);
        ASSERT_EQ(block.rows.size(), c.levels.size());
        for (std::size_t k = 0; k < block.rows.size(); ++k) {
            const MeterRow& row = block.rows[k];
            EXPECT_EQ(row.label, c.levels[k]);
            EXPECT_EQ(row.channel, c.channel) << "a section edits its own channel only";
            EXPECT_EQ(row.analog, c.firstAdc + int(k));
            // The shift sits six parameters after the count of its level. On the Plix, where
            // firstAdc is 10, level k = 2 has its count in 12 and its shift in 18.
            EXPECT_EQ(row.plugin, c.firstAdc + 6 + int(k));
            const FieldDescription& adcField = d.field(c.channel, row.analog);
            const FieldDescription& dacField = d.field(c.channel, row.plugin);
            EXPECT_EQ(adcField.help.size(), c.adcHelpLength);
            EXPECT_EQ(dacField.help.size(), 153u);
            EXPECT_EQ(adcField.range, (Range{0, 255})) << "a count travels as one unsigned byte";
            EXPECT_EQ(dacField.range, (Range{-99, 99})) << "the shift its help offers";
        }
        // A set hides repeated entries, so comparing sets proves which parameters are marked but
        // not how often. The size check on the original list below catches a parameter marked once
        // for each of the two sections.
        const std::set<std::uint8_t> marks(d.unsignedParams.begin(), d.unsignedParams.end());
        std::set<std::uint8_t> counts;
        for (int k = 0; k < 6; ++k)
            counts.insert(static_cast<std::uint8_t>(c.firstAdc + k));
        EXPECT_EQ(marks, counts) << "exactly the six ADC counts are unsigned";
        EXPECT_EQ(d.unsignedParams.size(), 6u) << "marked once although two sections share them";
    }
    EXPECT_EQ(seen[19], sectionsOf(modelPage(19)).size());
    EXPECT_EQ(seen[13], sectionsOf(modelPage(13)).size());
}

TEST(CalibrationPages, LabelsOfASectionCarryNoHelpWhileRowLabelsDo)
{
    for (std::uint16_t type : {13, 19}) {
        const PageDescription& d = modelPage(type);
        SCOPED_TRACE(d.model);
        // Section texts live in the block, not as label nodes; every label
        // node of these pages is a row label or a heading.
        std::set<std::string> withHelp;
        // Collecting into a set merges the labels that a page repeats for its second channel. The
        // later comparison is for equality, so a label that gains help fails the test just as one
        // that loses it does.
        walkTree(d.root, [&](const Node& n) {
            if (n.kind == NodeKind::Label && !n.help.empty())
                withHelp.insert(n.text);
        });
        const std::set<std::string> expected =
            type == 13 ? std::set<std::string>{"VCA_IN_TOP", "VCA_IN_BOTTOM", "VCA 0 IN", "VCA_OUT_TOP",
                                               "VCA_OUT_BOTTOM", "VCA 0 OUT", "METER_ANAL_SHIFT", "METER_DIGI_SHIFT",
                                               "ANAL_CIRCUIT", "MIX AD POT TYPE"}
                       : std::set<std::string>{"LCD VERSION", "THD MIN/MAX", "VCA IN -/+", "VCA OUT -/+",
                                               "VCA 0 IN/OUT", "STR CV FF/FB", "DUAL CV FF/FB", "SPI CLOCK MODE"};
        EXPECT_EQ(withHelp, expected);
    }
}

TEST(CalibrationPages, HelpTextsSitWhereTheirPagesPutThem)
{
    struct Case {
        const char* name;
        std::uint16_t hwType;
        std::uint8_t channel;
        std::uint8_t param;
        std::string startsWith;
        std::size_t length;
    };
    const Case cases[] = {
        {"vtPoskal unused field", 19, 0, 27, "Not used here", 13},
        {"vtPoskal never-used last field", 19, 1, 29, "", 0},
        {"vtPoskal channel 1 VCA 0 OUT", 19, 1, 26, "This field shifts 0 for INPUT or OUTPUT", 39},
        {"vtLuvern Q shift", 16, 1, 17, "This field describes shifts for Q ranges", 478},
        {"Zarnet LED mode", 18, 0, 5, "0 - dark LEDS", 79},
        {"Quenlor limit", 9, 0, 0, "", 0},
        {"Quenlor zero shift", 9, 1, 9, "This field shifts 0 for OUTPUT", 30},
        {"Quenlor channel 0 CPU circuit", 9, 0, 7, "This field describes which CPU board", 151},
        {"Quenlor channel 1 CPU circuit", 9, 1, 7, "This setting is common for both channels.", 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& help = modelPage(c.hwType).field(c.channel, c.param).help;
        // rfind with start position 0 can match at the beginning alone, which makes this a prefix
        // test. Rows with an empty prefix match any text, and there the length of 0 is what proves
        // that the field has no help.
        EXPECT_EQ(help.rfind(c.startsWith, 0), 0u) << help;
        EXPECT_EQ(help.size(), c.length);
    }
    // The greyed copy says why; its label still names the circuits.
    const PageDescription& quenlor = modelPage(9);
    // Counted so that the help comparison inside the walk cannot pass merely because no label
    // matched. Both channels' labels must carry channel 0's 151-character text, although channel
    // 1's own field has the shorter sentence about a common setting.
    std::size_t cpuLabels = 0;
    walkTree(quenlor.root, [&](const Node& n) {
        if (n.kind == NodeKind::Label && n.text == "DIGITAL_CIRCUIT") {
            ++cpuLabels;
            EXPECT_EQ(n.help, quenlor.field(0, 7).help);
        }
    });
    EXPECT_EQ(cpuLabels, 2u);
}

} // namespace
