#pragma once
// When the log files of a channel start anew at a fixed local time of day.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>

namespace JOX {

/// A local wall-clock time as plain seconds: calendar arithmetic on the date
/// and time as displayed, with no time zone or daylight-saving shift applied.
inline std::int64_t localWallSeconds(const std::tm& local)
{
    using namespace std::chrono;
    const sys_days date = year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                          day{static_cast<unsigned>(local.tm_mday)};
    return static_cast<std::int64_t>(date.time_since_epoch().count()) * 86400 + local.tm_hour * 3600 +
           local.tm_min * 60 + local.tm_sec;
}

/// The daily rotation rule of the log files. The first check only records
/// its time; a later check is due once it reaches the rotation time of day
/// that follows the recorded check, and then records its own time.
/// Times are `localWallSeconds`. Not thread-safe: the file back end calls it
/// under its own lock.
class DailyRotation {
public:
    DailyRotation(int hour, int minute, int second) : timeOfDay_(hour * 3600 + minute * 60 + second) {}

    /// True when the files should rotate at `now`.
    bool due(std::int64_t now)
    {
        if (!started_) {
            started_ = true;
            previous_ = now;
            return false;
        }
        if (now < nextDue())
            return false;
        previous_ = now;
        return true;
    }

    /// The first time at which `due` returns true; the smallest value while
    /// the first check has not been made (every time needs a check then).
    std::int64_t nextDue() const
    {
        if (!started_)
            return std::numeric_limits<std::int64_t>::min();
        std::int64_t day = previous_ / 86400;
        if (previous_ % 86400 < 0)
            --day;
        const std::int64_t previousTimeOfDay = previous_ - day * 86400;
        if (timeOfDay_ <= previousTimeOfDay)
            ++day;
        return day * 86400 + timeOfDay_;
    }

private:
    std::int64_t timeOfDay_;
    bool started_ = false;
    std::int64_t previous_ = 0;
};

} // namespace JOX
