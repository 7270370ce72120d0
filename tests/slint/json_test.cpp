/*
 * Holds the JSON parser and writer to their edge cases. A table of texts checks only whether
 * parseJson accepts or refuses each one, while the separate tests look at the values: writing and
 * reading back, equality of objects, and conversion of numbers to int.
 */
#include <slint/json.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using slint::Json;
using slint::parseJson;

struct ParseCase {
    const char* name;
    std::string text;
    bool accepted;
};

// Arrays inside each other, closed properly: nested(2) is "[[]]". The text is well formed at
// whatever depth, so a refusal can only be about the depth.
std::string nested(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

class JsonParseCases : public testing::TestWithParam<ParseCase> {};

TEST_P(JsonParseCases, AcceptsExactlyWellFormedText)
{
    const ParseCase& c = GetParam();
    const auto result = parseJson(c.text);
    // The message shows at most 80 characters of the text, because one case is over a megabyte
    // long.
    EXPECT_EQ(result.ok(), c.accepted) << c.text.substr(0, 80) << " -> " << result.error;
}

// The limits are tested from the outside: 64 nested arrays pass and 65 do not, and the last text
// has 1048576 letters plus two quotes. The surrogate escapes are accepted as a pair in "Escapes",
// and each half alone is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonParseCases,
    testing::Values(ParseCase{"Object", R"({"a":[1,2.5,-3e2,true,false,null],"b":{"c":"d"}})", true},
                    ParseCase{"SpaceAround", " \t\r\n{} \n", true},
                    ParseCase{"Escapes", R"("\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")", true},
                    ParseCase{"Utf8Text", "\"gr\xc3\xbc\xc3\x9f\"", true},
                    ParseCase{"DepthAtLimit", nested(64), true},
                    ParseCase{"DepthOverLimit", nested(65), false},
                    ParseCase{"OverlongUtf8", "\"\xc0\xaf\"", false},
                    ParseCase{"TruncatedUtf8", "\"\xe2\x82\"", false},
                    ParseCase{"EncodedSurrogate", "\"\xed\xa0\x80\"", false},
                    ParseCase{"LoneHighSurrogate", R"("\ud83d")", false},
                    ParseCase{"LoneLowSurrogate", R"("\ude00")", false},
                    ParseCase{"ControlInText", std::string("\"a\x01\""), false},
                    ParseCase{"LeadingZero", "012", false},
                    ParseCase{"BareMinus", "-", false},
                    ParseCase{"TextAfterValue", "{} x", false},
                    ParseCase{"TrailingComma", "[1,]", false},
                    ParseCase{"Unterminated", R"({"a":1)", false},
                    ParseCase{"UnknownLiteral", "nul", false},
                    ParseCase{"Empty", "", false},
                    ParseCase{"OverSizeLimit", "\"" + std::string(1 << 20, 'a') + "\"", false}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(Json, DumpReadsBackAndKeepsKeyOrder)
{
    const Json value = Json::object({{"name", "a\"b\n\x01"}, {"n", 2.5}, {"i", 7}, {"list", Json(Json::Array{true, nullptr})}});
    const std::string text = value.dump();
    EXPECT_EQ(text, R"({"name":"a\"b\n\u0001","n":2.5,"i":7,"list":[true,null]})");
    const auto back = parseJson(text);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.value, value);
}

TEST(Json, ObjectsCompareRegardlessOfKeyOrderAndRepeatedKeysKeepTheLast)
{
    EXPECT_EQ(parseJson(R"({"a":1,"b":2})").value, parseJson(R"({"b":2,"a":1})").value);
    EXPECT_NE(parseJson(R"({"a":1,"b":2})").value, parseJson(R"({"a":1})").value);
    // The number 1 and the text "1" are different values.
    EXPECT_NE(parseJson(R"({"a":1})").value, parseJson(R"({"a":"1"})").value);
    const auto repeated = parseJson(R"({"a":1,"a":3})");
    ASSERT_TRUE(repeated.ok());
    // The second "a" replaces the first and adds no second member.
    ASSERT_EQ(repeated.value.asObject().size(), 1u);
    EXPECT_EQ(repeated.value.find("a")->asInt(), 3);
}

TEST(Json, NumbersConvertToIntRoundedAndClamped)
{
    // A half rounds away from zero here (2.5 gives 3), a value beyond int stops at its largest,
    // and a text yields the caller's fallback of -1.
    EXPECT_EQ(Json(2.5).asInt(), 3);
    EXPECT_EQ(Json(-2.4).asInt(), -2);
    EXPECT_EQ(Json(1e300).asInt(), 2147483647);
    EXPECT_EQ(Json("7").asInt(-1), -1);
    EXPECT_EQ(parseJson("1e999").value.asNumber() > 1e308, true) << "out of range reads as infinity";
    // JSON has no way to write infinity, so dump puts null in its place.
    EXPECT_EQ(Json(1.0 / 0.0).dump(), "null");
}

} // namespace
