#pragma once

namespace JOX {

class IProgressMonitor;

/// Publishes a progress monitor in `ProgressMonitorSlot` for the lifetime of
/// this object and clears the slot when destroyed. The firmware manager entry
/// holds one, so the monitor is published from its construction to its
/// destruction, which must come before the monitor itself goes away.
///
/// Only one publication exists at a time (one upgrade runs per process); the
/// destructor clears the slot whatever was published in between. Not copyable.
class ProgressMonitorPublication {
public:
    explicit ProgressMonitorPublication(IProgressMonitor* monitor);
    ~ProgressMonitorPublication();

    ProgressMonitorPublication(const ProgressMonitorPublication&) = delete;
    ProgressMonitorPublication& operator=(const ProgressMonitorPublication&) = delete;
};

} // namespace JOX
