#include <core/logger/log_line.h>
#include <core/logger/daily_rotation.h>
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

namespace {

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

// Room for "dd/mm/yyyy hh:mm:ss." with every field at its widest int.
constexpr std::size_t secondTextCapacity = 96;

// Writes "dd/mm/yyyy hh:mm:ss." of `t` into `out` (`secondTextCapacity`
// bytes); returns its length. Fields no clock produces keep the printf
// widths and signs.
std::size_t formatSecond(const std::tm& t, char* out)
{
    const int year = t.tm_year + 1900;
    const int month = t.tm_mon + 1;
    if (!(inRange(t.tm_mday, 0, 99) && inRange(month, 0, 99) && inRange(year, 0, 9999) && inRange(t.tm_hour, 0, 99) &&
          inRange(t.tm_min, 0, 99) && inRange(t.tm_sec, 0, 99))) {
        const int written = std::snprintf(out, secondTextCapacity, "%02d/%02d/%04d %02d:%02d:%02d.", t.tm_mday, month,
                                          year, t.tm_hour, t.tm_min, t.tm_sec);
        return written < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(written), secondTextCapacity - 1);
    }
    char* p = putDigits(out, t.tm_mday, 2);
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
    *p++ = '.';
    return static_cast<std::size_t>(p - out);
}

// The calling thread's current second. localtime_r takes the C library's
// time-zone lock on every call, which threads logging together would queue
// on: each thread converts once per second, and formats the second's text
// then, so that a line within that second copies it.
struct CurrentSecond {
    std::time_t second = std::numeric_limits<std::time_t>::min();
    std::tm local{};
    std::int64_t localSecond = 0;
    std::size_t textSize = 0;
    char text[secondTextCapacity]{};
};

const CurrentSecond& currentSecond(std::time_t seconds)
{
    thread_local CurrentSecond current;
    if (seconds != current.second) {
        localtime_r(&seconds, &current.local);
        current.localSecond = localWallSeconds(current.local);
        current.textSize = formatSecond(current.local, current.text);
        current.second = seconds;
    }
    return current;
}

struct timespec realTime()
{
    // The system clock's own call, without the C++ library's wrapper: each
    // further page a log line touches costs again after every write(2).
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

} // namespace

LogTime LogTime::now()
{
    const struct timespec now = realTime();
    LogTime time;
    time.local = currentSecond(now.tv_sec).local;
    time.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return time;
}

LogStamp LogStamp::now()
{
    const struct timespec now = realTime();
    const CurrentSecond& current = currentSecond(now.tv_sec);
    LogStamp stamp;
    stamp.second = std::string_view(current.text, current.textSize);
    stamp.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    stamp.localSecond = current.localSecond;
    return stamp;
}

