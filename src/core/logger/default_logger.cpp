/*
 * Decides which log lines pass and hands those to a back end that writes them. The level, the
 * one-level mode and the opened flag share one atomic word, so a log call settles all three with a
 * single load and no lock. Opening, closing and level changes run under `stateMutex_` and then
 * publish a 32-bit summary of that word to an optional mirror. A passing line is stamped and
 * composed in memory, then given to the back end in one piece. Nothing passes until an open has
 * succeeded.
 */
#include <core/logger/default_logger.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/logger/boost_logger.h>
#include <core/logger/diags_logger.h>
#include <core/logger/log_gate.h>
#include <core/logger/log_line.h>

#include <unistd.h>

namespace JOX {

namespace {

// The gate word: level in bits 0 to 31, mode in bits 32 and 33, opened flag in bit 40. An open
// gate at level 3 in mode `Exactly` is 0x10100000003.
constexpr std::uint64_t levelMask = 0xFFFFFFFFu;
constexpr int modeShift = 32;
constexpr std::uint64_t modeMask = std::uint64_t{3} << modeShift;
constexpr std::uint64_t openedFlag = std::uint64_t{1} << 40;

// The configured one-level mode as `isEnabled` tells them apart.
enum class ModeKind : std::uint64_t { AtOrBelow = 0, Exactly = 1, Nothing = 2 };

// A mode other than 0 or 1, negative ones included, silences every level even while the logger is
// open.
ModeKind modeKind(int oneLevelMode)
{
    switch (oneLevelMode) {
    case 0: return ModeKind::AtOrBelow;
    case 1: return ModeKind::Exactly;
    default: return ModeKind::Nothing;
    }
}

std::uint64_t withLevel(std::uint64_t gate, int level)
{
    // The cast to 32 bits keeps a negative level out of the upper half: -1 becomes 0xFFFFFFFF,
    // where sign extension would also set the mode bits and the opened flag. `levelOf` turns it
    // back into -1.
    return (gate & ~levelMask) | static_cast<std::uint32_t>(level);
}

std::uint64_t withMode(std::uint64_t gate, ModeKind mode)
{
    return (gate & ~modeMask) | (static_cast<std::uint64_t>(mode) << modeShift);
}

int levelOf(std::uint64_t gate)
{
    return static_cast<int>(static_cast<std::uint32_t>(gate & levelMask));
}

// Lines up to this size (line end included) are composed on the stack.
constexpr std::size_t stackLineSize = 512;

// The levels 0..30 that `isEnabled` lets through in the state `gate`.
std::uint32_t enabledLevelBits(std::uint64_t gate)
{
    constexpr std::uint32_t everyLevel = detail::logGateAsk - 1;
    if ((gate & openedFlag) == 0)
        return 0;
    const int level = levelOf(gate);
    switch (static_cast<ModeKind>((gate & modeMask) >> modeShift)) {
    case ModeKind::AtOrBelow:
        if (level < 0)
            return 0;
        // Level 3 gives (1 << 4) - 1 = 0b1111, the levels 0 to 3. High levels take the constant
        // instead, because a shift by the full width of the word is undefined.
        return level >= detail::logGateLevels - 1 ? everyLevel : (std::uint32_t{1} << (level + 1)) - 1;
    case ModeKind::Exactly:
        return level >= 0 && level < detail::logGateLevels ? std::uint32_t{1} << level : 0;
    default: return 0;
    }
}

} // namespace

namespace detail {
// Constant initialisation lets code that logs during static construction read these words before
// any logger exists.
constinit std::atomic<std::uint32_t> defaultLogGate{0};
constinit std::atomic<std::uint32_t> channelLogGates[logGateChannels] = {
    logGateAsk, logGateAsk, logGateAsk, logGateAsk, logGateAsk, logGateAsk, logGateAsk, logGateAsk};
} // namespace detail

// Starts closed in mode `AtOrBelow`. The level given here lasts only until an open reads the
// configured one.
DefaultLogger::DefaultLogger(int type, int level) : gate_(withLevel(0, level)), type_(type) {}

DefaultLogger::~DefaultLogger()
{
    gate_.fetch_and(~openedFlag, std::memory_order_release);
    if (gateMirror_ != nullptr)
        gateMirror_->store(0, std::memory_order_relaxed);
}

// The word is not owned and has to outlive this logger, whose destructor still stores to it.
void DefaultLogger::mirrorGateTo(std::atomic<std::uint32_t>* word)
{
    // No other thread has this logger yet: the state cannot change meanwhile.
    gateMirror_ = word;
    publishGateLocked();
}

void DefaultLogger::setGateAsks(bool ask)
{
    std::lock_guard<std::mutex> guard(stateMutex_);
    // While this is set the mirror holds `logGateAsk` whatever the level, even when closed;
    // `isEnabled` is unaffected.
    gateAsks_ = ask;
    publishGateLocked();
}

// Called after a gate change with `stateMutex_` held, so that a slower thread cannot store an
// older state over a newer one.
void DefaultLogger::publishGateLocked()
{
    if (gateMirror_ != nullptr)
        gateMirror_->store(gateAsks_ ? detail::logGateAsk : enabledLevelBits(gate_.load(std::memory_order_relaxed)),
                           std::memory_order_release);
}

bool DefaultLogger::isEnabled(int level) const
{
    // The acquire pairs with the release that sets the opened flag in `openLocked`: a thread that
    // sees the flag also sees the finished `backEnd_`.
    const std::uint64_t gate = gate_.load(std::memory_order_acquire);
    if ((gate & openedFlag) == 0)
        return false;
    switch (static_cast<ModeKind>((gate & modeMask) >> modeShift)) {
    case ModeKind::AtOrBelow: return levelOf(gate) >= level;
    case ModeKind::Exactly: return levelOf(gate) == level;
    default: return false;
    }
}

int DefaultLogger::getLevel() const
{
    return levelOf(gate_.load(std::memory_order_relaxed));
}

bool DefaultLogger::isOpened() const
{
    return (gate_.load(std::memory_order_acquire) & openedFlag) != 0;
}

void DefaultLogger::log(int level, const int& line, std::string_view file, std::string_view text)
{
    if (isEnabled(level))
        logEnabled(level, LogSite(file, line), text);
}

// Checks neither level nor flag. Callers need a true `isEnabled` first, since `backEnd_` is null
// before the first open.
void DefaultLogger::logEnabled(int level, const LogSite& site, std::string_view text) noexcept
{
    try {
        const LogStamp stamp = LogStamp::now();
        const std::uint64_t mark = currentThreadMark();
        char buffer[stackLineSize];
        // One byte is held back for the line end. A size of 511 still fits and goes out as 512
        // bytes; for 512 nothing is written and the returned size serves the heap path.
        const std::size_t size = composeLogLine(buffer, sizeof buffer - 1, level, site, text, stamp, mark);
        if (size < sizeof buffer) {
            buffer[size] = '\n';
            backEnd_->writeLine(std::string_view(buffer, size + 1), stamp.localSecond);
            return;
        }
        // Filled with line ends, so the last byte is already in place after composing `size`
        // characters. Stamp and mark are reused to keep both passes alike.
        std::string longLine(size + 1, '\n');
        composeLogLine(longLine.data(), size, level, site, text, stamp, mark);
        backEnd_->writeLine(longLine, stamp.localSecond);
    } catch (...) {
        // Logging never throws to its caller.
    }
}

void DefaultLogger::setLevel(int level)
{
    std::lock_guard<std::mutex> guard(stateMutex_);
    std::uint64_t gate = gate_.load(std::memory_order_relaxed);
    // A failed exchange reloads `gate`, so the new level always goes into the latest word and
    // leaves mode and flag as they are.
    while (!gate_.compare_exchange_weak(gate, withLevel(gate, level), std::memory_order_acq_rel,
                                        std::memory_order_relaxed)) {
    }
    publishGateLocked();
}

void DefaultLogger::open(std::string name)
{
    openWith(name, ConfigKeys::LogsLevel, true);
}

void DefaultLogger::openWith(const std::string& name, const std::string& levelKey, bool writeHeader)
{
    // A concurrent caller waits here and then finds the channel open.
    std::lock_guard<std::mutex> guard(stateMutex_);
    // While open, a further call changes nothing: its name and level key are ignored until
    // `close`.
    if (isOpened())
        return;
    openLocked(name, levelKey, writeHeader);
    publishGateLocked();
}

void DefaultLogger::openLocked(const std::string& name, const std::string& levelKey, bool writeHeader)
{
    int level = 0;
    int oneLevelMode = 0;
    try {
        ConfigReader* config = ConfigReader::getInstance();
        level = config->getInt(levelKey, false, ConfigSource::User);
        oneLevelMode = config->getInt(ConfigKeys::LogsOneLevelMode, false, ConfigSource::User);
    } catch (...) {
        // Without a readable configuration the logger stays closed at level 0 and the back end is
        // not touched.
        gate_.store(withLevel(0, 0), std::memory_order_relaxed);
        oneLevelMode_.store(0, std::memory_order_relaxed);
        return;
    }
    oneLevelMode_.store(oneLevelMode, std::memory_order_relaxed);
    // Built from zero, which drops any level set earlier and keeps the flag off until the back end
    // is ready.
    gate_.store(withMode(withLevel(0, level), modeKind(oneLevelMode)), std::memory_order_relaxed);

    try {
        // Only the first open makes the back end: log calls read `backEnd_`
        // after seeing the opened flag, without a lock.
        if (!backEnd_)
            backEnd_ = std::make_unique<BoostLogger>(type_);
        // If this throws, the flag stays off, so a later open tries again with the same back end
        // object.
        backEnd_->open(name);
        gate_.fetch_or(openedFlag, std::memory_order_release);
        // Comes after the flag because `log` checks it. The header is a level 3 line, so a
        // configured level of 2 drops it.
        if (writeHeader) {
            std::string program = getModuleFilePath();
            if (program.empty())
                program = "unknown";
            const int line = __LINE__;
            log(3, line, __FILE__,
                "Log opened by " + program + ", process id: " + std::to_string(static_cast<long>(::getpid())));
        }
    } catch (...) {
        // The logger stays silent when its back end cannot be set up.
    }
}

void DefaultLogger::close() noexcept
{
    try {
        std::lock_guard<std::mutex> guard(stateMutex_);
        // New calls stop at `isEnabled`; the back end waits for the lines
        // already past it before it closes the file.
        gate_.fetch_and(~openedFlag, std::memory_order_release);
        publishGateLocked();
        // The back end is closed but kept, so threads already past the check hold a valid pointer
        // and a reopen can reuse it.
        if (backEnd_)
            backEnd_->close();
    } catch (...) {
        // Closing never throws to its caller.
    }
}

void DiagsLogger::open(std::string name)
{
    // Takes its level from its own key and writes no header, but the one-level mode still comes
    // from the shared key.
    openWith(name, ConfigKeys::LogsDiagnostics, false);
}

} // namespace JOX
