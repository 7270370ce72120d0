/*
 * Checks the conversion between field texts and unit parameters in both directions, with no unit
 * attached. On the way out, a FactoryShape and a list of FieldState go into buildChannelEntries,
 * which sorts the fields into narrow or wide entries to send and into refused, unreported,
 * unchanged and changed ones. On the way back, walkReply turns an HWConfigReply into values per
 * parameter, using the same shape for sign and byte pairs. The remaining tests cover number
 * parsing, the default settings' lists and switches, and values in bulk reports. Tests build their
 * own data and share no state, so their order does not matter.
 */
#include <unit_config/default_settings.h>
#include <unit_config/factory_fields.h>

#include <unit/hw_config_reply.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace JOX {
namespace {

// One text and its expected outcome. `value` is compared only when `error` is None, so the 0 in
// the failing rows says nothing about what parseDecimal leaves there.
struct ParseCase {
    const char* name;
    const char* text;
    DecimalError error;
    std::int32_t value;
    friend void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }
};

class DecimalParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(DecimalParsing, ReadsTheLeadingDecimalLikeTheStandardConversion)
{
    const ParseCase& c = GetParam();
    const DecimalValue parsed = parseDecimal(c.text);
    EXPECT_EQ(parsed.error, c.error);
    if (c.error == DecimalError::None) {
        EXPECT_EQ(parsed.value, c.value);
    }
}

// The rules are those of std::stoi: leading space is skipped, one sign may follow, and reading
// stops at the first character that is not a digit, so "12abc" gives 12. At least one digit must
// come directly after the sign, hence "- 3" is Invalid. The smallest int32 is written as
// -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
INSTANTIATE_TEST_SUITE_P(Texts, DecimalParsing,
                         testing::Values(ParseCase{"Plain", "300", DecimalError::None, 300},
                                         ParseCase{"TrailingLetters", "12abc", DecimalError::None, 12},
                                         ParseCase{"LeadingSpace", " 7", DecimalError::None, 7},
                                         ParseCase{"Negative", "-1", DecimalError::None, -1},
                                         ParseCase{"PlusSign", "+5", DecimalError::None, 5},
                                         ParseCase{"Empty", "", DecimalError::Invalid, 0},
                                         ParseCase{"Letters", "abc", DecimalError::Invalid, 0},
                                         ParseCase{"SignOnly", "-", DecimalError::Invalid, 0},
                                         ParseCase{"SpaceAfterSign", "- 3", DecimalError::Invalid, 0},
                                         ParseCase{"Int32Max", "2147483647", DecimalError::None, 2147483647},
                                         ParseCase{"Int32Min", "-2147483648", DecimalError::None, -2147483647 - 1},
                                         ParseCase{"JustAboveInt32", "2147483648", DecimalError::OutOfRange, 0},
                                         ParseCase{"Huge", "99999999999", DecimalError::OutOfRange, 0},
                                         ParseCase{"VeryLong", "123456789012345678901234567890",
                                                   DecimalError::OutOfRange, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The what() text of std::stoi differs between standard libraries, so the wording is fixed here as
// literals and must match character for character.
TEST(DecimalParsing, ErrorTextsAreTheConversionsOwn)
{
    EXPECT_STREQ(decimalErrorText(DecimalError::Invalid), "invalid stoi argument");
    EXPECT_STREQ(decimalErrorText(DecimalError::OutOfRange), "stoi argument out of range");
}

/// Fields of one channel; `texts` also stand as the remembered values unless
/// `edited` replaces some.
std::vector<FieldState> fields(std::size_t count, const std::vector<std::pair<std::size_t, std::string>>& edited,
                               const std::vector<std::size_t>& disabled = {})
{
    // `count` is also the bound for the indexes in `edited` and `disabled`, which are used
    // unchecked below.
    std::vector<FieldState> out(count);
    for (std::size_t p = 0; p < count; ++p) {
        out[p].enabled = true;
        // Field p starts with the text p + 1, so field 3 holds "4". An edit must use a different
        // text, or the field still counts as unedited.
        out[p].text = out[p].remembered = std::to_string(p + 1);
    }
    // Only `text` is replaced. The difference from `remembered` is what marks a field as edited.
    for (const auto& [p, text] : edited)
        out[p].text = text;
    for (std::size_t p : disabled)
        out[p].enabled = false;
    return out;
}

// A shape with 14 parameters in which 10 and 11 form one unsigned 16-bit value. Both carry the
// group number 10, the index of the low half; 11 is the high half.
FactoryShape tolviLike()
{
    FactoryShape shape = FactoryShape::make(1, 14, false, false);
    shape.unsignedParams[10] = shape.unsignedParams[11] = true;
    shape.pairGroups[10] = shape.pairGroups[11] = 10;
    return shape;
}

// One edit makes the whole channel go out: field 2 was edited, yet 0 and 3 are sent with it at
// their old values. Field 1 is disabled and leaves a gap in the ids, which is why the entries are
// checked by id and not by position alone.
TEST(ChannelEntries, ByteFieldsSendEveryEnabledFieldOfAModifiedChannel)
{
    const FactoryShape shape = FactoryShape::make(2, 4, false, false);
    const auto list = buildChannelEntries(shape, fields(4, {{2, "-1"}}, {1}));
    ASSERT_EQ(list.narrow.size(), 3u);
    EXPECT_EQ(list.narrow[0].id, 0);
    EXPECT_EQ(list.narrow[1].id, 2);
    EXPECT_EQ(list.narrow[1].value, 255); // two's complement of -1
    EXPECT_EQ(list.narrow[2].id, 3);
    EXPECT_TRUE(list.wide.empty());
    EXPECT_TRUE(list.refused.empty());
}

// The text of the low field holds the whole number and both bytes come from it: 300 = 1 * 256 +
// 44, so 10 gets 44 and 11 gets 1. The 77 typed into field 11 is dropped, although that field was
// edited too.
TEST(ChannelEntries, APairSendsLowAndHighByteAndNeverItsHighHalfAlone)
{
    const auto list = buildChannelEntries(tolviLike(), fields(14, {{10, "300"}, {11, "77"}}));
    std::vector<std::pair<int, int>> sent;
    // This shape sends the other twelve fields as well, so only the pair is picked out for the
    // comparison.
    for (const NarrowParam& e : list.narrow)
        if (e.id >= 10 && e.id <= 11)
            sent.emplace_back(e.id, e.value);
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{10, 44}, {11, 1}}));
}

