/*
 * Routes a user text to one destination, testing and using the same monitor pointer from a single
 * slot lookup.
 */
#include "progress/monitor_log_p.h"

#include "log_p.h"
#include "progress/progress_p.h"

namespace JOX::detail {

void monitorLog(const std::string& text)
{
    if (IProgressMonitor* monitor = ProgressMonitorSlot::published())
        monitor->log(text);
    else
        JOX_LOG(LogLevel::Info, text);
}

} // namespace JOX::detail
