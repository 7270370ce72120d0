#pragma once
// A recording stand-in of the desktop's link opener: an "xdg-open" script
// put first on PATH for the object's lifetime, which notes every call's
// arguments and opens nothing.

#include <test_support/temp_data_folder.h>

#include <string>
#include <vector>

namespace vexo::test {

class RecordingOpener {
public:
    /// Writes the script into a fresh folder and puts that folder first on
    /// PATH (the process's environment: children started later find it).
    RecordingOpener();
    /// Restores PATH.
    ~RecordingOpener();
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    /// The arguments of every finished call, oldest first.
    std::vector<std::vector<std::string>> calls() const;
    /// Waits (polling, at most `deadlineMs`) until `count` calls finished;
    /// true when they did.
    bool waitForCalls(std::size_t count, int deadlineMs = 10000) const;

private:
    TempFolder folder_;
    std::string oldPath_;
};

} // namespace vexo::test