// One edited field and what becomes of it. The rows fill the members by position, so a new member
// belongs at the end, with a default. `min` and `max` default to the full int64 range, which
// leaves the limit to the size and sign of the parameter.
struct RangeCase {
    const char* name;
    bool wide;
    std::size_t param; ///< 5: unsigned; 10: the low half of an unsigned pair; else signed
    const char* text;
    /// Empty: sent, the first entry carrying `sent`; else the reason given.
    std::string refusal;
    int sent = 0;
    std::int64_t min = INT64_MIN; ///< the field's own narrowed range
    std::int64_t max = INT64_MAX;
    friend void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }
};

class FieldRange : public testing::TestWithParam<RangeCase> {};

TEST_P(FieldRange, ANumberIsSentOnlyWithinWhatItsParameterHoldsBySizeAndSign)
{
    const RangeCase& c = GetParam();
    FactoryShape shape = c.wide ? FactoryShape::make(1, 14, true, true) : tolviLike();
    // With this set, unedited fields stay out of the list, so the first entry belongs to the field
    // under test and a refusal leaves no entries at all.
    shape.sendChangedOnly = true;
    shape.unsignedParams[5] = true;
    std::vector<FieldState> states = fields(14, {{c.param, c.text}});
    // Just the field under test is narrowed; the others keep the limits they were created with.
    states[c.param].min = c.min;
    states[c.param].max = c.max;
    const auto list = buildChannelEntries(shape, states);
    if (!c.refusal.empty()) {
        ASSERT_EQ(list.refused.size(), 1u);
        EXPECT_EQ(list.refused[0].param, c.param);
        EXPECT_EQ(list.refused[0].text, c.text);
        EXPECT_EQ(refusalReason(list.refused[0]), c.refusal);
        // empty() speaks of entries to send: it is true here although `refused` holds one item.
        EXPECT_TRUE(list.empty());
        return;
    }
    EXPECT_TRUE(list.refused.empty());
    if (c.wide) {
        ASSERT_EQ(list.wide.size(), 1u);
        // A wide entry carries a signed 16-bit value even for an unsigned parameter, so 65535
        // travels as -1.
        EXPECT_EQ(list.wide[0].value, static_cast<std::int16_t>(c.sent));
    } else {
        // The size is not fixed at one because a pair can add a second entry. The first is the low
        // byte: 65535 gives 255.
        ASSERT_FALSE(list.narrow.empty());
        EXPECT_EQ(list.narrow[0].value, c.sent);
    }
}

