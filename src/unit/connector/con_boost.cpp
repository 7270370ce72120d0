/*
 * Carries frames over a connection whose actual socket work is left to a derived class, and lets
 * one thread close it while others send or receive. Each transfer is counted between beginIo and
 * endIo. closeConnection refuses new transfers and shuts the socket down to wake blocked ones, and
 * whoever finishes last closes it. stateLock_ guards the flags, the count and the name. A lost or
 * closed connection is reported as an exception, other errors by the return value.
 */
#include <unit/con_boost.h>

#include <unit/connection_lost.h>

#include "error_code_p.h"

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <optional>

namespace JOX {

namespace {

std::string codeText(const std::error_code& error)
{
    return std::string(error.category().name()) + ":" + std::to_string(error.value());
}

// Scope traces build their texts even when disabled; send and receive run for
// every frame, so they are traced only while the level is on.
bool traceEnabled()
{
    return LoggerJOX::getInstance()->isEnabled(LogLevel::Trace);
}

} // namespace

ConBoost::ConBoost()
{
    try {
        heartbeatEnabled_ =
            ConfigReader::getInstance()->getInt(ConfigKeys::NetworkHeartbeats, false, ConfigSource::User) != 0;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception : " << e.what());
    }
}

// The endpoint name is all that is released here; the derived part that owns the socket is already
// destroyed at this point.
ConBoost::~ConBoost()
{
    // An owner that never closed must not leave its endpoint marked in use.
    if (registered_)
        remove(name_);
}

// Each true result must be matched by one endIo, or the count never returns to 0 and the socket is
// never closed by closeConnection. After closing has begun the answer is false.
bool ConBoost::beginIo()
{
    std::lock_guard<std::mutex> lock(stateLock_);
    if (closing_)
        return false;
    ++ioInFlight_;
    return true;
}

void ConBoost::endIo()
{
    std::lock_guard<std::mutex> lock(stateLock_);
    --ioInFlight_;
    // Finishes what closeConnection had to put off. With one reader blocked the count is 1, so
    // closeConnection only shuts the socket down; the read then returns, the count drops to 0 and
    // the socket is closed here, once.
    if (closing_ && ioInFlight_ == 0 && !socketClosed_) {
        closeSocket();
        socketClosed_ = true;
    }
}

bool ConBoost::send(std::uint32_t size, const char* data)
{
    std::optional<ScopeLogger> trace;
    if (traceEnabled())
        trace.emplace(__FILE__, __LINE__, "ConBoost::send: " + std::to_string(size), LogLevel::Trace);
    if (size == 0)
        return true;
    if (!beginIo())
        throw exception::connection_lost("the connector is closed");

    std::error_code error;
    const std::uint32_t written = writeBytes(data, size, error);
    endIo();
    if (written == 0 && !error)
        error = std::make_error_code(std::errc::connection_reset);
    if (!error)
        return true;
    // A failure while closing is treated as a lost connection whatever its code, since the
    // shutdown itself causes it. Other errors give false, so callers have to handle both ways.
    if (detail::isPeerGone(error) || isClosing())
        throw exception::connection_lost(error.message());
    JOX_LOG(LogLevel::Error, "Error during send: " << codeText(error) << ", message: " << error.message() << " "
                                                   << error.category().name());
    return false;
}

bool ConBoost::send(std::uint32_t size, FramePtr data)
{
    return send(size, data.get());
}

std::uint32_t ConBoost::receive(std::uint32_t maxLength, char* buffer)
{
    std::optional<ScopeLogger> trace;
    if (traceEnabled())
        trace.emplace(__FILE__, __LINE__, "ConBoost::receive", LogLevel::Trace);
    if (!beginIo())
        throw exception::connection_lost("the connector is closed");

    std::error_code error;
    const std::uint32_t received = readBytes(buffer, maxLength, error);
    endIo();
    // Lengths 0 and 1 replace whatever error readBytes gave: nothing received means the link is
    // gone, and a single byte is taken as the module's request to disconnect.
    if (received == 0) {
        JOX_LOG(LogLevel::Info, "Len 0 received, disconnecting.");
        error = std::make_error_code(std::errc::connection_reset);
    } else if (received == 1) {
        JOX_LOG(LogLevel::Error, "Disconnect called from module.");
        error = std::make_error_code(std::errc::connection_reset);
    }
    JOX_LOG(LogLevel::Trace, "Received: " << received);

    if (!checkError(error))
        return 0;
    // Frames of 2 or 3 bytes are too short to use and give 0, as does a length above the buffer
    // size. The connection stays open in these cases.
    if (received > maxLength || received < 4) {
        JOX_LOG(LogLevel::Debug, "Wrong size of message: " << received);
        return 0;
    }
    return received;
}

bool ConBoost::checkError(const std::error_code& error)
{
    if (!error)
        return true;
    if (detail::isPeerGone(error) || isClosing())
        throw exception::connection_lost(error.message());
    JOX_LOG(LogLevel::Error, "Error during receive: " << codeText(error));
    // Taken only now because isClosing above locks the same mutex, which cannot be locked twice by
    // one thread.
    std::lock_guard<std::mutex> lock(stateLock_);
    failed_ = true;
    return false;
}

bool ConBoost::closeConnection()
{
    JOX_TRACE_SCOPE("ConBoost::closeConnection", LogLevel::Info);
    std::lock_guard<std::mutex> lock(stateLock_);
    // Set before the shutdown, so a transfer woken by it already sees the closing state and
    // reports a lost connection. The lock is held throughout, so endIo cannot close the socket in
    // between.
    closing_ = true;
    if (registered_) {
        // Only once: a later connector may hold the same endpoint by now.
        remove(name_);
        registered_ = false;
    }
    if (connected_)
        JOX_LOG(LogLevel::Info, "Closing connector implementation...");
    shutdownSocket();
    if (ioInFlight_ == 0 && !socketClosed_) {
        closeSocket();
        socketClosed_ = true;
    }
    if (connected_)
        JOX_LOG(LogLevel::Info, "Closing connector implementation...DONE");
    return true;
}

std::string ConBoost::getName() const
{
    std::lock_guard<std::mutex> lock(stateLock_);
    return name_;
}

bool ConBoost::isConnected() const
{
    std::lock_guard<std::mutex> lock(stateLock_);
    return connected_;
}

bool ConBoost::hasFailed() const
{
    std::lock_guard<std::mutex> lock(stateLock_);
    return failed_;
}

bool ConBoost::isClosing() const
{
    std::lock_guard<std::mutex> lock(stateLock_);
    return closing_;
}

bool ConBoost::setConnected(bool connected, const std::string& name)
{
    std::lock_guard<std::mutex> lock(stateLock_);
    // Catches a close that came in while the connection was being made; the caller then has to
    // treat the attempt as cancelled.
    if (connected && closing_)
        return false;
    connected_ = connected;
    if (connected) {
        name_ = name;
        registered_ = true;
    }
    return true;
}

} // namespace JOX
