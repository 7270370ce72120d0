// The messages between the processor and the edit controller: identifiers,
// the parameter decoder and the spectrum frames.
#include "message_fixtures.h"

#include <plugin_vst3/param_message.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using namespace JOX::Vst;
using vexo::test::LogCapture;
using vexo::test::TableAttributes;

// One identifier with the expected outcome. The tag is compared for refused messages too: 255
// where no usable number was read, and the parsed number where just the value is missing.
struct DecodeCase {
    const char* name;
    const char* identifier;
    bool hasValue;
    bool decodes;
    std::uint32_t tag;
    bool linked;
    int logLevel; // 0: no line expected
    const char* logText;
};

// Has to stay in the namespace of DecodeCase for GoogleTest to find it and print the name.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeParamMessage : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeParamMessage, ReadsTheIdentifierAndValue)
{
    const auto& c = GetParam();
    LogCapture log;
    // Counts the lines of both kinds of complaint, the exception and the warning. Rows that expect
    // no line compare this count before and after decoding, so lines already in the log do no
    // harm.
    const auto complaints = [&] {
        return LogCapture::count(log.defaultLines(), "Exception") + LogCapture::count(log.defaultLines(), "went wrong");
    };
    const auto before = complaints();
    TableAttributes attributes;
    // 0.25 is exact in single precision, which allows the plain equality check on the decoded
    // value.
    if (c.hasValue)
        attributes.floats[MessageAttr::Value] = 0.25;
    ParamMessage message;
    // Starts with the opposite of the expected flag, so a decoder that forgets to set it fails the
    // check.
    message.linked = !c.linked;
    EXPECT_EQ(decodeParamMessage(c.identifier, &attributes, message), c.decodes);
    EXPECT_EQ(message.tag, c.tag);
    // The flag and the value are compared for decoded messages alone; for a refused one the table
    // makes no claim about them.
    if (c.decodes) {
        EXPECT_EQ(message.linked, c.linked);
        EXPECT_EQ(message.value, 0.25f);
    }
    if (c.logLevel != 0)
        EXPECT_TRUE(log.has(c.logLevel, c.logText)) << c.logText;
    else
        EXPECT_EQ(complaints(), before);
}

// The tag follows this text in decimal, which is why the tests append the number themselves.
constexpr const char* Warning = "Something went wrong during message decoding of VST3 of param: ";

