#pragma once
// Tracing on the chunk's hot paths: loops over thousands of values ask the
// logger once whether a level is on instead of once per value, and scope
// traces cost nothing while their level is off.

#include <core/logger/logger_jox.h>
#include <core/logger/scope_logger.h>

#include <optional>

namespace JOX::detail {

/// Whether the default logger writes lines of `level`.
inline bool logEnabled(int level)
{
    const DefaultLogger* logger = LoggerJOX::getInstance();
    return logger != nullptr && logger->isEnabled(level);
}

/// A scope logger made only when its level is on as the scope starts.
class ScopeTrace {
public:
    ScopeTrace(const char* file, int line, const char* text, int level)
    {
        if (logEnabled(level))
            scope_.emplace(file, line, text, level);
    }

private:
    std::optional<ScopeLogger> scope_;
};

} // namespace JOX::detail
