// Reply records and the synchronous reply wait.
#include <hwconfig/hw_config_reply.h>
#include <hwconfig/reply_handler_sync.h>
#include <hwconfig/unsigned_params.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace JOX;

TEST(HWConfigReplyTest, EightBitRecordsGiveUnsignedAndSignedViews)
{
    // Unsigned 16-bit values pick the unsigned form of the reply. 200 stays 200 in the first
    // array, while the second reads the same low byte as signed: 200 - 256 = -56. 5 is below 128,
    // so both views agree on it.
    const HWConfigReply reply(std::vector<std::pair<std::uint8_t, std::uint16_t>>{{10, 200}, {11, 5}});
    EXPECT_EQ(reply.getCount(), 2);
    EXPECT_EQ(reply.isSigned(), 0);
    std::uint8_t n = 0;
    const HWConfigParam* first = reply.getParams(n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(first[0].value, 200);
    EXPECT_EQ(first[1].value, 5);
    // The records carry only an id and a value, so the channel number is filled in by the reply
    // itself.
    EXPECT_EQ(first[0].channel, 250);
    const HWConfigParam* second = reply.getSignedParams(n);
    EXPECT_EQ(second[0].value, -56);
    EXPECT_EQ(second[1].value, 5);
    EXPECT_EQ(second[0].id, 10);
    EXPECT_EQ(first[0].wide, 0);
}

// Pairs with a signed 16-bit value select the other constructor. Here both arrays hold -2
// unchanged, and only the wide mark tells them apart.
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
    // Starts at 7 so that the 0 below proves getParams() writes the count even when it returns
    // null.
    std::uint8_t n = 7;
    EXPECT_EQ(reply.getCount(), 0);
    EXPECT_EQ(reply.getParams(n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST(HWConfigReplyTest, MoreThan255RecordsAreCutToTheCountField)
{
    // The count is one byte wide. Plain truncation of 300 would give 300 - 256 = 44, so 255 shows
    // that the list is cut at the limit and does not wrap.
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
    // These two checks pin the values a reply has before any header is applied.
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

TEST(ReplyHandlerSyncTest, ReplyDeliveredBeforeWaitIsReturnedAtOnce)
{
    ReplyHandlerSync handler(60000);
    auto reply = std::make_shared<DefaultReplyMessage>();
    handler.onReply(reply);
    EXPECT_EQ(handler.wait(), reply);
}

TEST(ReplyHandlerSyncTest, ReplyFromAnotherThreadWakesTheWaiter)
{
    ReplyHandlerSync handler(60000);
    auto reply = std::make_shared<DefaultReplyMessage>();
    // The delivery may run before or after wait() begins, and both orders must return the same
    // pointer. The lambda holds handler and reply by reference, so the thread is joined before
    // they go out of scope.
    std::thread other([&] { handler.onReply(reply); });
    EXPECT_EQ(handler.wait(), reply);
    other.join();
}

TEST(ReplyHandlerSyncTest, TimeOutGivesAnEmptyReply)
{
    // Nothing is ever delivered, so the short limit runs out. The null result looks like a
    // delivered empty reply, and only isReceived() separates the two.
    ReplyHandlerSync handler(20);
    EXPECT_EQ(handler.wait(), nullptr);
    EXPECT_FALSE(handler.isReceived());
}

TEST(ReplyHandlerSyncTest, EmptyDeliveredReplyIsReturnedEmpty)
{
    ReplyHandlerSync handler(60000);
    handler.onReply(nullptr);
    EXPECT_EQ(handler.wait(), nullptr);
    EXPECT_TRUE(handler.isReceived());
}

struct UnsignedCase {
    std::uint16_t type;
    std::uint64_t id;
    bool expected;
};

class UnsignedParamTest : public testing::TestWithParam<UnsignedCase> {};

TEST_P(UnsignedParamTest, MatchesTheTable)
{
    EXPECT_EQ(isUnsignedParam(GetParam().type, GetParam().id), GetParam().expected);
}

// The answer depends on type and id together: id 10 is unsigned for type 3 but not for types 15
// and 2, and id 15 is unsigned for type 13 but not for type 19.
INSTANTIATE_TEST_SUITE_P(Table, UnsignedParamTest,
                         testing::Values(UnsignedCase{3, 10, true}, UnsignedCase{3, 12, false},
                                         UnsignedCase{13, 15, true}, UnsignedCase{13, 16, false},
                                         UnsignedCase{15, 17, true}, UnsignedCase{15, 10, false},
                                         UnsignedCase{19, 9, true}, UnsignedCase{19, 15, false},
                                         UnsignedCase{2, 10, false}),
                         [](const auto& info) {
                             // Test names must be unique and free of punctuation, so each is built
                             // from its pair, as in type3_id10. A repeated pair in the table would
                             // clash.
                             return "type" + std::to_string(info.param.type) + "_id" + std::to_string(info.param.id);
                         });

} // namespace
