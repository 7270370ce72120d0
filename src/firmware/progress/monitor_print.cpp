/*
 * Prints upgrade texts through withMonitor: without a published monitor, monitorPrint drops the
 * text while printAndLog still logs it.
 */
#include "progress/monitor_print_p.h"

#include "log_p.h"
#include "progress/progress_p.h"

namespace JOX::detail {

void monitorPrint(const std::string& text)
{
    withMonitor([&](IProgressMonitor& monitor) { monitor.print(text); });
}

void printAndLog(const std::string& text)
{
    monitorPrint(text);
    JOX_LOG(LogLevel::Info, text);
}

} // namespace JOX::detail
