/*
 * Hands one reply from the thread that delivers it to a blocked caller, through a mutex, a
 * condition variable and a flag that stays set once a reply was stored.
 */
#include <unit_config/reply_handler_sync.h>

#include <core/logger/log.h>

namespace JOX {

ReplyHandlerSync::ReplyHandlerSync(std::uint32_t timeoutMs) : timeoutMs_(timeoutMs) {}

ReplyHandlerSync::~ReplyHandlerSync() = default;

void ReplyHandlerSync::onReply(std::shared_ptr<IReplyMessage> reply)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(reply);
        received_.store(true);
    }
    // Notified after the lock is released, so the woken waiter does not block on a mutex still
    // held here.
    condition_.notify_one();
}

std::shared_ptr<IReplyMessage> ReplyHandlerSync::wait()
{
    // The deadline saturates instead of overflowing the clock.
    const auto now = std::chrono::steady_clock::now();
    const auto room = std::chrono::steady_clock::time_point::max() - now;
    const auto timeout = std::chrono::milliseconds(timeoutMs_);
    return waitUntil(timeout >= room ? std::chrono::steady_clock::time_point::max() : now + timeout);
}

std::shared_ptr<IReplyMessage> ReplyHandlerSync::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate ignores spurious wake-ups and returns at once when the reply came before the
    // wait began.
    condition_.wait_until(lock, deadline, [this] { return received_.load(); });
    if (!received_.load()) {
        JOX_LOG(LogLevel::Error, "Message not received");
    } else if (!reply_) {
        JOX_LOG(LogLevel::Error, "NULL received, most probably Handler has been destroyed during INIT.");
    }
    return reply_;
}

} // namespace JOX