// Negative bytes are expected in two's complement: -128 is sent as 128 and -99 as 256 - 99 = 157,
// which is 0x9D. The effective range is the overlap of the field's own and the parameter's: 0 to
// 65535 on a signed byte leaves 0 to 127. A number beyond 32 bits is still reported as out of
// range, with its digits quoted, and not as "not a number". A new row needs a text other than the
// remembered one, which is "4" for parameter 3, "6" for 5 and "11" for 10.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldRange,
    testing::Values(RangeCase{"SignedByteHolds127", false, 3, "127", "", 127},
                    RangeCase{"SignedByteHoldsMinus128", false, 3, "-128", "", 128},
                    RangeCase{"SignedByteRefuses200", false, 3, "200", "200 is outside -128 to 127"},
                    RangeCase{"SignedByteRefuses300", false, 3, "300", "300 is outside -128 to 127"},
                    RangeCase{"SignedByteRefusesMinus129", false, 3, "-129", "-129 is outside -128 to 127"},
                    RangeCase{"UnsignedByteHolds255", false, 5, "255", "", 255},
                    RangeCase{"UnsignedByteRefusesMinus1", false, 5, "-1", "-1 is outside 0 to 255"},
                    RangeCase{"ByteRefusesASignAlone", false, 3, "-", "\"-\" is not a number"},
                    RangeCase{"ByteRefusesEmpty", false, 3, "", "no value"},
                    RangeCase{"ByteRefusesText", false, 3, "abc", "\"abc\" is not a number"},
                    RangeCase{"UnsignedPairHolds65535", false, 10, "65535", "", 255},
                    RangeCase{"UnsignedPairRefuses65536", false, 10, "65536", "65536 is outside 0 to 65535"},
                    RangeCase{"UnsignedPairRefusesMinus1", false, 10, "-1", "-1 is outside 0 to 65535"},
                    RangeCase{"WideHoldsMinus32768", true, 3, "-32768", "", -32768},
                    RangeCase{"WideRefuses40000", true, 3, "40000", "40000 is outside -32768 to 32767"},
                    RangeCase{"WideRefuses70000", true, 3, "70000", "70000 is outside -32768 to 32767"},
                    RangeCase{"WideRefusesPast32Bits", true, 3, "99999999999",
                              "99999999999 is outside -32768 to 32767"},
                    RangeCase{"UnsignedWideHolds65535", true, 5, "65535", "", -1},
                    RangeCase{"FieldRangeRefuses100", false, 3, "100", "100 is outside -99 to 99", 0, -99, 99},
                    RangeCase{"FieldRangeHoldsMinus99", false, 3, "-99", "", 0x9D, -99, 99},
                    RangeCase{"FieldRangeWithinTheParameters", false, 3, "200", "200 is outside 0 to 127", 0, 0,
                              65535}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelEntries, UneditedFieldsGoBackAsReadAndOnlyEditedOnesAreChecked)
{
    FactoryShape shape = FactoryShape::make(1, 4, false, false);
    // The edit of field 3 marks the channel as modified; without it the other fields would have no
    // reason to be sent.
    std::vector<FieldState> states = fields(4, {{3, "7"}});
    // A value the unit did not report, and one the unit holds beyond the
    // field's own range: neither was edited.
    states[0].text = states[0].remembered = "";
    states[1].text = states[1].remembered = "-117";
    states[1].min = -99;
    states[1].max = 99;
    const auto list = buildChannelEntries(shape, states);
    EXPECT_TRUE(list.refused.empty());
    // An empty unedited field cannot be sent as a number, so its parameter is listed here instead
    // of being refused.
    EXPECT_EQ(list.unreported, std::vector<std::uint8_t>{0});
    std::vector<std::pair<int, int>> sent;
    for (const NarrowParam& e : list.narrow)
        sent.emplace_back(e.id, e.value);
    // -117 goes back as 256 - 117 = 139 despite the field's limit of -99, and field 2 keeps its
    // initial "3".
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{1, 139}, {2, 3}, {3, 7}}));

    // Edited, the same texts are refused.
    states[0].remembered = "5";
    // Changing `remembered` instead of `text` turns the same texts into edits, so the range check
    // now applies to them. Field 3 is edited as well but valid, which leaves two refusals.
    states[1].remembered = "-9";
    const auto edited = buildChannelEntries(shape, states);
    ASSERT_EQ(edited.refused.size(), 2u);
    EXPECT_EQ(refusalReason(edited.refused[0]), "no value");
    EXPECT_EQ(refusalReason(edited.refused[1]), "-117 is outside -99 to 99");
}

