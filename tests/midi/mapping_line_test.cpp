// One line of the MIDI mapping file: which mapping it describes, which
// pieces are malformed, and that a written line reads back as it was.
#include <midi/mapping_line.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using JOX::JOXMidiConfig;
namespace Line = JOX::MidiMappingLine;

// One input line with the value expected from each getter. The fields are compared for invalid
// mappings too, since a rejected line still keeps what could be read from it.
struct LineCase {
    const char* name;
    std::string line;
    bool valid;
    std::uint8_t status;
    std::uint8_t data;
    std::uint32_t configType;
    std::uint32_t elementId;
    std::uint8_t parameterId;
    std::uint16_t guiIndex;
    std::string path;
    // Number of pieces without an "=". They are skipped and do not make the mapping invalid by
    // themselves.
    std::size_t malformed;
};

// Begins with the separator, so it can be appended straight after the last field of a line.
const std::string ws = "|,|WORKSPACE_PATH=/home/u/set.joxp";

// Fields that are missing keep reserved values: status 255, data 255, config type 2, element
// 65530, parameter 255, GUI index 65535. A row is invalid when a field its type needs is left at
// such a value or a workspace has no path. Workspace rows give element 65530 and parameter 255
// even when the line names others.
const LineCase lineCases[] = {
    {"WrittenParameterLine",
     "CHANNEL=0|,|MSG_TYPE=11|,|DATA_TYPE=7|,|CONFIG_TYPE=1|,|ELEMENT_ID=12|,|GUI_INDEX=0|,|PARAMETER_ID=3|,|"
     "WORKSPACE_PATH=",
     true, 0xB0, 7, 1, 12, 3, 0, "", 0},
    {"WrittenWorkspaceLine",
     "CHANNEL=4|,|MSG_TYPE=12|,|DATA_TYPE=119|,|CONFIG_TYPE=2|,|ELEMENT_ID=65530|,|GUI_INDEX=2|,|PARAMETER_ID=255" + ws,
     true, 0xC4, 119, 2, 65530, 255, 2, "/home/u/set.joxp", 0},
    {"MissingChannelGivesStatus255", "MSG_TYPE=12|,|DATA_TYPE=1|,|CONFIG_TYPE=2|,|GUI_INDEX=0" + ws, false, 0xFF, 1, 2,
     65530, 255, 0, "/home/u/set.joxp", 0},
    {"MissingMsgTypeKeepsTheChannel", "CHANNEL=3|,|DATA_TYPE=1|,|CONFIG_TYPE=2|,|GUI_INDEX=0" + ws, true, 0xF3, 1, 2,
     65530, 255, 0, "/home/u/set.joxp", 0},
    {"MissingMsgTypeOnChannel15IsStatus255", "CHANNEL=15|,|DATA_TYPE=1|,|CONFIG_TYPE=2|,|GUI_INDEX=0" + ws, false,
     0xFF, 1, 2, 65530, 255, 0, "/home/u/set.joxp", 0},
    {"ConfigType0WithPathIsAWorkspace", "CHANNEL=0|,|MSG_TYPE=12|,|DATA_TYPE=5|,|CONFIG_TYPE=0|,|GUI_INDEX=1" + ws,
     true, 0xC0, 5, 2, 65530, 255, 1, "/home/u/set.joxp", 0},
    {"ConfigType0WithoutPathIsDropped",
     "CHANNEL=0|,|MSG_TYPE=12|,|DATA_TYPE=5|,|CONFIG_TYPE=0|,|GUI_INDEX=1|,|WORKSPACE_PATH=", false, 0xC0, 5, 2, 65530,
     255, 1, "", 0},
    {"MissingConfigTypeIsAWorkspace", "CHANNEL=0|,|MSG_TYPE=12|,|DATA_TYPE=5|,|GUI_INDEX=1" + ws, true, 0xC0, 5, 2,
     65530, 255, 1, "/home/u/set.joxp", 0},
    {"WorkspaceIgnoresElementAndParameter",
     "CHANNEL=0|,|MSG_TYPE=12|,|DATA_TYPE=5|,|CONFIG_TYPE=2|,|ELEMENT_ID=9|,|PARAMETER_ID=4|,|GUI_INDEX=1" + ws, true,
     0xC0, 5, 2, 65530, 255, 1, "/home/u/set.joxp", 0},
    {"ParameterWithoutElementIsDropped", "CHANNEL=0|,|MSG_TYPE=11|,|DATA_TYPE=5|,|CONFIG_TYPE=1|,|GUI_INDEX=1|,|PARAMETER_ID=4",
     false, 0xB0, 5, 1, 65530, 4, 1, "", 0},
    {"MissingGuiIndexIsDropped",
     "CHANNEL=0|,|MSG_TYPE=11|,|DATA_TYPE=5|,|CONFIG_TYPE=1|,|ELEMENT_ID=9|,|PARAMETER_ID=4", false, 0xB0, 5, 1, 9, 4,
     65535, "", 0},
    {"EmptyValuesKeepDefaults",
     "CHANNEL=|,|MSG_TYPE=11|,|DATA_TYPE=|,|CONFIG_TYPE=1|,|ELEMENT_ID=9|,|GUI_INDEX=0|,|PARAMETER_ID=4", false, 0xFF,
     255, 1, 9, 4, 0, "", 0},
    {"LaterDuplicateWins",
     "CHANNEL=1|,|MSG_TYPE=11|,|DATA_TYPE=3|,|DATA_TYPE=9|,|CONFIG_TYPE=1|,|ELEMENT_ID=9|,|GUI_INDEX=0|,|PARAMETER_ID=4",
     true, 0xB1, 9, 1, 9, 4, 0, "", 0},
    {"PathWithEqualsReadsBackWhole",
     "CHANNEL=0|,|MSG_TYPE=12|,|DATA_TYPE=5|,|CONFIG_TYPE=2|,|GUI_INDEX=0|,|WORKSPACE_PATH=/home/u/a=b==c.joxp", true,
     0xC0, 5, 2, 65530, 255, 0, "/home/u/a=b==c.joxp", 0},
    {"PathWithSeparatorIsCutAndTheRestMalformed",
     "CHANNEL=0|,|MSG_TYPE=12|,|DATA_TYPE=5|,|CONFIG_TYPE=2|,|GUI_INDEX=0|,|WORKSPACE_PATH=/home/u/a|,|b.joxp", true,
     0xC0, 5, 2, 65530, 255, 0, "/home/u/a", 1},
    {"PieceWithoutEqualsIsSkippedTheRestUsed",
     "CHANNEL=2|,|garbage|,|MSG_TYPE=11|,|DATA_TYPE=5|,|CONFIG_TYPE=1|,|ELEMENT_ID=9|,|GUI_INDEX=0|,|PARAMETER_ID=4",
     true, 0xB2, 5, 1, 9, 4, 0, "", 1},
    {"EmptyPiecesAreMalformed", "|,||,|CHANNEL=2", false, 0x02 | 0xF0, 255, 2, 65530, 255, 65535, "", 2},
    {"KeysAreCaseSensitive",
     "channel=2|,|MSG_TYPE=11|,|DATA_TYPE=5|,|CONFIG_TYPE=1|,|ELEMENT_ID=9|,|GUI_INDEX=0|,|PARAMETER_ID=4", false, 0xFF,
     5, 1, 9, 4, 0, "", 0},
    {"NumbersAreCutToTheirWidth",
     "CHANNEL=  +2xyz|,|MSG_TYPE=11|,|DATA_TYPE=263|,|CONFIG_TYPE=1|,|ELEMENT_ID=4294967295|,|GUI_INDEX=65537|,|"
     "PARAMETER_ID=-1",
     false, 0xB2, 7, 1, 4294967295u, 255, 1, "", 0},
    {"NoDigitsReadAsZero",
     "CHANNEL=x|,|MSG_TYPE=11|,|DATA_TYPE=5|,|CONFIG_TYPE=1|,|ELEMENT_ID=9|,|GUI_INDEX=abc|,|PARAMETER_ID=4", true, 0xB0,
     5, 1, 9, 4, 0, "", 0},
};

