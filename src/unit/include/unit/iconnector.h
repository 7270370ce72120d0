#pragma once

#include <unit/custom_free.h>
#include <unit/imsg_config.h>

#include <cstdint>
#include <string>

namespace JOX {

/// A blocking byte-stream endpoint: sends a buffer whole, receives a
/// requested number of bytes whole, closes. It adds no framing of its own.
///
/// One thread receives; sends may come from any thread but concurrent sends
/// must be serialised by the caller. `closeConnection` may be called from any
/// thread and makes a blocked `receive` return.
class IConnector : public IMsgConfig {
public:
    /// The "network/heartbeats" setting read when the connector was built.
    virtual bool isHeartbeatEnabled() const = 0;

    virtual ~IConnector() = default;

    /// Writes all `size` bytes, blocking. True when they were written; false
    /// after a socket error (logged). Throws `exception::connection_lost` when
    /// the peer has gone or the connector was closed.
    [[nodiscard]] virtual bool send(std::uint32_t size, const char* data) = 0;
    /// The same for a shared buffer; the reference is released on return.
    [[nodiscard]] virtual bool send(std::uint32_t size, FramePtr data) = 0;

    /// Reads exactly `maxLength` bytes into `buffer`, blocking, and returns
    /// that count when it is at least 4; otherwise (a read of 2 or 3 bytes, a
    /// socket error) returns 0 with a log line. Throws
    /// `exception::connection_lost` when the peer has gone, when a one-byte
    /// read was asked for, or when the connector was closed.
    [[nodiscard]] virtual std::uint32_t receive(std::uint32_t maxLength, char* buffer) = 0;

    /// Releases the endpoint and shuts the connection down, waking a receive
    /// blocked on another thread. Always true; repeated calls are harmless.
    virtual bool closeConnection() = 0;

    /// The endpoint text ("127.0.0.1:50167") once connected; empty before.
    virtual std::string getName() const = 0;
};

} // namespace JOX
