#pragma once
// What the USB code logged in this test process: the default logger and the
// discovery channel are opened at TRACE level in the process's data folder
// and their files are read back.

#include <cstddef>
#include <string>
#include <vector>

namespace vexo::test {

class UsbLog {
public:
    /// Prepares the data folder and opens both logs at TRACE level.
    UsbLog();

    /// Lines of the default log ("jox_usbtest") or of the discovery channel.
    std::vector<std::string> defaultLines() const;
    std::vector<std::string> discoveryLines() const;

    /// Lines at `level` (1 ERROR ... 5 TRACE) that contain `text`.
    static std::size_t count(const std::vector<std::string>& lines, int level, const std::string& text);
    /// Lines at any level that contain `text`.
    static std::size_t count(const std::vector<std::string>& lines, const std::string& text);
};

} // namespace vexo::test
