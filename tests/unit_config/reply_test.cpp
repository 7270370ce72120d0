// The synchronous reply wait, the awaited configuration writes and the table
// of unsigned parameters.
#include <runtime/iunit_proxy.h>
#include <unit/default_reply_message.h>
#include <unit/hw_config.h>
#include <unit_config/awaited_writes.h>
#include <unit_config/reply_handler_sync.h>
#include <unit_config/unsigned_params.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace JOX;

// The reply is stored before anyone waits, so wait() has to notice it instead of waiting for a new
// delivery. The long limit keeps a lost reply from passing unnoticed, because wait() would then
// run to its end and return null.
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
    // The thread may deliver before or after wait() starts, and both orders must give the same
    // pointer. The lambda captures handler and reply by reference, so join() has to run before
    // these locals are destroyed.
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

// Together with the time-out test this fixes the meaning of a null result: wait() returns null in
// both cases, and isReceived() tells a delivered empty reply from no reply.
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

// The rows show that type and id count together. Id 10 is unsigned for type 3 but not for types 15
// and 2, and id 15 is unsigned for type 13 but not for type 19.
INSTANTIATE_TEST_SUITE_P(Table, UnsignedParamTest,
                         testing::Values(UnsignedCase{3, 10, true}, UnsignedCase{3, 12, false},
                                         UnsignedCase{13, 15, true}, UnsignedCase{13, 16, false},
                                         UnsignedCase{15, 17, true}, UnsignedCase{15, 10, false},
                                         UnsignedCase{19, 9, true}, UnsignedCase{19, 15, false},
                                         UnsignedCase{2, 10, false}),
                         [](const auto& info) {
                             return "type" + std::to_string(info.param.type) + "_id" + std::to_string(info.param.id);
                         });

/// A unit's proxy that answers each numbered write at once, as a table says.
class AnsweringProxy : public IUnitProxy {
public:
    // Takes replies with result 1 and cause 0, Refuses with result 0 and cause 4. Silent lets
    // send() succeed without a reply, while Unreachable makes send() itself return false.
    enum class Answer { Takes, Refuses, Silent, Unreachable };
    std::vector<Answer> answers;   ///< per send, in order
    bool takesListeners = true;    ///< false: a proxy that cannot wait
    std::set<IReplyListener*> registered;

    std::uint32_t getElementId() const override { return 7; }
    bool isValid() const override { return true; }
    bool send(IMessage& message) override
    {
        // One entry is used up per send, a failed one included. at() throws if more messages are
        // sent than the table has answers.
        const Answer answer = answers.at(sends_++);
        if (answer == Answer::Unreachable)
            return false;
        if (answer != Answer::Silent && pending_.count(message.getSequence()) != 0) {
            auto reply = std::make_shared<DefaultReplyMessage>();
            reply->setSequence(message.getSequence());
            reply->setResult(answer == Answer::Takes ? 1 : 0, answer == Answer::Takes ? 0 : 4);
            // The reply arrives inside send(), on the caller's thread, so a listener has to be
            // registered under the message's sequence before the message is sent.
            pending_.at(message.getSequence())->onReply(reply);
        }
        return true;
    }
    std::shared_ptr<IReplyMessage> sendAndWait(IMessage&, std::uint32_t) override { return nullptr; }
    void startApplication(std::uint32_t) override {}
    std::shared_ptr<ConnectionEntry> getConnectionEntry() const override { return nullptr; }
    bool addReplyListener(IReplyListener* listener, std::uint8_t sequence) override
    {
        if (!takesListeners)
            return false;
        pending_[sequence] = listener;
        registered.insert(listener);
        return true;
    }
    bool addTypeListener(IReplyListener*, std::uint32_t, std::uint8_t) override { return false; }
    void removeReplyListener(IReplyListener* listener) override { registered.erase(listener); }

private:
    std::size_t sends_ = 0;
    std::map<std::uint8_t, IReplyListener*> pending_;
};

TEST(AwaitedWrites, EachWriteIsNumberedAndJudgedByItsAnswerAndNoListenerIsLeftBehind)
{
    using A = AnsweringProxy::Answer;
    using K = WriteOutcome::Kind;
    struct Case {
        const char* name;
        bool takesListeners;
        std::vector<A> answers;
        std::vector<K> outcomes;
    };
    // Silent appears with both kinds of proxy and is judged differently: Unconfirmed when a
    // listener waited in vain, but Taken when the proxy accepts no listener, since a successful
    // send is then the only evidence there is.
    const Case cases[] = {
        {"taken, refused, unanswered", true, {A::Takes, A::Refuses, A::Silent}, {K::Taken, K::Refused, K::Unconfirmed}},
        {"not sent", true, {A::Unreachable, A::Takes}, {K::Unreachable, K::Taken}},
        {"a proxy that cannot wait", false, {A::Silent, A::Unreachable}, {K::Taken, K::Unreachable}},
    };
    const NarrowParam entry{2, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringProxy proxy;
        proxy.takesListeners = c.takesListeners;
        proxy.answers = c.answers;
        std::vector<std::unique_ptr<HWConfig>> owned;
        std::vector<HWConfig*> messages;
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            // owned keeps the messages alive while messages holds plain pointers to them in the
            // same order, so index i means the same write in answers, messages and outcomes.
            owned.push_back(std::make_unique<HWConfig>(0xFFFC, 7, static_cast<std::uint8_t>(i), &entry, 1));
            messages.push_back(owned.back().get());
        }
        // The 30 ms limit matters for the silent write; the other answers are already there when
        // send() returns.
        const std::vector<WriteOutcome> outcomes = sendAwaited(proxy, messages, std::chrono::milliseconds(30));
        std::vector<K> kinds;
        for (const WriteOutcome& o : outcomes)
            kinds.push_back(o.kind);
        EXPECT_EQ(kinds, c.outcomes);
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            // A number other than 0 is expected even for a write that could not be sent or had no
            // listener.
            EXPECT_NE(messages[i]->getSequence(), 0) << "write " << i << " is numbered";
            if (outcomes[i].kind == K::Refused) {
                EXPECT_EQ(outcomes[i].cause, 4);
                EXPECT_EQ(notTakenReason(outcomes[i], "300"), "the unit refused 300 (cause 4)");
            }
        }
        EXPECT_TRUE(proxy.registered.empty()) << "every answer's listener is removed";
    }
}

} // namespace
