#pragma once

#include <string>

namespace JOX {

/// Where the window writes its log lines (the plug-in hands its log over
/// with `IJOXGUIWindow::registerLogManager`). UI thread.
class IJOXWindowLog {
public:
    virtual ~IJOXWindowLog() = default;
    virtual void logInfo(std::string message, int line, std::string file) = 0;
    virtual void logTrace(std::string message, int line, std::string file) = 0;
};

} // namespace JOX