// The number is read by the rules of std::stoi: a leading blank and a plus sign are accepted,
// reading stops at the first other character so 12abc gives 12, and 2147483648 is out of range for
// a 32-bit int. The prefix may stand anywhere in the identifier but its case matters. An
// unreadable number logs at level 1 and a missing value at level 2. The number 255 and an
// identifier without the prefix are refused without a log line.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeParamMessage,
    ::testing::Values(
        DecodeCase{"Linked", "JOX_PARAM_LINKED_7", true, true, 7, true, 0, ""},
        DecodeCase{"Plain", "JOX_PARAM_7", true, true, 7, false, 0, ""},
        DecodeCase{"ConnectionId", "JOX_PARAM_101", true, true, 101, false, 0, ""},
        DecodeCase{"LaterChannel", "JOX_PARAM_2101", true, true, 2101, false, 0, ""},
        DecodeCase{"PrefixInsideIdentifier", "xJOX_PARAM_5", true, true, 5, false, 0, ""},
        DecodeCase{"LeadingBlankAndSign", "JOX_PARAM_ +12", true, true, 12, false, 0, ""},
        DecodeCase{"StopsAtFirstNonDigit", "JOX_PARAM_12abc", true, true, 12, false, 0, ""},
        DecodeCase{"Letters", "JOX_PARAM_abc", true, false, 255, false, 1, "Exception: invalid stoi argument"},
        DecodeCase{"NothingBehindPrefix", "JOX_PARAM_", true, false, 255, false, 1,
                   "Exception: invalid stoi argument"},
        DecodeCase{"LinkedLetters", "JOX_PARAM_LINKED_x", true, false, 255, true, 1,
                   "Exception: invalid stoi argument"},
        DecodeCase{"BeyondInt32", "JOX_PARAM_2147483648", true, false, 255, false, 1,
                   "Exception: stoi argument out of range"},
        DecodeCase{"FarBeyondInt32", "JOX_PARAM_-99999999999999999999999", true, false, 255, false, 1,
                   "Exception: stoi argument out of range"},
        DecodeCase{"Int32Max", "JOX_PARAM_2147483647", true, true, 2147483647u, false, 0, ""},
        DecodeCase{"NoParameter", "JOX_PARAM_255", true, false, 255, false, 0, ""},
        DecodeCase{"LinkedNoParameter", "JOX_PARAM_LINKED_255", true, false, 255, true, 0, ""},
        DecodeCase{"MissingValue", "JOX_PARAM_42", false, false, 42, false, 2, "of param: 42"},
        DecodeCase{"NoPrefix", "PluginId", true, false, 255, false, 0, ""},
        DecodeCase{"WrongCase", "jox_param_7", true, false, 255, false, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeParamMessage, MissingValueLogsTheWarningText)
{
    LogCapture log;
    TableAttributes none;
    ParamMessage message;
    EXPECT_FALSE(decodeParamMessage("JOX_PARAM_LINKED_9", &none, message));
    // A null attribute list has to be handled like a list without the value: refused with the same
    // warning and not dereferenced.
    EXPECT_FALSE(decodeParamMessage("JOX_PARAM_10", nullptr, message));
    EXPECT_TRUE(log.has(2, std::string(Warning) + "9"));
    EXPECT_TRUE(log.has(2, std::string(Warning) + "10"));
}

TEST(DecodeParamMessage, NarrowsTheValueToSinglePrecision)
{
    TableAttributes attributes;
    // 0.1 has no exact binary form, so its float and double differ. The check holds only if the
    // value was rounded to float; comparing with the double would fail.
    attributes.floats[MessageAttr::Value] = 0.1;
    ParamMessage message;
    ASSERT_TRUE(decodeParamMessage("JOX_PARAM_3", &attributes, message));
    EXPECT_EQ(message.value, static_cast<float>(0.1));
}

TEST(ParamMessageId, FormatsBothPrefixesAndRoundTrips)
{
    const struct {
        std::uint32_t tag;
        bool linked;
        const char* expected;
    } cases[] = {{0, false, "JOX_PARAM_0"},
                 {7, true, "JOX_PARAM_LINKED_7"},
                 {139, false, "JOX_PARAM_139"},
                 {2101, true, "JOX_PARAM_LINKED_2101"},
                 {4294967295u, false, "JOX_PARAM_4294967295"}};
    for (const auto& c : cases) {
        ParamMessageIdBuffer buffer;
        // Checks the returned text, while the decoding below reads the buffer itself, so both must
        // hold the identifier.
        EXPECT_STREQ(formatParamMessageId(c.tag, c.linked, buffer), c.expected);
        // Formatting covers the full unsigned range but decoding stops at the largest 32-bit int,
        // so 4294967295 cannot make the round trip.
        if (c.tag > 2147483647u)
            continue;
        TableAttributes attributes;
        // Decoding refuses a message without a value, so the round trip needs one even though it
        // is not compared.
        attributes.floats[MessageAttr::Value] = 1.0;
        ParamMessage message;
        ASSERT_TRUE(decodeParamMessage(buffer, &attributes, message)) << c.expected;
        EXPECT_EQ(message.tag, c.tag);
        EXPECT_EQ(message.linked, c.linked);
    }
}

// Each identifier goes through both classifiers, since a message meant for one side must be Other
// on the opposite side. The match covers the whole text: JOX_PARAM_1390 and PluginIdX are Other
// although they begin with a known identifier, and so is the linked form of 139.
TEST(MessageKinds, ProcessorAndControllerIdentifiers)
{
    const struct {
        const char* identifier;
        ProcessorMessage processor;
        ControllerMessage controller;
    } cases[] = {
        {"PluginId", ProcessorMessage::PluginId, ControllerMessage::Other},
        {"PluginIdStereo", ProcessorMessage::PluginIdStereo, ControllerMessage::Other},
        {"JOX_PARAM_121", ProcessorMessage::UnitMode, ControllerMessage::Other},
        {"JOX_PARAM_139", ProcessorMessage::DrawEqPlot, ControllerMessage::Other},
        {"JOX_PARAM_1390", ProcessorMessage::Other, ControllerMessage::Other},
        {"JOX_PARAM_LINKED_139", ProcessorMessage::Other, ControllerMessage::Other},
        {"JOX_PARAM_101", ProcessorMessage::Other, ControllerMessage::Other},
        {"EQData", ProcessorMessage::Other, ControllerMessage::EqData},
        {"ConnectionId", ProcessorMessage::Other, ControllerMessage::ConnectionId},
        {"PluginIdX", ProcessorMessage::Other, ControllerMessage::Other},
        {"", ProcessorMessage::Other, ControllerMessage::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyProcessorMessage(c.identifier), c.processor) << c.identifier;
        EXPECT_EQ(classifyControllerMessage(c.identifier), c.controller) << c.identifier;
    }
}

TEST(MessageKinds, ProcessorParamTagsAreTheForwardedOnes)
{
    // The sweep goes past the first channel's ids, so it also shows that a later-channel id such
    // as 2101 is not taken for 101.
    for (std::uint32_t tag = 0; tag < 5000; ++tag) {
        const bool expected = tag == 101 || tag == 102 || tag == 103 || tag == 108 || tag == 109 || tag == 110 ||
                              tag == 121 || tag == 139;
        EXPECT_EQ(isProcessorParamTag(tag), expected) << tag;
    }
}

// Copies the floats in the machine's own byte order, with no header or conversion.
std::vector<std::uint8_t> floatBytes(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

TEST(SpectrumFrame, WholeFloatsOfTheBinaryAndTheChannel)
{
    const struct {
        const char* name;
        // The frame length is the byte count divided by 4 with the rest dropped: 10 bytes give 2
        // floats. The largest case has 3 bytes too many and still passes, because they do not make
        // up another float.
        std::vector<std::uint8_t> binary;
        std::optional<std::int64_t> channel;
        std::size_t floats;
        std::int64_t expectedChannel;
    } cases[] = {
        {"TenBytesAreTwoFloats", std::vector<std::uint8_t>(10, 0), 1, 2, 1},
        {"MissingChannelIsZero", floatBytes({1.0f, 2.0f, 3.0f}), std::nullopt, 3, 0},
        {"Empty", {}, 0, 0, 0},
        {"LargestFrame", std::vector<std::uint8_t>(MaxSpectrumFloats * 4 + 3, 0), 1, MaxSpectrumFloats, 1},
    };
    for (const auto& c : cases) {
        TableAttributes attributes;
        attributes.binaries[MessageAttr::EqData] = c.binary;
        if (c.channel)
            attributes.ints[MessageAttr::Channel] = *c.channel;
        SpectrumFrame frame;
        // A value no row expects, so a missing channel passes only if the decoder itself writes 0.
        frame.channel = 99;
        ASSERT_TRUE(decodeSpectrumFrame(attributes, frame)) << c.name;
        EXPECT_EQ(frame.bins.size(), c.floats) << c.name;
        EXPECT_EQ(frame.channel, c.expectedChannel) << c.name;
    }
    // The rows above compare sizes; this part checks that the numbers arrive unchanged and in
    // order.
    TableAttributes values;
    values.binaries[MessageAttr::EqData] = floatBytes({0.5f, -1.0f});
    SpectrumFrame frame;
    ASSERT_TRUE(decodeSpectrumFrame(values, frame));
    EXPECT_EQ(frame.bins, (std::vector<float>{0.5f, -1.0f}));
}

TEST(SpectrumFrame, RefusesAMissingOrOversizedBinary)
{
    TableAttributes missing;
    // A channel alone does not make a frame; the binary is required.
    missing.ints[MessageAttr::Channel] = 0;
    SpectrumFrame frame;
    EXPECT_FALSE(decodeSpectrumFrame(missing, frame));
    TableAttributes huge;
    // One whole float above the limit, the smallest size that must be refused.
    huge.binaries[MessageAttr::EqData] = std::vector<std::uint8_t>((MaxSpectrumFloats + 1) * 4, 0);
    EXPECT_FALSE(decodeSpectrumFrame(huge, frame));
    // The same frame went through both refusals, so neither may leave bins behind.
    EXPECT_TRUE(frame.bins.empty());
}

} // namespace
