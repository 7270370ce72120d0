#pragma once

#include <chrono>

namespace vexo::os {

/// The time source of the layer's bounded waits (child processes, file
/// locks), so that tests can run long deadlines on a simulated clock.
/// Implementations are called from the waiting thread only.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    /// Blocks the calling thread for `duration`.
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

/// steady_clock and std::this_thread::sleep_for. Stateless, lives for the
/// whole process, usable from any thread.
IClock& systemClock();

} // namespace vexo::os
