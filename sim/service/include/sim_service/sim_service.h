#pragma once

#include <sim_units/scenario.h>

#include <cstdint>
#include <memory>
#include <string>

namespace JOX::sim {

/// The simulated local service and its supervisor in one process.
///
/// Listens on 127.0.0.1 on the service port and on the supervisor port (the
/// next free one from service port + 1, written to the supervisor port
/// file), speaks the inter-process frames and commands, and hosts the units
/// of a scenario for the runtimes' service mode.
///
/// `start` and `stop` are called from one thread; the service runs one
/// thread per listening socket and per client.
class SimService {
public:
    explicit SimService(Scenario scenario);
    ~SimService();

    SimService(const SimService&) = delete;
    SimService& operator=(const SimService&) = delete;

    /// Opens both ports and writes the port file. False (with `error`) when a
    /// port cannot be opened.
    [[nodiscard]] bool start(std::uint16_t servicePort, std::string& error);
    /// Closes everything, removes the port file. Idempotent.
    void stop();
    /// Blocks until a terminate command arrived or `stop` ran.
    void waitForTerminate();
    /// Ends `waitForTerminate` (from a signal handler's thread, a command).
    void requestTerminate();

    std::uint16_t supervisorPort() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace JOX::sim
