#pragma once
// The wait for a restarting unit to come back: polls the connection manager
// for the unit's proxy until it is valid again, reporting progress to a
// progress sink. The reconnection dialog runs it on its worker thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace JOX {

class IConnectionManager;
class IProgressMonitor;

/// The pace of the wait. A wait of `seconds` runs 10 x `seconds` + 1 ticks
/// of `tick`; tests shorten the tick, which shortens everything else with it.
struct ReconnectionTiming {
    /// Pause after the first log lines.
    std::chrono::milliseconds initialPause{250};
    /// One tick of the progress bar.
    std::chrono::milliseconds tick{100};
    /// A wait of at least three seconds makes no attempt during its first
    /// ticks: the unit is still going down.
    int quietTicks = 20;
    /// Ticks the bar keeps moving after the unit came back.
    int ticksAfterConnected = 10;
};

enum class ReconnectionOutcome {
    Connected, ///< the unit's proxy was valid at the end
    Cancelled, ///< the user stopped the wait before the unit came back
    Failed,    ///< the unit did not come back in time
};

/// Runs the wait for `elementId` on the calling thread: main range 10 x
/// `seconds`; "Restart of element: " + id (logged), "Trying to connect...";
/// per tick "." and one main step; attempts ask for the proxy ("Proxy is
/// still NULL....", "Proxy is still not valid..." at ERROR) until it is
/// valid ("Element connected."). Stops early when `running` is cleared. An
/// exception of the standard library ends the wait ("Exception: " + reason).
/// `sleep` defaults to sleeping the thread.
ReconnectionOutcome runReconnectionWait(IConnectionManager* manager, std::uint32_t elementId, int seconds,
                                        IProgressMonitor& monitor, const std::atomic<bool>& running,
                                        const ReconnectionTiming& timing = {},
                                        const std::function<void(std::chrono::milliseconds)>& sleep = {});

} // namespace JOX
