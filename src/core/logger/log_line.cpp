#include <core/logger/log_line.h>

#include <chrono>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace JOX {

LogTime LogTime::now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    LogTime time;
    localtime_r(&seconds, &time.local);
    const auto sinceEpoch = now.time_since_epoch();
    time.millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000);
    if (time.millisecond < 0)
        time.millisecond += 1000;
    return time;
}

const char* logLevelName(int level)
{
    switch (level) {
    case 1: return "ERROR_LEVEL";
    case 2: return "WARNING_LEVEL";
    case 3: return "INFO_LEVEL";
    case 4: return "DEBUG_LEVEL";
    case 5: return "TRACE_LEVEL";
    default: return "UN_LEVEL";
    }
}

std::uint64_t hashThreadId(std::uint32_t threadId)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (int i = 0; i < 4; ++i) {
        hash ^= (threadId >> (8 * i)) & 0xFFu;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::uint64_t currentThreadMark()
{
    // The kernel thread id is stable for the thread's life: hash it once.
    thread_local const std::uint64_t mark =
        hashThreadId(static_cast<std::uint32_t>(::syscall(SYS_gettid)));
    return mark;
}

std::string_view sourceFileName(std::string_view path)
{
    const auto pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

namespace {
void appendPadded(std::string& out, std::string_view text, std::size_t width)
{
    out.append(text);
    if (text.size() < width)
        out.append(width - text.size(), ' ');
}
} // namespace

std::string composeLogLine(int level, int line, std::string_view file, std::string_view text,
                           const LogTime& time, std::uint64_t threadMark)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d.%06d", time.local.tm_mday,
                  time.local.tm_mon + 1, time.local.tm_year + 1900, time.local.tm_hour, time.local.tm_min,
                  time.local.tm_sec, time.millisecond);

    std::string location(sourceFileName(file));
    location += ':';
    location += std::to_string(line);

    std::string out;
    out.reserve(96 + text.size());
    out.append(stamp);
    out += ' ';
    appendPadded(out, logLevelName(level), 13);
    out += ' ';
    appendPadded(out, location, 30);
    out += ' ';
    out.append(text);
    out.append(" (");
    out.append(std::to_string(threadMark));
    out += ')';
    return out;
}

} // namespace JOX
