#pragma once

#include <unit/asio_boost.h>
#include <unit/iconnector.h>
#include <unit/shared_storage.h>

#include <memory>
#include <mutex>
#include <string>
#include <system_error>

namespace JOX {

/// The stream part of a socket connector over Boost.Asio: whole sends,
/// exact-length receives, error classification and the close sequence.
/// The socket itself and the reads and writes belong to the subclass.
///
/// Close is safe against a receive or send running on another thread: the
/// connection is shut down at once (which wakes a blocked read), and the
/// descriptor is released only when no read or write is in progress any more,
/// so it can never be reused under a running call.
class ConBoost : public IConnector, public ASIOBoost, public SharedStorage<std::string> {
public:
    /// Size parameter answered by parameterA/B/C.
    static constexpr std::uint32_t MessageSizeParameter = 1300;

    ~ConBoost() override;

    ConBoost(const ConBoost&) = delete;
    ConBoost& operator=(const ConBoost&) = delete;

    std::uint32_t parameterA() const override { return MessageSizeParameter; }
    std::uint32_t parameterB() const override { return MessageSizeParameter; }
    std::uint32_t parameterC() const override { return MessageSizeParameter; }
    bool isHeartbeatEnabled() const override { return heartbeatEnabled_; }

    [[nodiscard]] bool send(std::uint32_t size, const char* data) override;
    [[nodiscard]] bool send(std::uint32_t size, FramePtr data) override;
    [[nodiscard]] std::uint32_t receive(std::uint32_t maxLength, char* buffer) override;
    bool closeConnection() override;
    std::string getName() const override;

    /// True after a successful connect (a close does not clear it).
    bool isConnected() const;

    /// True once a receive met a socket error other than the peer's leaving:
    /// the stream can no longer be trusted and its owner should drop it.
    bool hasFailed() const;

protected:
    /// Reads "network/heartbeats" (user file, then main file, then default).
    ConBoost();

    /// No error: true. The peer gone (end of stream, reset, broken pipe,
    /// aborted) or the connector closed: throws `exception::connection_lost`.
    /// Any other error: logs "Error during receive: ", marks the connector
    /// failed and gives false.
    virtual bool checkError(const std::error_code& error);

    /// Writes all `size` bytes, blocking; returns the count written.
    virtual std::uint32_t writeBytes(const char* data, std::uint32_t size, std::error_code& error) = 0;
    /// Reads until exactly `size` bytes arrived or an error occurred; returns
    /// the count read. The end of the stream is reported as a reset.
    virtual std::uint32_t readBytes(char* buffer, std::uint32_t size, std::error_code& error) = 0;

    /// Shuts the connection down in both directions (thread-safe, idempotent).
    virtual void shutdownSocket() = 0;
    /// Releases the descriptor; called under `stateLock_` once no read or
    /// write is in progress.
    virtual void closeSocket() = 0;

    /// Records a connect result under the state lock; a success also records
    /// that `name` is entered in the registry (released by close or
    /// destruction). A success is refused (false) when the connector was
    /// closed meanwhile; the caller then releases the entry itself.
    [[nodiscard]] bool setConnected(bool connected, const std::string& name);
    /// True once `closeConnection` has run: the connector is not reused.
    bool isClosing() const;

    mutable std::mutex stateLock_;

    /// Brackets every socket call (connect, read, write): false when the
    /// connector is closed. The descriptor is released by the last `endIo`
    /// after a close, never under a running call.
    bool beginIo();
    void endIo();

private:

    std::string name_;
    bool connected_ = false;
    bool closing_ = false;
    bool registered_ = false;
    bool socketClosed_ = false;
    bool failed_ = false;
    int ioInFlight_ = 0;
    bool heartbeatEnabled_ = false;
};

} // namespace JOX
