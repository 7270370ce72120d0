/*
 * Keeps the process-wide monitor pointer in one atomic and ties a publication to an object's
 * lifetime.
 */
#include <firmware/progress_monitor_publication.h>
#include "progress/progress_monitor_slot_p.h"

#include <atomic>

namespace JOX {

namespace {
std::atomic<IProgressMonitor*> publishedMonitor{nullptr};
} // namespace

IProgressMonitor* ProgressMonitorSlot::published()
{
    return publishedMonitor.load();
}

IProgressMonitor* ProgressMonitorSlot::publish(IProgressMonitor* monitor)
{
    return publishedMonitor.exchange(monitor);
}

ProgressMonitorPublication::ProgressMonitorPublication(IProgressMonitor* monitor)
{
    ProgressMonitorSlot::publish(monitor);
}

ProgressMonitorPublication::~ProgressMonitorPublication()
{
    // Stores null whatever was published before: an earlier monitor is not restored, so
    // publications do not nest.
    ProgressMonitorSlot::publish(nullptr);
}

} // namespace JOX