// Adds nothing to the base class; it gives the table's tests their own suite name.
class MappingLineRead : public ::testing::TestWithParam<LineCase> {};

TEST_P(MappingLineRead, GivesTheMappingTheLineDescribes)
{
    const LineCase& c = GetParam();
    const Line::Reading r = Line::read(c.line);
    const JOXMidiConfig& m = r.mapping;
    // For a parameter line an unset element, parameter or GUI index is enough to fail this.
    EXPECT_EQ(m.isValid(), c.valid);
    // The message type fills the upper four bits and the channel the lower four: 12 and 4 give
    // 0xC4. Without a type the upper bits stay set, so channel 3 gives the usable 0xF3, but
    // channel 15 gives 0xFF, which counts as unset. Without a channel the status is 0xFF whatever
    // the type.
    EXPECT_EQ(m.getStatus(), c.status);
    // Numbers are cut to the width of their field: DATA_TYPE=263 becomes 263 - 256 = 7.
    EXPECT_EQ(m.getMidiData(), c.data);
    // A config type of 0, or none at all, is read as 2, a workspace; the path then decides whether
    // the mapping is valid.
    EXPECT_EQ(m.getConfigType(), c.configType);
    EXPECT_EQ(m.getElementId(), c.elementId);
    // PARAMETER_ID=-1 wraps to 255, the reserved value, and so makes that row invalid.
    EXPECT_EQ(m.getParameterId(), c.parameterId);
    // 65537 wraps to 1 in 16 bits. Text without digits reads as 0, which is a valid index, whereas
    // an empty value keeps 65535.
    EXPECT_EQ(m.getGuiIndex(), c.guiIndex);
    // The piece is split at its first "=", so later ones stay in the path. The separator "|,|" is
    // not escaped: a path containing it ends there and the remainder counts as malformed.
    EXPECT_EQ(m.getPresetPath(), c.path);
    // "|,||,|CHANNEL=2" splits into two empty pieces and one field, which gives 2.
    EXPECT_EQ(r.malformedPieces, c.malformed);
}

