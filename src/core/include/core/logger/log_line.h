#pragma once
// Composition of one log line: time stamp, level, source location, text and
// thread mark.

#include <core/logger/log_site.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace JOX {

/// Local wall-clock time of a log line.
struct LogTime {
    std::tm local{};  ///< day, month, year, hours, minutes, seconds
    int millisecond = 0;

    /// The current time. The local calendar fields are converted once per
    /// second and thread, so the call takes no lock and does not allocate.
    static LogTime now();
};

/// The stamp of a line written now: the text of the current second, which
/// each thread formats once per second, and what changes within it.
struct LogStamp {
    /// "dd/mm/yyyy hh:mm:ss."; the calling thread's own, valid until its
    /// next `now`.
    std::string_view second;
    int millisecond = 0; ///< 0..999
    /// The second as `localWallSeconds` counts it (the daily rotation's time).
    std::int64_t localSecond = 0;

    /// The current time; takes no lock and does not allocate.
    static LogStamp now();
};

/// "ERROR_LEVEL" ... "TRACE_LEVEL" for 1..5, "UN_LEVEL" otherwise.
const char* logLevelName(int level);

/// The 64-bit FNV-1a hash of a 32-bit thread id taken as 4 bytes, least
/// significant first.
std::uint64_t hashThreadId(std::uint32_t threadId);

/// The thread mark of the calling thread (hash of its kernel thread id).
std::uint64_t currentThreadMark();

/// Composes the line without a line end:
/// "dd/mm/yyyy hh:mm:ss.000mmm LEVEL_NAME___ file.cpp:12__________ text (mark)"
std::string composeLogLine(int level, int line, std::string_view file, std::string_view text,
                           const LogTime& time, std::uint64_t threadMark);

/// The same line composed into `out`: returns its length and writes it only
/// when that length is at most `capacity` (nothing is written otherwise, so a
/// caller can retry with a larger buffer). Never allocates.
std::size_t composeLogLine(char* out, std::size_t capacity, int level, int line, std::string_view file,
                           std::string_view text, const LogTime& time, std::uint64_t threadMark);

/// The same with the stamp of a line written now and the call's site: the
/// line that the `LogTime` of that moment and the site's path and line give.
std::size_t composeLogLine(char* out, std::size_t capacity, int level, const LogSite& site, std::string_view text,
                           const LogStamp& stamp, std::uint64_t threadMark);

} // namespace JOX
