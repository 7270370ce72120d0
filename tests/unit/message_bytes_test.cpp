// Exact wire bytes of every message kind, and what the frame parser reads
// back from them.
#include <unit/config_ext_set_request.h>
#include <unit/default_send_msg.h>
#include <unit/hw_config.h>
#include <unit/message_type.h>
#include <unit/param_change_msg.h>
#include <unit/unit_frame_parser.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A null frame gives an empty vector whatever size says, so a refused serialization can be
// compared like any other result.
Bytes bytesOf(const JOX::FramePtr& frame, std::uint32_t size)
{
    if (!frame)
        return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame.get());
    return Bytes(p, p + size);
}

Bytes serializeBytes(JOX::IMessage& message, std::uint32_t& size)
{
    // serialize() fills in size, so it has to finish before bytesOf() reads it; hence two
    // statements.
    const JOX::FramePtr frame = message.serialize(size);
    return bytesOf(frame, size);
}

// Marks the byte that must hold the message's own (non-zero) sequence number,
// which comes from the process-wide counter.
constexpr int Seq = -1;

// One message kind with its exact frame. channel and innerType are what the parser must report,
// which for a frame sent to a channel differs from the type byte in the header.
struct BytesCase {
    const char* name;
    // A factory and not a message, so each test run builds its own object and no state carries
    // over between them.
    std::function<std::unique_ptr<JOX::IMessage>()> make;
    // Held as int so that the Seq mark, -1, lies outside the byte range 0 to 255.
    std::vector<int> expected;
    std::uint8_t channel;
    std::uint8_t innerType;
};

const JOX::NarrowParam narrowOne[] = {{10, 5}};
// Wide values take two bytes, low byte first: -2 is written as FE FF and 256 as 00 01. Narrow
// values take one.
const JOX::WideParam wideOne[] = {{20, -2}};
const JOX::WideParam wideTwo[] = {{20, -2}, {21, 256}};

// Shared by the query cases. Address 1234 is 0x04D2 and shows up in the frames as D2 04 00 00.
std::unique_ptr<JOX::IMessage> request(std::uint8_t channel, std::uint8_t type, bool numbered)
{
    auto message = std::make_unique<JOX::DefaultSendMsg>();
    EXPECT_TRUE(message->buildRequest(1234, channel, type, numbered));
    return message;
}