namespace {

// The level names with their lengths, so that a line does not measure them.
constexpr std::string_view levelNames[] = {"UN_LEVEL",   "ERROR_LEVEL", "WARNING_LEVEL",
                                           "INFO_LEVEL", "DEBUG_LEVEL", "TRACE_LEVEL"};

// The entry of `level` in the level tables: 0 for an unknown level.
std::size_t levelIndex(int level)
{
    return level >= 1 && level <= 5 ? static_cast<std::size_t>(level) : 0;
}

std::string_view levelName(int level)
{
    return levelNames[levelIndex(level)];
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

// Room for any number that `appendInteger` and `appendDouble` write.
constexpr std::ptrdiff_t numberRoom = 32;

// The digits go straight into the text while it has room for any number:
// each copy is a call into the C library, which right after a line's
// write(2) costs more than the digits.
template <typename WriteDigits>
void LogTextStream::appendNumber(WriteDigits writeDigits)
{
    if (epptr() - pptr() >= numberRoom) {
        pbump(static_cast<int>(writeDigits(pptr(), pptr() + numberRoom) - pptr()));
        return;
    }
    char digits[numberRoom];
    append(digits, static_cast<std::size_t>(writeDigits(digits, digits + numberRoom) - digits));
}

void LogTextStream::appendInteger(long long value)
{
    appendNumber([value](char* first, char* last) { return std::to_chars(first, last, value).ptr; });
}

void LogTextStream::appendInteger(unsigned long long value)
{
    appendNumber([value](char* first, char* last) { return std::to_chars(first, last, value).ptr; });
}

void LogTextStream::appendDouble(double value)
{
    // The stream's default: "%.6g" in the "C" locale, which this is.
    appendNumber([value](char* first, char* last) {
        return std::to_chars(first, last, value, std::chars_format::general, 6).ptr;
    });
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
    if (reused != nullptr && !reused->busy) [[likely]] {
        reused->busy = true;
        reused->stream.reset();
        stream_ = &reused->stream;
        reusedBusy_ = &reused->busy;
        return;
    }
    own_ = std::make_unique<LogTextStream>();
    stream_ = own_.get();
}

LogText::~LogText()
{
    if (reusedBusy_ != nullptr)
        *reusedBusy_ = false;
}

namespace {

constexpr std::size_t levelWidth = 13;
constexpr std::size_t locationWidth = LogSite::locationWidth;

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

// The part of a stamp below the second: six digits, or what printf's "%06d"
// gives for a value no clock produces.
struct SubSecond {
    char digits[16];
    std::size_t size;

    explicit SubSecond(int value)
    {
        if (inRange(value, 0, 999999)) {
            putSixDigits(digits, value);
            size = 6;
            return;
        }
        const int written = std::snprintf(digits, sizeof digits, "%06d", value);
        size = written < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(written), sizeof digits - 1);
    }
};

struct MarkDigits {
    std::uint64_t value = 0;
    char digits[24]{};
    std::size_t size = 0;
};

// A thread writes the same mark on every line: its digits are kept, in a
// block of `sizeof MarkDigits::digits` bytes.
const MarkDigits& markDigits(std::uint64_t threadMark)
{
    thread_local MarkDigits mark;
    if (mark.size == 0 || mark.value != threadMark) {
        mark.value = threadMark;
        mark.size = static_cast<std::size_t>(
            std::to_chars(mark.digits, mark.digits + sizeof mark.digits, threadMark).ptr - mark.digits);
    }
    return mark;
}

// The fields of a line between its stamp and its text, and its mark.
struct LineFields {
    std::string_view level;
    std::string_view fileName;
    char lineDigits[16]{};
    std::size_t lineSize;
    const MarkDigits& mark;

    LineFields(int levelNumber, int line, std::string_view file, std::uint64_t threadMark)
        : level(levelName(levelNumber)), fileName(sourceFileName(file)),
          lineSize(static_cast<std::size_t>(std::to_chars(lineDigits, lineDigits + sizeof lineDigits, line).ptr -
                                            lineDigits)),
          mark(markDigits(threadMark))
    {
    }

    std::size_t locationSize() const { return fileName.size() + 1 + lineSize; }

    // The size of the line with a stamp of `stampSize` characters.
    std::size_t lineSizeWith(std::size_t stampSize, std::size_t textSize) const
    {
        return stampSize + 1 + std::max(level.size(), levelWidth) + 1 + std::max(locationSize(), locationWidth) + 1 +
               textSize + 2 + mark.size + 1;
    }
};

// Spaces after a field of `size` characters up to `width`.
char* pad(char* out, std::size_t size, std::size_t width)
{
    if (size >= width)
        return out;
    std::memset(out, ' ', width - size);
    return out + (width - size);
}

char* put(char* out, std::string_view part)
{
    std::memcpy(out, part.data(), part.size());
    return out + part.size();
}

// Any line: the stamp's second and sub-second, then the fields and the text.
std::size_t composeAnyLine(char* out, std::size_t capacity, std::string_view second, const SubSecond& subSecond,
                           const LineFields& fields, std::string_view text)
{
    const std::size_t size = fields.lineSizeWith(second.size() + subSecond.size, text.size());
    if (size > capacity)
        return size;
    char* p = put(out, second);
    p = put(p, std::string_view(subSecond.digits, subSecond.size));
    *p++ = ' ';
    p = pad(put(p, fields.level), fields.level.size(), levelWidth);
    *p++ = ' ';
    p = put(p, fields.fileName);
    *p++ = ':';
    p = put(p, std::string_view(fields.lineDigits, fields.lineSize));
    p = pad(p, fields.locationSize(), locationWidth);
    *p++ = ' ';
    p = put(p, text);
    *p++ = ' ';
    *p++ = '(';
    p = put(p, std::string_view(fields.mark.digits, fields.mark.size));
    *p = ')';
    return size;
}

// A line of the current time whose fields fit their widths has one layout,
// which `composeFixedLine` writes with copies of fixed sizes (each a few
// moves, instead of a library call right after the previous line's write):
// the second and six sub-second digits, the level padded and the location
// padded, each with a space, then the text.
constexpr std::size_t plainSecondSize = 20; // "dd/mm/yyyy hh:mm:ss."
constexpr std::size_t levelColumn = plainSecondSize + 6 + 1;
constexpr std::size_t locationColumn = levelColumn + levelWidth + 1;
constexpr std::size_t textColumn = locationColumn + locationWidth + 1;
// Some of those copies run past their field, into room that a later field
// or the text overwrites; the line needs this much room beyond its end.
constexpr std::size_t fixedLayoutSlack = 32;

// The level names padded with spaces to the level width, in blocks of equal
// size.
constexpr auto paddedLevelNames = [] {
    std::array<std::array<char, 16>, std::size(levelNames)> padded{};
    for (std::size_t i = 0; i < padded.size(); ++i) {
        padded[i].fill(' ');
        std::copy(levelNames[i].begin(), levelNames[i].end(), padded[i].begin());
    }
    return padded;
}();
static_assert(std::ranges::all_of(levelNames, [](std::string_view name) { return name.size() <= levelWidth; }));

// Whether a line of `stamp` and `site` has the fixed layout.
bool fitsFixedLayout(const LogStamp& stamp, const LogSite& site)
{
    return stamp.second.size() == plainSecondSize && inRange(stamp.millisecond, 0, 999999) && site.fits;
}

// The line of `fitsFixedLayout` fields into `out`, which has room for `size`
// (the line's size) and `fixedLayoutSlack` more.
void composeFixedLine(char* out, int level, const LogStamp& stamp, const LogSite& site, std::string_view text,
                      const MarkDigits& mark, std::size_t size)
{
    std::memcpy(out, stamp.second.data(), plainSecondSize);
    putSixDigits(out + plainSecondSize, stamp.millisecond);
    out[levelColumn - 1] = ' ';
    std::memcpy(out + levelColumn, paddedLevelNames[levelIndex(level)].data(), paddedLevelNames[0].size());
    out[locationColumn - 1] = ' ';
    std::memcpy(out + locationColumn, site.location, sizeof site.location);
    char* p = put(out + textColumn, text);
    *p++ = ' ';
    *p++ = '(';
    std::memcpy(p, mark.digits, sizeof mark.digits);
    out[size - 1] = ')';
}

} // namespace

std::size_t composeLogLine(char* out, std::size_t capacity, int level, int line, std::string_view file,
                           std::string_view text, const LogTime& time, std::uint64_t threadMark)
{
    char second[secondTextCapacity];
    const std::size_t secondSize = formatSecond(time.local, second);
    return composeAnyLine(out, capacity, std::string_view(second, secondSize), SubSecond(time.millisecond),
                          LineFields(level, line, file, threadMark), text);
}

std::size_t composeLogLine(char* out, std::size_t capacity, int level, const LogSite& site, std::string_view text,
                           const LogStamp& stamp, std::uint64_t threadMark)
{
    if (fitsFixedLayout(stamp, site)) {
        const MarkDigits& mark = markDigits(threadMark);
        const std::size_t size = textColumn + text.size() + 2 + mark.size + 1;
        if (size + fixedLayoutSlack <= capacity) {
            composeFixedLine(out, level, stamp, site, text, mark, size);
            return size;
        }
    }
    // Also the size alone, with nothing written, when the line does not fit.
    return composeAnyLine(out, capacity, stamp.second, SubSecond(stamp.millisecond),
                          LineFields(level, site.line, site.file, threadMark), text);
}

std::string composeLogLine(int level, int line, std::string_view file, std::string_view text, const LogTime& time,
                           std::uint64_t threadMark)
{
    std::string out(composeLogLine(nullptr, 0, level, line, file, text, time, threadMark), '\0');
    composeLogLine(out.data(), out.size(), level, line, file, text, time, threadMark);
    return out;
}

} // namespace JOX