// Of 33 fields two are edited, so two entries go out and 33 - 2 = 31 are listed as unchanged. The
// ids are the parameter numbers, not positions in the shortened list.
TEST(ChannelEntries, ChangedOnlyModelsSendOnlyEditedFields)
{
    FactoryShape shape = FactoryShape::make(16, 33, true, true);
    const auto list = buildChannelEntries(shape, fields(33, {{3, "-5"}, {7, "1000"}}));
    ASSERT_EQ(list.wide.size(), 2u);
    EXPECT_EQ(list.wide[0].id, 3);
    EXPECT_EQ(list.wide[0].value, -5);
    EXPECT_EQ(list.wide[1].id, 7);
    EXPECT_EQ(list.unchanged.size(), 31u);
    EXPECT_EQ(list.changed.size(), 2u);
}

// Field 1 differs from its remembered text but is disabled, so the search passes over it. The
// later edit of field 3, from "4" to "9", is then the first one found.
TEST(ChannelEntries, FirstModifiedFieldIgnoresDisabledFields)
{
    auto f = fields(5, {{1, "x"}}, {1});
    EXPECT_FALSE(firstModifiedField(f).has_value());
    f[3].text = "9";
    EXPECT_EQ(firstModifiedField(f), std::optional<std::uint8_t>(3));
}

std::vector<bool> allEnabled(std::size_t n)
{
    return std::vector<bool>(n, true);
}

// Flattens the result of walkReply into plain pairs that can be compared with ==. `enabled` is
// indexed without a bounds check, so it needs a flag for each parameter the shape has.
std::vector<std::pair<int, int>> walk(const HWConfigReply& reply, const FactoryShape& shape,
                                      std::vector<bool> enabled)
{
    std::vector<std::pair<int, int>> out;
    for (const FieldValue& v : walkReply(reply, shape, [&](std::uint8_t p) { return enabled[p]; }))
        out.emplace_back(v.param, v.value);
    return out;
}

struct WalkCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::uint16_t>> entries; ///< 8-bit reply
    std::vector<std::pair<int, int>> shown;                        ///< (param, value) in reply order
    friend void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }
};

class ReplyWalk : public testing::TestWithParam<WalkCase> {};

// The comparison includes the order: values come out in the order of the reply's entries, not
// sorted by parameter.
TEST_P(ReplyWalk, FillsFieldsByTheParameterEachEntryNames)
{
    const WalkCase& c = GetParam();
    EXPECT_EQ(walk(HWConfigReply(c.entries), tolviLike(), allEnabled(14)), c.shown);
}

