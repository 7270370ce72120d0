#pragma once

#include <string>

namespace JOX {

/// File back end of a logger: receives finished log lines.
class ILogger {
public:
    virtual ~ILogger() = default;
    /// Writes one finished line as one record. Thread-safe; never throws.
    virtual void write(int level, const std::string& line) = 0;
    /// Sets up the channel's output under the channel name. Returns false when
    /// nothing was set up.
    virtual bool open(std::string name) = 0;
    /// Closes the channel's output; records are dropped until the next `open`.
    /// Thread-safe against concurrent `write`; never throws.
    virtual void close() noexcept = 0;
};

} // namespace JOX
