#include <core/logger/logger_jox.h>

#include <core/logger/log_gate.h>
#include <core/logger/log_sinks.h>
#include <core/logger/logger_factory_jox.h>

namespace JOX {

void LoggerJOX::forwardTo(DefaultLogger* target)
{
    const bool forwarding = target != nullptr && target != this;
    target_.store(forwarding ? target : nullptr, std::memory_order_release);
    // The gate cannot know the target's levels: every call asks.
    setGateAsks(forwarding);
}

void LoggerJOX::singletonCreated()
{
    mirrorGateTo(&detail::defaultLogGate);
}

void LoggerJOX::open(std::string name)
{
    DefaultLogger::open(std::move(name));
    if (isOpened())
        LoggerFactoryJOX::reopenClosedChannels();
}

void removeAllLogSinks() noexcept
{
    try {
        LoggerJOX::getInstance()->close();
        LoggerFactoryJOX::getInstance()->closeAll();
    } catch (...) {
        // The caller is on its way out: a failure here changes nothing for it.
    }
}

bool LoggerJOX::isEnabled(int level) const
{
    if (const DefaultLogger* target = target_.load(std::memory_order_acquire))
        return target->isEnabled(level);
    return DefaultLogger::isEnabled(level);
}

void LoggerJOX::log(int level, const int& line, std::string_view file, std::string_view text)
{
    if (DefaultLogger* target = target_.load(std::memory_order_acquire)) {
        target->log(level, line, file, text);
        return;
    }
    DefaultLogger::log(level, line, file, text);
}

} // namespace JOX