// The row's name becomes part of the test name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Lines, MappingLineRead, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MappingLineFormat, WritesTheEightFieldsInOrder)
{
    // The status is split again when written: 0xB0 gives channel 0 and type 11. The empty path
    // still gets its key, so the line keeps eight fields.
    const auto m = JOXMidiConfig::parameter(12, 3, 0, 0xB0, 7);
    EXPECT_EQ(Line::format(m), "CHANNEL=0|,|MSG_TYPE=11|,|DATA_TYPE=7|,|CONFIG_TYPE=1|,|ELEMENT_ID=12|,|GUI_INDEX=0|,|"
                               "PARAMETER_ID=3|,|WORKSPACE_PATH=");
    // 0xCF gives channel 15 and type 12. A workspace has no element or parameter, so their
    // reserved values 65530 and 255 are written out.
    const JOXMidiConfig w("/s/x=y.joxp", 0xCF, 119, 4);
    EXPECT_EQ(Line::format(w), "CHANNEL=15|,|MSG_TYPE=12|,|DATA_TYPE=119|,|CONFIG_TYPE=2|,|ELEMENT_ID=65530|,|"
                               "GUI_INDEX=4|,|PARAMETER_ID=255|,|WORKSPACE_PATH=/s/x=y.joxp");
}

TEST(MappingLineFormat, ReadsBackEveryValidMappingUnchanged)
{
    // The second row uses the values one below the upper limit of each field, where a narrower
    // type or a shifted limit would show. The paths cover a space, an "=" and a non-ASCII
    // character, but not the separator, which would not survive the trip.
    const JOXMidiConfig mappings[] = {
        JOXMidiConfig::parameter(12, 3, 0, 0xB0, 7),
        JOXMidiConfig::parameter(4294967294u, 254, 65534, 0xBF, 127),
        JOXMidiConfig("/a b/c=d/é.joxp", 0xC0, 0, 7),
        JOXMidiConfig("x", 0xCA, 119, 1),
    };
    for (const JOXMidiConfig& m : mappings) {
        const Line::Reading r = Line::read(Line::format(m));
        EXPECT_EQ(r.malformedPieces, 0u);
        // Compares whole mappings and prints the written line on failure, which shows whether
        // writing or reading went wrong.
        EXPECT_TRUE(r.mapping == m) << Line::format(m);
    }
}

struct ValidityCase {
    const char* name;
    JOXMidiConfig mapping;
    bool valid;
};

// The rows around status mark its limits: 0 and 255 are refused while 1 and 254 pass, so validity
// does not ask for a real MIDI status. Most other rows spoil one value of an otherwise good
// mapping. In the last one the config type is 0, and neither the element and parameter nor the
// path make up for it.
const ValidityCase validityCases[] = {
    {"DefaultIsNeverValid", JOXMidiConfig(), false},
    {"Status0", JOXMidiConfig::parameter(1, 1, 0, 0x00, 1), false},
    {"Status1", JOXMidiConfig::parameter(1, 1, 0, 0x01, 1), true},
    {"Status254", JOXMidiConfig::parameter(1, 1, 0, 0xFE, 1), true},
    {"Status255", JOXMidiConfig::parameter(1, 1, 0, 0xFF, 1), false},
    {"Data255", JOXMidiConfig::parameter(1, 1, 0, 0xB0, 255), false},
    {"NoRow", JOXMidiConfig::parameter(1, 1, 65535, 0xB0, 1), false},
    {"NoParameter", JOXMidiConfig::parameter(1, 255, 0, 0xB0, 1), false},
    {"NoElement", JOXMidiConfig::parameter(65530, 1, 0, 0xB0, 1), false},
    {"EmptyPath", JOXMidiConfig("", 0xC0, 1, 0), false},
    {"TypeNoneWithEverything", JOXMidiConfig(1, 1, "p", 0, 0, 0, 0xB0, 1), false},
};

class MappingValidity : public ::testing::TestWithParam<ValidityCase> {};

// Builds the mappings directly through their constructors, so the rule is tested apart from the
// line parser.
TEST_P(MappingValidity, FollowsTheRule)
{
    EXPECT_EQ(GetParam().mapping.isValid(), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Mappings, MappingValidity, ::testing::ValuesIn(validityCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MappingDescription, NamesEveryField)
{
    // Each value differs from the others, so two swapped fields would change the text.
    const JOXMidiConfig m(7, 3, "/p", 2, 1, 0, 0xB1, 9);
    // The status appears in decimal: 0xB1 is 177. The 2 after the path is printed as "mapping" and
    // the config type 1 as "eventType".
    EXPECT_EQ(m.describe(),
              "MIDI key: 177, dataType: 9eventType: 1, parameterId: 3, elementId: 7, presetPath: /p, mapping: 2");
}

} // namespace
