#pragma once

#include <core/logger/logger_jox.h>
#include <core/logger/scope_logger.h>

#include <optional>

namespace JOX {

/// A `ScopeLogger` of the default logger made only when its level is on as
/// the scope starts: on paths that run often (chunk loads, configuration
/// switches) a trace that is off costs neither strings nor allocations.
class ScopeTrace {
public:
    ScopeTrace(const char* file, int line, const char* text, int level)
    {
        const DefaultLogger* logger = LoggerJOX::getInstance();
        if (logger != nullptr && logger->isEnabled(level))
            scope_.emplace(file, line, text, level);
    }

private:
    std::optional<ScopeLogger> scope_;
};

} // namespace JOX
