/*
 * Logs a text when a scope is entered and the same text with the elapsed milliseconds when it is
 * left. Both lines go through one write method, which picks the logger by channel and drops
 * whatever it throws.
 */
#include <core/logger/scope_logger.h>

#include <core/logger/default_logger.h>
#include <core/logger/logger_factory_jox.h>
#include <core/logger/logger_jox.h>

namespace JOX {

ScopeLogger::ScopeLogger(std::string file, const int& line, std::string text, const int& level, int channel)
    : file_(std::move(file)), line_(line), text_(std::move(text)), start_(std::chrono::steady_clock::now()),
      channel_(channel), level_(level)
{
    write(text_);
}

ScopeLogger::~ScopeLogger()
{
    // Building the string can throw before write and its own try are reached, and an exception
    // leaving a destructor would end the program.
    try {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start_);
        write(text_ + ", TIME: " + std::to_string(static_cast<std::int32_t>(elapsed.count())));
    } catch (...) {
        // Tracing never throws.
    }
}

void ScopeLogger::write(const std::string& text) const
{
    try {
        DefaultLogger* logger = channel_ == DefaultChannel
                                    ? static_cast<DefaultLogger*>(LoggerJOX::getInstance())
                                    : LoggerFactoryJOX::getInstance()->getLogger(channel_);
        if (logger != nullptr && logger->isEnabled(level_))
            logger->log(level_, line_, file_, text);
    } catch (...) {
    }
}

} // namespace JOX
