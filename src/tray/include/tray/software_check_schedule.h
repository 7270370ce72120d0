#pragma once

#include <tray/tray_clock.h>

#include <cstdint>
#include <string>

namespace JOX {

/// The reminder of a newer software version: due when the time-stamp file
/// "config/vexo_control_last_sw_check.config" is older than the threshold of
/// "core/new_version_check" (0 never, 1 seven days, 2 thirty days, other
/// values at once). The file holds wall-clock seconds as decimal text and is
/// replaced atomically. UI thread only.
class SoftwareCheckSchedule {
public:
    explicit SoftwareCheckSchedule(ITrayClock& clock = systemTrayClock());

    /// The file's full path.
    static std::string timeStampPath();

    /// Reads the time stamp; creates the file with now when it is missing. A
    /// file that cannot be read or parsed leaves 0 (logged).
    void load();
    /// Writes now as the time stamp.
    void save();
    /// The reminder rule.
    bool isDue();

    std::int64_t lastTimeStamp() const { return lastTimeStamp_; }

private:
    ITrayClock& clock_;
    int previousFrequency_ = 1;
    bool thresholdLogged_ = false;
    std::int64_t lastTimeStamp_ = 0;
};

} // namespace JOX
