#pragma once

#include <cstdint>
#include <string>

namespace vexo::test {

/// The data folder of this test process (VEXO_DATA_DIR), with a trailing '/'.
const std::string& dataFolder();

/// Writes `content` to `relative` below the data folder, creating folders.
void writeDataFile(const std::string& relative, const std::string& content);

/// Writes the user configuration ("config/joxconfig_user.xml") with only
/// this service port, so that the runtime talks to this test's service alone.
void writeServicePort(std::uint16_t port);

/// Reads a whole file; empty when missing.
std::string readTextFile(const std::string& path);

/// A fresh empty folder below $TMPDIR (or below `parent`), removed by the
/// destructor.
class TempFolder {
public:
    TempFolder();
    explicit TempFolder(const std::string& parent);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    /// With a trailing '/'.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace vexo::test
