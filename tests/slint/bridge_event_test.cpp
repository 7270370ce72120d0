/*
 * Checks how one line of JSON from the interpreter becomes an event or an error, and how raw
 * output is cut into such lines. A table of lines goes through readBridgeLine with TestRoot's API
 * table, so member names and argument counts are checked as well as the JSON. Two more tests read
 * the contents of a ready event and show what passes without a table. The last test feeds
 * LineBuffer by itself.
 */
#include "test_root.h"

#include <slint/bridge_event.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using slint::BridgeEvent;
using slint::readBridgeLine;

struct LineCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores, or gtest rejects the suite.
    const char* name;
    std::string line;
    bool accepted;
    // Looked for as a substring, so the rest of the message may change without breaking the row.
    const char* errorPart; // when refused
};

class BridgeLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(BridgeLineCases, AreCheckedAgainstTheApiTable)
{
    const LineCase& c = GetParam();
    const auto read = readBridgeLine(c.line, vexo::test::TestRoot::apiTable());
    EXPECT_EQ(read.event.has_value(), c.accepted) << read.error;
    if (!c.accepted) {
        EXPECT_NE(read.error.find(c.errorPart), std::string::npos) << read.error;
    }
}

// The refusals depend on the table: row-clicked takes two arguments, so [3] gives "1 arguments, 2
// expected". The callback picked belongs to Palette, and without a "global" key it is looked for
// in the root and not found. An id must be a whole number that fits: 1.5 and 8e67 are both out of
// range. BadUtf8 is no raw literal, because \xff has to become the single byte, which no valid
// UTF-8 contains.
INSTANTIATE_TEST_SUITE_P(
    Lines, BridgeLineCases,
    testing::Values(
        LineCase{"Changed", R"({"ev":"changed","name":"show-panel","value":false})", true, ""},
        LineCase{"ChangedOfGlobal", R"({"ev":"changed","name":"accent","global":"Palette","value":"#ff0000ff"})",
                 true, ""},
        LineCase{"Callback", R"({"ev":"callback","name":"row-clicked","args":[3,"b"]})", true, ""},
        LineCase{"Synced", R"({"ev":"synced","id":4})", true, ""},
        LineCase{"Error", R"({"ev":"error","message":"unknown field","op":"set"})", true, ""},
        LineCase{"Garbage", "}{", false, "expected"},
        LineCase{"NotAnObject", "[1]", false, "not an object"},
        LineCase{"NoEv", R"({"name":"x"})", false, "no ev"},
        LineCase{"UnknownEvent", R"({"ev":"teleport"})", false, "unknown event"},
        LineCase{"ChangedOfUnknownProperty", R"({"ev":"changed","name":"nope","value":1})", false, "no property"},
        LineCase{"ChangedOfACallback", R"({"ev":"changed","name":"add-device","value":1})", false, "no property"},
        LineCase{"CallbackWithTooFewArguments", R"({"ev":"callback","name":"row-clicked","args":[3]})", false,
                 "1 arguments, 2 expected"},
        LineCase{"CallbackWithTooManyArguments", R"({"ev":"callback","name":"add-device","args":[1]})", false,
                 "1 arguments, 0 expected"},
        LineCase{"CallbackOfTheWrongGlobal", R"({"ev":"callback","name":"picked","args":[1]})", false,
                 "unknown callback"},
        LineCase{"CallbackWithoutArgs", R"({"ev":"callback","name":"add-device"})", false, "without args"},
        LineCase{"SyncedWithoutId", R"({"ev":"synced"})", false, "no id"},
        LineCase{"SyncedWithAHugeId", R"({"ev":"synced","id":8e67})", false, "out of range"},
        LineCase{"ValueWithAFractionalId", R"({"ev":"value","id":1.5,"value":1})", false, "out of range"},
        LineCase{"BadUtf8", "{\"ev\":\"error\",\"message\":\"\xff\"}", false, "UTF-8"},
        LineCase{"DeepNesting", R"({"ev":"changed","name":"caption","value":)" + std::string(100, '[') +
                                    std::string(100, ']') + "}",
                 false, "nested"},
        LineCase{"ReadyWithoutPid", R"({"ev":"ready","root":"R","properties":[],"callbacks":[]})", false,
                 "malformed ready"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(BridgeLine, ReadyCarriesTheReflectedApi)
{
    // The three raw literals join into one line without a break, as the bridge would send it.
    const auto read = readBridgeLine(
        R"({"ev":"ready","root":"TestRoot","pid":42,"properties":[{"name":"caption","type":"string"}],)"
        R"("callbacks":["add-device"],"globals":{"Palette":{"properties":[{"name":"accent","type":"brush"}],)"
        R"("callbacks":["picked"]}},"structs":{"DeviceRow":["device_id","name"]}})");
    ASSERT_TRUE(read.event) << read.error;
    const slint::ReflectedApi& api = read.event->api;
    EXPECT_EQ(api.root, "TestRoot");
    EXPECT_EQ(api.pid, 42);
    // Fatal on a wrong size, because the next check indexes the first element.
    ASSERT_EQ(api.members.properties.size(), 1u);
    EXPECT_EQ(api.members.properties[0].type, "string");
    EXPECT_EQ(api.members.callbacks, std::vector<std::string>{"add-device"});
    EXPECT_EQ(api.globals.at("Palette").callbacks, std::vector<std::string>{"picked"});
    // The outer parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(api.structs.at("DeviceRow"), (std::vector<std::string>{"device_id", "name"}));
}

// With no table, neither the name nor the number of arguments can be refused, and null counts as a
// value.
TEST(BridgeLine, WithoutATableAnyMemberPasses)
{
    EXPECT_TRUE(readBridgeLine(R"({"ev":"callback","name":"whatever","args":[1,2,3]})").event);
    EXPECT_TRUE(readBridgeLine(R"({"ev":"changed","name":"whatever","value":null})").event);
}

// The interpreter's output arrives in pieces of any size.
TEST(LineBuffer, JoinsPiecesDropsCarriageReturnsAndOverlongLines)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
        int overlong;
    };
    // One byte over the limit, the shortest line that has to be dropped.
    const std::string big(slint::LineBuffer::maxLineBytes + 1, 'x');
    // In "split anywhere", "c\nd" completes "abc" and leaves "d" waiting, the empty piece adds
    // nothing, and "e\n" completes "de". In the overlong case "tail" still belongs to the dropped
    // line, so "next" is the first to pass, and the drop is reported once.
    const Case cases[] = {
        {"whole lines", {"a\nb\n"}, {"a", "b"}, 0},
        {"split anywhere", {"ab", "c\nd", "", "e\n"}, {"abc", "de"}, 0},
        {"crlf", {"a\r\n", "b\r", "\n"}, {"a", "b"}, 0},
        {"unfinished line waits", {"a\nb"}, {"a"}, 0},
        {"overlong dropped to its end", {big.substr(0, 10), big.substr(10), "tail\nnext\n"}, {"next"}, 1},
        {"empty lines pass", {"\n\n"}, {"", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new buffer for each case, since an unfinished line stays in it between calls.
        slint::LineBuffer buffer;
        std::vector<std::string> lines;
        int overlong = 0;
        for (const std::string& piece : c.pieces)
            buffer.append(piece, [&](std::string_view line) { lines.emplace_back(line); }, [&] { ++overlong; });
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(overlong, c.overlong);
    }
}

} // namespace