// Each frame starts with 13 bytes: 01, the type, a 16-bit payload length, two 32-bit addresses and
// the sequence, which is 0 when unnumbered. Channel 250 means no channel, and the type stands in
// the header. For the other channels here the header type is 0x29 and the payload opens with
// channel and real type: channel 3 with two wide entries gives 2 + 2 (count) + 2 x 3 = 10, the
// length byte 0x0A.
const BytesCase bytesCases[] = {
    {"NumberedQueryNoChannel", [] { return request(250, 48, true); },
     {0x01, 0x30, 0x00, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, Seq}, 250, 48},
    {"NumberedQueryChannel0", [] { return request(0, 48, true); },
     {0x01, 0x29, 0x02, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, Seq, 0x00, 0x30}, 0, 48},
    {"UnnumberedWideQueryChannel7", [] { return request(7, 61, false); },
     {0x01, 0x29, 0x02, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x00, 0x07, 0x3D}, 7, 61},
    {"HwConfigNarrowNoChannel",
     [] { return std::make_unique<JOX::HWConfig>(0xFFFC, 1234, 250, narrowOne, 1); },
     {0x01, 0x31, 0x04, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0A, 0x05}, 250,
     49},
    {"HwConfigNarrowChannel1",
     [] { return std::make_unique<JOX::HWConfig>(0xFFFC, 1234, 1, narrowOne, 1); },
     {0x01, 0x29, 0x06, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x31, 0x01, 0x00, 0x0A,
      0x05},
     1, 49},
    {"HwConfigWideNoChannel",
     [] { return std::make_unique<JOX::HWConfig>(0xFFFC, 1234, 250, wideOne, 1); },
     {0x01, 0x3C, 0x05, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x14, 0xFE, 0xFF},
     250, 60},
    {"HwConfigWideTwoEntriesChannel3",
     [] { return std::make_unique<JOX::HWConfig>(0xFFFC, 0x01020304, 3, wideTwo, 2); },
     {0x01, 0x29, 0x0A, 0x00, 0x04, 0x03, 0x02, 0x01, 0xFC, 0xFF, 0x00, 0x00, 0x00,
      0x03, 0x3C, 0x02, 0x00, 0x14, 0xFE, 0xFF, 0x15, 0x00, 0x01},
     3, 60},
    {"HwConfigEmptyList",
     [] { return std::make_unique<JOX::HWConfig>(0xFFFC, 1234, 250, narrowOne, 0); },
     {0x01, 0x31, 0x02, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}, 250, 49},
    {"ParamChange", [] { return std::make_unique<JOX::ParamChangeMsg>(0xFFFC, 1234, 7, 9); },
     {0x01, 0x01, 0x04, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x07, 0x09}, 250, 1},
    {"ParamChangeFactoryType",
     [] {
         auto message = std::make_unique<JOX::ParamChangeMsg>(0xFFFC, 1234, 7, 9);
         // Replaces the type byte alone, 0x01 by 0x4C; the rest of the frame equals the case
         // before.
         message->setMessageType(JOX::MessageType::FactoryParamChange);
         return message;
     },
     {0x01, 0x4C, 0x04, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x07, 0x09}, 250,
     76},
    {"ConfigExtOneEntry",
     [] {
         // The payload is a count byte, an entry of 3 + 4 bytes (id, 16-bit length, data) and 3
         // closing zero bytes per slot: 1 + 7 + 3 = 11, or 0x0B.
         auto message = std::make_unique<JOX::ConfigExtSetRequest>(0xFFFC, 1234, 1);
         const std::uint8_t data[] = {0xAA, 0xBB, 0xCC, 0xDD};
         EXPECT_TRUE(message->push(9, 4, data));
         return message;
     },
     {0x01, 0x17, 0x0B, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, Seq,
      0x01, 0x09, 0x04, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x00, 0x00},
     250, 23},
    {"ConfigExtSlotNeverPushed",
     [] {
         // Capacity 2 with a single push: the count byte still says 2 and the unused slot is
         // written as three zeros, so the length is 1 + 5 + 3 + 6 = 15, or 0x0F.
         auto message = std::make_unique<JOX::ConfigExtSetRequest>(0xFFFC, 1234, 2);
         const std::uint8_t data[] = {0x01, 0x02};
         EXPECT_TRUE(message->push(3, 2, data));
         return message;
     },
     {0x01, 0x17, 0x0F, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, Seq,
      // count 2; slot {3, 2 bytes 01 02}; the never pushed slot {0, 0}; 3 x 2 zero bytes
      0x02, 0x03, 0x02, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     250, 23},
    {"ConfigExtNoCapacity", [] { return std::make_unique<JOX::ConfigExtSetRequest>(0xFFFC, 1234, 0); },
     {0x01, 0x17, 0x01, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, Seq, 0x00}, 250, 23},
};

// Test names and failure output show the case name, not its bytes.
void PrintTo(const BytesCase& c, std::ostream* os)
{
    *os << c.name;
}

class MessageBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(MessageBytes, SerializesExactly)
{
    const BytesCase& c = GetParam();
    auto message = c.make();
    std::uint32_t size = 0;
    const Bytes actual = serializeBytes(*message, size);
    // Both sizes are asserted first because the loop indexes expected by the position in actual.
    ASSERT_EQ(size, c.expected.size());
    ASSERT_EQ(actual.size(), c.expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // The number differs from run to run, so it is checked against the message and for being
        // non-zero, not against a constant.
        if (c.expected[i] == Seq) {
            EXPECT_NE(actual[i], 0) << "numbered message carries sequence 0";
            EXPECT_EQ(actual[i], message->getSequence()) << "frame sequence differs from the message's";
        } else {
            EXPECT_EQ(actual[i], c.expected[i]) << "byte " << i;
        }
    }
    // Serializing again yields the same bytes.
    std::uint32_t again = 0;
    // This also shows that a numbered message keeps its sequence number and does not draw a new
    // one for each call.
    EXPECT_EQ(serializeBytes(*message, again), actual);
}

TEST_P(MessageBytes, ParsesBackToTheSameFields)
{
    const BytesCase& c = GetParam();
    auto message = c.make();
    std::uint32_t size = 0;
    const Bytes bytes = serializeBytes(*message, size);
    JOX::UnitFrame frame;
    ASSERT_EQ(JOX::UnitFrameParser::parseExact(bytes, frame), JOX::FrameStatus::Ok);
    // The length field counts the payload without the 13 header bytes: the 24-byte
    // ConfigExtOneEntry frame carries 11.
    EXPECT_EQ(frame.header.length, size - 13);
    EXPECT_EQ(frame.header.addressA, message->getAddressA());
    EXPECT_EQ(frame.header.addressB, message->getAddressB());
    EXPECT_EQ(frame.header.sequence, message->getSequence());
    // The parser has to unwrap channel frames: type byte 0x29 with payload 00 30 comes back as
    // channel 0 and type 48. Frames without a channel report 250.
    EXPECT_EQ(frame.channel, c.channel);
    EXPECT_EQ(frame.type, c.innerType);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MessageBytes, ::testing::ValuesIn(bytesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultSendMsg, CopiesHeaderFieldsAndSharesTheFrame)
{
    // Each field has its own recognizable value: D2 04 00 00 is address 1234, 78 56 34 12 is
    // 0x12345678 read low byte first, and 0x21 is the sequence.
    const std::uint8_t raw[] = {0x01, 0x13, 0x02, 0x00, 0xD2, 0x04, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12, 0x21, 0xAB, 0xCD};
    JOX::FramePtr frame(static_cast<char*>(std::malloc(sizeof raw)), JOX::CustomFree{});
    std::memcpy(frame.get(), raw, sizeof raw);

    JOX::DefaultSendMsg message(frame, sizeof raw);
    EXPECT_EQ(message.getAddressA(), 1234u);
    EXPECT_EQ(message.getAddressB(), 0x12345678u);
    EXPECT_EQ(message.getType(), 0x13);
    EXPECT_EQ(message.getSequence(), 0x21);

    // The second round makes sure that serialize() does not give the stored frame away on the
    // first.
    for (int round = 0; round < 2; ++round) {
        std::uint32_t size = 0;
        const JOX::FramePtr out = message.serialize(size);
        EXPECT_EQ(out.get(), frame.get()) << "the stored frame is shared, not copied";
        EXPECT_EQ(size, sizeof raw);
    }
}

TEST(DefaultSendMsg, EmptyOrTruncatedFrameKeepsDefaults)
{
    struct Case {
        const char* name;
        std::size_t bytes; // 0 = no frame at all
        std::int32_t size;
    };
    // A null frame with a claimed size of 40, and 5 real bytes where a header needs 13. In neither
    // case may header fields be read.
    const Case cases[] = {{"empty", 0, 40}, {"shorterThanHeader", 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JOX::FramePtr frame;
        if (c.bytes != 0) {
            frame.reset(static_cast<char*>(std::malloc(c.bytes)), JOX::CustomFree{});
            // The filler 0x7F differs from the defaults checked below, so a field taken from the
            // short frame would show.
            std::memset(frame.get(), 0x7F, c.bytes);
        }
        JOX::DefaultSendMsg message(frame, c.size);
        EXPECT_EQ(message.getAddressA(), 0xFFFBu);
        EXPECT_EQ(message.getAddressB(), 0xFFFCu);
        EXPECT_EQ(message.getType(), 0);
        EXPECT_EQ(message.getSequence(), 0);
        std::uint32_t size = 0;
        EXPECT_EQ(message.serialize(size).get(), frame.get());
        // The size given to the constructor comes back unchanged, even with no frame behind it.
        EXPECT_EQ(size, static_cast<std::uint32_t>(c.size));
    }
}

TEST(DefaultSendMsg, BuildRequestPutsTheTypeOnlyIntoTheFrame)
{
    JOX::DefaultSendMsg message;
    ASSERT_TRUE(message.buildRequest(1234, 250, JOX::MessageType::HwConfigQuery8, true));
    std::uint32_t size = 0;
    const Bytes bytes = serializeBytes(message, size);
    ASSERT_EQ(bytes.size(), 13u);
    EXPECT_EQ(bytes[1], JOX::MessageType::HwConfigQuery8);
    // buildRequest() sets the address and the sequence on the message, but the type goes into the
    // frame bytes alone, so getType() keeps its default of 0.
    EXPECT_EQ(message.getType(), 0);
    EXPECT_EQ(message.getAddressA(), 1234u);
    EXPECT_EQ(bytes[12], message.getSequence());

    // A second request replaces the first frame and draws a new number.
    const std::uint8_t first = message.getSequence();
    ASSERT_TRUE(message.buildRequest(99, 4, JOX::MessageType::MinorUpgradeRequest, true));
    const Bytes second = serializeBytes(message, size);
    // Channel 4 adds two payload bytes to the 13 of the header: the channel at 13 and the
    // requested type at 14. Byte 1 then holds 41, the 0x29 of the channel frames above.
    ASSERT_EQ(second.size(), 15u);
    EXPECT_EQ(second[1], 41);
    EXPECT_EQ(second[14], JOX::MessageType::MinorUpgradeRequest);
    EXPECT_NE(message.getSequence(), first);
    EXPECT_EQ(second[12], message.getSequence());
}

TEST(ConfigExtSetRequest, PushBeyondCapacityOrWithoutDataChangesNothing)
{
    JOX::ConfigExtSetRequest request(0xFFFC, 1234, 1);
    // A refused push must not use up the single slot, or the valid push that follows would fail as
    // well.
    EXPECT_FALSE(request.push(3, 2, nullptr)) << "length without data";
    EXPECT_EQ(request.count(), 0);
    const std::uint8_t data[] = {0xAA, 0xBB, 0xCC, 0xDD};
    ASSERT_TRUE(request.push(9, 4, data));
    EXPECT_FALSE(request.push(3, 2, data));
    EXPECT_EQ(request.count(), 1);

    std::uint32_t size = 0;
    const Bytes bytes = serializeBytes(request, size);
    // 13 header bytes + 1 count + 3 + 4 for the entry + 3 closing zeros = 24.
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes[13], 1) << "count byte";
    EXPECT_EQ(bytes[14], 9) << "the second push must not replace the first entry";
}

TEST(ConfigExtSetRequest, CopiesPushedDataAndKeepsItAfterTheSourceChanges)
{
    JOX::ConfigExtSetRequest request(0xFFFC, 1, 1);
    std::uint8_t data[] = {1, 2, 3};
    ASSERT_TRUE(request.push(5, 3, data));
    data[0] = 0xEE;
    std::uint32_t size = 0;
    const Bytes bytes = serializeBytes(request, size);
    ASSERT_GE(bytes.size(), 20u);
    // Index 17 is the first data byte, after 13 header bytes, the count, the id and the two length
    // bytes. It must hold the pushed 1 and not the later 0xEE.
    EXPECT_EQ(bytes[17], 1);
}

TEST(ConfigExtSetRequest, PayloadBeyondTheLengthFieldIsRefused)
{
    // 1 + 2 x (6 + 40000) does not fit the 16-bit payload length.
    JOX::ConfigExtSetRequest request(0xFFFC, 1234, 2);
    const std::vector<std::uint8_t> big(40000, 0x5A);
    // Each push fits on its own and is accepted; the total of 80013 bytes is refused when
    // serializing.
    ASSERT_TRUE(request.push(1, 40000, big.data()));
    ASSERT_TRUE(request.push(2, 40000, big.data()));
    // Starts at a non-zero value so that the check for 0 proves serialize() resets it on failure.
    std::uint32_t size = 123;
    EXPECT_EQ(request.serialize(size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(ConfigExtSetRequest, LargestFramablePayloadIsWritten)
{
    // 1 + (6 + 65528) = 65535: exactly the largest length field.
    JOX::ConfigExtSetRequest request(0xFFFC, 1234, 1);
    const std::vector<std::uint8_t> big(65528, 0x11);
    ASSERT_TRUE(request.push(1, 65528, big.data()));
    std::uint32_t size = 0;
    const Bytes bytes = serializeBytes(request, size);
    ASSERT_EQ(bytes.size(), 13u + 65535u);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);
    // The first data byte, behind the count and the entry's 3-byte head. The last byte of the
    // frame is one of the closing zeros, so the data did not run over them.
    EXPECT_EQ(bytes[13 + 1 + 3], 0x11);
    EXPECT_EQ(bytes.back(), 0);
}

} // namespace
