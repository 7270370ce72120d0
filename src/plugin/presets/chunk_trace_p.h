#pragma once
// Tracing on the chunk's hot paths: loops over thousands of values ask the
// logger once whether a level is on instead of once per value, and scope
// traces cost nothing while their level is off.

#include <core/logger/logger_jox.h>
#include <core/logger/scope_trace.h>

namespace JOX::detail {

/// Whether the default logger writes lines of `level`.
inline bool logEnabled(int level)
{
    const DefaultLogger* logger = LoggerJOX::getInstance();
    return logger != nullptr && logger->isEnabled(level);
}

using JOX::ScopeTrace;

} // namespace JOX::detail
