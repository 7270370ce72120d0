#pragma once
// The first check of every JOX_LOG and JOX_LOG_CHANNEL call (see
// <core/logger/log.h>): one word per well-known logger with a bit for each
// enabled level, so that a call at a disabled level costs a single load and
// a bit test, with no call and no other memory touched. The loggers keep
// their words up to date; the word never says "disabled" for a level that the
// logger's own `isEnabled` would let through (apart from a call racing with
// the change). A level's bit set without "ask" is the logger's own answer: the
// call writes its line without asking again. With "ask", the logger decides.

#include <atomic>
#include <cstdint>

namespace JOX::detail {

/// Levels 0..30 have a bit each; every other level asks the logger.
inline constexpr int logGateLevels = 31;
/// Set: ask the logger whatever the level (it forwards its lines, or the
/// channel has no logger yet).
inline constexpr std::uint32_t logGateAsk = std::uint32_t{1} << logGateLevels;
inline constexpr int logGateChannels = 8;

/// The word of this module's default logger; 0 (nothing enabled) until it
/// exists and opens.
extern std::atomic<std::uint32_t> defaultLogGate;
/// The words of the logger factory's channels 0..7; "ask" until the channel's
/// logger exists, so that the first call creates it.
extern std::atomic<std::uint32_t> channelLogGates[logGateChannels];

/// False when a call at `level` certainly writes nothing.
inline bool logGateMayPass(std::uint32_t gate, int level)
{
    if (level < 0 || level >= logGateLevels)
        return true;
    return (gate & ((std::uint32_t{1} << level) | logGateAsk)) != 0;
}

/// True when the word itself says that `level` is enabled: the logger's own
/// check would say so too, and its file back end is set up.
inline bool logGateConfirms(std::uint32_t gate, int level)
{
    if (level < 0 || level >= logGateLevels)
        return false;
    if ((gate & ((std::uint32_t{1} << level) | logGateAsk)) != (std::uint32_t{1} << level))
        return false;
    // The word was published after the back end was set up; the fence makes
    // the relaxed load below an acquire for the calls that go on to write.
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

// Relaxed: a disabled call is the load and nothing else (no barrier that
// keeps the caller's code in place around it); a confirmed call acquires in
// `logGateConfirms`, and one that asks synchronises with the logger.
inline std::uint32_t defaultLogGateWord()
{
    return defaultLogGate.load(std::memory_order_relaxed);
}

inline std::uint32_t channelLogGateWord(int channel)
{
    if (channel < 0 || channel >= logGateChannels)
        return logGateAsk;
    return channelLogGates[channel].load(std::memory_order_relaxed);
}

} // namespace JOX::detail
