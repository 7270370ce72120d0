#include <core/logger/default_logger.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/logger/boost_logger.h>
#include <core/logger/diags_logger.h>
#include <core/logger/log_line.h>

#include <unistd.h>

namespace JOX {

DefaultLogger::DefaultLogger(int type, int level) : level_(level), type_(type) {}

DefaultLogger::~DefaultLogger()
{
    opened_.store(false, std::memory_order_release);
}

bool DefaultLogger::isEnabled(int level) const
{
    if (!opened_.load(std::memory_order_acquire))
        return false;
    const int configured = level_.load(std::memory_order_relaxed);
    switch (oneLevelMode_.load(std::memory_order_relaxed)) {
    case 0: return configured >= level;
    case 1: return configured == level;
    default: return false;
    }
}

void DefaultLogger::log(int level, const int& line, const std::string& file, const std::string& text)
{
    if (!isEnabled(level))
        return;
    try {
        backEnd_->write(level, composeLogLine(level, line, file, text, LogTime::now(), currentThreadMark()));
    } catch (...) {
        // Logging never throws to its caller.
    }
}

void DefaultLogger::setLevel(int level)
{
    level_.store(level, std::memory_order_relaxed);
}

void DefaultLogger::open(std::string name)
{
    openWith(name, ConfigKeys::LogsLevel, true);
}

void DefaultLogger::openWith(const std::string& name, const std::string& levelKey, bool writeHeader)
{
    if (opened_.load(std::memory_order_acquire))
        return;
    // Only one caller sets up the back end; a concurrent caller returns.
    bool expected = false;
    if (!opening_.compare_exchange_strong(expected, true))
        return;

    try {
        ConfigReader* config = ConfigReader::getInstance();
        level_.store(config->getInt(levelKey, false, ConfigSource::User), std::memory_order_relaxed);
        oneLevelMode_.store(config->getInt(ConfigKeys::LogsOneLevelMode, false, ConfigSource::User),
                            std::memory_order_relaxed);
    } catch (...) {
        level_.store(0, std::memory_order_relaxed);
        oneLevelMode_.store(0, std::memory_order_relaxed);
        opening_.store(false);
        return;
    }

    try {
        auto backEnd = std::make_unique<BoostLogger>(type_);
        backEnd->open(name);
        backEnd_ = std::move(backEnd);
        opened_.store(true, std::memory_order_release);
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

void DiagsLogger::open(std::string name)
{
    openWith(name, ConfigKeys::LogsDiagnostics, false);
}

} // namespace JOX
