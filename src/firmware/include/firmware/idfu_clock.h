#pragma once

#include <chrono>
#include <memory>

namespace JOX {

/// The time source of the DFU library's long waits (erase polling, retry
/// pauses), so that tests can run them on a simulated clock.
///
/// Called from the firmware-upgrade worker thread only.
class IDFUClock {
public:
    virtual ~IDFUClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    /// Blocks the calling thread for `duration`.
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

/// The real clock: steady_clock and std::this_thread::sleep_for. Shared,
/// stateless, never null.
std::shared_ptr<IDFUClock> systemDFUClock();

} // namespace JOX