// A byte is read as signed unless its parameter is flagged: 200 becomes 200 - 256 = -56 for 0 but
// stays 200 for 10. A pair is joined by parameter number wherever its halves stand, 44 + 1 * 256 =
// 300, while 11 still shows its own byte. A low half without its partner yields no value. With 14
// parameters the last valid number is 13, so entries for 14 and 200 are skipped.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyWalk,
    testing::Values(
        WalkCase{"SignedUnlessFlagged", {{0, 200}, {10, 200}, {11, 0}}, {{0, -56}, {10, 200}, {11, 0}}},
        WalkCase{"PairInOrder", {{10, 44}, {11, 1}}, {{10, 300}, {11, 1}}},
        WalkCase{"PairOutOfOrder", {{11, 1}, {3, 9}, {10, 44}}, {{11, 1}, {3, 9}, {10, 300}}},
        // Positional joining would have made 10 = 44 + 9 * 256.
        WalkCase{"PairPartnerMissing", {{10, 44}, {3, 9}}, {{3, 9}}},
        WalkCase{"PairAtTheEnd", {{3, 9}, {10, 44}}, {{3, 9}}},
        WalkCase{"ParametersAtOrAboveP", {{14, 1}, {200, 2}, {13, 3}}, {{13, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Disabling the low half hides the joined value only; the high half is a field of its own and
// still shows 1.
TEST(ReplyWalk, DisabledFieldsAreNotFilled)
{
    auto enabled = allEnabled(14);
    enabled[10] = false;
    enabled[2] = false;
    EXPECT_EQ(walk(HWConfigReply(std::vector<std::pair<std::uint8_t, std::uint16_t>>{{2, 5}, {10, 44}, {11, 1}}),
                   tolviLike(), enabled),
              (std::vector<std::pair<int, int>>{{11, 1}}));
}

TEST(ReplyWalk, SixteenBitRepliesAreSignedUnlessFlagged)
{
    FactoryShape shape = FactoryShape::make(16, 4, true, true);
    shape.unsignedParams[1] = true;
    // The element type picks the kind of reply: int16 values make a 16-bit one, uint16 values an
    // 8-bit one. The same bits, -2, read as 65536 - 2 = 65534 where the parameter is flagged
    // unsigned.
    const HWConfigReply reply(std::vector<std::pair<std::uint8_t, std::int16_t>>{{0, -2}, {1, -2}});
    EXPECT_EQ(walk(reply, shape, allEnabled(4)), (std::vector<std::pair<int, int>>{{0, -2}, {1, 65534}}));
}

// A value and the entry it selects in each list; nullopt means that no entry is selected.
struct ListCase {
    const char* name;
    std::int32_t value;
    std::optional<int> fanIndex; ///< a list of four
    std::optional<int> ledIndex;
    friend void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }
};

class DefaultLists : public testing::TestWithParam<ListCase> {};

// The LED list swaps its first two entries: value 0 is entry 1 and value 1 is entry 0. For the
// other list, value and index are equal below the given size of 4. Where an LED entry exists, the
// way back from index to value must return the value started from.
TEST_P(DefaultLists, OnlyValuesOfTheListSelectAnEntry)
{
    const ListCase& c = GetParam();
    EXPECT_EQ(DefaultSettings::listIndexForValue(c.value, 4), c.fanIndex);
    EXPECT_EQ(DefaultSettings::ledIndexForValue(c.value), c.ledIndex);
    if (c.ledIndex) {
        EXPECT_EQ(DefaultSettings::ledValueForIndex(*c.ledIndex), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, DefaultLists,
                         testing::Values(ListCase{"Zero", 0, 0, 1}, ListCase{"One", 1, 1, 0},
                                         ListCase{"Two", 2, 2, 2}, ListCase{"Three", 3, 3, 3},
                                         ListCase{"Four", 4, std::nullopt, std::nullopt},
                                         ListCase{"Seven", 7, std::nullopt, std::nullopt},
                                         ListCase{"MinusFive", -5, std::nullopt, std::nullopt},
                                         ListCase{"MinusOne", -1, std::nullopt, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// -1 counts as a valid "on", while 2 shows as on with `valid` false. The strict form returns an
// optional, so "off" and "no answer" stay distinct: 0 gives false, 2 gives nothing.
TEST(DefaultSwitches, ValuesAboveOneShowOnAndAreFlagged)
{
    EXPECT_FALSE(DefaultSettings::switchForValue(0).on);
    EXPECT_TRUE(DefaultSettings::switchForValue(1).on);
    EXPECT_TRUE(DefaultSettings::switchForValue(-1).on);
    EXPECT_TRUE(DefaultSettings::switchForValue(-1).valid);
    EXPECT_TRUE(DefaultSettings::switchForValue(2).on);
    EXPECT_FALSE(DefaultSettings::switchForValue(2).valid);
    EXPECT_EQ(DefaultSettings::strictSwitchForValue(2), std::nullopt);
    EXPECT_EQ(DefaultSettings::strictSwitchForValue(0), false);
    EXPECT_EQ(DefaultSettings::strictSwitchForValue(1), true);
}

// The first byte names the parameter and the third is the value, so in {0x34, 0, 17, 99} the
// result is 17, not the last byte. The second byte plays no part: rows with 9 and with 0 there
// both give a value.
TEST(BulkReportValue, OnlyAReportOfThreeBytesNamingTheParameterCarriesAValue)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::optional<std::uint8_t> value;
    };
    const Case cases[] = {
        {"third byte", {0x34, 9, 200}, 200},
        {"longer report", {0x34, 0, 17, 99}, 17},
        {"empty", {}, std::nullopt},
        {"one byte", {0x34}, std::nullopt},
        {"two bytes: the third would be read past the end", {0x34, 0}, std::nullopt},
        {"another parameter", {0x35, 0, 9}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bulkReportValue(c.data.data(), c.data.size(), 0x34), c.value);
    }
    // A null pointer gives no value even when the size claims three bytes.
    EXPECT_EQ(bulkReportValue(nullptr, 3, 0x34), std::nullopt);
}

} // namespace
} // namespace JOX
