/*
 * Decides when the tray may remind the user of new software, from a time stamp in a file and a
 * frequency in the user configuration. Control starts with load, which fills the stamp in memory;
 * isDue compares that copy with the wall clock and never touches the file, so load has to run
 * first for the stored time to count. When save runs, it moves the stamp to now, and the waiting
 * period starts again.
 */
#include <tray/software_check_schedule.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>

#include <exception>
#include <sstream>

namespace JOX {

SoftwareCheckSchedule::SoftwareCheckSchedule(ITrayClock& clock) : clock_(clock) {}

std::string SoftwareCheckSchedule::timeStampPath()
{
    return PathManager::getInstance()->getPath("config/vexo_control_last_sw_check.config");
}

void SoftwareCheckSchedule::load()
{
    const std::string path = timeStampPath();
    try {
        if (!fileExists(path)) {
            // With no file yet the period starts now, so at frequency 1 nothing is due for the
            // first seven days.
            const std::int64_t now = clock_.wallSeconds();
            if (!writeFileAtomically(path, std::to_string(now)))
                JOX_LOG(LogLevel::Warning, "Can't write file with time stamp : " << path);
            lastTimeStamp_ = now;
            return;
        }
        std::string content;
        if (!readFile(path, content)) {
            JOX_LOG(LogLevel::Warning, "Can't open file with time stamp : " << path);
            return;
        }
        std::istringstream lines(content);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                break;
        }
        // std::stoll throws on an empty line, a line without digits and a
        // value out of range; base 0 takes the base from the prefix.
        lastTimeStamp_ = std::stoll(line, nullptr, 0);
    } catch (const std::exception&) {
        // A stamp of 0 puts the last reminder in 1970, so unless the frequency is 0 the next isDue
        // finds the threshold passed.
        lastTimeStamp_ = 0;
        JOX_LOG(LogLevel::Error,
                "Something went wrong - still it is optional functionality - it shoudln't affect process stability.");
    }
}

void SoftwareCheckSchedule::save()
{
    const std::string path = timeStampPath();
    const std::int64_t now = clock_.wallSeconds();
    // Set before the write, so a failed write still restarts the period for as long as this object
    // lives.
    lastTimeStamp_ = now;
    if (!writeFileAtomically(path, std::to_string(now))) {
        JOX_LOG(LogLevel::Error, "Can't write file with time stamp : " << path);
        return;
    }
    JOX_LOG(LogLevel::Info, "Updating new time stamp for SW upgrade notification: " << now);
}

bool SoftwareCheckSchedule::isDue()
{
    const std::int64_t now = clock_.wallSeconds();
    const int frequency = ConfigReader::getInstance()->getInt(ConfigKeys::CoreNewVersionCheck, true, ConfigSource::User);
    if (frequency != previousFrequency_) {
        JOX_LOG(LogLevel::Info, "SW Update frequency changed previous: " << previousFrequency_ << ", NEW: " << frequency);
        previousFrequency_ = frequency;
    }
    if (frequency == 0)
        return false;
    const std::int64_t threshold = frequency == 1 ? 7 : frequency == 2 ? 30 : 0;
    // Integer division drops the part day: at frequency 1, 604799 seconds give 6 days and are not
    // due, 604800 give 7 and are.
    const std::int64_t days = (now - lastTimeStamp_) / 86400;
    if (days < threshold)
        return false;
    if (!thresholdLogged_) {
        JOX_LOG(LogLevel::Info, "Threshold met - diff in days: " << days << ", threshold: " << threshold
                                                                 << ", currentTS: " << now << ", lastTS: " << lastTimeStamp_);
        thresholdLogged_ = true;
    }
    return true;
}

} // namespace JOX
