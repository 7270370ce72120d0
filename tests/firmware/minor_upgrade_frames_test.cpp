// The messages of the network minor upgrade, byte for byte, and the
// decoding of the unit's read-back answer.
#include "agents/minor_upgrade_frames_p.h"
#include <unit/minor_upgrade_read_reply.h>
#include <unit/default_send_msg.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A builder hands back null for input it refuses. That is recorded here as a failure and turned
// into an empty vector, so the caller's comparison fails as well instead of crashing on a null
// pointer.
Bytes bytesOf(const std::unique_ptr<JOX::DefaultSendMsg>& message)
{
    EXPECT_NE(message, nullptr);
    if (!message)
        return {};
    std::uint32_t size = 0;
    // The bytes live in the returned frame, so it is held in a local until they have been copied
    // into the vector.
    const JOX::FramePtr frame = message->serialize(size);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.get());
    return Bytes(bytes, bytes + size);
}

// Numbers are little-endian. The 13 header bytes are version, type, 16-bit length, two 32-bit
// addresses and sequence. Then come the markers 0x32 0x33, three words (the first is 2 for an init
// message), four fixed words 0x5FFF and a data length of 8, which covers the page count and three
// version words. The length field is 39 - 15 = 24, or 0x18.
TEST(MinorUpgradeFrames, InitMessageOfAThousandByteImage)
{
    // 1000 bytes: 4 pages of 264; version 1-2-3; element 0x01020304.
    const Bytes expected{0x01, 0x34, 0x18, 0x00, 0x04, 0x03, 0x02, 0x01, 0xFC, 0xFF, 0x00, 0x00, 0x2A,
                         0x32, 0x33, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x5F, 0xFF, 0x5F, 0xFF,
                         0x5F, 0xFF, 0x5F, 0x08, 0x00, 0x04, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00};
    EXPECT_EQ(bytesOf(JOX::buildMinorInitMessage(0x01020304, 0x2A, 4, 1, 2, 3)), expected);
    const auto message = JOX::buildMinorInitMessage(0x01020304, 0x2A, 4, 1, 2, 3);
    EXPECT_EQ(message->getSequence(), 0x2A);
    EXPECT_EQ(message->getType(), 52);
}

TEST(MinorUpgradeFrames, LastDataChunkOfASixtySevenByteImage)
{
    // 67 bytes split into chunks of 66 and 1, so the last chunk has index 1 of 2 and holds a
    // single byte.
    const std::uint8_t last = 0x5A;
    const Bytes frame = bytesOf(JOX::buildMinorDataMessage(300, 9, 2, 1, &last, 1));
    // Asserted before the checks below index into the frame: 13 header bytes, 2 markers, 6 for the
    // words, 8 fixed, 2 for the data length and 1 data byte make 32.
    ASSERT_EQ(frame.size(), 32u);
    EXPECT_EQ(frame[2] | frame[3] << 8, 17) << "the length counts the bytes after the markers";
    EXPECT_EQ(Bytes(frame.begin() + 13, frame.end()),
              (Bytes{0x32, 0x33, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0xFF, 0x5F, 0xFF, 0x5F, 0xFF, 0x5F, 0xFF, 0x5F,
                     0x01, 0x00, 0x5A}));
}

TEST(MinorUpgradeFrames, ReadRequestForTheLastChunkOfA265ByteImage)
{
    // Read-back goes in chunks of 132: 265 = 132 + 132 + 1, hence chunk 2 of 3 with one byte. A
    // request has three words after its markers and no fixed words, so its length is 6.
    EXPECT_EQ(bytesOf(JOX::buildMinorReadRequest(300, 7, 3, 2, 1)),
              (Bytes{0x01, 0x34, 0x06, 0x00, 0x2C, 0x01, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x07, 0x35, 0x36, 0x03,
                     0x00, 0x02, 0x00, 0x01, 0x00}));
}

TEST(MinorUpgradeFrames, ActivationOfElement300)
{
    EXPECT_EQ(bytesOf(JOX::buildMinorActivation(300)),
              (Bytes{0x01, 0x37, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x00}));
}

TEST(MinorUpgradeFrames, TheRecordBuilderForcesTheFixedWordsAndRefusesOversizedData)
{
    JOX::MinorUpgradeFrameRecord record;
    record.version = 1;
    record.addressA = 5;
    record.addressB = 6;
    record.sequence = 3;
    record.words[0] = 0x1111;
    record.words[1] = 0x2222;
    record.words[2] = 0x3333;
    const Bytes frame = bytesOf(JOX::buildMinorUpgradeFrame(record));
    EXPECT_EQ(frame, (Bytes{0x01, 0x34, 0x10, 0x00, 0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x03, 0x32, 0x33,
                            0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0xFF, 0x5F, 0xFF, 0x5F, 0xFF, 0x5F, 0xFF, 0x5F, 0x00,
                            0x00}));
    const std::vector<std::uint8_t> big(0x10000);
    record.data = big.data();
    // Markers, words and data length take 18 bytes after the header. With this much data the sum
    // is 18 + 0xFFFF - 17 = 0x10000, one more than 16 bits hold; one data byte less gives 0xFFFF
    // and is accepted.
    record.dataLength = 0xFFFF - 17;
    EXPECT_EQ(JOX::buildMinorUpgradeFrame(record), nullptr) << "the frame would not fit its 16-bit length";
    record.dataLength = 0xFFFF - 18;
    EXPECT_NE(JOX::buildMinorUpgradeFrame(record), nullptr);
    // The length is still nonzero from the step above, so the missing pointer is the sole reason
    // for the refusal.
    record.data = nullptr;
    EXPECT_EQ(JOX::buildMinorUpgradeFrame(record), nullptr) << "data length without data";
}

