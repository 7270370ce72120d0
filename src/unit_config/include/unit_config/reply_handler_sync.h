#pragma once

#include <unit/ireply_listener.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace JOX {

/// Lets a caller block until the reply to one request arrived or its time
/// limit passed. One handler serves one request and is never reused.
///
/// Calling order: build a numbered request; create the handler; register it
/// on the unit's proxy for the request's sequence number; send; `wait`;
/// remove it from the proxy; destroy it.
///
/// `onReply` runs on the connection manager's thread and `wait` on the
/// caller's; both are guarded by the handler's mutex. A reply that arrives
/// after the time limit is kept but nobody reads it.
class ReplyHandlerSync : public IReplyListener {
public:
    static constexpr std::uint32_t DefaultTimeoutMs = 1000;

    /// `timeoutMs` bounds `wait`; tests shorten it.
    explicit ReplyHandlerSync(std::uint32_t timeoutMs = DefaultTimeoutMs);
    ~ReplyHandlerSync() override;

    /// Stores the reply and wakes the waiter. Later replies replace it.
    void onReply(std::shared_ptr<IReplyMessage> reply) override;

    /// Blocks until a reply was delivered or the time limit passed (a limit
    /// of 0 means now). Returns the reply; empty after a time-out (logged
    /// "Message not received") or when an empty reply was delivered.
    [[nodiscard]] std::shared_ptr<IReplyMessage> wait();
    /// The same, with a deadline of the caller's in place of the time limit
    /// (several handlers of one exchange then wait no longer than one).
    [[nodiscard]] std::shared_ptr<IReplyMessage> waitUntil(std::chrono::steady_clock::time_point deadline);

    std::uint32_t getTimeout() const { return timeoutMs_; }
    bool isReceived() const { return received_.load(); }

private:
    std::atomic<bool> received_{false};
    std::mutex mutex_;
    std::condition_variable condition_;
    std::shared_ptr<IReplyMessage> reply_;
    std::uint32_t timeoutMs_;
};

} // namespace JOX
