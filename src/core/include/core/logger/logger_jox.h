#pragma once

#include <core/logger/default_logger.h>
#include <core/singleton_jox.h>

namespace JOX {

/// The process-wide default logger (channel 0). Each program opens it once at
/// start-up with its channel name ("jox_sa", "jox_vexohost", "jox_control").
class LoggerJOX : public SingletonJOX<LoggerJOX>, public DefaultLogger {
public:
    LoggerJOX() : DefaultLogger(0, 3) {}
    ~LoggerJOX() override = default;
};

} // namespace JOX
