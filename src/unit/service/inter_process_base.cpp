/*
 * Keeps one TCP connection to a port on the local host, with a thread that reads framed messages
 * and hands them to onMessage. initializeBaseCon connects, publishes the connector and starts the
 * thread; run then loops over receive and processFrame until the connection is dropped or stopped.
 * lifecycleLock_ guards starting and stopping, connectorLock_ the shared pointer, and sendLock_
 * keeps concurrent sends apart. The receiving thread must not wait for lifecycleLock_, because
 * stopLocked joins it while that lock is held.
 */
#include <unit/inter_process_base.h>

#include <unit/connection_lost.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <new>

namespace JOX {

namespace {
constexpr const char* lostText = "Exception: Connection lost (reset by pear) _disconnecting: ";
}

InterProcessBase::InterProcessBase(std::chrono::milliseconds connectTimeout) : connectTimeout_(connectTimeout) {}

InterProcessBase::~InterProcessBase()
{
    JOX_TRACE_SCOPE("JOX::InterProcessBase::~InterProcessBase", LogLevel::Info);
    // A receiving thread left joinable would end the process.
    std::lock_guard<std::recursive_mutex> lock(lifecycleLock_);
    // Only the base part is left by now, so a subclass whose onMessage uses its own members has to
    // stop the thread in its own destructor.
    stopLocked();
}

// Hands out a shared copy, so a caller can go on using the connector after another thread has
// dropped it from the member.
std::shared_ptr<ConTCPBoost> InterProcessBase::currentConnector() const
{
    std::lock_guard<std::mutex> lock(connectorLock_);
    return connector_;
}

// Called from receive and processFrame on the receiving thread, which cannot join itself; the
// finished thread is joined by stopLocked or by the next successful connect.
void InterProcessBase::dropConnector(const std::shared_ptr<ConTCPBoost>& connector)
{
    try {
        connector->closeConnection();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Can't close the connection: " << e.what());
    }
    std::lock_guard<std::mutex> lock(connectorLock_);
    // A newer connector may have been published meanwhile; then it and running_ must stay as they
    // are.
    if (connector_ == connector) {
        connector_.reset();
        running_ = false;
    }
}

// Returns true only if this call made a connection; finding one already in place gives false,
// which is why checkConnection asks isConnected first.
bool InterProcessBase::initializeBaseCon(std::uint32_t port)
{
    JOX_TRACE_SCOPE("JOX::InterProcessBase::initializeBaseCon", LogLevel::Info);
    std::lock_guard<std::recursive_mutex> lock(lifecycleLock_);
    port_ = static_cast<std::int32_t>(port);
    bool result = false;
    try {
        for (const TcpEndpoint& endpoint : TcpEndpoint::resolve("127.0.0.1", std::to_string(port))) {
            const std::string text = endpoint.text();
            if (currentConnector()) {
                JOX_LOG(LogLevel::Info, "Connector already established, ignored endpoint: " << text);
                continue;
            }
            if (SharedStorage<std::string>::contains(text)) {
                JOX_LOG(LogLevel::Debug, "Connection to endpoint: " << text << " already exists, check others...");
                continue;
            }
            JOX_LOG(LogLevel::Debug, "Trying to start connection to endpoint: " << text);
            // Published only once connected, so that senders never write
            // into a socket that is still connecting.
            auto connector = std::make_shared<ConTCPBoost>(connectTimeout_);
            if (connector->connect(endpoint)) {
                result = true;
                // A thread that ended by itself after a drop is still joinable, and assigning a
                // new std::thread over it in start would call std::terminate. The connector also
                // has to be published before start, since run leaves at once when it finds none.
                if (receiver_.joinable())
                    receiver_.join();
                {
                    std::lock_guard<std::mutex> held(connectorLock_);
                    connector_ = connector;
                }
                start();
            } else {
                JOX_LOG(LogLevel::Error, "Something went wrong! Connector will be deleted...");
            }
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
    return result;
}

void InterProcessBase::start()
{
    JOX_TRACE_SCOPE("JOX::InterProcessBase::start", LogLevel::Info);
    // Set before the thread exists, because run tests it first and could otherwise return at once.
    running_ = true;
    receiver_ = std::thread(&InterProcessBase::run, this);
}

void InterProcessBase::run()
{
    JOX_TRACE_SCOPE("JOX::InterProcessBase::run", LogLevel::Info);
    char header[InterProcessHeader::Size];
    while (running_) {
        if (!currentConnector())
            break;
        try {
            const std::uint32_t received = receive(header, InterProcessHeader::Size);
            if (received != 0)
                processFrame(header, received);
        } catch (const std::exception& e) {
            // A failing handler must not end the receiving thread.
            JOX_LOG(LogLevel::Error, "Exception in receiver: " << e.what());
        } catch (...) {
            JOX_LOG(LogLevel::Error, "Unexpected exception!");
        }
    }
}

// Returns 0 alike for a missing connector, a failed read and a caught exception. A lost connection
// also clears running_ through dropConnector, which ends the loop in run.
std::uint32_t InterProcessBase::receive(char* buffer, std::uint32_t size)
{
    const std::shared_ptr<ConTCPBoost> connector = currentConnector();
    if (!connector)
        return 0;
    try {
        const std::uint32_t received = connector->receive(size, buffer);
        if (received == 0 && connector->hasFailed()) {
            // A socket error other than the peer's leaving would repeat on
            // every read: the stream is given up instead of spinning.
            JOX_LOG(LogLevel::Error, "Connection dropped after a receive error");
            dropConnector(connector);
        }
        return received;
    } catch (const exception::connection_lost& e) {
        dropConnector(connector);
        JOX_LOG(LogLevel::Error, lostText << e.what());
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception in receiver: " << e.what());
    }
    return 0;
}

void InterProcessBase::processFrame(const char* headerBytes, std::uint32_t size)
{
    if (size < InterProcessHeader::Size)
        return;
    const InterProcessHeader header = InterProcessHeader::decode(headerBytes);
    // A frame without payload is already complete; the handler gets a null pointer and length 0.
    if (header.length == 0) {
        onMessage(&header, nullptr, 0);
        return;
    }
    // Checked before allocating, since the length comes from the peer. The unread payload would be
    // taken for the next header, so the whole connection goes, not just this frame.
    if (header.length > MaxPayloadLength) {
        JOX_LOG(LogLevel::Error, "Frame of type " << header.type << " announces " << header.length
                                                   << " payload bytes, more than " << MaxPayloadLength
                                                   << ": dropping the connection");
        if (const auto connector = currentConnector())
            dropConnector(connector);
        return;
    }
    std::unique_ptr<char[]> payload(new (std::nothrow) char[header.length]);
    if (!payload) {
        JOX_LOG(LogLevel::Error, "No memory for a payload of " << header.length << " bytes: dropping the connection");
        if (const auto connector = currentConnector())
            dropConnector(connector);
        return;
    }
    // The buffer lives only until onMessage returns, so a handler must copy what it wants to keep.
    if (receive(payload.get(), header.length) == header.length)
        onMessage(&header, payload.get(), header.length);
}

// A lost connection is only logged and reported as false here; the connector stays published until
// the receiving thread or a stop removes it.
bool InterProcessBase::send(const char* data, std::uint32_t size)
{
    const std::shared_ptr<ConTCPBoost> connector = currentConnector();
    if (!connector)
        return false;
    std::lock_guard<std::mutex> lock(sendLock_);
    try {
        return connector->send(size, data);
    } catch (const exception::connection_lost& e) {
        JOX_LOG(LogLevel::Error, lostText << e.what());
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception in receiver: " << e.what());
    }
    return false;
}

// Sets only the type; the other fields go out with the header's default values.
bool InterProcessBase::sendCommand(std::uint32_t type)
{
    InterProcessHeader header;
    header.type = type;
    char frame[InterProcessHeader::Size];
    header.encode(frame);
    return send(frame, sizeof frame);
}

// Without reconnect this only reports the state. With it, a changed port is followed: if 5000 is
// stored and getPort gives 5001, the old connection is stopped, 5001 is stored and then dialled.
bool InterProcessBase::checkConnection(bool reconnect)
{
    // The mutex has to be recursive because stop and initializeBaseCon lock it again below.
    std::lock_guard<std::recursive_mutex> lock(lifecycleLock_);
    if (reconnect) {
        const std::uint32_t port = getPort();
        if (port != getStoredPort()) {
            // Only the connection is restarted: a subclass's stop would also
            // drop what it keeps across connections (its listener).
            InterProcessBase::stop();
            port_ = static_cast<std::int32_t>(port);
        }
    }
    if (isConnected())
        return true;
    return reconnect ? initializeBaseCon(getStoredPort()) : false;
}

void InterProcessBase::stop()
{
    std::lock_guard<std::recursive_mutex> lock(lifecycleLock_);
    stopLocked();
}

// The caller holds lifecycleLock_. The order matters: running_ goes false so that the loop ends,
// closing releases the blocked read, and only then can the join return. It must not run on the
// receiving thread, which cannot join itself.
void InterProcessBase::stopLocked()
{
    JOX_TRACE_SCOPE("JOX::InterProcessBase::stop", LogLevel::Info);
    running_ = false;
    // Closing shuts the socket down, which wakes a read blocked on the
    // receiving thread even while the peer is silent.
    if (const auto connector = currentConnector()) {
        try {
            connector->closeConnection();
        } catch (const std::exception& e) {
            JOX_LOG(LogLevel::Error, "Can't close the connection: " << e.what());
        }
    }
    JOX_LOG(LogLevel::Info, "Trying to close receiving thread...");
    if (receiver_.joinable()) {
        try {
            receiver_.join();
        } catch (const std::exception& e) {
            JOX_LOG(LogLevel::Error, "Error while joining thread: " << e.what());
        }
    }
    JOX_LOG(LogLevel::Info, "Trying to close receiving thread...DONE.");
    // Taken only after the join: the receiving thread needs connectorLock_ in currentConnector, so
    // holding it earlier could deadlock.
    std::lock_guard<std::mutex> held(connectorLock_);
    connector_.reset();
}

bool InterProcessBase::isConnected() const
{
    // running_ goes false first while stopping, so a connection that is being closed already
    // counts as down.
    return running_ && currentConnector() != nullptr;
}

std::uint32_t InterProcessBase::getStoredPort() const
{
    return static_cast<std::uint32_t>(port_.load());
}

} // namespace JOX
