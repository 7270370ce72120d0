#pragma once

#include <unit/inter_process_base.h>
#include <unit/isupervisor_client_receiver.h>

#include <atomic>
#include <mutex>

namespace JOX {

/// The client of the supervisor of the local service: connects to the
/// supervisor port (the port file, else the service port + 1) and passes
/// every received frame to its listener.
///
/// Typical use: construct, `checkConnection(true)`, `sendCommand`
/// (`InterProcessCommand::SupervisorRestart`), `stop`, destroy.
class SupervisorClient : public InterProcessBase {
public:
    /// Stores the listener (not owned, may be null) and tries to connect at
    /// once; whether it worked is asked with `checkConnection`.
    explicit SupervisorClient(ISupervisorClientReceiver* listener,
                              std::chrono::milliseconds connectTimeout = ConTCPBoost::DefaultConnectTimeout);
    /// Stops the client.
    ~SupervisorClient() override;

    /// Clears the listener (no listener call starts afterwards, one in
    /// progress finishes first), then stops the connection.
    void stop() override;

    /// The supervisor port in use, determined anew on every call.
    std::uint32_t getPort() override;

protected:
    void onMessage(const InterProcessHeader* header, const char* payload, std::uint32_t length) override;

private:
    std::mutex listenerLock_;
    ISupervisorClientReceiver* listener_;
    /// Set before `stop` waits for the lock: the receiving thread could
    /// otherwise take the lock again frame after frame and keep stop waiting.
    std::atomic<bool> stopping_{false};
};

} // namespace JOX
