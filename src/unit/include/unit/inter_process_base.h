#pragma once

#include <unit/con_tcp_boost.h>
#include <unit/inter_process_header.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace JOX {

/// Client side of the framed protocol with the local service or its
/// supervisor on 127.0.0.1: connects, runs one receiving thread that reads
/// frames and hands them to `onMessage`, sends commands, stops and reconnects.
///
/// Threads: `onMessage` runs on the receiving thread and must not block for
/// long. `send` and `sendCommand` may be called from any thread (sends are
/// serialised here). `initializeBaseCon`, `checkConnection` and `stop` are
/// serialised against each other and must not be called from the receiving
/// thread (that is, not from `onMessage` or a listener). The connector is
/// shared: a thread that sends or closes keeps it alive while the receiving
/// thread drops it after a lost connection.
///
/// A subclass must call `stop` in its own destructor: the receiving thread
/// calls `onMessage`, which must not run once the subclass is gone. The base
/// destructor stops as well, so no thread is left running.
class InterProcessBase {
public:
    /// The largest payload accepted from a peer; a frame announcing more ends
    /// the connection (a log line says why) and nothing is allocated for it.
    static constexpr std::uint32_t MaxPayloadLength = 1u << 20;

    /// `connectTimeout` bounds every connect attempt (3 s in the programs).
    explicit InterProcessBase(std::chrono::milliseconds connectTimeout = ConTCPBoost::DefaultConnectTimeout);
    virtual ~InterProcessBase();

    InterProcessBase(const InterProcessBase&) = delete;
    InterProcessBase& operator=(const InterProcessBase&) = delete;

    /// Connects to 127.0.0.1:`port` and starts the receiving thread. True
    /// when a connection was made. Blocks for at most the connect timeout.
    [[nodiscard]] virtual bool initializeBaseCon(std::uint32_t port);

    /// Ends the receiving thread (also while the peer is silent), closes and
    /// releases the connection. The client can be connected again later.
    virtual void stop();

    /// Where the peer listens now (asked anew by `checkConnection`).
    virtual std::uint32_t getPort() = 0;

    /// With `reconnect`: follows a changed `getPort` (closing the old
    /// connection with the base `stop`, so a subclass keeps its own state)
    /// and connects when not connected. True when connected.
    [[nodiscard]] bool checkConnection(bool reconnect);

    /// Sends the header-only command frame {1, 0, type, ~0, ~0}. True when
    /// the 20 bytes were handed to the connection; false without one or when
    /// the send failed (logged).
    [[nodiscard]] bool sendCommand(std::uint32_t type);

    /// Sends bytes unchanged over the connection. False without a connection
    /// (silently) or when the send failed (logged); the receiving thread
    /// notices a lost connection on its next read.
    [[nodiscard]] virtual bool send(const char* data, std::uint32_t size);

    /// True while the receiving thread runs on a held connection.
    bool isConnected() const;

    /// The port of the last `initializeBaseCon`.
    std::uint32_t getStoredPort() const;

protected:
    /// Reads exactly `size` bytes (see `IConnector::receive`); 0 when nothing
    /// was delivered. A lost connection is closed and released here, and the
    /// receiving thread ends after this read.
    [[nodiscard]] virtual std::uint32_t receive(char* buffer, std::uint32_t size);

    /// Handles one received header of `size` bytes: reads its payload and
    /// calls `onMessage`. A payload that does not arrive whole, or is 2 or 3
    /// bytes long, is dropped; one beyond `MaxPayloadLength` ends the
    /// connection.
    virtual void processFrame(const char* header, std::uint32_t size);

    /// One received frame; `payload` is null when `length` is 0 and is only
    /// valid during the call. Runs on the receiving thread.
    virtual void onMessage(const InterProcessHeader* header, const char* payload, std::uint32_t length) = 0;

    /// Starts the receiving thread.
    void start();
    /// The receiving thread's body.
    void run();

private:
    std::shared_ptr<ConTCPBoost> currentConnector() const;
    /// Closes and releases `connector` if it is still the held one.
    void dropConnector(const std::shared_ptr<ConTCPBoost>& connector);
    void stopLocked();

    std::atomic<bool> running_{false};
    mutable std::mutex connectorLock_;
    std::shared_ptr<ConTCPBoost> connector_;
    std::thread receiver_;
    std::atomic<std::int32_t> port_{0};
    std::recursive_mutex lifecycleLock_;
    std::mutex sendLock_;
    std::chrono::milliseconds connectTimeout_;
};

} // namespace JOX
