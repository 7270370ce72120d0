// The parameter-state and channel-name messages to a unit.
#include <plugin_link/channel_info_send.h>
#include <plugin_link/parameters_state_info.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace JOX;
using Bytes = std::vector<std::uint8_t>;

// A message that yields no frame comes back as an empty vector, so a comparison fails instead of
// reading through null.
Bytes frameOf(IMessage& message)
{
    std::uint32_t size = 0;
    const FramePtr frame = message.serialize(size);
    if (!frame)
        return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.get());
    return Bytes(bytes, bytes + size);
}

Bytes header(std::uint8_t type, std::uint16_t length, std::uint32_t a, std::uint32_t b)
{
    // Thirteen bytes, with the length and both addresses lowest byte first. The length counts the
    // payload alone, so 31 means a frame of 44.
    Bytes h = {1, type, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
    for (const std::uint32_t address : {a, b})
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    h.push_back(0);
    return h;
}

/// Two setups, three normal and two high entries each, filled with
/// recognisable values.
std::unique_ptr<ParametersStateInfo> filledState(std::uint8_t virtualId)
{
    auto owned = std::make_unique<ParametersStateInfo>(0xFFFC, 0x01020304, virtualId, 2, 1, 3, 2);
    ParametersStateInfo& info = *owned;
    for (std::uint8_t row = 0; row < 2; ++row) {
        // Setup ids 4 and 5 differ from the row numbers, and the normal values encode row and
        // column: row 1, column 2 holds 12. Swapped indexes therefore show up in the bytes.
        EXPECT_TRUE(info.setSetupId(row, static_cast<std::uint8_t>(row + 4)));
        for (std::uint8_t column = 0; column < 3; ++column)
            EXPECT_TRUE(info.setParamNormal(row, column, static_cast<std::uint8_t>(10 + column),
                                            static_cast<std::uint8_t>(row * 10 + column)));
        EXPECT_TRUE(info.setParamHigh(row, 0, 20, 0x1234));
        EXPECT_TRUE(info.setParamHigh(row, 1, 21, static_cast<std::uint16_t>(0xA000 + row)));
    }
    return owned;
}

Bytes statePayload()
{
    // The head holds the active setup, then the counts of setups, normal entries and high entries,
    // then a zero. The constructor takes the first two the other way round.
    Bytes p = {1, 2, 3, 2, 0};
    for (std::uint8_t row = 0; row < 2; ++row) {
        p.push_back(static_cast<std::uint8_t>(row + 4));
        for (std::uint8_t column = 0; column < 3; ++column) {
            p.push_back(static_cast<std::uint8_t>(10 + column));
            p.push_back(static_cast<std::uint8_t>(row * 10 + column));
        }
        // A high entry takes three bytes, the address and a value with its low byte first, against
        // two for a normal one. A row is thus 1 + 6 + 6 = 13 bytes, and the payload 5 + 2 * 13 =
        // 31.
        p.insert(p.end(), {20, 0x34, 0x12, 21, row, 0xA0});
    }
    return p;
}

TEST(ParametersStateInfo, PlainFrameForTheWholeUnit)
{
    const auto info = filledState(250);
    Bytes expected = header(34, 31, 0x01020304, 0xFFFC);
    const Bytes payload = statePayload();
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(frameOf(*info), expected);
    EXPECT_EQ(expected.size(), 44u);
    EXPECT_EQ(info->getType(), 34);
    EXPECT_EQ(info->getSequence(), 0);
}

TEST(ParametersStateInfo, ChannelFrameIsWrapped)
{
    const auto info = filledState(0);
    // Virtual id 0 gives type 41, and the payload is preceded by that id and the inner type 34,
    // hence 33 in place of 31.
    Bytes expected = header(41, 33, 0x01020304, 0xFFFC);
    expected.insert(expected.end(), {0, 34});
    const Bytes payload = statePayload();
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(frameOf(*info), expected);
}

TEST(ParametersStateInfo, NoSetupsGivesTheFiveByteHead)
{
    // The 9s must not reach the head: without setups both entry counts are written as 0, while the
    // active setup 2 stays.
    ParametersStateInfo info(0xFFFC, 7, 250, 0, 2, 9, 9);
    Bytes expected = header(34, 5, 7, 0xFFFC);
    expected.insert(expected.end(), {2, 0, 0, 0, 0});
    EXPECT_EQ(frameOf(info), expected);
}

TEST(ParametersStateInfo, SettersRefuseOutsideTheRows)
{
    ParametersStateInfo info(0xFFFC, 7, 250, 2, 0, 1, 1);
    EXPECT_FALSE(info.setSetupId(2, 1));
    EXPECT_FALSE(info.setParamNormal(0, 1, 5, 5));
    EXPECT_FALSE(info.setParamNormal(2, 0, 5, 5));
    EXPECT_FALSE(info.setParamHigh(0, 1, 5, 5));
    EXPECT_FALSE(info.setParamHigh(2, 0, 5, 5));
    EXPECT_TRUE(info.setParamHigh(1, 0, 5, 5));
}

TEST(ParametersStateInfo, PayloadBeyondTheLengthFieldIsNotFramed)
{
    // One setup takes 1 + 255 * 2 + 255 * 3 = 1276 bytes, so 255 of them far exceed the 65535 a
    // 16-bit length can hold. size starts at 1 so that the 0 checked below has to come from
    // serialize.
    ParametersStateInfo info(0xFFFC, 7, 250, 255, 0, 255, 255);
    std::uint32_t size = 1;
    EXPECT_EQ(info.serialize(size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(ChannelInfoSend, NamesInKeyOrder)
{
    ChannelInfoSend info(0x0A0B0C0D, {{1, "Right"}, {0, "Left"}});
    // 25 is the 6-byte head plus 9 bytes for Left and 10 for Right. The length byte before a name
    // includes its terminating zero, so Left has 5.
    Bytes expected = header(66, 25, 0x0A0B0C0D, 0xFFFC);
    expected.insert(expected.end(), {0x0D, 0x0C, 0x0B, 0x0A, 2, 2});
    expected.insert(expected.end(), {0, 5, 'L', 'e', 'f', 't', 0, 0, 1});
    expected.insert(expected.end(), {1, 6, 'R', 'i', 'g', 'h', 't', 0, 0, 1});
    EXPECT_EQ(frameOf(info), expected);
    EXPECT_EQ(info.getType(), 66);
    EXPECT_EQ(info.getAddressA(), 0x0A0B0C0Du);
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    EXPECT_EQ(info.serialize(first).get(), info.serialize(second).get()) << "one frame for every send";
    EXPECT_EQ(first, second);
}

TEST(ChannelInfoSend, EmptyAndOverlongNames)
{
    ChannelInfoSend empty(1, {});
    Bytes expected = header(66, 6, 1, 0xFFFC);
    expected.insert(expected.end(), {1, 0, 0, 0, 0, 0});
    EXPECT_EQ(frameOf(empty), expected);

    // The length byte holds at most 255, so 300 characters are cut to 254 to leave room for the
    // zero.
    ChannelInfoSend overlong(1, {{3, std::string(300, 'x')}});
    const Bytes frame = frameOf(overlong);
    ASSERT_EQ(frame.size(), 13u + 6 + 4 + 254 + 1);
    EXPECT_EQ(frame[13 + 6 + 1], 255) << "254 bytes and the terminating zero";
    EXPECT_EQ(frame[13 + 6 + 2 + 254], 0);
}

} // namespace