TEST(MinorUpgradeFrames, HexTextOfReadBackBytes)
{
    const std::uint8_t bytes[] = {0x00, 0x0A, 0xFF, 0x7B};
    EXPECT_EQ(JOX::hexText(bytes, 4), "000aff7b");
    EXPECT_EQ(JOX::hexText(bytes, 0), "");
}

/// A read answer: header, markers 53 54, valid, chunk index, count, bytes.
Bytes readAnswer(std::uint16_t lengthField, std::uint8_t valid, std::uint16_t chunk, std::uint16_t count,
                 const Bytes& data, std::uint8_t markerB = 0x36, std::uint8_t version = 1)
{
    // The length field and the count are taken as given rather than derived from the data, so a
    // case can make them disagree. A consistent answer has a length of 5 plus the data bytes: 8
    // for three bytes.
    Bytes frame{version, 0x34, static_cast<std::uint8_t>(lengthField), static_cast<std::uint8_t>(lengthField >> 8),
                0x2C, 0x01, 0x00, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0x11, 0x35, markerB, valid,
                static_cast<std::uint8_t>(chunk), static_cast<std::uint8_t>(chunk >> 8), static_cast<std::uint8_t>(count),
                static_cast<std::uint8_t>(count >> 8)};
    for (const std::uint8_t byte : data)
        frame.push_back(byte);
    return frame;
}

TEST(MinorUpgradeReadReply, DecodesTheUnitsAnswer)
{
    // Decoding has two levels: `reply` says whether the frame is recognised as a read answer,
    // `block` whether its length, count and bytes also agree. A cleared valid flag does not cost
    // the block.
    struct Case {
        const char* name;
        Bytes frame;
        bool reply;
        bool block;
    };
    const Bytes three{1, 2, 3};
    const Case cases[] = {
        {"whole answer", readAnswer(8, 1, 2, 3, three), true, true},
        {"not valid, still a block", readAnswer(8, 0, 2, 3, three), true, true},
        {"no bytes", readAnswer(5, 1, 0, 0, {}), true, true},
        {"count beyond the bytes", readAnswer(8, 1, 2, 4, three), true, false},
        {"count short of the bytes", readAnswer(8, 1, 2, 2, three), true, false},
        {"length field too long", readAnswer(9, 1, 2, 3, three), true, false},
        {"length field too short", readAnswer(7, 1, 2, 3, three), true, false},
        {"block cut before its count", Bytes{0x01, 0x34, 0x02, 0x00, 0x2C, 0x01, 0, 0, 0xFC, 0xFF, 0, 0, 0x11, 0x35,
                                             0x36, 0x01, 0x02},
         true, false},
        {"flash markers", readAnswer(8, 1, 2, 3, three, 0x33), false, false},
        {"version 2", readAnswer(8, 1, 2, 3, three, 0x36, 2), false, false},
        {"header only", Bytes{0x01, 0x34, 0x00, 0x00, 0x2C, 0x01, 0, 0, 0xFC, 0xFF, 0, 0, 0x11}, false, false},
        {"nothing", Bytes{}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = JOX::JOXMinorUpgradeReadReply::decode(c.frame);
        ASSERT_EQ(reply != nullptr, c.reply);
        if (!reply)
            continue;
        EXPECT_EQ(reply->getSequence(), 0x11);
        EXPECT_EQ(reply->getAddressA(), 300u);
        EXPECT_EQ(reply->getType(), 52);
        ASSERT_EQ(reply->getBlock() != nullptr, c.block);
        // Without a block the getters fall back to zero and null, while the header fields checked
        // above stay readable.
        if (!c.block) {
            EXPECT_EQ(reply->getCount(), 0);
            EXPECT_EQ(reply->getBytes(), nullptr);
            continue;
        }
        EXPECT_EQ(reply->getValidFlag(), c.frame[15]);
        EXPECT_EQ(reply->getBlock()->chunkIndex, c.frame[16] | c.frame[17] << 8);
        EXPECT_EQ(reply->getBlock()->bytes, Bytes(c.frame.begin() + 20, c.frame.end()));
    }
}

} // namespace
