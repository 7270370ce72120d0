#pragma once

#include "transport/idfu_sender_p.h"

#include <memory>

namespace JOX {

class IUnitProxy;

/// The DFU library's view of a unit's proxy in the runtime's connection
/// manager: send, send-and-wait (the reply's result 1 is the status flag)
/// and start of the application. Shares the proxy; same threads as the
/// proxy.
class RuntimeDFUSender : public IDFUSender {
public:
    explicit RuntimeDFUSender(std::shared_ptr<IUnitProxy> proxy);

    [[nodiscard]] bool send(IMessage& message) override;
    [[nodiscard]] std::optional<bool> sendAndWait(IMessage& message, std::uint32_t timeoutMs) override;
    void startApplication(std::uint32_t elementId) override;
    /// The proxy reports its unit no longer connected.
    bool unitGone() const override;

    const std::shared_ptr<IUnitProxy>& proxy() const { return proxy_; }

private:
    std::shared_ptr<IUnitProxy> proxy_;
};

} // namespace JOX
