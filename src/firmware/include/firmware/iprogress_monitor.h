#pragma once

#include <string>
#include <vector>

namespace JOX {

/// The progress sink of long operations (firmware upgrade, downloads, waits
/// for a restarting unit): free log text, a main and a partial progress bar
/// with a caption each, and a list of result texts.
///
/// Implementations live with the windows that show them; this interface is
/// toolkit-free. Every operation may be called from the worker thread that
/// runs the operation and must return at once (a dialog posts each call to
/// its UI thread). Ranges and values are handed on unchecked. No operation
/// reports a failure.
class IProgressMonitor {
public:
    virtual ~IProgressMonitor() = default;

    /// A line in the operation's log view; implementations also write the
    /// text to the program log at INFO.
    virtual void log(std::string text) = 0;
    /// Text for the log view only, without an added line end and without a
    /// program log line.
    virtual void print(std::string text) = 0;

    virtual void setMainRange(int range) = 0;
    virtual void setMainValue(int value) = 0;
    /// One step of the main bar; a bar already at its range stays there.
    virtual void stepMain() = 0;
    virtual void setMainText(std::string text) = 0;

    virtual void setPartialRange(int range) = 0;
    virtual void setPartialValue(int value) = 0;
    /// One step of the partial bar; a bar already at its range stays there.
    virtual void stepPartial() = 0;
    virtual void setPartialText(std::string text) = 0;

    /// Appends a result text (not shown by the bars). Called by the one
    /// worker of the operation.
    virtual void addResult(const std::string& text) = 0;
    /// A copy of the result texts in the order added; read after the worker
    /// has ended.
    virtual std::vector<std::string> getResults() = 0;
};

} // namespace JOX
