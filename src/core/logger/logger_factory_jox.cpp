/*
 * Keeps one logger per channel type and hands out plain pointers to loggers that the map owns.
 * Small types that are already known are found through an array of atomics without locking; other
 * lookups, and creation, take the mutex. Closing and reopening flip one closed flag under that
 * mutex, so a logger created while the flag is set stays unopened until the reopening walks the
 * map.
 */
#include <core/logger/logger_factory_jox.h>

#include <core/logger/default_logger.h>
#include <core/logger/diags_logger.h>
#include <core/logger/log_gate.h>

namespace JOX {

static_assert(detail::logGateChannels == 8, "a gate word for each channel with a published logger");

namespace {

// Whether `closeAll` ran and no reopening followed yet. Changed under the
// factory's mutex; a global so that the default logger's open can ask
// without creating the factory.
std::atomic<bool> channelsClosed{false};

} // namespace

LoggerFactoryJOX::LoggerFactoryJOX() = default;

LoggerFactoryJOX::~LoggerFactoryJOX()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock-free pointers go first, because clearing the map destroys the loggers they point
    // to.
    for (auto& known : known_)
        known.store(nullptr, std::memory_order_relaxed);
    loggers_.clear();
}

const char* LoggerFactoryJOX::channelName(int type)
{
    switch (type) {
    case LogChannel::Discovery: return "jox_discovery";
    case LogChannel::Diagnostics: return "jox_diagnostics";
    case LogChannel::Midi: return "jox_midi";
    case LogChannel::HwTrace: return "jox_hw_trace";
    default: return "jox_unknown";
    }
}

DefaultLogger* LoggerFactoryJOX::getLogger(int type)
{
    const bool small = type >= 0 && static_cast<std::size_t>(type) < std::tuple_size_v<decltype(known_)>;
    if (small) {
        if (DefaultLogger* existing = known_[static_cast<std::size_t>(type)].load(std::memory_order_acquire))
            return existing;
    }
    // Two threads may both miss in known_; the later one finds the first one's logger in the map
    // here instead of creating a second.
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = loggers_.find(type);
    if (found != loggers_.end())
        return found->second.get();

    std::unique_ptr<DefaultLogger> logger;
    if (type == LogChannel::Diagnostics)
        logger = std::make_unique<DiagsLogger>(type, 3);
    else
        logger = std::make_unique<DefaultLogger>(type, 3);
    if (small)
        logger->mirrorGateTo(&detail::channelLogGates[static_cast<std::size_t>(type)]);
    // A relaxed load is enough, since the flag changes only under the mutex held here.
    if (!channelsClosed.load(std::memory_order_relaxed))
        logger->open(channelName(type));
    DefaultLogger* result = logger.get();
    loggers_.emplace(type, std::move(logger));
    // Published last, with release: a thread whose acquire load sees the pointer also sees the
    // finished logger.
    if (small)
        known_[static_cast<std::size_t>(type)].store(result, std::memory_order_release);
    return result;
}

void LoggerFactoryJOX::closeAll() noexcept
{
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        channelsClosed.store(true, std::memory_order_release);
        for (auto& [type, logger] : loggers_)
            logger->close();
    } catch (...) {
        // Closing never throws to its caller.
    }
}

void LoggerFactoryJOX::reopenClosedChannels()
{
    if (!channelsClosed.load(std::memory_order_acquire))
        return;
    LoggerFactoryJOX* factory = getInstance();
    std::lock_guard<std::mutex> lock(factory->mutex_);
    if (!channelsClosed.load(std::memory_order_relaxed))
        return;
    channelsClosed.store(false, std::memory_order_release);
    for (auto& [type, logger] : factory->loggers_)
        logger->open(channelName(type));
}

} // namespace JOX
