// Reply records built from unit frames, and the decoding of reply frames.
#include <unit/config_ext_texts.h>
#include <unit/default_reply_message.h>
#include <unit/hw_config_reply.h>
#include <unit/message_header.h>
#include <unit/minor_upgrade_read_reply.h>
#include <unit/reply_decoder.h>
#include <unit/reply_messages.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using namespace JOX;
using Bytes = std::vector<std::uint8_t>;

// Checks reply objects in two ways: built directly from value lists or a header, and decoded from
// raw frames. The decoding half is one parameterised test whose rows pair a frame with a check; a
// row without a check expects decodeReply to return null. Frames with a check come from
// replyFrame, directly or through minorReadAnswer, because the shared test body compares the
// sequence and both addresses with that helper's fixed header. A check first narrows the reply
// with as<>, which throws on a wrong class, and then looks at the fields of that class. The last
// test covers two text helpers that take no frame.
TEST(HWConfigReplyTest, EightBitRecordsGiveUnsignedAndSignedViews)
{
    const HWConfigReply reply(std::vector<std::pair<std::uint8_t, std::uint16_t>>{{10, 200}, {11, 5}});
    EXPECT_EQ(reply.getCount(), 2);
    EXPECT_EQ(reply.isSigned(), 0);
    std::uint8_t n = 0;
    // getParams returns the array and writes its length through n, so n is asserted before any
    // element is read.
    const HWConfigParam* first = reply.getParams(n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(first[0].value, 200);
    EXPECT_EQ(first[1].value, 5);
    // The constructor was given no channel, so 250 is what a directly built reply reports for it.
    EXPECT_EQ(first[0].channel, 250);
    const HWConfigParam* second = reply.getSignedParams(n);
    // The second array reads the same byte as signed: 200 is above 127 and becomes 200 - 256 =
    // -56, while 5 is the same in both views.
    EXPECT_EQ(second[0].value, -56);
    EXPECT_EQ(second[1].value, 5);
    EXPECT_EQ(second[0].id, 10);
    EXPECT_EQ(first[0].wide, 0);
}

// The int16_t in the pair type, where the test above has uint16_t, selects the sixteen-bit form.
// The value -2 needs no second interpretation, so both arrays hold it and the wide flag tells them
// apart.
TEST(HWConfigReplyTest, SixteenBitRecordMarksTheFirstArrayWide)
{
    const HWConfigReply reply(std::vector<std::pair<std::uint8_t, std::int16_t>>{{20, -2}});
    EXPECT_EQ(reply.isSigned(), 1);
    std::uint8_t n = 0;
    const HWConfigParam* first = reply.getParams(n);
    const HWConfigParam* second = reply.getSignedParams(n);
    EXPECT_EQ(first[0].value, -2);
    EXPECT_EQ(second[0].value, -2);
    EXPECT_EQ(first[0].wide, 1);
    EXPECT_EQ(second[0].wide, 0);
}

TEST(HWConfigReplyTest, EmptyListHasNoArrays)
{
    const HWConfigReply reply(std::vector<std::pair<std::uint8_t, std::uint16_t>>{});
    // Starts at a value other than 0, so the check below proves that getParams writes the count
    // even when it returns null.
    std::uint8_t n = 7;
    EXPECT_EQ(reply.getCount(), 0);
    EXPECT_EQ(reply.getParams(n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST(HWConfigReplyTest, MoreThan255RecordsAreCutToTheCountField)
{
    // 300 does not fit the 8-bit count. Plain narrowing would give 300 - 256 = 44; the expected
    // 255 means the list is cut at the largest count instead.
    std::vector<std::pair<std::uint8_t, std::uint16_t>> records(300, {1, 1});
    const HWConfigReply reply(records);
    std::uint8_t n = 0;
    reply.getParams(n);
    EXPECT_EQ(reply.getCount(), 255);
    EXPECT_EQ(n, 255);
}

TEST(DefaultReplyMessageTest, HeaderFieldsAreTakenOver)
{
    DefaultReplyMessage reply;
    // These are the values before a header has been applied. The header below uses a different
    // address A, so a setter that did nothing would be noticed.
    EXPECT_EQ(reply.getAddressA(), 0xFFFAu);
    EXPECT_EQ(reply.getResult(), 1);
    MessageHeader header;
    header.addressA = 1234;
    header.addressB = 0xFFFC;
    header.sequence = 7;
    header.type = 49;
    reply.setFromHeader(header);
    EXPECT_EQ(reply.getAddressA(), 1234u);
    EXPECT_EQ(reply.getAddressB(), 0xFFFCu);
    EXPECT_EQ(reply.getSequence(), 7);
    EXPECT_EQ(reply.getType(), 49);
}

/// A unit frame as a unit sends it: version 1, address A 0x2A, address B
/// 0xFFFC, sequence 9.
Bytes replyFrame(std::uint8_t type, const Bytes& payload)
{
    // The header takes 13 bytes. The payload length sits at offsets 2 and 3, low byte first, so a
    // payload of 256 bytes gives 0, 1. The two addresses follow with four bytes each in the same
    // order, and the sequence comes last.
    Bytes frame{1, type, static_cast<std::uint8_t>(payload.size()), static_cast<std::uint8_t>(payload.size() >> 8),
                0x2A, 0, 0, 0, 0xFC, 0xFF, 0, 0, 9};
    for (const std::uint8_t byte : payload)
        frame.push_back(byte);
    return frame;
}

/// A read answer of the network minor upgrade (type 52): the markers 53, 54,
/// valid 1, chunk 2 and `data`; its length field leaves the markers out.
Bytes minorReadAnswer(const Bytes& data)
{
    // The data size is written as one byte followed by 0, so data has to stay shorter than 256
    // bytes for the frame to be consistent.
    Bytes payload{53, 54, 1, 2, 0, static_cast<std::uint8_t>(data.size()), 0};
    payload.insert(payload.end(), data.begin(), data.end());
    Bytes frame = replyFrame(52, payload);
    // replyFrame counted the markers too, so its length is replaced. Three data bytes give a
    // payload of 10, a length field of 8 and a frame of 13 + 10 = 23 bytes. Just the low byte is
    // patched, which holds as long as the payload is shorter than 256 bytes.
    frame[2] = static_cast<std::uint8_t>(payload.size() - 2);
    return frame;
}

/// `frame` cut to `size` bytes, or filled up to them with 0x36.
Bytes resized(Bytes frame, std::size_t size)
{
    // Works on its own copy of the frame and leaves the length field alone, so the result
    // disagrees with the length it announces.
    frame.resize(size, 0x36);
    return frame;
}

// One row of the decoding table. The name also becomes the last part of the test's name, so it
// must be unique and consist of letters, digits or underscores.
struct DecodeCase {
    const char* name;
    Bytes frame;
    /// Checks the decoded reply; null when the frame must be dropped.
    std::function<void(const IReplyMessage&)> check;
    // GoogleTest finds this by argument lookup and prints the name in its messages instead of
    // dumping the bytes of the row.
    friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }
};

// Narrows a decoded reply to the class a row expects. It throws on a mismatch because a function
// that returns a reference cannot use the ASSERT macros; the test body turns the exception into a
// failure. The reference is valid as long as the reply it was given.
template <typename Reply>
const Reply& as(const IReplyMessage& reply)
{
    const auto* typed = dynamic_cast<const Reply*>(&reply);
    if (typed == nullptr)
        throw std::runtime_error("the reply has another class");
    return *typed;
}

class ReplyDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(ReplyDecoding, BuildsTheReplyOfItsTypeOrDropsTheFrame)
{
    const DecodeCase& c = GetParam();
    const std::shared_ptr<IReplyMessage> reply = decodeReply(c.frame);
    // A row built with nullptr holds an empty std::function, which tests false and stands for a
    // frame that must be dropped.
    if (!c.check) {
        EXPECT_EQ(reply, nullptr);
        return;
    }
    // Has to stop the test on null, because the lines below dereference the reply.
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->getSequence(), 9);
    EXPECT_EQ(reply->getAddressA(), 0x2Au);
    EXPECT_EQ(reply->getAddressB(), 0xFFFCu);
    // Catches the exception of as<> and reports it as a failure of this row. An ASSERT inside a
    // check leaves just the lambda, not this body.
    EXPECT_NO_THROW(c.check(*reply));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ReplyDecoding,
    testing::Values(
        DecodeCase{"Generic", replyFrame(67, {1, 0x0A, 0x00, 17}),
                   [](const IReplyMessage& r) {
                       const auto& g = as<GenericReply>(r);
                       EXPECT_EQ(g.getType(), 67);
                       EXPECT_EQ(g.getValue(), 1);
                       EXPECT_EQ(g.getResult(), 1);
                       // The detail is two bytes, low byte first: 0x0A, 0x00 gives 10. The next
                       // row leaves out the final byte and must be dropped.
                       EXPECT_EQ(g.getResultDetail(), 10);
                       EXPECT_EQ(g.getAnsweredType(), 17);
                   }},
        DecodeCase{"GenericTooShort", replyFrame(67, {1, 0x0A, 0x00}), nullptr},
        DecodeCase{"ConfigExtSetResult", replyFrame(24, {2, 5, 1, 7, 0}),
                   [](const IReplyMessage& r) {
                       // The payload is a count of 2 followed by pairs of id and result: 5 with 1,
                       // then 7 with 0. The row after this one announces two pairs but carries
                       // one.
                       const auto& set = as<ConfigExtSetReply>(r);
                       ASSERT_EQ(set.items().size(), 2u);
                       // The explicit std::size_t asks by position in the list, whereas
                       // isParameterSet below asks by parameter id.
                       EXPECT_TRUE(set.getResult(std::size_t{0}));
                       EXPECT_FALSE(set.getResult(std::size_t{1}));
                       EXPECT_TRUE(set.isParameterSet(5));
                       EXPECT_FALSE(set.isParameterSet(7));
                   }},
        DecodeCase{"ConfigExtSetResultShortOfItsCount", replyFrame(24, {2, 5, 1}), nullptr},
        DecodeCase{"ConfigExtValue", replyFrame(27, {3, 2, 0, 0xAA, 0xBB}),
                   [](const IReplyMessage& r) {
                       // Index 3 is followed by the length 2, low byte first, and that many bytes.
                       // The length must match exactly: the next row announces 1 but carries 2 and
                       // is dropped.
                       const auto& value = as<ConfigExtValueReply>(r);
                       EXPECT_EQ(value.getIndex(), 3);
                       EXPECT_EQ(value.getData(), (Bytes{0xAA, 0xBB}));
                   }},
        DecodeCase{"ConfigExtValueLongerThanItsLength", replyFrame(27, {3, 1, 0, 0xAA, 0xBB}), nullptr},
        DecodeCase{"TunnelPart", replyFrame(21, {1, 1, 2, 2, 0, 0x10, 0x20}),
                   [](const IReplyMessage& r) {
                       const auto& part = as<TunnelReply>(r);
                       EXPECT_EQ(part.getTunnelStatus(), 1);
                       EXPECT_EQ(part.getResult(), 1);
                       EXPECT_EQ(part.getPartIndex(), 1);
                       EXPECT_EQ(part.getPartCount(), 2);
                       // The length 2, 0 matches the two bytes behind it. The following row
                       // announces 3 with a single byte present, so it yields no reply.
                       ASSERT_EQ(part.getDataLength(), 2);
                       EXPECT_EQ(part.getData()[1], 0x20);
                   }},
        DecodeCase{"TunnelPartShortOfItsLength", replyFrame(21, {1, 0, 1, 3, 0, 0x10}), nullptr},
        DecodeCase{"HwConfigWrappedPerChannel", replyFrame(41, {3, 49, 2, 0, 10, 200, 11, 5}),
                   [](const IReplyMessage& r) {
                       // Type 41 wraps another reply: the payload starts with channel 3 and the
                       // inner type 49. The decoded object therefore reports 49, and the entries
                       // are the pairs 10, 200 and 11, 5.
                       const auto& config = as<HWConfigReply>(r);
                       EXPECT_EQ(config.getType(), 49);
                       EXPECT_EQ(config.isSigned(), 0);
                       std::uint8_t count = 0;
                       const HWConfigParam* params = config.getParams(count);
                       ASSERT_EQ(count, 2);
                       EXPECT_EQ(params[0].id, 10);
                       EXPECT_EQ(params[0].value, 200);
                       EXPECT_EQ(params[1].id, 11);
                   }},
        DecodeCase{"HwConfigSixteenBit", replyFrame(60, {1, 0, 20, 0xFE, 0xFF}),
                   [](const IReplyMessage& r) {
                       const auto& config = as<HWConfigReply>(r);
                       EXPECT_EQ(config.isSigned(), 1);
                       std::uint8_t count = 0;
                       const HWConfigParam* params = config.getParams(count);
                       ASSERT_EQ(count, 1);
                       // The entry is id 20 and a two-byte value, low byte first: 0xFE, 0xFF is
                       // 0xFFFE, which is -2 as a signed 16-bit number.
                       EXPECT_EQ(params[0].value, -2);
                   }},
        DecodeCase{"HwConfigCountBeyondTheEntries", replyFrame(49, {3, 0, 10, 200}), nullptr},
        DecodeCase{"OtherTypeKeepsItsChannelAndPayload", replyFrame(41, {4, 99, 0x01, 0x02}),
                   [](const IReplyMessage& r) {
                       // The inner type 99 has no class of its own here, so the reply stays raw.
                       // The two wrapper bytes become channel and type and are not part of the
                       // payload.
                       const auto& raw = as<RawReply>(r);
                       EXPECT_EQ(raw.getType(), 99);
                       EXPECT_EQ(raw.getChannel(), 4);
                       EXPECT_EQ(raw.getPayload(), (Bytes{0x01, 0x02}));
                   }},
        DecodeCase{"ParameterBulk", replyFrame(59, {0x34, 0, 0x7B}),
                   [](const IReplyMessage& r) {
                       const auto& bulk = as<ParameterBulkRecv>(r);
                       EXPECT_EQ(bulk.getType(), 59);
                       std::uint8_t count = 0;
                       const std::uint8_t* data = bulk.getData(count);
                       // This payload has no count byte in front: its three bytes are the data,
                       // and the count comes from the frame's length. Hence 255 bytes is the most
                       // getData can report, and the row with 256 is dropped.
                       ASSERT_EQ(count, 3);
                       EXPECT_EQ(data[0], 0x34);
                       EXPECT_EQ(data[2], 0x7B);
                   }},
        DecodeCase{"ParameterBulkEmpty", replyFrame(59, {}),
                   [](const IReplyMessage& r) {
                       // Preset to 7 so that the 0 below shows the count being written for an
                       // empty payload.
                       std::uint8_t count = 7;
                       EXPECT_EQ(as<ParameterBulkRecv>(r).getData(count), nullptr);
                       EXPECT_EQ(count, 0);
                   }},
        DecodeCase{"ParameterBulkWrappedPerChannel", replyFrame(41, {0, 59, 53, 0, 120}),
                   [](const IReplyMessage& r) {
                       std::uint8_t count = 0;
                       const std::uint8_t* data = as<ParameterBulkRecv>(r).getData(count);
                       // Of the five payload bytes the first two are the channel and the inner
                       // type 59, which leaves 53, 0, 120.
                       ASSERT_EQ(count, 3);
                       EXPECT_EQ(data[2], 120);
                   }},
        DecodeCase{"ParameterBulkLongerThanItsCountByte", replyFrame(59, Bytes(256, 0x34)), nullptr},
        DecodeCase{"MinorUpgradeReadAnswer", minorReadAnswer({0xA0, 0xA1, 0xA2}),
                   [](const IReplyMessage& r) {
                       const auto& answer = as<JOXMinorUpgradeReadReply>(r);
                       EXPECT_EQ(answer.getType(), 52);
                       ASSERT_NE(answer.getBlock(), nullptr);
                       EXPECT_EQ(answer.getBlock()->chunkIndex, 2);
                       // The block holds just the data, without the markers and the fields in
                       // front of it. The whole frame is 23 bytes long, so the two rows below, cut
                       // to 22 and filled to 24, miss it by one on either side.
                       EXPECT_EQ(answer.getBlock()->bytes, (Bytes{0xA0, 0xA1, 0xA2}));
                   }},
        DecodeCase{"MinorUpgradeAnswerOneByteShort", resized(minorReadAnswer({0xA0, 0xA1, 0xA2}), 22), nullptr},
        DecodeCase{"MinorUpgradeAnswerWithBytesAfter", resized(minorReadAnswer({0xA0, 0xA1, 0xA2}), 24), nullptr},
        // A length field far beyond the bytes, as a fuzzer found it: 308
        // announced, 109 after the markers.
        DecodeCase{"MinorUpgradeAnswerFarShortOfItsLength",
                   [] {
                       // The length bytes 0x34, 0x01 read low byte first as 0x0134 = 308. The last
                       // byte of this list is the first marker, 53.
                       Bytes frame{0x01, 0x34, 0x34, 0x01, 0x34, 0x35, 0x00, 0x00, 0x14, 0x00, 0x00, 0x01, 0x00, 0x35};
                       // The first 0x36 serves as the second marker, 54. The other 108 and the
                       // closing 0 make up the 109 bytes after the markers.
                       frame.insert(frame.end(), 109, 0x36);
                       frame.push_back(0);
                       return frame;
                   }(),
                   nullptr},
        DecodeCase{"WrongVersion", [] {
                       Bytes frame = replyFrame(67, {1, 0, 0, 17});
                       // The rest of the frame is well formed, so the version byte is the reason
                       // for dropping it.
                       frame[0] = 2;
                       return frame;
                   }(),
                   nullptr},
        DecodeCase{"BytesAfterTheFrame", [] {
                       Bytes frame = replyFrame(67, {1, 0, 0, 17});
                       // The length field still says 4 while five bytes follow the header.
                       frame.push_back(0);
                       return frame;
                   }(),
                   nullptr}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// The texts a unit's address and uptime blocks are shown as.
TEST(ConfigExtTexts, AddressesInTheirOrderAndUptimesInHoursAndMinutes)
{
    const std::uint8_t address[4] = {192, 168, 0, 7};
    EXPECT_EQ(ipv4ToString(address), "192.168.0.7");

    // 125 minutes are 2 hours and 5 minutes, with no padding of the 5. Hours do not roll over into
    // days, so 1440 gives 24h.
    const std::pair<std::uint32_t, const char*> uptimes[] = {{125, "2h:5m"}, {0, "0h:0m"}, {1440, "24h:0m"}, {59, "0h:59m"}};
    for (const auto& [minutes, text] : uptimes)
        EXPECT_EQ(minutesToHoursText(minutes), text);
}

} // namespace
