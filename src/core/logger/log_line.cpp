#include <core/logger/log_line.h>
#include <core/logger/log_text_stream.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/syscall.h>
#include <unistd.h>

namespace JOX {

LogTime LogTime::now()
{
    // The system clock's own call, without the C++ library's wrapper: each
    // further page a log line touches costs again after every write(2).
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::time_t seconds = now.tv_sec;

    // localtime_r takes the C library's time-zone lock on every call, which
    // threads logging together would queue on: convert once per second and
    // thread, and reuse the fields within that second.
    thread_local std::time_t cachedSecond = std::numeric_limits<std::time_t>::min();
    thread_local std::tm cachedLocal{};
    if (seconds != cachedSecond) {
        std::tm local{};
        localtime_r(&seconds, &local);
        cachedLocal = local;
        cachedSecond = seconds;
    }

    LogTime time;
    time.local = cachedLocal;
    time.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return time;
}

namespace {

// The level names with their lengths, so that a line does not measure them.
constexpr std::string_view levelNames[] = {"UN_LEVEL",   "ERROR_LEVEL", "WARNING_LEVEL",
                                           "INFO_LEVEL", "DEBUG_LEVEL", "TRACE_LEVEL"};

std::string_view levelName(int level)
{
    return level >= 1 && level <= 5 ? levelNames[level] : levelNames[0];
}

} // namespace

const char* logLevelName(int level)
{
    return levelName(level).data();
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
    // Two backward scans instead of a set search, which probes every
    // character separately: this runs for each line.
    if (path.empty())
        return path;
    std::size_t start = 0;
    if (const void* slash = ::memrchr(path.data(), '/', path.size()))
        start = static_cast<std::size_t>(static_cast<const char*>(slash) - path.data()) + 1;
    if (const void* backslash = ::memrchr(path.data() + start, '\\', path.size() - start))
        start = static_cast<std::size_t>(static_cast<const char*>(backslash) - path.data()) + 1;
    return path.substr(start);
}

void LogTextStream::reset()
{
    clearText();
    // Only when needed: the call is the C++ library's, on a page of its own.
    if (rdstate() != goodbit)
        clear();
    flags(std::ios_base::dec | std::ios_base::skipws);
    precision(6);
    width(0);
    fill(' ');
}

void LogTextStream::appendInteger(long long value)
{
    char digits[24];
    append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

void LogTextStream::appendInteger(unsigned long long value)
{
    char digits[24];
    append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

void LogTextStream::appendDouble(double value)
{
    // The stream's default: "%.6g" in the "C" locale, which this is.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    append(digits, static_cast<std::size_t>(result.ptr - digits));
}

namespace {

struct ThreadLogText {
    LogTextStream stream;
    bool busy = false;
    ~ThreadLogText();
};

// Raised when the thread's stream is destroyed at thread exit; later log
// calls of that thread (from other thread-exit code) use their own stream.
thread_local bool threadLogTextGone = false;

ThreadLogText::~ThreadLogText()
{
    threadLogTextGone = true;
}

// The calling thread's reusable stream; null once the thread has destroyed it.
ThreadLogText* threadLogText()
{
    if (threadLogTextGone)
        return nullptr;
    thread_local ThreadLogText text;
    return &text;
}

} // namespace

LogText::LogText() : stream_(nullptr)
{
    ThreadLogText* reused = threadLogText();
    if (reused != nullptr && !reused->busy) {
        reused->busy = true;
        reused->stream.reset();
        stream_ = &reused->stream;
        return;
    }
    own_ = std::make_unique<LogTextStream>();
    stream_ = own_.get();
}

LogText::~LogText()
{
    if (!own_)
        threadLogText()->busy = false;
}

namespace {

constexpr std::size_t levelWidth = 13;
constexpr std::size_t locationWidth = 30;

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

char* putDigits(char* out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// "dd/mm/yyyy hh:mm:ss." of one second, kept per thread: lines within the
// same second differ only in their last six digits.
struct SecondPrefix {
    static constexpr std::size_t size = 20;
    int year = -1;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    char text[size]{};

    bool holds(int y, int mo, int d, int h, int mi, int s) const
    {
        return second == s && minute == mi && hour == h && day == d && month == mo && year == y;
    }
};

// "00".."99", for the digits that change on every line.
constexpr auto digitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Six digits of 0..999999: three pairs instead of six divisions in a chain.
void putSixDigits(char* out, int value)
{
    auto rest = static_cast<unsigned>(value);
    std::memcpy(out + 4, &digitPairs[2 * (rest % 100)], 2);
    rest /= 100;
    std::memcpy(out + 2, &digitPairs[2 * (rest % 100)], 2);
    std::memcpy(out, &digitPairs[2 * (rest / 100)], 2);
}

/// The stamp of every time a clock gives: "dd/mm/yyyy hh:mm:ss.000mmm".
constexpr std::size_t plainStampSize = SecondPrefix::size + 6;

bool hasPlainStamp(const LogTime& time)
{
    const std::tm& t = time.local;
    return inRange(t.tm_mday, 0, 99) && inRange(t.tm_mon + 1, 0, 99) && inRange(t.tm_year + 1900, 0, 9999) &&
           inRange(t.tm_hour, 0, 99) && inRange(t.tm_min, 0, 99) && inRange(t.tm_sec, 0, 99) &&
           inRange(time.millisecond, 0, 999999);
}

// Writes the plain stamp straight into the line (`plainStampSize` bytes).
void writePlainStamp(const LogTime& time, char* out)
{
    const std::tm& t = time.local;
    const int year = t.tm_year + 1900;
    const int month = t.tm_mon + 1;
    thread_local SecondPrefix prefix;
    if (!prefix.holds(year, month, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)) {
        char* p = putDigits(prefix.text, t.tm_mday, 2);
        *p++ = '/';
        p = putDigits(p, month, 2);
        *p++ = '/';
        p = putDigits(p, year, 4);
        *p++ = ' ';
        p = putDigits(p, t.tm_hour, 2);
        *p++ = ':';
        p = putDigits(p, t.tm_min, 2);
        *p++ = ':';
        p = putDigits(p, t.tm_sec, 2);
        *p = '.';
        prefix.year = year;
        prefix.month = month;
        prefix.day = t.tm_mday;
        prefix.hour = t.tm_hour;
        prefix.minute = t.tm_min;
        prefix.second = t.tm_sec;
    }
    std::memcpy(out, prefix.text, SecondPrefix::size);
    putSixDigits(out + SecondPrefix::size, time.millisecond);
}

// Values no clock produces keep the printf widths and signs: into `out` (64
// bytes); returns the length.
std::size_t formatOddStamp(const LogTime& time, char* out)
{
    const std::tm& t = time.local;
    const int written = std::snprintf(out, 64, "%02d/%02d/%04d %02d:%02d:%02d.%06d", t.tm_mday, t.tm_mon + 1,
                                      t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, time.millisecond);
    return written < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(written), 63);
}

struct MarkDigits {
    std::uint64_t value = 0;
    char digits[24]{};
    std::size_t size = 0;
};

// Spaces after a field of `size` characters up to `width`.
char* pad(char* out, std::size_t size, std::size_t width)
{
    if (size >= width)
        return out;
    std::memset(out, ' ', width - size);
    return out + (width - size);
}

} // namespace

std::size_t composeLogLine(char* out, std::size_t capacity, int level, int line, std::string_view file,
                           std::string_view text, const LogTime& time, std::uint64_t threadMark)
{
    // The plain stamp goes straight into the line once it is known to fit.
    const bool plainStamp = hasPlainStamp(time);
    char oddStamp[64];
    const std::size_t stampSize = plainStamp ? plainStampSize : formatOddStamp(time, oddStamp);
    const std::string_view levelText = levelName(level);
    const std::string_view fileName = sourceFileName(file);
    char lineDigits[16];
    const std::size_t lineSize =
        static_cast<std::size_t>(std::to_chars(lineDigits, lineDigits + sizeof lineDigits, line).ptr - lineDigits);
    // A thread writes the same mark on every line: keep its digits.
    thread_local MarkDigits mark;
    if (mark.size == 0 || mark.value != threadMark) {
        mark.value = threadMark;
        mark.size = static_cast<std::size_t>(
            std::to_chars(mark.digits, mark.digits + sizeof mark.digits, threadMark).ptr - mark.digits);
    }
    const char* markDigits = mark.digits;
    const std::size_t markSize = mark.size;

    const std::size_t locationSize = fileName.size() + 1 + lineSize;
    const std::size_t size = stampSize + 1 + std::max(levelText.size(), levelWidth) + 1 +
                             std::max(locationSize, locationWidth) + 1 + text.size() + 2 + markSize + 1;
    if (size > capacity)
        return size;

    char* p = out;
    if (plainStamp)
        writePlainStamp(time, p);
    else
        std::memcpy(p, oddStamp, stampSize);
    p += stampSize;
    *p++ = ' ';
    std::memcpy(p, levelText.data(), levelText.size());
    p += levelText.size();
    p = pad(p, levelText.size(), levelWidth);
    *p++ = ' ';
    std::memcpy(p, fileName.data(), fileName.size());
    p += fileName.size();
    *p++ = ':';
    std::memcpy(p, lineDigits, lineSize);
    p += lineSize;
    p = pad(p, locationSize, locationWidth);
    *p++ = ' ';
    std::memcpy(p, text.data(), text.size());
    p += text.size();
    *p++ = ' ';
    *p++ = '(';
    std::memcpy(p, markDigits, markSize);
    p += markSize;
    *p++ = ')';
    return size;
}

std::string composeLogLine(int level, int line, std::string_view file, std::string_view text, const LogTime& time,
                           std::uint64_t threadMark)
{
    std::string out(composeLogLine(nullptr, 0, level, line, file, text, time, threadMark), '\0');
    composeLogLine(out.data(), out.size(), level, line, file, text, time, threadMark);
    return out;
}

} // namespace JOX
