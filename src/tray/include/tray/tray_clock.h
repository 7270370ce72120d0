#pragma once

#include <chrono>
#include <cstdint>

namespace JOX {

/// The two clocks of the tray's time rules (balloon spacing, software
/// checks, reminders), so that tests run them on simulated time.
class ITrayClock {
public:
    virtual ~ITrayClock() = default;
    virtual std::chrono::steady_clock::time_point steadyNow() = 0;
    /// Wall-clock seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t wallSeconds() = 0;
};

/// steady_clock and system_clock; any thread, lives for the whole process.
ITrayClock& systemTrayClock();

} // namespace JOX
