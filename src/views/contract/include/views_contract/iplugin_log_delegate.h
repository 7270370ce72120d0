#pragma once

#include <string>

namespace JOX {

/// A log sink that the plug-ins hand to their windows; a window passes it on
/// to its native host. VexoManager and VexoHost register none (null).
class IPluginLogDelegate {
public:
    virtual ~IPluginLogDelegate();
    /// Writes `message` with its source file and line at INFO (level 3).
    virtual void logInfo(std::string message, int line, std::string file) = 0;
    /// The same at TRACE (level 5).
    virtual void logTrace(std::string message, int line, std::string file) = 0;
};

} // namespace JOX
