#pragma once

#include <unit/con_boost.h>
#include <unit/tcp_endpoint.h>

#include <chrono>
#include <memory>

namespace JOX {

/// The TCP connector: connects to one endpoint with a bounded wait, then
/// sends and receives whole buffers over a blocking socket on the process's
/// shared io_context.
///
/// Calling order: construct, `connect` once, any number of sends (any thread,
/// serialised by the caller) and receives (one thread), `closeConnection`,
/// destruction. A connector whose connect failed or whose connection was lost
/// is not reused: its owner builds a new one. The endpoint is entered in the
/// in-use registry from the start of a connect that goes on to succeed until
/// `closeConnection`.
class ConTCPBoost : public ConBoost {
public:
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{3000};

    /// `connectTimeout` bounds a connect attempt (3 seconds in the programs;
    /// tests shorten it).
    explicit ConTCPBoost(std::chrono::milliseconds connectTimeout = DefaultConnectTimeout);
    ~ConTCPBoost() override;

    /// Connects to `endpoint`, blocking for at most the connect timeout. False
    /// (with a log line on the discovery channel) when the endpoint is already
    /// in use in this process, when the peer refuses or does not answer in
    /// time, or when `closeConnection` is called meanwhile from another thread.
    [[nodiscard]] bool connect(const TcpEndpoint& endpoint);

    bool closeConnection() override;

protected:
    std::uint32_t writeBytes(const char* data, std::uint32_t size, std::error_code& error) override;
    std::uint32_t readBytes(char* buffer, std::uint32_t size, std::error_code& error) override;
    void shutdownSocket() override;
    void closeSocket() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace JOX
