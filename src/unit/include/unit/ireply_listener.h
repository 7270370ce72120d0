#pragma once

#include <unit/ireply_message.h>

#include <memory>

namespace JOX {

/// Receives replies from the connection manager.
///
/// `onReply` runs on the connection manager's own thread; it must not block
/// for long and must not wait for anything that thread delivers. A listener
/// is removed from the proxy it was registered on before it is destroyed.
class IReplyListener {
public:
    virtual ~IReplyListener() = default;
    /// May be called with an empty pointer when the manager drops a request.
    virtual void onReply(std::shared_ptr<IReplyMessage> reply) = 0;
};

} // namespace JOX
