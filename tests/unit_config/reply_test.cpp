// The synchronous reply wait and the table of unsigned parameters.
#include <unit/default_reply_message.h>
#include <unit_config/reply_handler_sync.h>
#include <unit_config/unsigned_params.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace JOX;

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
    std::thread other([&] { handler.onReply(reply); });
    EXPECT_EQ(handler.wait(), reply);
    other.join();
}

TEST(ReplyHandlerSyncTest, TimeOutGivesAnEmptyReply)
{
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

INSTANTIATE_TEST_SUITE_P(Table, UnsignedParamTest,
                         testing::Values(UnsignedCase{3, 10, true}, UnsignedCase{3, 12, false},
                                         UnsignedCase{13, 15, true}, UnsignedCase{13, 16, false},
                                         UnsignedCase{15, 17, true}, UnsignedCase{15, 10, false},
                                         UnsignedCase{19, 9, true}, UnsignedCase{19, 15, false},
                                         UnsignedCase{2, 10, false}),
                         [](const auto& info) {
                             return "type" + std::to_string(info.param.type) + "_id" + std::to_string(info.param.id);
                         });

} // namespace
