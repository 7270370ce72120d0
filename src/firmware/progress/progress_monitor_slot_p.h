#pragma once

namespace JOX {

class IProgressMonitor;

/// The process-wide progress monitor of a running firmware upgrade.
///
/// The firmware manager entry publishes its dialog's monitor for the time it
/// exists (see `ProgressMonitorPublication`); the firmware library reads the
/// slot at each progress call and skips its monitor texts while it is empty
/// (log lines are written all the same). The slot never owns the monitor.
/// Sequentially consistent atomic operations: any thread may call them.
class ProgressMonitorSlot {
public:
    ProgressMonitorSlot() = delete;

    /// The published monitor, or null while none is published.
    static IProgressMonitor* published();

    /// Publishes `monitor` (null clears the slot); returns the monitor that
    /// was published before.
    static IProgressMonitor* publish(IProgressMonitor* monitor);
};

} // namespace JOX
