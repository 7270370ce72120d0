#pragma once
// What the code under test logged: the default logger and the discovery
// channel are opened at TRACE level in the test process's data folder, and
// their files are read back line by line.

#include <cstddef>
#include <string>
#include <vector>

namespace vexo::test {

class LogCapture {
public:
    /// Prepares the data folder (configuration included) and opens the
    /// default logger and the discovery channel, both at TRACE level.
    LogCapture();

    /// Every line written so far by any channel.
    std::vector<std::string> lines() const;
    /// Lines of the default logger's files, oldest file first.
    std::vector<std::string> defaultLines() const;
    /// Lines of the discovery channel's files, oldest file first.
    std::vector<std::string> discoveryLines() const;

    /// True when a line of `level` (1 ERROR ... 5 TRACE) contains `text`.
    bool has(int level, const std::string& text) const;
    /// True when any line contains `text`.
    bool has(const std::string& text) const;

    /// Lines at `level` (1 ERROR ... 5 TRACE) that contain `text`.
    static std::size_t count(const std::vector<std::string>& lines, int level, const std::string& text);
    /// Lines at any level that contain `text`.
    static std::size_t count(const std::vector<std::string>& lines, const std::string& text);
    /// Index of the first line that contains `text`; -1 when none does.
    static long lineOf(const std::vector<std::string>& lines, const std::string& text);

    /// Names of the files in the logs folder that this process holds open
    /// (read from /proc/self/fd), in name order.
    static std::vector<std::string> openLogFiles();

protected:
    struct OpenedByCaller {};
    /// Reads back a default logger that the caller opened as `defaultChannel`
    /// with settings of its own; opens nothing.
    LogCapture(std::string defaultChannel, OpenedByCaller);

private:
    std::string defaultChannel_;
};

} // namespace vexo::test
