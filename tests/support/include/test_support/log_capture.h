#pragma once
// What the code under test logged: the default logger and the discovery
// channel are opened at TRACE level in the test process's data folder, and
// their files are read back line by line.

#include <string>
#include <vector>

namespace vexo::test {

class LogCapture {
public:
    /// Prepares the data folder (configuration included) and opens the logs.
    LogCapture();

    /// Every line written so far by any channel.
    std::vector<std::string> lines() const;

    /// True when a line of `level` (1 ERROR ... 5 TRACE) contains `text`.
    bool has(int level, const std::string& text) const;
    /// True when any line contains `text`.
    bool has(const std::string& text) const;
};

} // namespace vexo::test
