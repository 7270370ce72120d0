/*
 * Sends a batch of configuration messages and reports what became of each. sendAwaited first sends
 * them all, each under a fresh sequence number with its own reply handler, and then collects the
 * answers, so the waits overlap. The outcomes stand in the order of the messages, and
 * notTakenReason turns one of them into text.
 */
#include <unit_config/awaited_writes.h>

#include <unit_config/reply_handler_sync.h>

#include <runtime/iunit_proxy.h>
#include <unit/hw_config.h>
#include <unit/simple_seq_generator.h>

#include <memory>

namespace JOX {

// Taken has no reason to give and ends in the empty string.
std::string notTakenReason(const WriteOutcome& outcome, const std::string& what)
{
    switch (outcome.kind) {
    case WriteOutcome::Kind::Refused:
        return "the unit refused " + what + " (cause " + std::to_string(outcome.cause) + ")";
    case WriteOutcome::Kind::Unconfirmed: return "the unit did not confirm " + what;
    case WriteOutcome::Kind::Unreachable: return what + " was not sent: the unit cannot be reached";
    case WriteOutcome::Kind::Taken: break;
    }
    return {};
}

std::vector<WriteOutcome> sendAwaited(IUnitProxy& proxy, const std::vector<HWConfig*>& messages,
                                      std::chrono::milliseconds wait)
{
    std::vector<WriteOutcome> outcomes(messages.size());
    std::vector<std::unique_ptr<ReplyHandlerSync>> answers(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const std::uint8_t sequence = SimpleSeqGenerator::getInstance()->next();
        messages[i]->setSequence(sequence);
        auto answer = std::make_unique<ReplyHandlerSync>();
        // Registered before sending, since an answer may arrive before send returns.
        const bool awaited = proxy.addReplyListener(answer.get(), sequence);
        const bool sent = proxy.send(*messages[i]);
        if (!sent)
            outcomes[i].kind = WriteOutcome::Kind::Unreachable;
        if (awaited && sent)
            answers[i] = std::move(answer);
        else if (awaited)
            proxy.removeReplyListener(answer.get());
    }
    // One deadline serves the whole batch: with a wait of 500 ms, three unanswered messages cost
    // about 500 ms, not 1500.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (!answers[i])
            continue;
        const std::shared_ptr<IReplyMessage> reply = answers[i]->waitUntil(deadline);
        // No answer reaches a handler after this, so it may go.
        proxy.removeReplyListener(answers[i].get());
        // A result of 0 means refused; any other result leaves the outcome at its initial kind.
        if (!reply)
            outcomes[i].kind = WriteOutcome::Kind::Unconfirmed;
        else if (reply->getResult() == 0)
            outcomes[i] = {WriteOutcome::Kind::Refused, reply->getResultDetail()};
    }
    return outcomes;
}

} // namespace JOX
