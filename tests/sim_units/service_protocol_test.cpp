// Payload codecs of the service protocol: every count is checked against the
// bytes that carry it.
#include <sim_units/service_protocol.h>

#include <gtest/gtest.h>

namespace {

using namespace JOX;
using namespace JOX::sim;
using Bytes = std::vector<std::uint8_t>;

ConnectionEntry sampleEntry()
{
    ConnectionEntry e;
    e.setElementId(1234);
    e.setVendorId(1);
    e.setNodeType(2);
    e.setHWType(3);
    e.setHWVersion(4);
    e.setInterface(5);
    e.setSlot(6);
    e.setVersion(19, 0, 5973, 1);
    e.setParentId(1000);
    e.setStereoPartnerId(1235);
    e.setChannelCount(2);
    e.setUnitPaired(true, 1);
    e.setName("_tolvi");
    return e;
}

TEST(ServiceProtocolTest, UnitListRoundTrips)
{
    std::vector<ConnectionEntry> units{sampleEntry(), sampleEntry()};
    units[1].setElementId(99);
    std::vector<ConnectionEntry> back;
    ASSERT_TRUE(decodeUnitList(encodeUnitList(units), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].toString(), units[0].toString());
    EXPECT_EQ(back[0].getParentId(), 1000u);
    EXPECT_EQ(back[0].getStereoPartnerId(), 1235u);
    EXPECT_EQ(back[0].getChannelCount(), 2);
    EXPECT_TRUE(back[0].isUnitPaired(1));
    EXPECT_FALSE(back[0].isUnitPaired(0));
    EXPECT_EQ(back[0].getName(), "_tolvi");
    EXPECT_EQ(back[1].getElementId(), 99u);
}

TEST(ServiceProtocolTest, EveryTruncationOfAUnitListIsRefused)
{
    const Bytes full = encodeUnitList({sampleEntry()});
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::vector<ConnectionEntry> back;
        EXPECT_FALSE(decodeUnitList(std::span(full).first(n), back)) << n;
    }
    Bytes longer = full;
    longer.push_back(0);
    std::vector<ConnectionEntry> back;
    EXPECT_FALSE(decodeUnitList(longer, back)) << "trailing bytes";
}

TEST(ServiceProtocolTest, UnitCountBeyondTheLimitIsRefusedBeforeReading)
{
    Bytes payload;
    appendU32(payload, MaxListedUnits + 1);
    std::vector<ConnectionEntry> back;
    EXPECT_FALSE(decodeUnitList(payload, back));
}

TEST(ServiceProtocolTest, JournalRoundTripsAndRefusesCountsBeyondItsBytes)
{
    const std::vector<Bytes> frames{{1, 2, 3}, {}, {9}};
    std::uint32_t id = 0;
    std::vector<Bytes> back;
    ASSERT_TRUE(decodeJournal(encodeJournal(77, frames), id, back));
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(back, frames);

    Bytes lying;
    appendU32(lying, 77);
    appendU32(lying, 0xFFFFFFFF);
    EXPECT_FALSE(decodeJournal(lying, id, back));
    Bytes longFrame;
    appendU32(longFrame, 77);
    appendU32(longFrame, 1);
    appendU32(longFrame, 1000);
    longFrame.push_back(1);
    EXPECT_FALSE(decodeJournal(longFrame, id, back));
}

TEST(ServiceProtocolTest, FrameHeaderIsFiveLittleEndianWords)
{
    const Bytes frame = encodeServiceFrame(ServiceMessage::Restart);
    const Bytes expected{1, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(frame, expected);
    const Bytes payload{1, 2, 3, 4};
    const Bytes withPayload = encodeServiceFrame(ServiceMessage::Alarm, payload);
    const ServiceHeader header = decodeServiceHeader(std::span<const std::uint8_t, ServiceHeaderSize>(withPayload.data(), ServiceHeaderSize));
    EXPECT_EQ(header.length, 4u);
    EXPECT_EQ(header.type, ServiceMessage::Alarm);
}

TEST(ServiceProtocolTest, FaultRequestNeedsItsExactSize)
{
    FaultRequest request{1234, 2, 48, 500, -1};
    request.cause = 0x0A0B;
    FaultRequest back;
    Bytes bytes = encodeFaultRequest(request);
    EXPECT_EQ(bytes[6], 0x0B) << "the cause in the two bytes after the type";
    EXPECT_EQ(bytes[7], 0x0A);
    ASSERT_TRUE(decodeFaultRequest(bytes, back));
    EXPECT_EQ(back.elementId, 1234u);
    EXPECT_EQ(back.kind, 2);
    EXPECT_EQ(back.messageType, 48);
    EXPECT_EQ(back.delayMs, 500u);
    EXPECT_EQ(back.count, -1);
    EXPECT_EQ(back.cause, 0x0A0B);
    bytes.pop_back();
    EXPECT_FALSE(decodeFaultRequest(bytes, back));
}

} // namespace
