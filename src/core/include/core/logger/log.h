#pragma once
// The logging convention of the whole system: obtain the logger, ask whether
// the level is enabled, and only then format the text.
//
//   JOX_LOG(JOX::LogLevel::Error, "JOX::DFUAgent::upgrade: " << reason);
//   JOX_LOG_CHANNEL(JOX::LogChannel::Discovery, JOX::LogLevel::Debug, "...");

#include <core/logger/default_logger.h>
#include <core/logger/log_levels.h>
#include <core/logger/logger_factory_jox.h>
#include <core/logger/logger_jox.h>

#include <sstream>

#define JOX_LOG_TO(loggerExpr, level, streamExpr)                                        \
    do {                                                                                 \
        ::JOX::DefaultLogger* joxLogger_ = (loggerExpr);                                 \
        const int joxLevel_ = (level);                                                   \
        if (joxLogger_ != nullptr && joxLogger_->isEnabled(joxLevel_)) {                 \
            std::ostringstream joxText_;                                                 \
            joxText_ << streamExpr;                                                      \
            const int joxLine_ = __LINE__;                                               \
            joxLogger_->log(joxLevel_, joxLine_, __FILE__, joxText_.str());              \
        }                                                                                \
    } while (0)

/// Logs through the default logger.
#define JOX_LOG(level, streamExpr) JOX_LOG_TO(::JOX::LoggerJOX::getInstance(), level, streamExpr)

/// Logs through a channel of the logger factory.
#define JOX_LOG_CHANNEL(channel, level, streamExpr) \
    JOX_LOG_TO(::JOX::LoggerFactoryJOX::getInstance()->getLogger(channel), level, streamExpr)
