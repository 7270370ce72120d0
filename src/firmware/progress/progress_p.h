#pragma once
// How the firmware library reaches the published progress monitor: every
// call looks the slot up afresh and does nothing while it is empty.

#include <firmware/iprogress_monitor.h>
#include "progress/progress_monitor_slot_p.h"

#include <utility>

namespace JOX::detail {

template <class Call>
void withMonitor(Call&& call)
{
    if (IProgressMonitor* monitor = ProgressMonitorSlot::published())
        std::forward<Call>(call)(*monitor);
}

} // namespace JOX::detail
