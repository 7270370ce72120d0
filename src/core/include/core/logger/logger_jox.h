#pragma once

#include <core/logger/default_logger.h>
#include <core/singleton_jox.h>

#include <atomic>

namespace JOX {

/// The process-wide default logger (channel 0). Each program opens it once at
/// start-up with its channel name ("jox_sa", "jox_vexohost", "jox_control").
///
/// A shared library that carries its own copy of the core (the unit runtime)
/// has a default logger of its own that no program opens: `forwardTo` hands
/// its lines to the program's logger instead, whose level then decides.
class LoggerJOX : public SingletonJOX<LoggerJOX>, public DefaultLogger {
public:
    LoggerJOX() : DefaultLogger(0, 3) {}
    ~LoggerJOX() override = default;

    /// From now on every line goes to `target` (which must outlive this
    /// logger's use) and `isEnabled` asks it. Nullptr or this logger itself
    /// ends the forwarding. Any thread.
    void forwardTo(DefaultLogger* target);

    /// Opens the default channel; after `removeAllLogSinks` it also opens
    /// again the typed channels that were closed with it.
    void open(std::string name) override;

    bool isEnabled(int level) const override;
    void log(int level, const int& line, std::string_view file, std::string_view text) override;

private:
    friend class SingletonJOX<LoggerJOX>;
    // The process-wide instance keeps the JOX_LOG gate word in step.
    void singletonCreated();

    std::atomic<DefaultLogger*> target_{nullptr};
};

} // namespace JOX
